#pragma once

// What the agent queue sheet shows and measures, without a window: its row order (newest place on
// top, the running event at the bottom), the row texts, the sort gap and merge target a pointer
// lies over, the order a drop gives and the texts of a merge. Row boxes are given in one
// coordinate system with the pointer; a row whose box is not laid out is none.

#include "records/agentrun/AgentQueueEvent.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::agentrun {

using QueueRowBoxes = QList<std::optional<QRectF>>;

// Position descending, then update time descending, then event id descending.
QList<AgentQueueEvent> sortQueueEventsForSheet(QList<AgentQueueEvent> events);

// The first line: the preview, else the client message id, else the trigger message id, else the
// event id; over 48 characters its first 48 and "...".
QString queueRowLabel(const AgentQueueEvent& event);
// "#" and the position when placed, "-" otherwise.
QString queuePositionLabel(const AgentQueueEvent& event);
// Placed rows can be dragged, held, edited and merged into.
inline bool isPlacedQueueEvent(const AgentQueueEvent& event) {
  return event.queuePosition >= 1;
}

// The gap a pointer at `y` lies over: j above row j (its top quarter too), j + 1 in its bottom
// quarter, -1 in its middle half, the row count below the last row.
int gapIndexAt(const QueueRowBoxes& boxes, qreal y);
bool isInMergeZone(const std::optional<QRectF>& box, QPointF pointer);
// Whether `target` accepts `dragged` as a merge: both placed, the dragged one cancelable with
// content, not the target itself.
bool acceptsMerge(const AgentQueueEvent& target, const AgentQueueEvent& dragged);
// The first row other than the dragged one whose merge zone holds the pointer; empty when the
// dragged event cannot be merged or no row is hit.
QString mergeTargetAt(const QList<AgentQueueEvent>& rows, const QueueRowBoxes& boxes,
                      const AgentQueueEvent& dragged, QPointF pointer);
// The gap to light while `from` is dragged: -1 right above and right below it.
int hoverGapFor(const QueueRowBoxes& boxes, int from, qreal y);

// The placed rows' ids in the sheet's order after moving row `from` into gap `gap`; none when
// nothing moves.
std::optional<QStringList> reorderedEventIds(const QList<AgentQueueEvent>& rows, int gap, int from);
// The order the service is sent for that: the first of the queue first.
QStringList queueOrderFromSheet(const QStringList& sheetOrder);

// An event as the merge question names it: trimmed content, else its id; over 20 characters its
// first 20 and "...".
QString mergeDialogName(const AgentQueueEvent& event);
// "dragged\ntarget" of the trimmed contents, trimmed.
QString mergedQueueContent(const AgentQueueEvent& dragged, const AgentQueueEvent& target);

} // namespace yorb::agentrun
