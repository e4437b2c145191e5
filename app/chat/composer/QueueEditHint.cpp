/*
 * Builds the hint from the edited event's id alone: an empty id gives a hidden one.
 */
#include "chat/composer/QueueEditHint.h"

#include "core/i18n/Translations.h"

namespace yorb::chat {

QueueEditHint queueEditHint(const QString& editingQueueEventId) {
  if (editingQueueEventId.isEmpty()) return {};
  return {true, i18n::tr(u"chat_editing_queue_task_hint")};
}

} // namespace yorb::chat
