#pragma once

#include "richtext/MarkdownElement.h"
#include "richtext/MarkdownLinkReader.h"
#include "richtext/MarkdownSyntax.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <vector>

namespace yorb::richtext {

// Footnotes of one document: the defined labels (normalised) and the numbers handed out to the
// ones the text refers to, in the order of their first reference.
struct MarkdownFootnotes {
  QHash<QString, int> defined;     // label -> index of its definition
  QHash<QString, int> numbers;     // label -> number from 1
  std::vector<QString> referenced; // labels in number order
  QHash<QString, int> referenceCount;
};

// The inline phase: turns the inline content of one block into element nodes (text, emphasis,
// links, code spans, raw HTML, breaks and the application's inline syntaxes). Never fails; what
// forms no construct stays text.
// The texts of a document's inline phase, cut from shared buffers: a long reply has tens of
// thousands of short texts, and one allocation (and one free) for each was a good part of
// parsing it. Each text is a QString that shares its buffer and is ended by a NUL there, as a
// QString's data is; the buffer goes with the last of its texts, and changing a text detaches it
// as with any shared QString.
class MarkdownTextStore {
public:
  QString text(QStringView s);

private:
  // Buffers grow up to this many characters; a longer text gets one of its own.
  static constexpr qsizetype kLargestBuffer = 16384;
  QString buffer_;
  char16_t* next_ = nullptr;
  qsizetype room_ = 0;
  qsizetype nextCapacity_ = 1024;
};

class MarkdownInlineParser {
public:
  // Emphasis, links and images nest at most this deep; deeper markers stay text.
  static constexpr int kMaxNesting = 24;

  MarkdownInlineParser(const MarkdownExtensionSet& extensions,
                       const QHash<QString, MarkdownLinkReference>& references,
                       MarkdownFootnotes* footnotes,
                       MarkdownTextForm form = MarkdownTextForm::html);

  MarkdownElement::Children parse(QStringView subject) const;
  // The same for a subject known to be valid UTF-16 (no NUL, no unpaired surrogate), as every
  // subject of a text the block phase has repaired is.
  MarkdownElement::Children parseValid(QStringView subject) const;
  MarkdownTextForm textForm() const noexcept { return form_; }

  // Which characters may start a construct, worked out once for every subject of a document.
  struct StartTables {
    // What each ASCII character may start: a construct (kSpecial), one of the application's
    // syntaxes (kExtension, with kSpecial), an extended autolink: an e-mail address
    // (kEmailChar) or a web address (kWebStart).
    enum : std::uint8_t { kSpecial = 1, kExtension = 2, kEmailChar = 4, kWebStart = 8 };
    std::array<std::uint8_t, 128> classes{};
    // Bit i for an ASCII character that the i-th of the first 32 syntaxes may start with.
    std::array<std::uint32_t, 128> syntaxStarts{};
    QString wideStarts; // start characters of the application's syntaxes beyond ASCII
  };
  const StartTables& startTables() const noexcept { return tables_; }

private:
  const MarkdownExtensionSet& extensions_;
  const QHash<QString, MarkdownLinkReference>& references_;
  MarkdownFootnotes* footnotes_;
  MarkdownTextForm form_;
  mutable QString pending_; // the runs' text buffer, kept with its capacity between subjects
  mutable MarkdownTextStore texts_;
  QString startCharacters_;
  bool anyPositionSyntax_ = false;
  StartTables tables_;
};

} // namespace yorb::richtext
