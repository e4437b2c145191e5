#pragma once

#include "diagrams/paint/DiagramText.h"
#include "diagrams/paint/DiagramTextStyle.h"
#include "diagrams/parse/MermaidSequenceDiagram.h"

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace yorb::diagrams {

// The four text styles of a sequence diagram, each the block's style with a few attributes
// replaced (base = mermaidBaseFontSize).
struct ChatMermaidSequenceStyles {
  DiagramTextStyle header; // base − 2, weight 700: participant labels
  DiagramTextStyle label;  // base − 2: message labels
  DiagramTextStyle note;   // base − 1, line height 1.25: note texts
  DiagramTextStyle group;  // base − 1, weight 700: group titles and divider labels

  static ChatMermaidSequenceStyles of(const DiagramTextStyle& textStyle);
  bool operator==(const ChatMermaidSequenceStyles&) const = default;
};

struct ChatMermaidSequenceParticipantBox {
  ChatMermaidSequenceParticipant participant;
  QRectF rect;
  DiagramTextLayout label; // header style, at most 2 lines, at most 160 wide, centred
};

// A message's geometry. Its label is measured here, once: the pill is as wide as the text on one
// line + 16, kept to 72..220, and 22 high, centred on the anchor; the text wraps inside it.
struct ChatMermaidSequenceMessageRow {
  QPointF start;
  QPointF end;
  QPointF labelAnchor;
  unsigned selfLoopIndex = 0; // 0 for a message between two different participants
  bool self = false;
  QRectF labelPill;
  DiagramTextLayout label;
};

struct ChatMermaidSequenceNoteRow {
  QRectF rect;
  DiagramTextLayout text; // note style, at most 4 lines, at most 180 wide, centred
};

// One laid-out item. Group starts, dividers and group ends are plain rows.
struct ChatMermaidSequenceRow {
  ChatMermaidSequenceItem item;
  double top = 0;
  double height = 0;
  std::optional<ChatMermaidSequenceMessageRow> message;
  std::optional<ChatMermaidSequenceNoteRow> note;
};

struct ChatMermaidSequenceFrameDivider {
  double y = 0;
  QString label;
  QRectF pill;            // 120 × 20, its left 18 inside the frame, centred on the line
  DiagramTextLayout text; // group style
};

struct ChatMermaidSequenceGroupFrame {
  ChatMermaidSequenceGroupKind kind = ChatMermaidSequenceGroupKind::loop;
  QString label;
  int depth = 0; // groups already open when it began
  QRectF rect;
  QList<ChatMermaidSequenceFrameDivider> dividers;
  QRectF titlePill;        // at (left + 10, top + 6), 220 × 20 (narrower in a narrow frame)
  DiagramTextLayout title; // the kind word and the label, group style
};

// A sequence diagram laid out once; painters only read it.
struct ChatMermaidSequenceLayout {
  QSizeF size;
  QList<ChatMermaidSequenceParticipantBox> participantBoxes; // in diagram order
  QList<ChatMermaidSequenceRow> rows;                        // in item order
  QList<ChatMermaidSequenceGroupFrame> frames;               // in closing order, inner first
  double lifelineTop = 0;
  double lifelineBottom = 0;
};

namespace sequence {
inline constexpr double boxGap = 56;
inline constexpr double headerToRows = 34;
inline constexpr double boundsMargin = 18;
inline constexpr double frameInset = 8;
inline constexpr double groupStartHeight = 34;
inline constexpr double dividerHeight = 30;
inline constexpr double groupEndHeight = 10;
inline constexpr double messageHeight = 44;
inline constexpr double selfMessageHeight = 58;
inline constexpr double labelPillHeight = 22;
inline constexpr double titlePillWidth = 220;
inline constexpr double dividerPillWidth = 120;
inline constexpr double framePillHeight = 20;
inline constexpr double pillTextInsetX = 8;
inline constexpr double pillTextInsetY = 3;
inline constexpr int pillMaxLines = 4;
} // namespace sequence

QList<ChatMermaidSequenceParticipantBox>
layoutSequenceParticipants(const QMarginsF& padding,
                           const QList<ChatMermaidSequenceParticipant>& participants,
                           const DiagramTextStyle& headerStyle, Qt::LayoutDirection direction);

ChatMermaidSequenceNoteRow layoutSequenceNote(const ChatMermaidSequenceNote& note,
                                              const QHash<QString, QRectF>& boxesById,
                                              const DiagramTextStyle& noteStyle,
                                              Qt::LayoutDirection direction, double leftBound,
                                              double rightBound, double rowTop);

// Pure; text is measured at text scale 1.0.
ChatMermaidSequenceLayout layoutSequenceDiagram(const QMarginsF& padding,
                                                const ChatMermaidSequenceDiagram& diagram,
                                                const ChatMermaidSequenceStyles& styles,
                                                Qt::LayoutDirection direction);

// "Mermaid sequence participant A participant B message hi ...", for accessibility.
QString describeSequenceDiagram(const ChatMermaidSequenceDiagram& diagram);

// "loop ", "alt ", "opt ", "par ", "critical ", "break ".
QString sequenceGroupKindWord(ChatMermaidSequenceGroupKind kind);

} // namespace yorb::diagrams
