// The member loads of the conversation list: a group's members and a private session's peer from
// the session detail, the profiles they need, and a detail that says the user lost access.
#include "agents/AgentService.h"
#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"

#include <QPointer>

namespace yorb::conversations {

namespace {

using Json = nlohmann::json;

// Empty while the chat service is not registered. Member ids are compared with it only after blank
// ones are dropped, so an empty result matches nobody.
QString signedInUser(im::ImService& im) {
  if (!im.auth().isRegistered()) return {};
  return text::trimmed(im.auth().currentUserId().value_or(QString()));
}

} // namespace

// Entries that are not objects or lack a member_id are dropped, so later code can rely on a
// non-empty id. The nickname may be empty; memberDisplayName then looks elsewhere.
QList<ConversationMember> ConversationMember::listFromJson(const Json& members) {
  QList<ConversationMember> out;
  if (!members.is_array()) return out;
  for (const Json& m : members) {
    if (!m.is_object()) continue;
    const QString id = json::trimmedOrEmpty(json::field(m, "member_id"));
    if (id.isEmpty()) continue;
    out.append(ConversationMember{id, int(json::toIntLoose(json::field(m, "member_type"))),
                                  json::trimmedOrEmpty(json::field(m, "nickname"))});
  }
  return out;
}

core::Task<void> ConversationListController::loadGroupDetail(QString sessionId, QString type) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty() || text::trimmed(type) != u"group") co_return;
  // Cached members end the load here. To force a new one, the entry must be removed first, as
  // onAgentsChanged does.
  if (members_.membersBySession.contains(id) || !sessionService_) co_return;
  const QString attempt = QStringLiteral("group:") + id;
  if (members_.groupDetailLoadsInFlight.contains(id) || !members_.mayLoad(attempt)) co_return;
  // Stays set across the awaits below, so a second call for the same group does not fetch twice.
  // No return lies between here and the removal at the end.
  members_.groupDetailLoadsInFlight.insert(id);
  auto detail = im::fetchSessionDetail(*sessionService_, id);
  const im::SessionDetailResult result = co_await std::move(detail);
  auto lost = handleDetailAccessLoss(id, result);
  // After an access loss the caches for this session are already cleared, so the detail is not
  // read and the load is noted below as unsuccessful.
  if (!co_await std::move(lost)) {
    const Json* data = result.data ? &*result.data : nullptr;
    if (data && json::toIntLoose(json::field(*data, "session_type")) == 2) {
      const QList<ConversationMember> members =
          ConversationMember::listFromJson(json::field(*data, "members"));
      if (!members.isEmpty()) {
        // Must finish before the conversion below: fromConversationMember copies names and avatars
        // as they are now, and without the profiles a person could be stored under the bare id.
        auto profiles = prefetchMemberProfiles(members);
        co_await std::move(profiles);
      }
      QList<core::SessionMember> stored;
      stored.reserve(members.size());
      for (const ConversationMember& m : members)
        stored << fromConversationMember(*this, m);
      // An empty member list is stored too. The session then counts as loaded, and later calls
      // stop at the cache check.
      setSessionMembers(id, stored);
    }
  }
  members_.noteLoad(attempt, members_.membersBySession.contains(id));
  members_.groupDetailLoadsInFlight.remove(id);
}

// Finds the other person of a private session from a detail already fetched, for sessions that
// carry no peer id themselves. peerUserIdOf later reads what is stored here.
core::Task<void>
ConversationListController::applyPrivatePeerFromDetail(QString sessionId,
                                                       im::SessionDetailResult result) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  auto lost = handleDetailAccessLoss(id, result);
  if (co_await std::move(lost)) co_return;
  if (id.isEmpty() || !result.data) co_return;
  const Json& data = *result.data;
  if (json::toIntLoose(json::field(data, "session_type")) != 1) co_return;
  const QString me = signedInUser(im_);
  const Json& members = json::field(data, "members");
  if (!members.is_array()) co_return;
  for (const Json& m : members) {
    if (!m.is_object() || json::toIntLoose(json::field(m, "member_type")) != 1) continue;
    const QString user = json::trimmedOrEmpty(json::field(m, "member_id"));
    // The signed-in user is also among the members; taking that entry would show the user as their
    // own peer.
    if (user.isEmpty() || user == me) continue;
    members_.privatePeerBySession.insert(id, user);
    // The revisions are bumped after the peer is stored, so a reader woken by them finds the new
    // value.
    peerRevision_ = peerRevision_.value() + 1;
    bumpProfileRevision();
    bumpMembersVersion(id);
    QString avatar;
    if (friends_) avatar = text::trimmed(friends_->avatarUrlFor(user).value_or(QString()));
    // Stored even when empty. onFriendProfilesChanged compares against this entry and bumps the
    // avatar revision once a different address turns up.
    members_.avatarUrlByUser.insert(user, avatar);
    ensureUserProfile(user);
    // The first match is the peer; later members are not looked at.
    break;
  }
}

