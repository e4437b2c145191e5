/*
 * Turns source code into one flat list of styled spans. Each line is passed to the highlighter on
 * its own, with the language but nothing from the lines before it; its tokens then take their
 * style from the sheet by class name. Newlines become spans of their own between the lines.
 */
#include "richtext/ChatMarkdownCodeHighlight.h"

#include "richtext/ChatCodeHighlighter.h"
#include "richtext/ChatMarkdownStyleSheet.h"

namespace yorb::richtext {

namespace {

QStringView withoutTrailingSpace(QStringView line) {
  qsizetype end = line.size();
  while (end > 0 && line[end - 1].isSpace())
    --end;
  return line.first(end);
}

// The class's theme style under the code style's size and family. The theme's colour stays: a
// highlighter whose colours the code colour overrode would highlight nothing.
ChatMarkdownTextStyle tokenStyle(const QString& className, const ChatMarkdownStyleSheet& sheet) {
  const ChatMarkdownTextStyle* themed =
      className.isEmpty() ? nullptr : sheet.codeClassStyle(className);
  if (!themed) {
    // "title.class" and other dotted names fall back to their first part.
    const qsizetype dot = className.indexOf(u'.');
    // "title.class" is looked up as "title". A name that starts with a dot has no first part and
    // ends up with the plain code style.
    if (dot > 0) themed = sheet.codeClassStyle(className.first(dot));
  }
  if (!themed) return sheet.codePlain;
  ChatMarkdownTextStyle style = sheet.codeText.overlaidWith(*themed);
  style.size = sheet.codeText.size;
  style.monospace = sheet.codeText.monospace;
  return style;
}

} // namespace

ChatMarkdownSpans highlightCodeLine(QStringView line, const QString& language,
                                    const ChatMarkdownStyleSheet& sheet) {
  ChatMarkdownSpans out;
  const QStringView trimmed = withoutTrailingSpace(line);
  const std::optional<QList<ChatCodeToken>> tokens =
      language.isEmpty() ? std::nullopt : ChatCodeHighlighter::highlightLine(trimmed, language);
  // Without a language or tokens the untrimmed line becomes one span, trailing spaces included; an
  // empty line adds none.
  if (!tokens) {
    if (!line.isEmpty()) out.append({line.toString(), sheet.codeText, {}, {}});
    return out;
  }
  // Token positions count from the start of the trimmed text, so the slices must be taken from it.
  for (const ChatCodeToken& token : *tokens)
    out.append({trimmed.sliced(token.start, token.length).toString(),
                tokenStyle(token.className, sheet),
                {},
                {}});
  return out;
}

ChatMarkdownSpans highlightCodeLines(const QString& code, const QString& language,
                                     const ChatMarkdownStyleSheet& sheet) {
  ChatMarkdownSpans out;
  qsizetype start = 0;
  while (true) {
    const qsizetype end = code.indexOf(u'\n', start);
    const QStringView line = QStringView(code).sliced(start, (end < 0 ? code.size() : end) - start);
    out.append(highlightCodeLine(line, language, sheet));
    // Leaving before the newline is added makes newlines separators only: "a\nb" gets one, between
    // its two lines. After a final newline, start equals the size and the last line is empty.
    if (end < 0) break;
    out.append({QStringLiteral("\n"), sheet.codeText, {}, {}});
    start = end + 1;
  }
  return out;
}

} // namespace yorb::richtext
