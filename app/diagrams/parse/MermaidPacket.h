#pragma once

#include "diagrams/parse/ChatMermaidDiagram.h"
#include "diagrams/parse/ChatMermaidParseResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::diagrams {

struct ChatMermaidPacketField {
  qint64 start = 0; // 0 <= start <= end
  qint64 end = 0;
  QString label;
  int order = 0; // among the accepted fields
  bool operator==(const ChatMermaidPacketField&) const = default;
};

class ChatMermaidPacketDiagram final : public ChatMermaidDiagram {
public:
  static constexpr ChatMermaidDiagramKind staticKind = ChatMermaidDiagramKind::packet;
  ChatMermaidDiagramKind kind() const override { return staticKind; }

  QString title;                        // empty when none
  QList<ChatMermaidPacketField> fields; // in text order; may overlap or leave gaps
  int bitsPerRow = 32;                  // 1 to 32
};

namespace MermaidParser {

// The last bit a field may reach (4096 rows of 32 bits) and the most fields a packet may have:
// a painter draws every row a field covers, so one huge bit number must not become a model.
inline constexpr qint64 kMaxPacketBit = 131071;
inline constexpr int kMaxPacketFields = 10000;

// The diagram lines, header first, as a ChatMermaidPacketDiagram.
ChatMermaidParseResult parsePacket(const QStringList& lines);

// Where the first "%%" outside double quotes starts, or none.
std::optional<qsizetype> findPacketComment(QStringView line);

} // namespace MermaidParser

} // namespace yorb::diagrams