// Warms the sources that memberDisplayName and memberAvatarUrl read. It returns nothing itself, so
// callers await it and then ask those methods.
core::Task<void>
ConversationListController::prefetchMemberProfiles(QList<ConversationMember> members) {
  co_await core::bindTo(this);
  const QString me = signedInUser(im_);
  QStringList people;
  bool agentsPresent = false;
  for (const ConversationMember& m : members) {
    if (m.memberType == 2)
      agentsPresent = true;
    else if (m.memberId != me)
      people << m.memberId;
  }
  if (friends_ && !people.isEmpty()) {
    auto batch = friends_->fetchUserProfilesBatch(people);
    co_await std::move(batch);
  }
  // The agent list is loaded only when empty; a filled list is used as it stands, even if it lacks
  // one of these agents.
  if (agents_ && agentsPresent && agents_->agents.value().isEmpty()) {
    auto refresh = agents_->ensureAgentsLoaded();
    co_await std::move(refresh);
  }
}

// Returns true when the code says the session is forbidden or not found, after dropping it here
// and in the chat service; the caller must then stop using the detail. Other codes, and a blank
// id, change nothing and give false.
core::Task<bool>
ConversationListController::handleDetailAccessLoss(QString sessionId,
                                                   im::SessionDetailResult result) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return false;
  if (result.code != im::kSessionForbiddenCode && result.code != im::kSessionNotFoundCode)
    co_return false;
  // The local entries go before the deletion is awaited, so code that runs during that wait no
  // longer finds them. Data kept by user, such as names and avatars, stays, since other sessions
  // may share it.
  members_.membersBySession.remove(id);
  members_.memberRevisionBySession.remove(id);
  members_.privatePeerBySession.remove(id);
  members_.agentMemberSessions.remove(id);
  // The queue and its set of queued ids describe the same entries and must be changed together.
  members_.memberLoadQueue.removeAll(id);
  members_.memberLoadQueued.remove(id);
  bumpMemberRevision(id);
  auto deletion = im_.applySessionDeletion(id);
  co_await std::move(deletion);
  co_return true;
}

// Replaces the stored members of a session and keeps the agent mark in step, which onAgentsChanged
// uses to pick the sessions to reload.
void ConversationListController::setSessionMembers(const QString& sessionId,
                                                   const QList<core::SessionMember>& members) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return;
  bool hasAgent = false;
  // All of them mark the session, not only the nine kept.
  for (const core::SessionMember& m : members)
    hasAgent = hasAgent || m.isAgent();
  members_.membersBySession.insert(id, members.mid(0, kCachedMembersPerSession));
  members_.memberRevisionBySession.insert(id, im_.groupMembersRevision(id));
  if (hasAgent)
    members_.agentMemberSessions.insert(id);
  else
    members_.agentMemberSessions.remove(id);
  bumpMemberRevision(id);
}

// Starts a profile fetch unless the id is blank, a fetch for it is running or mayLoad refuses. It
// does not wait: the name arrives later through userNames and a profile revision bump.
void ConversationListController::ensureUserProfile(const QString& userId) {
  const QString id = text::trimmed(userId);
  if (id.isEmpty() || members_.profileFetchesInFlight.contains(id) ||
      !members_.mayLoad(QStringLiteral("profile:") + id))
    return;
  members_.profileFetchesInFlight.insert(id);
  // fetchUserName uses friends_ without a check of its own. The in-flight mark is taken back, or
  // this user would be refused even after the service is there.
  if (!friends_) {
    members_.profileFetchesInFlight.remove(id);
    return;
  }
  fetchUserName(id);
}

core::Task<void> ConversationListController::fetchUserName(QString userId) {
  co_await core::bindTo(this);
  auto fetch = friends_->fetchUserProfile(userId);
  const std::optional<QString> name = co_await std::move(fetch);
  // A later call fetches again: the friend service answers it from its cache.
  members_.profileFetchesInFlight.remove(userId);
  const QString trimmed = text::trimmed(name.value_or(QString()));
  // An answer without a name counts as unsuccessful, under the same key that ensureUserProfile
  // asks mayLoad about.
  members_.noteLoad(QStringLiteral("profile:") + userId, !trimmed.isEmpty());
  // The same name again changes nothing on screen: telling the tiles would have them read it,
  // ask again and be told again, every turn of the loop.
  if (trimmed.isEmpty() || members_.userNames.value(userId) == trimmed) co_return;
  members_.userNames.insert(userId, trimmed);
  bumpProfileRevision();
}

} // namespace yorb::conversations
