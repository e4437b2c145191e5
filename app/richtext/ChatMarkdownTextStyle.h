#pragma once

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

#include <optional>

namespace yorb::richtext {

// One text style of the Markdown renderers. Every field is optional: a style laid over another
// (`over`) takes the other's value wherever it sets none, which is how spans inherit from the
// text around them.
struct ChatMarkdownTextStyle {
  std::optional<QColor> color;
  std::optional<qreal> size; // logical pixels
  std::optional<int> weight; // 100..900
  std::optional<bool> italic;
  std::optional<qreal> lineHeight; // a multiple of the size
  std::optional<bool> monospace;
  std::optional<QColor> background;
  std::optional<bool> underline;
  std::optional<bool> lineThrough;

  // This style with every field `top` sets taken from `top`.
  ChatMarkdownTextStyle overlaidWith(const ChatMarkdownTextStyle& top) const;

  ChatMarkdownTextStyle withColor(QColor c) const;
  ChatMarkdownTextStyle withSize(qreal px) const;
  ChatMarkdownTextStyle withWeight(int w) const;
  ChatMarkdownTextStyle withItalic() const;
  ChatMarkdownTextStyle withLineThrough() const;

  qreal sizeOr(qreal fallback = 14) const { return size.value_or(fallback); }
  // The font of the style: the interface families, or the monospace ones.
  QFont font() const;
  // Font, colour, background and decorations as a character format.
  QTextCharFormat charFormat() const;

  friend bool operator==(const ChatMarkdownTextStyle&, const ChatMarkdownTextStyle&) = default;
};

} // namespace yorb::richtext
