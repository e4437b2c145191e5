// The member revision of group sessions: every session_member_changed notice raises its session's
// count, and holders of a session's members (the conversation list, an open chat) reload them
// once the count they recorded differs.
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"

namespace yorb::im {

void ImService::onGroupMembersChanged(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  const qint64 revision = ++state_->groupMembersRevisions[id];
  // The cached detail holds the old member list: the next detail read must ask the service.
  if (auto* sessions = registry_->find<SessionService>()) sessions->forgetCachedDetail(id);
  Q_EMIT groupMembersRevisionChanged(id, revision);
}

qint64 ImService::groupMembersRevision(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  return id.isEmpty() ? 0 : state_->groupMembersRevisions.value(id, 0);
}

} // namespace yorb::im
