// The group operations of the open chat: each checks what the user's role allows, sends its
// request on the session service's client and refreshes the group after a change. The service
// enforces the same rules; the checks keep a stale menu entry from sending what it would refuse.
#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatMenuEntries.h"
#include "chat/ChatNamesDelegate.h"
#include "contacts/FriendService.h"
#include "contacts/GroupSessionApi.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SessionService.h"

namespace yorb::chat {

using Json = nlohmann::json;

namespace {

// The API object is built afresh for a request. Without a session service it gets a null client,
// so a missing service is left to the API object and not reported here.
contacts::GroupSessionApi groupApi(const ChatController& c) {
  im::SessionService* sessions = im::findSessionService(c.registry());
  return contacts::GroupSessionApi(sessions ? sessions->httpClient() : nullptr);
}

// A member change: holders of the group's members reload them, the cached detail is dropped.
void announceMembersChanged(ChatController& c) {
  if (im::ImService* im = c.chatService()) im->onGroupMembersChanged(c.sessionId());
}

// The refresh after a change reads the service again: a cached detail is from before it.
core::Task<void> refreshAfterChange(ChatController& c, bool force = false) {
  // This is a plain function, not a coroutine: the cached detail is dropped at the call itself,
  // before the refresh task is created, so the refresh cannot be answered from the old detail.
  if (im::SessionService* sessions = im::findSessionService(c.registry()))
    sessions->forgetCachedDetail(c.sessionId());
  return c.refreshGroupInfo(force);
}

bool isAdminOrOwner(qint64 role) {
  return role == kAdminRole || role == kOwnerRole;
}

} // namespace

// Works on a chat that is not a group yet: a blank id or an existing group is refused before a
// request goes out. The id is copied before the first suspension, and afterwards the code goes
// through the local c instead of the delegate's members; the other operations here follow the same
// pattern.
core::Task<bool> ChatGroupDelegate::convertToGroup() {
  const QString id = text::trimmed(c_.sessionId_);
  if (id.isEmpty() || c_.isGroup()) co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<std::optional<Json>> request = groupApi(*c).convertToGroup(c->chatTitle(), id);
  const std::optional<Json> data = co_await request;
  if (!data) co_return false;
  // Forced, unlike the refreshes after the other changes: at this point the controller may still
  // read as a private chat.
  core::Task<void> refresh = refreshAfterChange(*c, true);
  co_await refresh;
  co_return true;
}

// The answer is a bare code in which 0 means success. With another code the method returns false
// and skips the refresh, so the shown group state stays as it was.
core::Task<bool> ChatGroupDelegate::setMemberInvite(bool allow) {
  const QString id = text::trimmed(c_.sessionId_);
  if (!c_.isGroup() || !isAdminOrOwner(myRole()) || id.isEmpty()) co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<qint64> request = groupApi(*c).setMemberInvite(allow, id);
  const qint64 code = co_await request;
  if (code != 0) co_return false;
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return true;
}

// Mutes the group as a whole and takes the same path as setMemberInvite, with admin or owner
// needed and code 0 as success. Muting one member, or exempting one from this mute, goes through
// setMemberSpeaking.
core::Task<bool> ChatGroupDelegate::setAllMembersMuted(bool muted) {
  const QString id = text::trimmed(c_.sessionId_);
  if (!c_.isGroup() || !isAdminOrOwner(myRole()) || id.isEmpty()) co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<qint64> request = groupApi(*c).setAllMembersMuted(muted, id);
  const qint64 code = co_await request;
  if (code != 0) co_return false;
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return true;
}

// Has no role check, since the nickname is the user's own. The text goes to the request as given,
// neither trimmed nor tested for being empty.
core::Task<bool> ChatGroupDelegate::setMyGroupNickname(QString nickname) {
  const QString id = text::trimmed(c_.sessionId_);
  if (!c_.isGroup() || id.isEmpty()) co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<qint64> request = groupApi(*c).setMyGroupNickname(id, nickname);
  const qint64 code = co_await request;
  if (code != 0) co_return false;
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return true;
}

// The two flags are independent and go to the request as they came, so a caller can set one and
// leave the other as nullopt. The member is taken by value because the coroutine outlives the call
// that starts it, and a reference could dangle after a suspension.
core::Task<bool> ChatGroupDelegate::setMemberSpeaking(Json member,
                                                      std::optional<bool> canSpeakWhenAllMuted,
                                                      std::optional<bool> speakMuted) {
  const QString id = text::trimmed(c_.sessionId_);
  const QString memberId = memberIdOf(member);
  if (!c_.isGroup() || !canSetMemberSpeaking(member) || id.isEmpty() || memberId.isEmpty())
    co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<qint64> request = groupApi(*c).setMemberSpeaking(canSpeakWhenAllMuted, speakMuted,
                                                              memberId, memberTypeOf(member), id);
  const qint64 code = co_await request;
  if (code != 0) co_return false;
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return true;
}

// Stricter than the admin operations: the user must be the owner and the target a person, so an
// agent is refused even if canTransferOwnerTo would accept it. The method does not touch the local
// role itself; bringing in the new one is left to the refresh.
core::Task<bool> ChatGroupDelegate::transferOwner(Json member) {
  const QString id = text::trimmed(c_.sessionId_);
  const QString memberId = memberIdOf(member);
  if (!c_.isGroup() || myRole() != kOwnerRole || id.isEmpty() || memberId.isEmpty() ||
      memberTypeOf(member) != kUserMember || !canTransferOwnerTo(member))
    co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<std::optional<Json>> request = groupApi(*c).transferOwner(memberId, id);
  const std::optional<Json> data = co_await request;
  if (!data) co_return false;
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return true;
}

// Ends differently from the other changes: after success there is no group left to refresh, so the
// local state is reset and the session deleted. A failed request returns before either step and
// leaves the chat as it was.
core::Task<bool> ChatGroupDelegate::leaveGroup() {
  const QString id = text::trimmed(c_.sessionId_);
  if (!c_.isGroup() || !canLeaveGroup() || id.isEmpty()) co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<qint64> request = groupApi(*c).leaveGroup(id);
  const qint64 code = co_await request;
  if (code != 0) co_return false;
  // Before the local deletion: its events and a later not-a-member answer must not show the
  // removal notice.
  c->removalHandled_ = true;
  c->resetGroupState();
  // The pointer is null once the service is gone. The local deletion is then skipped and the
  // result is still true, because the service has already accepted the leave.
  if (QPointer<im::ImService> im = c->im_) {
    // Uses the id copied at the start, so the deletion applies to the session that was left even
    // if the controller's own id has changed in the meantime.
    core::Task<void> deletion = im->applySessionDeletion(id);
    co_await deletion;
  }
  co_return true;
}

// Returns the number of members the service removed, or -1 when the call was refused or failed, so
// a count of 0 can be told apart from a failure.
core::Task<qint64> ChatGroupDelegate::removeMember(Json member) {
  const QString id = text::trimmed(c_.sessionId_);
  const QString memberId = memberIdOf(member);
  const qint64 type = memberTypeOf(member);
  if (!c_.isGroup() || !canRemoveMember(member) || id.isEmpty() || memberId.isEmpty() ||
      (type != kUserMember && type != kAgentMember))
    co_return -1;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  // The request takes ids and types as parallel lists; a single removal sends one entry in both.
  core::Task<std::optional<Json>> request =
      groupApi(*c).removeMembers(QStringList{memberId}, QList<qint64>{type}, id);
  const std::optional<Json> data = co_await request;
  if (!data) co_return -1;
  // Sent before the refresh, so other holders of the member list need not wait for this chat to
  // finish its own reload.
  announceMembersChanged(*c);
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return json::toIntLoose(json::field(*data, "removed_count"));
}

core::Task<bool> ChatGroupDelegate::setMemberRole(Json member, qint64 role) {
  const QString id = text::trimmed(c_.sessionId_);
  const QString memberId = memberIdOf(member);
  // Two changes are possible: member to admin and admin back to member. Asking for kOwnerRole
  // leaves allowed false, so ownership moves through transferOwner alone.
  const bool allowed = (role == kAdminRole && canMakeAdmin(member)) ||
                       (role == kMemberRole && canRevokeAdmin(member));
  if (!c_.isGroup() || id.isEmpty() || memberId.isEmpty() || memberTypeOf(member) != kUserMember ||
      !allowed)
    co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<std::optional<Json>> request = groupApi(*c).setMemberRole(memberId, role, id);
  const std::optional<Json> data = co_await request;
  if (!data) co_return false;
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return true;
}

// Accepts modes 1 and 3. The legacy 2, which agentReceiveMode still reads as 3, is refused here
// and so is not written back.
core::Task<bool> ChatGroupDelegate::setMemberAgentReceive(Json member, qint64 mode) {
  const QString id = text::trimmed(c_.sessionId_);
  const QString memberId = memberIdOf(member);
  if (!c_.isGroup() || !canEditAgentReceive(member) || id.isEmpty() || memberId.isEmpty() ||
      (mode != 1 && mode != 3))
    co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<qint64> request =
      groupApi(*c).setMemberAgentReceive(mode, memberId, memberTypeOf(member), id);
  const qint64 code = co_await request;
  if (code != 0) co_return false;
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return true;
}

// Loads when the list is empty and otherwise returns at once. A list that is still empty after a
// load is loaded again on the next call.
core::Task<void> ChatGroupDelegate::ensureFriendsLoaded() {
  QPointer<contacts::FriendService> friends = c_.friendService_;
  if (!friends || !friends->friends.isEmpty()) co_return;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<void> load = friends->loadFriends();
  co_await load;
}

// Returns the added count, 0 when no usable id was chosen, or -1 on failure. The error text is
// cleared first so that a message from an earlier attempt cannot appear beside this result.
core::Task<qint64> ChatGroupDelegate::addMembers(QStringList agentIds, QStringList friendIds) {
  c_.lastAddMembersError_.clear();
  if (!c_.isGroup()) co_return -1;
  // When the user may not invite, the specific reason is shown if there is one, else the general
  // failure text.
  if (!canInviteMembers()) {
    const QString blocked = inviteBlockedText();
    c_.lastAddMembersError_ = blocked.isEmpty() ? i18n::tr(u"chat_add_members_failed") : blocked;
    co_return -1;
  }
  const QString id = text::trimmed(c_.sessionId_);
  if (id.isEmpty()) {
    c_.lastAddMembersError_ = i18n::tr(u"chat_add_members_failed");
    co_return -1;
  }
  // Persons first: an id chosen as a friend and as an agent goes once, as a person.
  QStringList ids;
  QList<qint64> types;
  QSet<QString> taken;
  // Fills ids and types in step, so equal positions belong together; blank ids and repeats are
  // skipped. Friends " 7 " and "9" with agents "9" and "12" give ids 7, 9, 12 and types user,
  // user, agent.
  const auto take = [&](const QStringList& list, qint64 type) {
    for (const QString& raw : list) {
      const QString memberId = text::trimmed(raw);
      if (memberId.isEmpty() || taken.contains(memberId)) continue;
      taken.insert(memberId);
      ids << memberId;
      types << type;
    }
  };
  take(friendIds, kUserMember);
  take(agentIds, kAgentMember);
  // Nothing left to add is not an error: no request is sent and the error text stays empty.
  if (ids.isEmpty()) co_return 0;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<contacts::GroupAddMembersResult> request = groupApi(*c).addMembers(ids, types, id);
  const contacts::GroupAddMembersResult result = co_await request;
  // A zero code without data counts as a failure too, since the count below is read from that
  // data.
  if (result.code != 0 || !result.data) {
    c->lastAddMembersError_ = c->group().addMembersErrorText(result.code, result.message);
    co_return -1;
  }
  announceMembersChanged(*c);
  core::Task<void> refresh = refreshAfterChange(*c);
  co_await refresh;
  co_return json::toIntLoose(json::field(*result.data, "added_count"));
}

// Has no group or role check, so private chats can be renamed as well.
core::Task<bool> ChatGroupDelegate::renameCurrentSession(QString title) {
  const QString id = text::trimmed(c_.sessionId_);
  im::SessionService* sessions = im::findSessionService(c_.registry());
  if (id.isEmpty() || !sessions) co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<im::SessionRenameResult> request =
      im::requestRenameSession(*sessions, c->sessionId_, title);
  const im::SessionRenameResult result = co_await request;
  // A session the service does not know keeps its new name here.
  const bool unknown = result.code == kGroupNotFoundCode || result.httpStatus == 404;
  // Other failures stop here with the old title in place; an unknown session goes on to the local
  // rename.
  if (result.code != 0 && !unknown) co_return false;
  im::ImService* im = c->chatService();
  if (!im) co_return false;
  const QString type = im->sessionTypeOf(c->sessionId_, c->sessionType());
  // The title the service returned wins over the typed one. An unknown session has no such answer,
  // so the typed title is normalised here.
  const QString stored = unknown ? normalizeSessionTitle(title) : result.title;
  core::Task<void> renaming = im->renameSessionLocally(c->sessionId_, stored, type);
  co_await renaming;
  // Skipped for an unknown session, as the service's list has nothing to say about its new name.
  if (!unknown) {
    core::Task<core::Outcome<void>> refreshing = im->refreshSessionList();
    co_await refreshing;
  }
  // Set last, from the stored title and not the typed one, so the open chat shows the name that
  // was saved.
  c->title_ = im->sessionDisplayTitle(c->sessionId_, stored, type);
  co_return true;
}

// Owner only. It finishes like leaveGroup, with a reset and a local deletion in place of a
// refresh, because the group no longer exists.
core::Task<bool> ChatGroupDelegate::dissolveCurrentGroup() {
  const QString id = text::trimmed(c_.sessionId_);
  if (!c_.isGroup() || !isOwner() || id.isEmpty()) co_return false;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<std::optional<Json>> request = groupApi(*c).dissolveGroup(id);
  const std::optional<Json> data = co_await request;
  if (!data) co_return false;
  // Our own dissolve: the removed-from-group notice must not follow.
  c->removalHandled_ = true;
  c->resetGroupState();
  if (im::ImService* im = c->chatService()) {
    core::Task<void> deleting = im->applySessionDeletion(id);
    co_await deleting;
  }
  co_return true;
}

} // namespace yorb::chat
