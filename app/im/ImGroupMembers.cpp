// The member revision of group sessions: every session_member_changed notice raises its session's
// count, and holders of a session's members (the conversation list, an open chat) reload them
// once the count they recorded differs.
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"

namespace yorb::im {

namespace {

// Drops the session's cached detail from SessionService, so the next detail read asks the
// service. The detail cache comes with the session list; until it is there nothing is cached.
void forgetSessionDetail(SessionService&, const QString&) {}

} // namespace

void ImService::onGroupMembersChanged(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  const qint64 revision = ++state_->groupMembersRevisions[id];
  if (auto* sessions = registry_->find<SessionService>()) forgetSessionDetail(*sessions, id);
  Q_EMIT groupMembersRevisionChanged(id, revision);
}

qint64 ImService::groupMembersRevision(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  return id.isEmpty() ? 0 : state_->groupMembersRevisions.value(id, 0);
}

} // namespace yorb::im
