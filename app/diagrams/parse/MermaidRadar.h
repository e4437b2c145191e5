#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>
#include <variant>

namespace yorb::diagrams {

enum class ChatMermaidRadarGraticule { circle, polygon };

struct ChatMermaidRadarAxis {
  QString id; // not empty, unique in the chart
  QString label;
  bool operator==(const ChatMermaidRadarAxis&) const = default;
};

struct ChatMermaidRadarCurve {
  QString label;
  QList<double> values; // one per axis, in axis order
  int order = 0;
  bool operator==(const ChatMermaidRadarCurve&) const = default;
};

class ChatMermaidRadarChart final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::radar;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QString title;
  QList<ChatMermaidRadarAxis> axes;
  QList<ChatMermaidRadarCurve> curves;
  double min = 0; // centre of the scale
  double max = 1; // outer ring
  int ticks = 5;  // rings, at least 1
  ChatMermaidRadarGraticule graticule = ChatMermaidRadarGraticule::circle;
  bool showLegend = true;
};

// A curve as written, before the axes it refers to are all known.
struct MermaidRadarCurveItem {
  QString label;
  int order = 0;
  // Positional values, or (axis id, value) pairs of which a later one wins.
  std::variant<QList<double>, QList<std::pair<QString, double>>> values;
};

namespace MermaidParser {

// The diagram lines of a radar chart, header first.
ChatMermaidParseResult parseRadar(const QStringList& lines);

// The items of an "axis" or "curve" list, split at commas outside quotes, brackets and braces.
QStringList splitRadarList(QStringView text);
// "id" or "id[label]"; nothing for an item that is no axis.
std::optional<ChatMermaidRadarAxis> parseRadarAxis(QStringView item);
// "id{1, 2}" or "id[label]{a: 1, b: 2}"; nothing for an item that is no curve.
std::optional<MermaidRadarCurveItem> parseRadarCurve(QStringView item, int order);

} // namespace MermaidParser

} // namespace yorb::diagrams
