/*
 * Turns a parsed sequence diagram into geometry and laid-out text, and separately into one
 * descriptive string. Participant boxes are placed first, because notes, messages and group frames
 * take their horizontal positions from them. A single pass over the items then moves a running y
 * downwards, recording a row for each item it places and keeping a stack of groups still open,
 * whose frames can be sized only once their end is reached. Text is measured here too, since box,
 * note and label sizes follow from it.
 */
#include "diagrams/paint/ChatMermaidSequenceLayout.h"

#include "diagrams/paint/MermaidColors.h"

#include <algorithm>
#include <variant>

namespace yorb::diagrams {

namespace {

const QString kEllipsis = QStringLiteral("...");

DiagramTextLayout centred(const QString& text, const DiagramTextStyle& style, double maxWidth,
                          int maxLines, Qt::LayoutDirection direction) {
  DiagramTextOptions options;
  options.maxWidth = maxWidth;
  options.maxLines = maxLines;
  options.ellipsis = kEllipsis;
  options.align = DiagramTextAlign::center;
  options.direction = direction;
  return DiagramText::layout(text, style, options);
}

// The text of a pill of fixed width, wrapped inside its insets.
DiagramTextLayout pillText(const QString& text, const DiagramTextStyle& style, double pillWidth,
                           Qt::LayoutDirection direction) {
  // The floor at zero matters for title pills in deeply nested frames, whose width may be smaller
  // than the two insets together.
  return centred(text, style, std::max(0.0, pillWidth - 2 * sequence::pillTextInsetX),
                 sequence::pillMaxLines, direction);
}

// A group whose start has been met but not its end. It holds what the frame needs from the start,
// plus the dividers met since; the bottom edge is known only at the end.
struct OpenGroup {
  ChatMermaidSequenceGroupKind kind;
  QString label;
  double top;
  int depth;
  QList<ChatMermaidSequenceFrameDivider> dividers;
};

} // namespace

// Sizes are offsets from the base font size: with a base of 16, headers and message labels get 14,
// notes and group titles 15.
ChatMermaidSequenceStyles ChatMermaidSequenceStyles::of(const DiagramTextStyle& textStyle) {
  const double base = mermaidBaseFontSize(textStyle);
  ChatMermaidSequenceStyles s;
  s.header = textStyle.withFontSize(base - 2).withWeight(700);
  s.label = textStyle.withFontSize(base - 2);
  s.note = textStyle.withFontSize(base - 1).withLineHeight(1.25);
  s.group = textStyle.withFontSize(base - 1).withWeight(700);
  return s;
}

// The trailing space is part of the word, because the frame title joins it directly to the group's
// label.
QString sequenceGroupKindWord(ChatMermaidSequenceGroupKind kind) {
  using K = ChatMermaidSequenceGroupKind;
  switch (kind) {
  case K::loop:
    return QStringLiteral("loop ");
  case K::alt:
    return QStringLiteral("alt ");
  case K::opt:
    return QStringLiteral("opt ");
  case K::par:
    return QStringLiteral("par ");
  case K::critical:
    return QStringLiteral("critical ");
  case K::breakBlock:
    return QStringLiteral("break ");
  }
  // Reached only by a value outside the listed kinds; the title is then the label alone.
  return {};
}

// Boxes run left to right in model order, each as wide as its own label needs, so the distance
// between lifelines varies. All tops sit at the top padding, but heights may differ when a label
// wraps.
QList<ChatMermaidSequenceParticipantBox>
layoutSequenceParticipants(const QMarginsF& padding,
                           const QList<ChatMermaidSequenceParticipant>& participants,
                           const DiagramTextStyle& headerStyle, Qt::LayoutDirection direction) {
  QList<ChatMermaidSequenceParticipantBox> boxes;
  boxes.reserve(participants.size());
  double x = padding.left();
  for (const ChatMermaidSequenceParticipant& p : participants) {
    ChatMermaidSequenceParticipantBox box;
    box.participant = p;
    box.label = centred(p.label, headerStyle, 160, 2, direction);
    // The added 28 and 18 are room around the text, and the minimums keep short names readable as
    // boxes: a widest line of 50 gives 78, raised to 88, while 100 gives 128.
    const double w = std::max(88.0, box.label.widestLine() + 28);
    const double h = std::max(40.0, box.label.height() + 18);
    box.rect = QRectF(x, padding.top(), w, h);
    x += w + sequence::boxGap;
    boxes.push_back(std::move(box));
  }
  return boxes;
}

// Sizes the note from its wrapped text, then places it by its participants' boxes. Ids without a
// box are dropped; if none remain, the note starts at the left bound.
ChatMermaidSequenceNoteRow layoutSequenceNote(const ChatMermaidSequenceNote& note,
                                              const QHash<QString, QRectF>& boxesById,
                                              const DiagramTextStyle& noteStyle,
                                              Qt::LayoutDirection direction, double leftBound,
                                              double rightBound, double rowTop) {
  ChatMermaidSequenceNoteRow row;
  row.text = centred(note.text, noteStyle, 180, 4, direction);
  const double w = std::max(104.0, row.text.widestLine() + 22);
  const double h = std::max(34.0, row.text.height() + 18);
  QList<QRectF> boxes;
  for (const QString& id : note.participantIds) {
    const auto it = boxesById.constFind(id);
    if (it != boxesById.constEnd()) boxes.push_back(*it);
  }
  double left = leftBound;
  if (!boxes.isEmpty()) {
    using P = ChatMermaidSequenceNotePosition;
    switch (note.position) {
    case P::over:
      // Centres the note between the first and last participants listed: with centres at 100 and
      // 300 and a width of 120, left is 140. With one participant both ends are the same box, so
      // the note is centred on it.
      left = (boxes.first().center().x() + boxes.last().center().x()) / 2 - w / 2;
      break;
    case P::leftOf:
      // Sits 16 clear of the box unless that would pass the left bound, where it stops instead.
      left = std::max(leftBound, boxes.first().left() - w - 16);
      break;
    case P::rightOf:
      left = std::min(rightBound - w, boxes.last().right() + 16);
      break;
    }
  }
  row.rect = QRectF(left, rowTop + 8, w, h);
  return row;
}

// Every vertical position comes from y, so each branch must set the row from the current y before
// advancing it. Horizontal positions come from the participant boxes alone.
ChatMermaidSequenceLayout layoutSequenceDiagram(const QMarginsF& padding,
                                                const ChatMermaidSequenceDiagram& diagram,
                                                const ChatMermaidSequenceStyles& styles,
                                                Qt::LayoutDirection direction) {
  using namespace sequence;
  ChatMermaidSequenceLayout out;
  out.participantBoxes =
      layoutSequenceParticipants(padding, diagram.participants, styles.header, direction);
  QHash<QString, QRectF> boxesById;
  // Starts at the padding so that a diagram without participants still has a defined top;
  // otherwise the tallest box decides where the rows begin.
  double headerBottom = padding.top();
  for (const ChatMermaidSequenceParticipantBox& b : out.participantBoxes) {
    // The first box of an id wins, as the model's lookups do.
    if (!boxesById.contains(b.participant.id)) boxesById.insert(b.participant.id, b.rect);
    headerBottom = std::max(headerBottom, b.rect.bottom());
  }
  const double firstLeft =
      out.participantBoxes.isEmpty() ? padding.left() : out.participantBoxes.first().rect.left();
  const double lastRight =
      out.participantBoxes.isEmpty() ? padding.left() : out.participantBoxes.last().rect.right();
  const double leftBound = firstLeft - boundsMargin;
  const double rightBound = lastRight + boundsMargin;

  double y = headerBottom + headerToRows;
  out.lifelineTop = y;
  unsigned selfCount = 0;
  QList<OpenGroup> open;

  for (const ChatMermaidSequenceItem& item : diagram.items) {
    ChatMermaidSequenceRow row;
    row.item = item;
    row.top = y;
    if (const auto* group = std::get_if<ChatMermaidSequenceGroup>(&item)) {
      row.height = groupStartHeight;
      // Depth is the stack size before the push, so an outermost group has depth 0 and one
      // directly inside it has depth 1.
      open.push_back({group->kind, group->label, y, int(open.size()), {}});
      y += groupStartHeight;
    } else if (const auto* divider = std::get_if<ChatMermaidSequenceDivider>(&item)) {
      row.height = dividerHeight;
      // A divider belongs to the innermost open group. Outside any group it still takes its row,
      // but there is no frame to attach it to.
      if (!open.isEmpty()) {
        ChatMermaidSequenceFrameDivider d;
        d.y = y + dividerHeight / 2;
        d.label = divider->label;
        open.back().dividers.push_back(std::move(d));
      }
      y += dividerHeight;
    } else if (std::holds_alternative<ChatMermaidSequenceGroupEnd>(item)) {
      row.height = groupEndHeight;
      // y moves first so that the frame's bottom edge encloses the end row. An end with no open
      // group takes the height and makes no frame.
      y += groupEndHeight;
      if (!open.isEmpty()) {
        OpenGroup g = open.takeLast();
        ChatMermaidSequenceGroupFrame frame;
        frame.kind = g.kind;
        frame.label = g.label;
        frame.depth = g.depth;
        // Each level pulls both sides in by one inset, so nested frames stay visibly inside their
        // parents. Inner groups close first and therefore come before their enclosing frames in
        // the list.
        const double inset = frameInset * g.depth;
        frame.rect = QRectF(QPointF(leftBound + inset, g.top), QPointF(rightBound - inset, y));
        // A deeply nested frame can be narrower than the title pill: keep the pill inside it.
        const double titleWidth =
            std::clamp(frame.rect.width() - 20, 0.0, sequence::titlePillWidth);
        frame.titlePill =
            QRectF(frame.rect.left() + 10, frame.rect.top() + 6, titleWidth, framePillHeight);
        frame.title =
            pillText(sequenceGroupKindWord(g.kind) + g.label, styles.group, titleWidth, direction);
        // Divider pills wait until now because their left edge depends on the finished frame;
        // their y was fixed when the divider was met.
        for (ChatMermaidSequenceFrameDivider& d : g.dividers) {
          d.pill = QRectF(frame.rect.left() + 18, d.y - framePillHeight / 2, dividerPillWidth,
                          framePillHeight);
          d.text = pillText(d.label, styles.group, dividerPillWidth, direction);
        }
        frame.dividers = std::move(g.dividers);
        out.frames.push_back(std::move(frame));
      }
    } else if (const auto* note = std::get_if<ChatMermaidSequenceNote>(&item)) {
      ChatMermaidSequenceNoteRow n =
          layoutSequenceNote(*note, boxesById, styles.note, direction, leftBound, rightBound, y);
      // The note lies 8 below the row's top, so this height leaves 8 beneath it as well. The
      // advance is 4 larger, leaving a gap before the next row.
      row.height = n.rect.height() + 16;
      y += n.rect.height() + 20;
      row.note = std::move(n);
    } else if (const auto* message = std::get_if<ChatMermaidSequenceMessage>(&item)) {
      const auto from = boxesById.constFind(message->from);
      const auto to = boxesById.constFind(message->to);
      // A message to a participant without a box takes no row (it is still described).
      if (from == boxesById.constEnd() || to == boxesById.constEnd()) continue;
      ChatMermaidSequenceMessageRow m;
      m.self = message->from == message->to;
      const double h = m.self ? selfMessageHeight : messageHeight;
      const double fromX = from->center().x();
      const double toX = to->center().x();
      m.start = QPointF(fromX, y + h / 2);
      m.end = QPointF(toX, y + h / 2);
      // Consecutive self messages shift their labels 10 further right each time, giving offsets of
      // 48, 58 and 68 for three in a row. Other labels sit midway between the two lifelines.
      m.labelAnchor = m.self ? QPointF(fromX + 48 + 10.0 * selfCount, y + 12)
                             : QPointF((fromX + toX) / 2, y + 12);
      m.selfLoopIndex = m.self ? selfCount : 0;
      // Only a placed message between two different participants resets the run; notes, groups and
      // dividers in between leave the count as it is.
      selfCount = m.self ? selfCount + 1 : 0;
      // The label's widest inner box is 220 − 16; a shorter text is one line anyway, so this one
      // layout is both the measure and the painted text.
      m.label =
          centred(message->text, styles.label, 220 - 2 * pillTextInsetX, pillMaxLines, direction);
      // The pill follows the unwrapped text width within limits: 40 gives 56, raised to 72; 100
      // gives 116; 300 is held at 220, where the text wraps.
      const double pillWidth = std::clamp(m.label.naturalWidth() + 16, 72.0, 220.0);
      m.labelPill = QRectF(m.labelAnchor.x() - pillWidth / 2,
                           m.labelAnchor.y() - labelPillHeight / 2, pillWidth, labelPillHeight);
      row.height = h;
      row.message = std::move(m);
      y += h;
    }
    out.rows.push_back(std::move(row));
  }

  out.lifelineBottom = y;
  // The width ends at the last box's right edge plus padding; the height follows the final y.
  out.size = QSizeF(lastRight + padding.right(), y + padding.bottom());
  return out;
}

// Reads the model rather than the layout, in item order, so messages that got no row are included.
// Group ends add nothing.
QString describeSequenceDiagram(const ChatMermaidSequenceDiagram& diagram) {
  QString s = QStringLiteral("Mermaid sequence");
  for (const ChatMermaidSequenceParticipant& p : diagram.participants)
    s += QStringLiteral(" participant ") + p.label;
  for (const ChatMermaidSequenceItem& item : diagram.items) {
    if (const auto* m = std::get_if<ChatMermaidSequenceMessage>(&item))
      s += QStringLiteral(" message ") + m->text;
    else if (const auto* n = std::get_if<ChatMermaidSequenceNote>(&item))
      s += QStringLiteral(" note ") + n->text;
    else if (const auto* g = std::get_if<ChatMermaidSequenceGroup>(&item))
      s += QStringLiteral(" group ") + g->label;
    else if (const auto* d = std::get_if<ChatMermaidSequenceDivider>(&item))
      s += QStringLiteral(" divider ") + d->label;
  }
  return s;
}

} // namespace yorb::diagrams
