/*
 * Layers optional text styles and turns the result into toolkit fonts and character formats. Each
 * operation returns a changed copy, so a shared style can be refined without touching it. An unset
 * field stays unset through the layering, and font() fills in defaults at the end. The line height
 * goes into neither the font nor the character format, as it belongs to the paragraph.
 */
#include "richtext/ChatMarkdownTextStyle.h"

#include "core/theme/TextStyles.h"

#include <algorithm>

namespace yorb::richtext {

namespace {

template <class T> void take(std::optional<T>& into, const std::optional<T>& from) {
  // An explicit false counts as set, so a top style can switch italic off again.
  if (from) into = from;
}

} // namespace

ChatMarkdownTextStyle ChatMarkdownTextStyle::overlaidWith(const ChatMarkdownTextStyle& top) const {
  ChatMarkdownTextStyle s = *this;
  take(s.color, top.color);
  take(s.size, top.size);
  take(s.weight, top.weight);
  take(s.italic, top.italic);
  take(s.lineHeight, top.lineHeight);
  take(s.monospace, top.monospace);
  take(s.background, top.background);
  take(s.underline, top.underline);
  take(s.lineThrough, top.lineThrough);
  return s;
}

ChatMarkdownTextStyle ChatMarkdownTextStyle::withColor(QColor c) const {
  ChatMarkdownTextStyle s = *this;
  s.color = c;
  return s;
}

ChatMarkdownTextStyle ChatMarkdownTextStyle::withSize(qreal px) const {
  ChatMarkdownTextStyle s = *this;
  s.size = px;
  return s;
}

ChatMarkdownTextStyle ChatMarkdownTextStyle::withWeight(int w) const {
  ChatMarkdownTextStyle s = *this;
  s.weight = w;
  return s;
}

ChatMarkdownTextStyle ChatMarkdownTextStyle::withItalic() const {
  ChatMarkdownTextStyle s = *this;
  s.italic = true;
  return s;
}

ChatMarkdownTextStyle ChatMarkdownTextStyle::withLineThrough() const {
  ChatMarkdownTextStyle s = *this;
  s.lineThrough = true;
  return s;
}

QFont ChatMarkdownTextStyle::font() const {
  theme::TextStyle base;
  base.size = sizeOr();
  // An unset weight becomes 400, and 1000 is cut to 900.
  base.weight = std::clamp(weight.value_or(400), 100, 900);
  QFont f = monospace.value_or(false) ? theme::monospaceFontFor(base) : theme::fontFor(base);
  f.setItalic(italic.value_or(false));
  f.setUnderline(underline.value_or(false));
  f.setStrikeOut(lineThrough.value_or(false));
  return f;
}

QTextCharFormat ChatMarkdownTextStyle::charFormat() const {
  QTextCharFormat format;
  // All font properties are written, defaults included, so a span does not pick up the missing
  // ones from the document's default font.
  format.setFont(font(), QTextCharFormat::FontPropertiesAll);
  if (color) format.setForeground(*color);
  if (background) format.setBackground(*background);
  return format;
}

} // namespace yorb::richtext
