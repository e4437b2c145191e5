/*
 * Turns LaTeX found in a message into Markdown with math delimiters. Fences and prose runs are
 * both tested for document commands; when one is found, outer "$$" marks are stripped and the rest
 * goes to the converter, and a blank result falls back to the unconverted text. A fence without
 * such commands becomes display math, unless it already carries delimiters.
 */
#include "richtext/LatexConversion.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "richtext/ChatLatexConverter.h"
#include "richtext/MarkdownLines.h"

#include <QStringList>

namespace yorb::richtext {

using text::EcmaRegex;

QString stripDisplayMathDelimiters(QStringView text) {
  QStringList lines;
  for (QStringView l : splitLines(text))
    lines << l.toString();
  qsizetype first = 0;
  while (first < lines.size() && text::isBlank(lines[first]))
    ++first;
  if (first < lines.size()) {
    const QStringView s = text::trimStartView(lines[first]);
    if (s.startsWith(u"$$")) {
      QStringView rest = s.sliced(2);
      if (rest.startsWith(u' ')) rest = rest.sliced(1);
      if (!rest.isEmpty()) {
        lines[first] = concat(QString(lines[first].size() - s.size(), u' '), rest);
      } else {
        lines.removeAt(first);
      }
    }
  }
  // Searched only after the opening mark is gone, so a text of just "$$" leaves no line to test.
  // The closing mark must fill its line: "x$$" keeps its end.
  qsizetype last = lines.size() - 1;
  while (last >= 0 && text::isBlank(lines[last]))
    --last;
  if (last >= 0 && text::trimmedView(lines[last]) == u"$$") lines.removeAt(last);
  return text::trimmed(lines.join(u'\n'));
}

bool containsMathDelimiters(QStringView s) {
  static const EcmaRegex inlineMath(u"\\$[^$\\n]+?\\$");
  static const EcmaRegex environment(
      u"\\\\+begin\\{(?:equation|align|aligned|gather|multline|flalign|eqnarray)\\*?\\}");
  return s.contains(u"$$") || inlineMath.test(s) || s.contains(u"\\[") || s.contains(u"\\(") ||
         environment.test(s);
}

QString convertLatexFence(const ChatMarkdownSegment& segment, const ChatLatexConverter& converter) {
  static const EcmaRegex document(
      u"\\\\+documentclass\\b|\\\\+usepackage\\b|\\\\+begin\\{document\\}|\\\\+end\\{document\\}|"
      u"\\\\+(?:title|author|date|maketitle|tableofcontents)\\b|"
      u"\\\\+(?:chapter|section|subsection|subsubsection|paragraph)\\*?\\{");
  const QStringView body = text::trimmedView(segment.content.value_or(QStringView()));
  if (body.isEmpty()) return segment.text.toString();
  // Comes before the delimiter test, since a document with math in it would otherwise be returned
  // unconverted.
  if (document.test(body)) {
    const QString s = stripDisplayMathDelimiters(body);
    const QString c = converter.convertDocument(s);
    return u'\n' + (text::isBlank(c) ? s : c) + u'\n';
  }
  if (containsMathDelimiters(body)) return u'\n' + body.toString() + u'\n';
  return concat(u"\n$$\n", body, u"\n$$\n");
}

QString convertLatexRun(const QString& run, const ChatLatexConverter& converter) {
  static const EcmaRegex document(
      u"\\\\+documentclass\\b|\\\\+usepackage\\b|\\\\+begin\\{document\\}|\\\\+end\\{document\\}|"
      u"\\\\+maketitle\\b|\\\\+title\\b|\\\\+author\\b|\\\\+date\\b");
  // Every alternative needs a backslash, so a run without one skips the pattern. Sectioning alone
  // does not count here: "\section{A}" is converted in a fence but stays unchanged in prose.
  if (!run.contains(u'\\') || !document.test(run)) return run;
  const QString c = converter.convertDocument(stripDisplayMathDelimiters(text::trimmedView(run)));
  return text::isBlank(c) ? run : u'\n' + c + u'\n';
}

} // namespace yorb::richtext
