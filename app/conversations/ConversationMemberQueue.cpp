// The loads the head of a built list starts, with bounded effort: a paced queue of member loads
// (at most 24 waiting, group details 2200 ms apart), one request per id at a time, and avatar
// image files fetched once per URL while the list lives.
#include "agents/AgentService.h"
#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SchedulerDelay.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"
#include "media/UserImageCacheManager.h"

namespace yorb::conversations {

namespace {

// Gives false when there is no current image cache, which prefetchAvatar counts like a failed
// download. The URL is taken by value so that the coroutine owns it across the wait.
core::Task<bool> fetchIntoUserCache(QString url) {
  core::NetworkImageLoader* cache = chat::UserImageCacheManager::current();
  if (!cache) co_return false;
  auto load = cache->load(QUrl(url));
  const core::ImageLoadResult result = co_await std::move(load);
  co_return result.ok();
}

// Only the session's own type is trimmed and lowercased, so `type` has to be passed in lower case.
bool isType(const im::SessionModel& session, QLatin1StringView type) {
  return text::trimmed(session.type).toLower() == type;
}

} // namespace

// The three counters start at 0 on first use, so the first bump gives 1. The count is raised
// before the signal goes out, so a slot that reads it sees the new value.
void ConversationListController::bumpMemberRevision(const QString& sessionId) {
  members_.memberRevision[sessionId] += 1;
  Q_EMIT memberRevisionChanged(sessionId);
}

void ConversationListController::bumpMembersVersion(const QString& sessionId) {
  members_.membersVersion[sessionId] += 1;
  Q_EMIT membersVersionChanged(sessionId);
}

void ConversationListController::bumpAvatarRevision(const QString& userId) {
  members_.avatarRevision[userId] += 1;
  Q_EMIT avatarRevisionChanged(userId);
}

// A group is left out without a session service. Other sessions are queued regardless, as
// ensureSessionMembers tests the service itself.
void ConversationListController::queueMemberLoads(const ConversationItems& head) {
  for (const ConversationItemPtr& item : head.mid(0, kHeadLoadItems)) {
    if (isType(item->latest, QLatin1StringView("group")) && !sessionService_) continue;
    enqueueMemberLoad(item->latest.sessionId);
  }
}

// The unpaced way in: a group goes by its members, a private session with an agent (peer type 2)
// by the agent list, any other private session by the peer's profile.
void ConversationListController::prefetchTileMembers(const ConversationItems& head) {
  for (const ConversationItemPtr& item : head.mid(0, kHeadLoadItems)) {
    if (!item->isPrivate())
      loadSessionMembers(item->latest);
    else if (item->latest.peerType == 2)
      prefetchAgentAvatar(item->latest);
    else
      loadPeerAvatar(item->latest);
  }
}

// An id stays in memberLoadQueued from here until its turn is over, so asking again while it waits
// or loads adds nothing. With 24 waiting, a new id is dropped without being marked, so a later
// build can ask for it again.
void ConversationListController::enqueueMemberLoad(const QString& sessionId) {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty() || members_.memberLoadQueued.contains(id) ||
      members_.memberLoadQueue.size() >= kMemberLoadQueueLimit)
    return;
  members_.memberLoadQueued.insert(id);
  members_.memberLoadQueue.append(id);
  runMemberLoadQueue();
}

// One runner serves the whole queue: a second call sees memberQueueRunning and returns, and the id
// it was called for is picked up by the loop test of the first. Every way out of the loop has to
// clear the flag, or no later load would start.
core::Task<void> ConversationListController::runMemberLoadQueue() {
  co_await core::bindTo(this);
  if (members_.memberQueueRunning) co_return;
  members_.memberQueueRunning = true;
  while (!members_.memberLoadQueue.isEmpty()) {
    const QString id = members_.memberLoadQueue.takeFirst();
    const std::optional<im::SessionModel> session = im_.findSession(id);
    // A session that has left the list is unmarked and skipped without the pause, since nothing
    // was requested for it.
    if (!session) {
      members_.memberLoadQueued.remove(id);
      continue;
    }
    if (isType(*session, QLatin1StringView("group"))) {
      auto load = loadGroupDetail(session->sessionId, session->type);
      co_await std::move(load);
    } else if (isType(*session, QLatin1StringView("private"))) {
      // Not awaited, unlike the group's load: the private detail runs on its own, guarded by
      // detailLoadsInFlight, while the queue goes on to its pause.
      ensureSessionMembers(*session);
    }
    members_.memberLoadQueued.remove(id);
    if (!members_.memberLoadQueue.isEmpty())
      co_await im::SchedulerDelay(clock_, kMemberLoadSpacingMs);
  }
  members_.memberQueueRunning = false;
}

// Starts at most one detail request per session, and none once three in a row have left the peer
// unknown. The id is marked before the coroutine starts; loadPrivateDetail takes the mark away.
void ConversationListController::ensureSessionMembers(const im::SessionModel& session) {
  const QString id = text::trimmed(session.sessionId);
  if (id.isEmpty() || members_.detailLoadsInFlight.contains(id) || !sessionService_ ||
      !members_.mayLoad(QStringLiteral("peer:") + id))
    return;
  members_.detailLoadsInFlight.insert(id);
  loadPrivateDetail(id);
}

core::Task<void> ConversationListController::loadPrivateDetail(QString sessionId) {
  co_await core::bindTo(this);
  if (sessionService_) {
    auto detail = im::fetchSessionDetail(*sessionService_, sessionId);
    const im::SessionDetailResult result = co_await std::move(detail);
    auto apply = applyPrivatePeerFromDetail(sessionId, result);
    co_await std::move(apply);
  }
  // The load is judged by whether the session's peer is known afterwards, not by the reply. A
  // missing service therefore counts as fruitless too, and one known peer resets the count.
  members_.noteLoad(QStringLiteral("peer:") + sessionId,
                    members_.privatePeerBySession.contains(sessionId));
  members_.detailLoadsInFlight.remove(sessionId);
}

