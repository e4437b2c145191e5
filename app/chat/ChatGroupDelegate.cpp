/*
 * Turns the service's session detail into the group state of the open chat, which is stored in the
 * controller, and answers permission questions from that state. refreshGroupInfo fetches the
 * detail and hands it to applyDetail, which sets the session type, the settings and the member
 * list made by buildGroupMembers. A forbidden or not-found answer for a group goes to
 * handleRemovedFromGroup instead, which clears the state and leaves the chat. The revision
 * handlers start the same two paths when a counter has moved past the value last seen. Role checks
 * go through myRole, which looks the user up among the controller's members, so rights follow the
 * detail applied last.
 */
#include "chat/ChatGroupDelegate.h"

#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatNamesDelegate.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/log/Log.h"
#include "core/routes/HomeTab.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace yorb::chat {

using Json = nlohmann::json;

namespace {

qint64 intField(const Json& map, const char* key) {
  return json::toIntLoose(json::field(map, key));
}

bool boolField(const Json& map, const char* key) {
  return json::toBoolLoose(json::field(map, key));
}

// A value of another type reads as empty, because asking the JSON library for a string from a
// number or null would throw.
QString textField(const Json& map, const char* key) {
  const Json& value = json::field(map, key);
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QString trimmedField(const Json& map, const char* key) {
  return text::trimmed(textField(map, key));
}

// The map goes through JSON text because the two JSON libraries share no types. Anything but an
// object ends as an empty map.
QVariantMap variantMapOf(const Json& map) {
  const QByteArray bytes = QByteArray::fromStdString(map.dump());
  return QJsonDocument::fromJson(bytes).object().toVariantMap();
}

} // namespace

// "  Team \n A " becomes "Team A", so names that differ only in spacing compare equal. Case still
// counts.
QString normalizeMemberName(const QString& name) {
  return name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' ');
}

// Two passes are needed, since a nickname can be judged only once all of them are counted. With
// the reserved name "Team" and the nicknames "Team", "Team" and "Ann", the first two are emptied
// and "Ann" stays; a single "Team" would stay as well.
QList<Json> buildGroupMembers(const Json& list, const QSet<QString>& reservedNames) {
  QList<Json> members;
  if (!list.is_array()) return members;
  QHash<QString, int> nicknameCounts;
  for (const Json& entry : list) {
    if (!entry.is_object()) continue;
    const QString nickname = normalizeMemberName(textField(entry, "nickname"));
    // Entries without a member id are counted here too, although the second pass drops them.
    if (!nickname.isEmpty()) nicknameCounts[nickname] += 1;
  }
  for (const Json& entry : list) {
    if (!entry.is_object()) continue;
    const QString id = memberIdOf(entry);
    if (id.isEmpty()) continue;
    // A service that fills several members' nicknames with the group's title gives no names:
    // the display names then fall back to the members' own.
    const QString raw = textField(entry, "nickname");
    // The normalized form serves only the comparison. The nickname that is kept is merely trimmed,
    // so its inner spacing survives.
    const QString normalized = normalizeMemberName(raw);
    QString nickname = text::trimmed(raw);
    if (raw.isEmpty() || normalized.isEmpty() ||
        (nicknameCounts.value(normalized) > 1 && reservedNames.contains(normalized)))
      nickname.clear();
    // Every member map gets the same set of keys, whatever the service left out. The
    // group_nickname is not subject to the duplicate test.
    members << Json{
        {"member_id", id.toStdString()},
        {"member_type", intField(entry, "member_type")},
        {"role", intField(entry, "role")},
        {"last_read_msg_id", trimmedField(entry, "last_read_msg_id").toStdString()},
        {"agent_receive_mode", intField(entry, "agent_receive_mode")},
        {"agent_receive_backlog_count", intField(entry, "agent_receive_backlog_count")},
        {"agent_receive_editable", boolField(entry, "agent_receive_editable")},
        {"is_speak_muted", boolField(entry, "is_speak_muted")},
        {"can_speak_when_all_muted", boolField(entry, "can_speak_when_all_muted")},
        {"nickname", nickname.toStdString()},
        {"group_nickname", trimmedField(entry, "group_nickname").toStdString()},
    };
  }
  return members;
}

// ---- The detail
// -------------------------------------------------------------------------------

