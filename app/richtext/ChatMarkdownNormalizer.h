#pragma once

#include "richtext/ChatLatexConverter.h"
#include "richtext/ChatMarkdownNormalization.h"
#include "richtext/ChatMarkdownSegment.h"

#include <QString>
#include <QStringView>

namespace yorb::richtext {

class ChatMarkdownSegmentScanner;

// Rewrites message text (agent output above all) into Markdown that the parser renders as its
// author meant: glued and wrapped fences, LaTeX, broken tables and lists, and replies cut off in
// the middle of a fence or a bold span. Only prose segments are repaired; tags, destinations and
// reference definitions pass untouched, and code blocks change only by the fence rules. Nothing
// here fails: what cannot be repaired passes through unchanged.
class ChatMarkdownNormalizer {
public:
  // `today` is read for \today in LaTeX documents (the local date when not given).
  explicit ChatMarkdownNormalizer(ChatLatexConverter::DateSource today = {});

  static const ChatMarkdownNormalizer& shared();

  ChatMarkdownNormalization normalize(const QString& text) const;

  // Without one leading U+FEFF, CR LF and then every lone CR made LF.
  static QString normalizeLineEndings(const QString& text);
  // A fence the text leaves open closed with its own run.
  static QString closeOpenFences(const QString& text);
  // An odd "$$" line, "**" or "~~" in the prose closed, in that order.
  static QString closeUnbalancedMarkers(const QString& text);
  static QString fenceLanguage(QStringView info);
  // Occurrences of `marker` not preceded by a backslash; occurrences never overlap.
  static qsizetype countUnescaped(QStringView s, QStringView marker);

  QString normalizeTextRun(const QString& run) const;
  QString normalizeFencedSegment(const ChatMarkdownSegment& segment) const;

private:
  const ChatMarkdownSegmentScanner& scanner_;
  ChatLatexConverter latex_;
};

} // namespace yorb::richtext
