/*
 * Keeps the set of draft sessions and the counter that observers follow. Each change updates the
 * set first and the revision last, so whoever the revision wakes reads the finished set.
 */
#include "chat/ChatDraftRegistry.h"

#include "core/text/TextTrim.h"

namespace yorb::chat {

ChatDraftRegistry& ChatDraftRegistry::instance() {
  static ChatDraftRegistry* registry = new ChatDraftRegistry; // lives for the process
  return *registry;
}

void ChatDraftRegistry::setHasDraft(bool hasDraft, const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  const bool changed = hasDraft ? !sessionIds_.contains(id) : sessionIds_.contains(id);
  if (!changed) return;
  if (hasDraft)
    sessionIds_.insert(id);
  else
    sessionIds_.remove(id);
  revision_ = revision_.value() + 1;
}

void ChatDraftRegistry::replaceAll(const QSet<QString>& sessionIds) {
  if (sessionIds == sessionIds_) return;
  // Ids are stored as given and must arrive trimmed: hasDraft trims its argument, so a stored " a
  // " would not be found.
  sessionIds_ = sessionIds;
  revision_ = revision_.value() + 1;
}

void ChatDraftRegistry::applyScan(const QSet<QString>& sessionIds, bool replace) {
  if (replace) sessionIds_.clear();
  sessionIds_.unite(sessionIds);
  revision_ = revision_.value() + 1;
}

bool ChatDraftRegistry::hasDraft(const QString& sessionId) const {
  return sessionIds_.contains(text::trimmed(sessionId));
}

} // namespace yorb::chat
