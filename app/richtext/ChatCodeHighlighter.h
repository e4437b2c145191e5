#pragma once

// The code highlighter of code blocks: a tokenizer of our own for the languages chat messages
// carry most, one line at a time. Tokens are named with the usual highlighter classes
// ("keyword", "string", "comment", "number", "title", "meta", ...), which the style sheet's code
// theme colours.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::richtext {

struct ChatCodeToken {
  qsizetype start = 0;
  qsizetype length = 0;
  QString className; // empty: plain text
  friend bool operator==(const ChatCodeToken&, const ChatCodeToken&) = default;
};

class ChatCodeLanguage;

class ChatCodeHighlighter {
public:
  // The language of a name or alias in any letter case ("js", "C++", "yml"); null when unknown.
  static const ChatCodeLanguage* find(QStringView name);
  static bool isKnown(QStringView name) { return find(name) != nullptr; }

  // The tokens of one line, covering it from start to end; none when the language is unknown.
  static std::optional<QList<ChatCodeToken>> highlightLine(QStringView line, QStringView language);
};

} // namespace yorb::richtext