void ConversationListController::loadSessionMembers(const im::SessionModel& session) {
  const QString id = text::trimmed(session.sessionId);
  if (id.isEmpty()) return;
  // A cached list answers at once, even an empty one; only a session without an entry leads to a
  // request.
  if (const auto cached = members_.membersBySession.constFind(id);
      cached != members_.membersBySession.cend()) {
    QStringList urls;
    for (const core::SessionMember& m : *cached)
      urls << m.avatarUrl;
    prefetchAvatarImages(urls);
    return;
  }
  loadMembersThenPrefetch(session);
}

core::Task<void> ConversationListController::loadMembersThenPrefetch(im::SessionModel session) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(session.sessionId);
  auto load = loadGroupDetail(id, session.type);
  co_await std::move(load);
  // Looked up only after the wait, because the load reports nothing back and an iterator taken
  // earlier could be invalidated by a change to the hash. No entry means there are no images to
  // fetch.
  const auto stored = members_.membersBySession.constFind(id);
  if (stored == members_.membersBySession.cend()) co_return;
  QStringList urls;
  for (const core::SessionMember& m : *stored)
    urls << m.avatarUrl;
  prefetchAvatarImages(urls);
}

void ConversationListController::loadPeerAvatar(const im::SessionModel& session) {
  const QString peer = peerUserIdOf(session);
  // Without the peer's id there is no profile to ask for, so this call only starts the detail load
  // that can find the peer.
  if (peer.isEmpty()) {
    ensureSessionMembers(session);
    return;
  }
  if (friends_) {
    const QString url = text::trimmed(friends_->avatarUrlFor(peer).value_or(QString()));
    if (!url.isEmpty()) {
      members_.avatarUrlByUser.insert(peer, url);
      prefetchAvatarImages({url});
      return;
    }
  }
  // Reached when the friend service is missing or knows no URL. A profile is requested once at a
  // time per peer, and no more after three fetches without a URL.
  if (!friends_ || members_.peerProfileFetchesInFlight.contains(peer) ||
      !members_.mayLoad(QStringLiteral("avatar:") + peer))
    return;
  members_.peerProfileFetchesInFlight.insert(peer);
  fetchPeerAvatar(peer);
}

core::Task<void> ConversationListController::fetchPeerAvatar(QString peerId) {
  co_await core::bindTo(this);
  auto fetch = friends_->fetchUserProfile(peerId);
  co_await std::move(fetch);
  // Cleared before the service is tested again, so the peer is not left marked as in flight if the
  // service went away during the wait.
  members_.peerProfileFetchesInFlight.remove(peerId);
  if (!friends_) co_return;
  const QString url = text::trimmed(friends_->avatarUrlFor(peerId).value_or(QString()));
  members_.noteLoad(QStringLiteral("avatar:") + peerId, !url.isEmpty());
  if (url.isEmpty()) co_return;
  members_.avatarUrlByUser.insert(peerId, url);
  prefetchAvatarImages({url});
}

void ConversationListController::prefetchAgentAvatar(const im::SessionModel& session) {
  const QString agentId = text::trimmed(session.peerId);
  if (!agents_ || agentId.isEmpty()) return;
  const QList<agents::Agent> known = agents_->agents.value();
  for (const agents::Agent& agent : known) {
    if (agent.id != agentId) continue;
    prefetchAvatarImages({agent.profile.avatarUrl});
    return;
  }
  // Only an empty list is refreshed. If agents are known but this one is not among them, nothing
  // is fetched.
  if (known.isEmpty()) refreshAgentsThenPrefetch(session);
}

core::Task<void> ConversationListController::refreshAgentsThenPrefetch(im::SessionModel session) {
  co_await core::bindTo(this);
  auto refresh = agents_->ensureAgentsLoaded();
  co_await std::move(refresh);
  // Once only: an agent the fresh list does not hold has no avatar to fetch.
  if (!agents_) co_return;
  const QString agentId = text::trimmed(session.peerId);
  for (const agents::Agent& agent : agents_->agents.value())
    if (agent.id == agentId) prefetchAvatarImages({agent.profile.avatarUrl});
}

void ConversationListController::prefetchAvatarImages(const QStringList& urls) {
  for (const QString& raw : urls) {
    const QString url = text::trimmed(raw);
    if (url.isEmpty() || members_.prefetchedAvatarUrls.contains(url)) continue;
    // Marked before the fetch starts, so sessions that share an avatar cause one fetch between
    // them, also within the same call.
    members_.prefetchedAvatarUrls.insert(url);
    prefetchAvatar(url);
  }
}

core::Task<void> ConversationListController::prefetchAvatar(QString url) {
  co_await core::bindTo(this);
  auto fetch =
      environment_.fetchAvatarImage ? environment_.fetchAvatarImage(url) : fetchIntoUserCache(url);
  const bool fetched = co_await std::move(fetch);
  // A failed fetch is tried again by a later build, a few times.
  const QString attempt = QStringLiteral("image:") + url;
  // The outcome has to be noted before mayLoad is asked. Failures one and two leave counts of 1
  // and 2, below the limit of 3, and unmark the URL for another try; the third makes it 3, and the
  // URL stays marked and is not fetched again.
  members_.noteLoad(attempt, fetched);
  if (!fetched && members_.mayLoad(attempt)) members_.prefetchedAvatarUrls.remove(url);
}

} // namespace yorb::conversations
