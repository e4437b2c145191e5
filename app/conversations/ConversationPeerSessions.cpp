// The sessions a conversation item stands for, and another private session with its peer.
#include "auth/AuthService.h"
#include "conversations/ConversationItemActions.h"
#include "conversations/ConversationListController.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/sessions/SessionApi.h"
#include "im/sessions/SessionService.h"

#include <QSet>

namespace yorb::conversations {

// Gathers the item's sessions from the current session list instead of trusting the item's copy.
// The visitor group is matched by the visitor flag, any other item by its group key.
QList<im::SessionModel>
ConversationListController::sessionsOfItem(const ConversationListItem& item) const {
  QList<im::SessionModel> out;
  QSet<QString> seen;
  const bool visitors = item.key == kVisitorGroupKey;
  const QString key = text::trimmed(item.key);
  for (const im::SessionModel& s : im_.sessionList().items()) {
    // For a repeated session id the first entry in the list wins.
    if (seen.contains(s.sessionId)) continue;
    if (visitors ? !s.isVisitor : groupKeyFor(s) != key) continue;
    seen.insert(s.sessionId);
    out << s;
  }
  // When the list holds no match any more, the sessions the item was built with are used.
  if (out.isEmpty()) out = item.sessions;
  return sortSessionsNewestFirst(std::move(out));
}

// Tries the sources from cheapest to dearest: an agent's id stands in the session itself, a
// person's may already be known, and only then is the session detail requested. Gives nothing for
// a group or a session without a peer type.
core::Task<std::optional<ConversationListController::ItemPeer>>
ConversationListController::resolveItemPeer(im::SessionModel session) {
  co_await core::bindTo(this);
  if (session.type.compare(QStringLiteral("private"), Qt::CaseInsensitive) != 0 ||
      session.peerType <= 0)
    co_return std::nullopt;
  if (session.peerType == 2) {
    const QString agent = text::trimmed(session.peerId);
    if (agent.isEmpty()) co_return std::nullopt;
    co_return ItemPeer{agent, 2};
  }
  const QString known = peerUserIdOf(session);
  if (!known.isEmpty()) co_return ItemPeer{known, session.peerType};

  QPointer<im::SessionService> sessions = sessionService();
  if (!sessions) co_return std::nullopt;
  core::Task<im::SessionDetailResult> fetching =
      im::fetchSessionDetail(*sessions, session.sessionId);
  const im::SessionDetailResult detail = co_await fetching;
  const std::optional<QString> me = im_.auth().currentUserId();
  const QString myId = me ? text::trimmed(*me) : QString();
  // Without the user's own id the peer could not be told from the user in the member list, so the
  // search is not tried.
  if (!detail.data || !detail.data->is_object() || myId.isEmpty()) co_return std::nullopt;
  const json::Json& data = *detail.data;
  if (json::parseIntLoose(json::field(data, "session_type")) != 1) co_return std::nullopt;
  const json::Json& members = json::field(data, "members");
  if (!members.is_array()) co_return std::nullopt;
  for (const json::Json& member : members) {
    if (!member.is_object()) continue;
    // The first member of the wanted type who is not the user is the peer: for user 5 and members
    // 5 and 8 of that type, it is 8.
    if (json::parseIntLoose(json::field(member, "member_type")) != session.peerType) continue;
    const QString id = text::trimmed(json::textForm(json::field(member, "member_id")));
    if (id.isEmpty() || id == myId) continue;
    // Stored in the cache that loadPrivateDetail also checks to judge whether its load was
    // fruitful.
    members_.privatePeerBySession.insert(session.sessionId, id);
    co_return ItemPeer{id, session.peerType};
  }
  co_return std::nullopt;
}

// Arguments are taken by value because the coroutine waits twice and may outlast the caller's
// copies.
core::Task<void> ConversationListController::startNewPeerSession(ConversationListItem item,
                                                                 QString title,
                                                                 PrivateSessionStarter start) {
  co_await core::bindTo(this);
  core::Task<std::optional<ItemPeer>> resolving = resolveItemPeer(item.latest);
  const std::optional<ItemPeer> peer = co_await resolving;
  std::optional<QString> session;
  if (peer && start) {
    core::Task<std::optional<QString>> starting =
        start(text::trimmed(title), peer->peerId, peer->peerType);
    session = co_await starting;
  }
  // One toast covers every failure: no peer found, no starter given, or a starter that returned no
  // id or a blank one.
  if (!session || text::trimmed(*session).isEmpty())
    core::requestToast(i18n::tr(u"contacts_create_session_failed"), true);
}

} // namespace yorb::conversations
