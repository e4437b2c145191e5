#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace yorb::diagrams {

// Colours of one node from classDef/style properties, 0xAARRGGBB; at least one is set.
struct ChatMermaidFlowStyle {
  std::optional<quint32> fill;
  std::optional<quint32> stroke;
  std::optional<quint32> color;
  bool operator==(const ChatMermaidFlowStyle&) const = default;
};

namespace MermaidParser {

// A colour value: a name from the fixed table, or "#" and 3, 6 or 8 hex digits (RGB, RRGGBB,
// RRGGBBAA); none otherwise.
std::optional<quint32> parseFlowColor(QStringView value);

// "fill:#f96,stroke:#333,..." as a style; none when no colour results.
std::optional<ChatMermaidFlowStyle> parseFlowStyle(QStringView properties);

} // namespace MermaidParser

} // namespace yorb::diagrams
