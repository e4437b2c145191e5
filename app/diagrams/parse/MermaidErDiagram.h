#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace yorb::diagrams {

enum class ChatMermaidErCardinality { exactlyOne, zeroOrOne, zeroOrMore, oneOrMore };

struct ChatMermaidErEntity {
  QString name;  // letters, digits, "_" and "-"
  int order = 0; // rank of the first mention
  bool operator==(const ChatMermaidErEntity&) const = default;
};

struct ChatMermaidErRelationship {
  QString from;
  QString to;
  ChatMermaidErCardinality fromCardinality = ChatMermaidErCardinality::exactlyOne;
  ChatMermaidErCardinality toCardinality = ChatMermaidErCardinality::exactlyOne;
  QString label; // trimmed; quotes stay as written
  bool operator==(const ChatMermaidErRelationship&) const = default;
};

class ChatMermaidErDiagram final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::er;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidErEntity> entities;            // by order
  QList<ChatMermaidErRelationship> relationships; // in text order
};

namespace MermaidParser {

// The diagram lines (header first) of an "erDiagram". Lines it cannot read are skipped;
// attributes inside an entity's braces are not kept.
ChatMermaidParseResult parseErDiagram(const QStringList& lines);

} // namespace MermaidParser

} // namespace yorb::diagrams
