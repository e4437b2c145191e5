#pragma once

// A text editor holds a document as blocks: QTextDocument turns every "\r\n", "\r", "\n", U+2029,
// U+FDD0 and U+FDD1 of the text it is given into a block boundary and hands each back as U+2029.
// TextDocumentLineBreaks keeps, beside the editor's text, how the file spelled each boundary, so
// that the file's text after an edit differs from the file only where the user edited. A boundary
// the user makes is spelled like the document's line endings.

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace yorb::core {

class TextDocumentLineBreaks {
public:
  explicit TextDocumentLineBreaks(const QString& fileText);

  // The file's text as the editor holds it (what it makes of the file's text).
  const QString& editorText() const { return shown_; }
  // Takes the editor's text after an edit and returns the file's text with that edit.
  // `editedFrom` is where the editor says the edit began: among equal characters (two empty
  // lines) it tells which one the user removed; elsewhere the texts themselves tell.
  QString update(const QString& editorText, qsizetype editedFrom = kUnknownPosition);
  static constexpr qsizetype kUnknownPosition = std::numeric_limits<qsizetype>::max();
  QString fileText() const;

private:
  enum class Break : std::uint8_t { lf, cr, crlf, paragraph, frameStart, frameEnd };

  QString shown_;
  std::vector<Break> breaks_; // the spelling of each U+2029 of shown_, in order
  Break newBreak_ = Break::lf;
};

} // namespace yorb::core