core::Task<void> ChatGroupDelegate::refreshGroupInfo(bool force) {
  // A forced read also covers a chat not shown as a group, which is how applyDetail can turn a
  // private session into one.
  const QString id = text::trimmed(c_.sessionId_);
  if (id.isEmpty() || !c_.sessionDetail_) co_return;
  if (!c_.isGroup() && !force) co_return;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  core::Task<im::SessionDetailResult> fetch = c->sessionDetail_(id);
  const im::SessionDetailResult result = co_await fetch;
  // A read begun before the removal answers with the members as they were: once removed, the
  // chat shows no members again.
  if (c->closed_ || c->removalHandled_) co_return;
  // Only a chat shown as a group can lose its membership; a forced read of a private-looking
  // chat takes the answer like any other.
  if (c->isGroup() && (result.code == kGroupForbiddenCode || result.code == kGroupNotFoundCode)) {
    core::Task<void> removal = c->group().handleRemovedFromGroup();
    co_await removal;
    co_return;
  }
  // Without usable data applyDetail is skipped and only the visitor information is reset here. A
  // forbidden answer for a chat that is not shown as a group also ends here when it carries no
  // data.
  if (!result.data || !result.data->is_object()) {
    c->applyVisitorInfo(std::nullopt);
    co_return;
  }
  c->group().applyDetail(*result.data);
}

// The title may differ between the detail, the controller and the session list, so all three are
// reserved. Blank titles are left out, otherwise an empty name would count as reserved.
QSet<QString> ChatGroupDelegate::reservedNames(const Json& data) const {
  QSet<QString> names;
  for (const QString& title :
       {textField(data, "title"), c_.title_,
        c_.im_ ? c_.im_->sessionDisplayTitle(c_.sessionId_, QString()) : QString()}) {
    const QString normalized = normalizeMemberName(title);
    if (!normalized.isEmpty()) names.insert(normalized);
  }
  return names;
}

// Visitor information is set before the session type is looked at, so it is updated even for a
// type that changes nothing else. It needs both the flag and an object; otherwise it is cleared.
void ChatGroupDelegate::applyDetail(const Json& data) {
  std::optional<QVariantMap> visitor;
  if (boolField(data, "is_visitor") && json::field(data, "visitor_info").is_object())
    visitor = variantMapOf(json::field(data, "visitor_info"));
  c_.setVisitorInfo(visitor.has_value(), visitor.value_or(QVariantMap()));
  switch (intField(data, "session_type")) {
  // Group state is dropped before the peer's name and avatar are refreshed, so nothing of a former
  // group remains in a private chat.
  case 1:
    c_.setSessionType(QStringLiteral("private"));
    c_.resetGroupState();
    c_.refreshPeerName(true);
    c_.refreshPeerAvatar(true);
    return;
  case 2:
    break;
  default:
    return;
  }
  c_.setSessionType(QStringLiteral("group"));
  // The peer fields belong to a private chat and would otherwise outlive the change to a group.
  c_.peerName_ = QString();
  c_.peerUserId_ = QString();
  c_.peerAvatar_ = QString();
  c_.memberCount_ = intField(data, "member_count");
  c_.allMembersMuted_ = boolField(data, "all_members_muted");
  c_.allowMemberInvite_ = boolField(data, "allow_member_invite");
  c_.memberInviteThreshold_ = intField(data, "member_invite_threshold");
  const Json& list = json::field(data, "members");
  c_.initialGroupAvatarMembers_.clear();
  // With no list the members are emptied together with what is derived from them, and the mention
  // suggestions are updated directly, because this path returns before onMembersChanged.
  if (!list.is_array()) {
    c_.members_ = QList<Json>();
    c_.agentMemberIds_.clear();
    c_.memberDisplayNames_.clear();
    c_.updateMentionSuggestions();
    return;
  }
  QList<Json> members = buildGroupMembers(list, reservedNames(data));
  // Profiles are requested for users only, not for agents. The loop must come before the move
  // below, which takes the list away.
  for (const Json& member : members)
    if (memberTypeOf(member) == kUserMember) c_.requestProfile(memberIdOf(member));
  c_.members_ = std::move(members);
  // This must follow the assignment, so that whatever reacts to the change finds the new list.
  c_.onMembersChanged();
}

