#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace yorb::diagrams {

struct ChatMermaidSankeyNode {
  QString name;
  int order = 0; // of first appearance
  bool operator==(const ChatMermaidSankeyNode&) const = default;
};

struct ChatMermaidSankeyLink {
  QString source;
  QString target;
  double value = 0; // greater than zero
  bool operator==(const ChatMermaidSankeyLink&) const = default;
};

class ChatMermaidSankey final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::sankey;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidSankeyNode> nodes; // in order of first appearance
  QList<ChatMermaidSankeyLink> links; // in text order
};

namespace MermaidParser {

// The diagram lines of a sankey diagram, header first; one "source,target,value" row a line.
ChatMermaidParseResult parseSankey(const QStringList& lines);

// One comma-separated row as its fields, quotes resolved, fields untrimmed.
QStringList splitSankeyRow(QStringView line);

} // namespace MermaidParser

} // namespace yorb::diagrams
