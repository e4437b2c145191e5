/*
 * Reads the colors of a flowchart style such as "fill:#f80,stroke:navy" into 32-bit values with
 * alpha in the top byte. parseFlowStyle() splits the properties and hands the values of the three
 * keys it knows to parseFlowColor(), which takes a name from the table or hex digits. An
 * unreadable color is an empty optional, which differs from "none", a real value of zero.
 */
#include "diagrams/parse/MermaidFlowStyle.h"

#include "core/text/TextTrim.h"

#include <QList>
#include <QStringView>

namespace yorb::diagrams::MermaidParser {

namespace {

struct NamedColor {
  const char16_t* name;
  quint32 argb;
};

constexpr NamedColor kNamedColors[] = {
    {u"red", 0xFFFF0000},         {u"green", 0xFF008000},     {u"blue", 0xFF0000FF},
    {u"white", 0xFFFFFFFF},       {u"black", 0xFF000000},     {u"yellow", 0xFFFFFF00},
    {u"orange", 0xFFFFA500},      {u"purple", 0xFF800080},    {u"pink", 0xFFFFC0CB},
    {u"gray", 0xFF808080},        {u"grey", 0xFF808080},      {u"cyan", 0xFF00FFFF},
    {u"magenta", 0xFFFF00FF},     {u"lime", 0xFF00FF00},      {u"navy", 0xFF000080},
    {u"teal", 0xFF008080},        {u"maroon", 0xFF800000},    {u"olive", 0xFF808000},
    {u"aqua", 0xFF00FFFF},        {u"silver", 0xFFC0C0C0},    {u"coral", 0xFFFF7F50},
    {u"gold", 0xFFFFD700},        {u"lightblue", 0xFFADD8E6}, {u"lightgreen", 0xFF90EE90},
    {u"lightyellow", 0xFFFFFFE0}, {u"lightgray", 0xFFD3D3D3}, {u"lightgrey", 0xFFD3D3D3},
    {u"darkblue", 0xFF00008B},    {u"darkgreen", 0xFF006400}, {u"darkred", 0xFF8B0000},
    {u"transparent", 0x00000000}, {u"none", 0x00000000},
};

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1; // the value is lower-cased before
}

} // namespace

std::optional<quint32> parseFlowColor(QStringView raw) {
  const QString value = text::trimmed(raw).toLower();
  if (!value.startsWith(u'#')) {
    for (const NamedColor& c : kNamedColors) {
      if (value == QStringView(c.name)) return c.argb;
    }
    return std::nullopt;
  }
  const QStringView hex = QStringView(value).sliced(1);
  quint32 digits = 0;
  for (QChar c : hex) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    // More than eight digits push the first ones out of the 32 bits; the length test below then
    // refuses the value.
    digits = (digits << 4) | quint32(d);
  }
  switch (hex.size()) {
  case 3: {
    const quint32 r = (digits >> 8) & 0xF, g = (digits >> 4) & 0xF, b = digits & 0xF;
    // Multiplying by 0x11 repeats a hex digit, so "#f80" gives 0xFFFF8800.
    return 0xFF000000u | (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11);
  }
  case 6:
    return 0xFF000000u | digits;
  case 8:
    // The text has alpha last and the result has it first: "#11223380" becomes 0x80112233.
    return (digits >> 8) | (digits & 0xFF) << 24;
  default:
    return std::nullopt;
  }
}

std::optional<ChatMermaidFlowStyle> parseFlowStyle(QStringView properties) {
  ChatMermaidFlowStyle style;
  for (QStringView piece : properties.split(u',')) {
    const auto parts = piece.split(u':');
    // A piece without exactly one colon is skipped, and the others still count.
    if (parts.size() != 2) continue;
    const QString key = text::trimmed(parts[0]).toLower();
    if (key == u"fill") {
      // The last mention wins even when it is unreadable: "fill:red,fill:?" leaves the fill empty.
      style.fill = parseFlowColor(parts[1]);
    } else if (key == u"stroke") {
      style.stroke = parseFlowColor(parts[1]);
    } else if (key == u"color") {
      style.color = parseFlowColor(parts[1]);
    }
  }
  // Tests for presence, not for zero, so "fill:none" alone still gives a style.
  if (!style.fill && !style.stroke && !style.color) return std::nullopt;
  return style;
}

} // namespace yorb::diagrams::MermaidParser
