#pragma once

#include "richtext/MarkdownElement.h"
#include "richtext/MarkdownSyntax.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace yorb::richtext {

struct MarkdownLinkReference {
  QString destination;
  QString title;
};

// Footnotes of one document: the defined labels (normalised) and the numbers handed out to the
// ones the text refers to, in the order of their first reference.
struct MarkdownFootnotes {
  QHash<QString, int> defined;      // label -> index of its definition
  QHash<QString, int> numbers;      // label -> number from 1
  std::vector<QString> referenced;  // labels in number order
  QHash<QString, int> referenceCount;
};

// The inline phase: turns the inline content of one block into element nodes (text, emphasis,
// links, code spans, raw HTML, breaks and the application's inline syntaxes). Never fails; what
// forms no construct stays text.
class MarkdownInlineParser {
public:
  // Emphasis, links and images nest at most this deep; deeper markers stay text.
  static constexpr int kMaxNesting = 24;

  MarkdownInlineParser(const MarkdownExtensionSet& extensions,
                       const QHash<QString, MarkdownLinkReference>& references,
                       MarkdownFootnotes* footnotes);

  MarkdownElement::Children parse(QStringView subject) const;

  // Pieces of link syntax, shared with the reading of link reference definitions. Each reads at
  // `pos` and returns the position after what it read, or -1.
  static qsizetype readLinkLabel(QStringView s, qsizetype pos); // "[...]" as written
  static qsizetype readLinkDestination(QStringView s, qsizetype pos, QString* destination);
  static qsizetype readLinkTitle(QStringView s, qsizetype pos, QString* title);
  // Reads one link reference definition at the start of `s` into `references` (an earlier
  // definition of the same label wins); returns the length read, 0 when there is none.
  static qsizetype readReferenceDefinition(QStringView s,
                                           QHash<QString, MarkdownLinkReference>& references);

private:
  const MarkdownExtensionSet& extensions_;
  const QHash<QString, MarkdownLinkReference>& references_;
  MarkdownFootnotes* footnotes_;
  QString startCharacters_;
  bool anyPositionSyntax_ = false;
};

} // namespace yorb::richtext
