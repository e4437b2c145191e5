#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace yorb::diagrams {

class ChatMermaidXyChart final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::xyChart;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QString title;
  QStringList categories; // given or generated from a numeric range; may be empty
  QString yAxisTitle;
  double yMax = 0;
  double yMin = 0; // 0 unless a y range was given
  bool horizontal = false;
  QList<QList<double>> barSeries;  // one per "bar" line, in text order
  QList<QList<double>> lineSeries; // one per "line" line, in text order
};

namespace MermaidParser {

// The diagram lines of an XY chart, header first.
ChatMermaidParseResult parseXyChart(const QStringList& lines);

// The values of "[1, 2.5, 3]" (brackets optional); a value that does not read is 0.
QList<double> parseXySeries(QStringView text);

// Category labels for a numeric x range, about ten steps at most.
QStringList xyRangeCategories(double low, double high);

} // namespace MermaidParser

} // namespace yorb::diagrams
