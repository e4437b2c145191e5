#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::diagrams {

enum class ChatMermaidRequirementKind {
  requirement,
  functionalRequirement,
  interfaceRequirement,
  performanceRequirement,
  physicalRequirement,
  designConstraint,
};

struct ChatMermaidRequirement {
  QString name;
  ChatMermaidRequirementKind kind = ChatMermaidRequirementKind::requirement;
  QString id;   // empty when not given
  QString text; // empty when not given
  std::optional<QString> risk;
  std::optional<QString> verifyMethod;
  bool operator==(const ChatMermaidRequirement&) const = default;
};

struct ChatMermaidRequirementElement {
  QString name;
  std::optional<QString> type;
  std::optional<QString> docRef;
  bool operator==(const ChatMermaidRequirementElement&) const = default;
};

struct ChatMermaidRequirementRelation {
  QString source; // as written, unquoted; need not name a declared block
  QString target;
  QString type; // contains, copies, derives, satisfies, verifies, refines or traces
  bool operator==(const ChatMermaidRequirementRelation&) const = default;
};

class ChatMermaidRequirementDiagram final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::requirement;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidRequirement> requirements;      // in text order
  QList<ChatMermaidRequirementElement> elements;   // in text order
  QList<ChatMermaidRequirementRelation> relations; // in text order
};

namespace MermaidParser {

// The diagram lines, header first, as a ChatMermaidRequirementDiagram.
ChatMermaidParseResult parseRequirement(const QStringList& lines);

// `a - satisfies -> b` or `b <- satisfies - a`; none for any other line or relation type.
std::optional<ChatMermaidRequirementRelation> parseRequirementRelation(QStringView line);

} // namespace MermaidParser

} // namespace yorb::diagrams
