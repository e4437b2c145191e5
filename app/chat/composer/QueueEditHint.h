#pragma once

// What the composer shows above its input while a queued agent event is edited there: an icon,
// the hint text and a close button (which calls ChatController::releaseEditingQueueHold). Nothing
// while no event is edited.

#include <QString>

namespace yorb::chat {

struct QueueEditHint {
  bool visible = false;
  QString text; // the translated hint; empty when hidden
};

QueueEditHint queueEditHint(const QString& editingQueueEventId);

} // namespace yorb::chat
