#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace yorb::diagrams {

enum class ChatMermaidClassRelationType {
  inheritance,
  composition,
  aggregation,
  association,
  dependency,
  realization
};

struct ChatMermaidClass {
  QString name;        // letters, digits and "_"
  QString label;       // the name, or "Name<T>" for a generic class
  QStringList members; // as written, "~T~" generics shown as "<T>"
  bool operator==(const ChatMermaidClass&) const = default;
};

struct ChatMermaidClassRelation {
  QString from; // the class left of the arrow
  QString to;
  ChatMermaidClassRelationType type = ChatMermaidClassRelationType::association;
  bool operator==(const ChatMermaidClassRelation&) const = default;
};

class ChatMermaidClassDiagram final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::classDiagram;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QList<ChatMermaidClass> classes;           // by first mention
  QList<ChatMermaidClassRelation> relations; // in text order
};

namespace MermaidParser {

// The diagram lines (header first) of a "classDiagram". Lines it cannot read are skipped.
ChatMermaidParseResult parseClassDiagram(const QStringList& lines);

} // namespace MermaidParser

} // namespace yorb::diagrams
