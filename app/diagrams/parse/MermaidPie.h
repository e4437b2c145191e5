#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace yorb::diagrams {

struct ChatMermaidPieSlice {
  QString label;    // never empty, exactly as written between the quotes
  double value = 0; // greater than zero
  int order = 0;    // among the accepted slices
  bool operator==(const ChatMermaidPieSlice&) const = default;
};

class ChatMermaidPieChart final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::pie;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QString title;
  QList<ChatMermaidPieSlice> slices; // in text order
};

namespace MermaidParser {

// The diagram lines of a pie chart, header first.
ChatMermaidParseResult parsePie(const QStringList& lines);

} // namespace MermaidParser

} // namespace yorb::diagrams
