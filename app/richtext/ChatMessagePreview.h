#pragma once

#include <QString>
#include <QStringView>

namespace yorb::richtext {

// One line of plain text for a message wherever it is shown in a single line (conversation
// tiles, chat header, reply and queue previews). The text is normalised like any message and
// its Markdown stripped by patterns, never parsed into a tree; images, code and diagrams become
// short placeholders. Never fails.
class ChatMessagePreview {
public:
  // The snippet drops every emphasis marker; the title keeps "_" and "*" and drops "**", "~~".
  enum class Form { snippet, title };

  // Through the process-wide cache (512 entries, least recently used dropped), keyed by the
  // current locale, the form and the text exactly as given.
  static QString cached(const QString& text, Form form);
  static QString build(const QString& text, Form form);
  // The line used when stripping leaves nothing: a placeholder, or the text's words.
  static QString placeholderFor(const QString& text);

  static qsizetype cacheSize();
};

inline QString previewText(const QString& text) {
  return ChatMessagePreview::cached(text, ChatMessagePreview::Form::snippet);
}
inline QString previewTitleText(const QString& text) {
  return ChatMessagePreview::cached(text, ChatMessagePreview::Form::title);
}

// The working directory of an open-session link ("yorb://open/session?cwd=..."), or "".
QString openSessionCwdFromLink(QStringView text);
// The line that announces a bound directory ("绑定目录 " + the name without a translation).
QString bindDirectoryMessageText(const QString& name);
// The words of a text joined by single blanks.
QString collapseWhitespace(QStringView text);

} // namespace yorb::richtext
