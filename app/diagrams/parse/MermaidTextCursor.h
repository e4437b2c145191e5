#pragma once

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"

#include <QString>
#include <QStringView>

namespace yorb::diagrams {

// ECMAScript's \s: the trim set without U+0085.
constexpr bool isRegexSpace(char16_t c) noexcept {
  return c != 0x85 && text::isTrimSpace(c);
}

// A position in one statement. The text is kept well formed (lone surrogates repaired) so that
// patterns can be matched at many positions without PCRE2 re-checking the whole text each time.
class MermaidTextCursor {
public:
  explicit MermaidTextCursor(const QString& text)
      : text_(text::EcmaRegex::isWellFormed(text) ? text : text::EcmaRegex::wellFormed(text)) {}

  const QString& text() const { return text_; }
  qsizetype pos = 0;

  bool atEnd() const { return pos >= text_.size(); }
  // The character at pos + ahead, or U+0000 past the end.
  QChar peek(qsizetype ahead = 0) const {
    const qsizetype i = pos + ahead;
    return i >= 0 && i < text_.size() ? text_[i] : QChar();
  }
  bool startsWith(QStringView s) const { return rest().startsWith(s); }
  QStringView rest() const { return QStringView(text_).sliced(qMin(pos, text_.size())); }
  // Blanks are spaces and tabs only.
  void skipBlanks() {
    while (pos < text_.size() && (text_[pos] == u' ' || text_[pos] == u'\t'))
      ++pos;
  }

private:
  QString text_;
};

} // namespace yorb::diagrams
