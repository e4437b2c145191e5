// The code highlighter of code blocks. The input's first line names the language and the rest is
// the code; a name the highlighter does not know is answered with none, and the code is then read
// in one of a few languages picked by the input's length, so that every scanner is reached. Each
// line's tokens must cover it in order from its start to its end, none of them empty.
#include "FuzzSupport.h"

#include "richtext/ChatCodeHighlighter.h"

#include <QString>
#include <QStringView>

#include <array>

namespace yorb::fuzz {

namespace {

using yorb::richtext::ChatCodeHighlighter;
using yorb::richtext::ChatCodeToken;

// One language of each scanner, and a few generic ones with their own comment and string rules.
constexpr std::array<const char16_t*, 12> kLanguages = {
    u"python", u"cpp",  u"javascript", u"bash",     u"sql", u"html",
    u"css",    u"diff", u"yaml",       u"markdown", u"lua", u"text"};

void checkLine(QStringView line, QStringView language) {
  const std::optional<QList<ChatCodeToken>> tokens =
      ChatCodeHighlighter::highlightLine(line, language);
  YORB_FUZZ_CHECK(tokens, "a known language always gives tokens", language.toString());
  qsizetype at = 0;
  for (const ChatCodeToken& token : *tokens) {
    YORB_FUZZ_CHECK(token.start == at && token.length > 0, "tokens are contiguous and not empty",
                    line.toString());
    at += token.length;
  }
  YORB_FUZZ_CHECK(at == line.size(), "tokens cover the line", line.toString());
}

} // namespace

void codeHighlight(const std::uint8_t* data, std::size_t size) {
  const QString text = inputText(data, size);
  const qsizetype newline = text.indexOf(u'\n');
  const QStringView named = newline < 0 ? QStringView(text) : QStringView(text).first(newline);
  const QStringView code = newline < 0 ? QStringView() : QStringView(text).sliced(newline + 1);
  QStringView language = named;
  if (!ChatCodeHighlighter::isKnown(named)) {
    YORB_FUZZ_CHECK(!ChatCodeHighlighter::highlightLine(code, named),
                    "an unknown language gives no tokens", named.toString());
    language = kLanguages[size % kLanguages.size()];
  }
  qsizetype start = 0;
  while (start <= code.size()) {
    const qsizetype end = code.indexOf(u'\n', start);
    const qsizetype stop = end < 0 ? code.size() : end;
    checkLine(code.sliced(start, stop - start), language);
    start = stop + 1;
  }
}

} // namespace yorb::fuzz