// Both a refresh and a removal revision can lead here. The flag is set before the first await, so
// a second trigger returns at once and the toast and the navigation happen a single time;
// refreshGroupInfo checks the same flag before applying a late answer.
core::Task<void> ChatGroupDelegate::handleRemovedFromGroup() {
  if (c_.removalHandled_) co_return;
  c_.removalHandled_ = true;
  ChatController* c = &c_;
  co_await core::bindTo(c);
  c->resetGroupState();
  // The service may be destroyed during the await below. A QPointer then turns null, and the
  // removal is worded as an ordinary one.
  QPointer<im::ImService> im = c->im_;
  const QString id = c->sessionId_;
  if (im) {
    core::Task<void> revoke = im->markSessionRevoked(id);
    co_await revoke;
  }
  const bool banned = im && im->sessionRemovalReason(id) == u"group_banned";
  core::requestToast(i18n::tr(banned ? u"chat_group_banned" : u"chat_removed_from_group"), false);
  core::Router* router = core::Router::root();
  if (!router) co_return;
  const QString current = router->currentRouteName();
  // The page is popped only when the chat is on top; popping elsewhere would close an unrelated
  // page. A chat that cannot be popped, or another page on top, leads home unless a home tab is
  // already showing.
  if (core::RootRouteNavigator::routePath(current) == u"/chat" && router->canPop()) {
    router->pop();
    co_return;
  }
  if (!core::isHomeTabRoute(current)) core::goHome();
}

// ---- Revisions
// --------------------------------------------------------------------------------

void ChatGroupDelegate::noteRevisionsSeen() {
  // The present counters become the baseline, so changes made before this call trigger no reaction
  // later.
  if (!c_.im_) return;
  c_.memberRevisionSeen_ = c_.im_->groupMembersRevision(c_.sessionId_);
  c_.removalRevisionSeen_ = c_.im_->sessionRemovalRevision(c_.sessionId_);
}

void ChatGroupDelegate::onMemberRevisionChanged() {
  if (!c_.im_) return;
  const qint64 revision = c_.im_->groupMembersRevision(c_.sessionId_);
  // Counters are compared, not notifications counted: with 5 seen, another signal at 5 does
  // nothing, and a jump to 7 causes one refresh that covers both changes.
  if (revision <= c_.memberRevisionSeen_) return;
  // Stored before the refresh starts, so a repeated signal for the same revision does not start a
  // second read.
  c_.memberRevisionSeen_ = revision;
  c_.refreshGroupInfo(true);
}

// Works by the same counter rule. If a refresh found the removal first, the flag in
// handleRemovedFromGroup makes this call end without effect.
void ChatGroupDelegate::onRemovalRevisionChanged() {
  if (!c_.im_) return;
  const qint64 revision = c_.im_->sessionRemovalRevision(c_.sessionId_);
  if (revision <= c_.removalRevisionSeen_) return;
  c_.removalRevisionSeen_ = revision;
  handleRemovedFromGroup();
}

// ---- Roles and permissions
// --------------------------------------------------------------------

qint64 ChatGroupDelegate::myRole() const {
  // Zero stands for no role: not a group, no user id, or the user not among the members. It lies
  // below the real roles 1 to 3 and matches none of them, so checks against a role fail.
  if (!c_.isGroup()) return 0;
  const QString me = c_.myUserId();
  if (me.isEmpty()) return 0;
  const std::optional<Json> member = c_.findUserMember(me);
  return member ? intField(*member, "role") : 0;
}

// The type is compared as well as the id, so an agent that happens to carry the user's id is not
// taken for the user.
bool ChatGroupDelegate::isSelf(const Json& member) const {
  const QString me = c_.myUserId();
  return memberTypeOf(member) == kUserMember && !me.isEmpty() && memberIdOf(member) == me;
}

// An agent is judged by its role like a user. A target with an unknown role such as 0 is outranked
// by an owner but not by an admin, who needs exactly role 1.
bool ChatGroupDelegate::outranks(const Json& member) const {
  const qint64 r = myRole();
  const qint64 mr = intField(member, "role");
  return (r == kAdminRole || r == kOwnerRole) && !isSelf(member) && mr != kOwnerRole &&
         (r == kOwnerRole || mr == kMemberRole);
}

bool ChatGroupDelegate::canSetMemberSpeaking(const Json& member) const {
  return !memberIdOf(member).isEmpty() && outranks(member);
}

// The service's flag on the member decides this; the user's own role is not consulted.
bool ChatGroupDelegate::canEditAgentReceive(const Json& member) const {
  return c_.isGroup() && boolField(member, "agent_receive_editable");
}

namespace {

// The owner's rights over another user whose role fits the action.
bool ownerActsOnUser(qint64 myRole, const Json& member, const QString& me, bool roleFits) {
  // Narrower than outranks: admins have no such right, and agents can neither receive the group
  // nor become admins.
  const QString id = memberIdOf(member);
  return myRole == kOwnerRole && memberTypeOf(member) == kUserMember && !id.isEmpty() && id != me &&
         roleFits;
}

} // namespace

bool ChatGroupDelegate::canTransferOwnerTo(const Json& member) const {
  return ownerActsOnUser(myRole(), member, c_.myUserId(), intField(member, "role") != kOwnerRole);
}

