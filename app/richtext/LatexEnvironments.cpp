/*
 * Rewrites a formula's source by plain text replacement, without parsing it.
 */
#include "richtext/LatexEnvironments.h"

#include "core/text/TextTrim.h"

namespace yorb::richtext {

QString normalizeLatexEnvironments(const QString& text) {
  QString t = text::trimmed(text);
  // Four characters are needed so that the two marks cannot overlap, as they would in "$$$".
  if (t.size() >= 4 && t.startsWith(u"$$") && t.endsWith(u"$$"))
    t = text::trimmed(t.mid(2, t.size() - 4));
  static const char* const kNames[] = {"align",     "align*",  "gather",   "gather*", "multline",
                                       "multline*", "flalign", "flalign*", "alignat", "alignat*"};
  for (const char* name : kNames) {
    const QString env = QLatin1String(name);
    // The closing brace is part of the match, so "align" touches neither "align*" nor "aligned".
    t.replace(QStringLiteral("\\begin{") + env + u'}', QStringLiteral("\\begin{aligned}"));
    t.replace(QStringLiteral("\\end{") + env + u'}', QStringLiteral("\\end{aligned}"));
  }
  return t;
}

} // namespace yorb::richtext
