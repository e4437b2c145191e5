/*
 * Pure functions over queue events and row boxes; no state is kept between calls. The drag
 * functions work with row indexes, so rows and boxes must be in the same order, with the placed
 * rows ahead of the others, as sortQueueEventsForSheet leaves them. Merging and sorting split a
 * row at the same quarter bounds: its middle half merges, its edges sort. A drop on a gap goes
 * through reorderedEventIds, whose result queueOrderFromSheet turns round for sending.
 */
#include "agentrun/AgentQueueSheetRules.h"

#include <algorithm>

namespace yorb::agentrun {

namespace {

// The dots come on top of `max`: with 48, a text of 48 stays whole and one of 49 ends up 51 long.
QString cut(const QString& text, qsizetype max) {
  return text.size() > max ? text.left(max) + QStringLiteral("...") : text;
}

} // namespace

QList<AgentQueueEvent> sortQueueEventsForSheet(QList<AgentQueueEvent> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const AgentQueueEvent& a, const AgentQueueEvent& b) {
                     if (a.queuePosition != b.queuePosition)
                       return a.queuePosition > b.queuePosition;
                     if (a.updatedAt != b.updatedAt) return a.updatedAt > b.updatedAt;
                     // The id settles equal places and times, so such rows do not swap when the
                     // input order changes.
                     return a.eventId > b.eventId;
                   });
  return events;
}

QString queueRowLabel(const AgentQueueEvent& event) {
  for (const QString& text :
       {event.contentPreview, event.clientMsgId, event.triggerMsgId, event.eventId})
    if (!text.isEmpty()) return cut(text, 48);
  return {};
}

QString queuePositionLabel(const AgentQueueEvent& event) {
  return isPlacedQueueEvent(event) ? QStringLiteral("#%1").arg(event.queuePosition)
                                   : QStringLiteral("-");
}

int gapIndexAt(const QueueRowBoxes& boxes, qreal y) {
  for (int j = 0; j < boxes.size(); ++j) {
    if (!boxes[j]) continue;
    const qreal h = boxes[j]->height();
    const qreal d = y - boxes[j]->top();
    if (d < 0) return j;
    if (d <= h) {
      // For a box with top 100 and height 40: y 105 gives j, y 120 gives -1 and y 135 gives j + 1.
      // The bounds must match isInMergeZone, or a pointer could mean a gap and a merge at once.
      if (d >= 0.25 * h && d <= 0.75 * h) return -1;
      return d < 0.25 * h ? j : j + 1;
    }
  }
  return int(boxes.size());
}

bool isInMergeZone(const std::optional<QRectF>& box, QPointF pointer) {
  if (!box) return false;
  const qreal d = pointer.y() - box->top();
  return d >= 0.25 * box->height() && d <= 0.75 * box->height();
}

namespace {
bool canBeMerged(const AgentQueueEvent& dragged) {
  return dragged.canCancel() && !dragged.effectiveContent().trimmed().isEmpty();
}
} // namespace

bool acceptsMerge(const AgentQueueEvent& target, const AgentQueueEvent& dragged) {
  return isPlacedQueueEvent(target) && isPlacedQueueEvent(dragged) && canBeMerged(dragged) &&
         target.eventId != dragged.eventId;
}

QString mergeTargetAt(const QList<AgentQueueEvent>& rows, const QueueRowBoxes& boxes,
                      const AgentQueueEvent& dragged, QPointF pointer) {
  if (!canBeMerged(dragged)) return {};
  for (int i = 0; i < rows.size() && i < boxes.size(); ++i) {
    const AgentQueueEvent& row = rows[i];
    if (!isPlacedQueueEvent(row) || row.eventId == dragged.eventId) continue;
    if (isInMergeZone(boxes[i], pointer)) return row.eventId;
  }
  return {};
}

int hoverGapFor(const QueueRowBoxes& boxes, int from, qreal y) {
  const int g = gapIndexAt(boxes, y);
  // Gaps `from` and `from + 1` both touch the dragged row, so a drop there would move nothing.
  return g == from || g == from + 1 ? -1 : g;
}

std::optional<QStringList> reorderedEventIds(const QList<AgentQueueEvent>& rows, int gap,
                                             int from) {
  int placed = 0;
  while (placed < rows.size() && isPlacedQueueEvent(rows[placed]))
    ++placed;
  if (from < 0 || from >= placed || gap < 0) return std::nullopt;
  // Gaps are counted with the dragged row still in place, and taking it out shifts those below it
  // up by one. Dragging row 0 of a, b, c, d into gap 3 gives index 2: b, c, a, d.
  if (from < gap) --gap;
  // A gap among or below the unplaced rows means the last placed spot: with 3 placed rows, index 4
  // becomes 2.
  gap = qBound(0, gap, placed - 1);
  if (gap == from) return std::nullopt;
  QStringList ids;
  for (int i = 0; i < placed; ++i)
    ids << rows[i].eventId;
  ids.move(from, gap);
  return ids;
}

QStringList queueOrderFromSheet(const QStringList& sheetOrder) {
  QStringList order(sheetOrder.rbegin(), sheetOrder.rend());
  return order;
}

QString mergeDialogName(const AgentQueueEvent& event) {
  const QString content = event.effectiveContent().trimmed();
  return cut(content.isEmpty() ? event.eventId : content, 20);
}

QString mergedQueueContent(const AgentQueueEvent& dragged, const AgentQueueEvent& target) {
  return (dragged.effectiveContent().trimmed() + u'\n' + target.effectiveContent().trimmed())
      .trimmed();
}

} // namespace yorb::agentrun
