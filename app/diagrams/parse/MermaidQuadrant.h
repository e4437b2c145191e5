#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace yorb::diagrams {

struct ChatMermaidQuadrantPoint {
  QString label;
  double x = 0; // 0..1
  double y = 0; // 0..1
  int order = 0;
  bool operator==(const ChatMermaidQuadrantPoint&) const = default;
};

class ChatMermaidQuadrantChart final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::quadrant;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QString title;
  QString xAxisLow;  // left end
  QString xAxisHigh; // right end; empty without an arrow
  QString yAxisLow;  // bottom end
  QString yAxisHigh; // top end
  QString quadrant1, quadrant2, quadrant3, quadrant4;
  QList<ChatMermaidQuadrantPoint> points; // in text order
};

namespace MermaidParser {

// The diagram lines of a quadrant chart, header first.
ChatMermaidParseResult parseQuadrant(const QStringList& lines);

// "Low --> High" as its (low, high) captions, each unquoted; high is empty without an arrow.
std::pair<QString, QString> parseQuadrantAxis(QStringView text);

} // namespace MermaidParser

} // namespace yorb::diagrams
