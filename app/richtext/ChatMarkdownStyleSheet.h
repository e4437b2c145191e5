#pragma once

#include "richtext/ChatMarkdownTextStyle.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <array>

namespace yorb::theme {
class Theme;
}

namespace yorb::richtext {

// The box around code, diagram, table and formula blocks.
struct ChatMarkdownDecoration {
  QColor fill;
  QColor borderColor;
  qreal borderWidth = 0;
  qreal radius = 0;
};

// Tells decorations apart for a painted frame kept between repaints.
size_t qHash(const ChatMarkdownDecoration& d, size_t seed = 0);

// The text styles, code colours and decorations every Markdown renderer and block draws with,
// built from a text colour, the theme and the chat font scale; read-only once built.
class ChatMarkdownStyleSheet {
public:
  static constexpr int kHeadingLevels = 6;

  ChatMarkdownStyleSheet(QColor textColor, const theme::Theme& theme, qreal fontScale);

  QColor textColor;
  qreal fontScale = 1;

  ChatMarkdownTextStyle body;
  std::array<ChatMarkdownTextStyle, kHeadingLevels> headings;
  ChatMarkdownTextStyle link;
  ChatMarkdownTextStyle inlineCode;
  ChatMarkdownTextStyle codeText;
  ChatMarkdownTextStyle codeLabel;
  ChatMarkdownTextStyle codePlain;
  // Code highlighter class name ("keyword", "string", ...) to its style.
  QHash<QString, ChatMarkdownTextStyle> codeTheme;
  ChatMarkdownDecoration codeDecoration;
  QColor tableBorderColor;
  QColor tableHeaderFill;
  ChatMarkdownTextStyle strong;
  ChatMarkdownTextStyle tableBody;
  QColor quoteBarColor;
  ChatMarkdownTextStyle listMarker;
  ChatMarkdownTextStyle footnoteLabel;
  ChatMarkdownTextStyle inlineMath;
  ChatMarkdownTextStyle displayMath;
  QColor dividerColor;

  // The style of a heading level; a level outside 1..6 takes the level-6 style.
  const ChatMarkdownTextStyle& heading(int level) const;
  // The theme style of a highlighter class, or none.
  const ChatMarkdownTextStyle* codeClassStyle(const QString& className) const;
};

} // namespace yorb::richtext