bool ChatGroupDelegate::canRevokeAdmin(const Json& member) const {
  return ownerActsOnUser(myRole(), member, c_.myUserId(), intField(member, "role") == kAdminRole);
}

bool ChatGroupDelegate::canMakeAdmin(const Json& member) const {
  return ownerActsOnUser(myRole(), member, c_.myUserId(), intField(member, "role") == kMemberRole);
}

// Only agents in the agent service's current list can be recognised, so one that is not listed
// counts as not owned. The first entry with the id decides.
bool ChatGroupDelegate::ownsAgent(const QString& agentId) const {
  const QString me = c_.myUserId();
  if (!c_.agentService_ || me.isEmpty()) return false;
  for (const agents::Agent& agent : c_.agentService_->agents.value())
    if (text::trimmed(agent.id) == agentId) return text::trimmed(agent.ownerId) == me;
  return false;
}

bool ChatGroupDelegate::canRemoveMember(const Json& member) const {
  const QString id = memberIdOf(member);
  if (id.isEmpty()) return false;
  if (outranks(member)) return true;
  // A plain member may take out only the agents he brought.
  return myRole() == kMemberRole && memberTypeOf(member) == kAgentMember && ownsAgent(id);
}

bool ChatGroupDelegate::canLeaveGroup() const {
  // An owner hands the group over first.
  const qint64 r = myRole();
  return r == kMemberRole || r == kAdminRole;
}

bool ChatGroupDelegate::allowMemberInvite() const {
  return c_.allowMemberInvite_.value();
}

bool ChatGroupDelegate::allMembersMuted() const {
  return c_.allMembersMuted_.value();
}

// Admins and owners may invite regardless of the settings. For a plain member the limit itself
// still passes: with a threshold of 50, a group of 50 may grow but one of 51 may not, and a
// threshold of 0 allows nothing.
bool ChatGroupDelegate::canInviteMembers() const {
  const qint64 r = myRole();
  if (r == kAdminRole || r == kOwnerRole) return true;
  if (r != kMemberRole) return false;
  const qint64 threshold = c_.memberInviteThreshold_.value();
  return allowMemberInvite() && threshold > 0 && c_.memberCount_.value() <= threshold;
}

QString ChatGroupDelegate::inviteBlockedText() const {
  if (myRole() != kMemberRole) return {};
  if (!allowMemberInvite()) return i18n::tr(u"chat_member_invite_disabled");
  const qint64 threshold = c_.memberInviteThreshold_.value();
  if (threshold > 0 && c_.memberCount_.value() > threshold)
    return i18n::tr(u"chat_member_invite_threshold_reached",
                    {{QStringLiteral("count"), QString::number(threshold)}});
  return {};
}

// The service's code is tried first, then the reason that follows from the local state, then the
// service's message, and last the general text. A threshold code with no known threshold falls
// through, because its text needs the number.
QString ChatGroupDelegate::addMembersErrorText(qint64 code, const QString& message) const {
  const qint64 threshold = c_.memberInviteThreshold_.value();
  if (code == kInviteThresholdCode && threshold > 0)
    return i18n::tr(u"chat_member_invite_threshold_reached",
                    {{QStringLiteral("count"), QString::number(threshold)}});
  if (code == kInviteDisabledCode) return i18n::tr(u"chat_member_invite_disabled");
  if (code == kTargetGroupRejectsInviteCode) return i18n::tr(u"chat_target_group_invite_rejected");
  const QString blocked = inviteBlockedText();
  if (!blocked.isEmpty()) return blocked;
  const QString trimmed = text::trimmed(message);
  return trimmed.isEmpty() ? i18n::tr(u"chat_add_members_failed") : trimmed;
}

// A user who cannot be found among the members is not blocked here. Under a group mute a plain
// member is blocked unless the exemption flag is set, while admins and owners return before that
// test.
QString ChatGroupDelegate::speakBlockReason() const {
  if (!c_.isGroup()) return {};
  const QString me = c_.myUserId();
  if (me.isEmpty()) return {};
  const std::optional<Json> member = c_.findUserMember(me);
  if (!member) return {};
  // An individual mute holds for admins and owners too.
  if (boolField(*member, "is_speak_muted")) return i18n::tr(u"chat_send_blocked_member_muted");
  const qint64 role = intField(*member, "role");
  if (role == kAdminRole || role == kOwnerRole) return {};
  if (allMembersMuted() && !boolField(*member, "can_speak_when_all_muted"))
    return i18n::tr(u"chat_send_blocked_all_members_muted");
  return {};
}

} // namespace yorb::chat
