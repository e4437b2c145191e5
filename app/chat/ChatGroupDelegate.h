#pragma once

// The part of the chat controller that keeps the open chat's group state: it loads the session
// detail, turns its members into the chat's member list, keeps the group settings (member count,
// all-members-muted, member invites) and the visitor information, and reacts when the user is
// removed from the group. It also answers, from that state alone, what the signed-in user may do
// in the group and which text explains a refusal; the service enforces the same rules, the chat
// only enables, hides and words. Its state lives in the controller.

#include "core/async/Task.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::chat {

class ChatController;

// Member roles and types of the detail's member maps.
inline constexpr qint64 kMemberRole = 1;
inline constexpr qint64 kAdminRole = 2;
inline constexpr qint64 kOwnerRole = 3;
inline constexpr qint64 kUserMember = 1;
inline constexpr qint64 kAgentMember = 2;

// The service's codes for a detail read of a group the user no longer belongs to, and for a
// refused add-members request.
inline constexpr qint64 kGroupForbiddenCode = 4003;
inline constexpr qint64 kGroupNotFoundCode = 4004;
inline constexpr qint64 kInviteDisabledCode = 40031;
inline constexpr qint64 kInviteThresholdCode = 40032;
inline constexpr qint64 kTargetGroupRejectsInviteCode = 40033;

// Split at runs of white space, empty pieces dropped, joined with single spaces.
QString normalizeMemberName(const QString& name);

// The detail's "members" list as the chat's member maps, in list order: entries that are not maps
// or have no member id are dropped, numbers and flags are read loosely, and a nickname that
// several members share and that is one of the reserved names (the group's titles) is emptied.
QList<nlohmann::json> buildGroupMembers(const nlohmann::json& list,
                                        const QSet<QString>& reservedNames);

class ChatGroupDelegate {
public:
  explicit ChatGroupDelegate(ChatController& controller) : c_(controller) {}

  // Reads the detail (only for a group unless forced) and applies it; a group that answers that
  // the user is no longer a member runs the removal.
  core::Task<void> refreshGroupInfo(bool force);
  // The detail's data map as the chat's state.
  void applyDetail(const nlohmann::json& data);
  // Once per controller: group state cleared, the session revoked here, the removal toast, and
  // the chat left.
  core::Task<void> handleRemovedFromGroup();

  // Revision reactions (the seen values are taken when the chat becomes ready).
  void noteRevisionsSeen();
  void onMemberRevisionChanged();
  void onRemovalRevisionChanged();

  // Group operations (ChatGroupOperations.cpp): the role check, the request on the session
  // service's client, and the group refresh after a change. Failures are false, or -1 for the
  // counts.
  core::Task<bool> setMemberInvite(bool allow);
  core::Task<bool> setAllMembersMuted(bool muted);
  core::Task<bool> setMyGroupNickname(QString nickname);
  core::Task<bool> setMemberSpeaking(nlohmann::json member,
                                     std::optional<bool> canSpeakWhenAllMuted,
                                     std::optional<bool> speakMuted);
  core::Task<bool> transferOwner(nlohmann::json member);
  core::Task<bool> leaveGroup();
  core::Task<qint64> removeMember(nlohmann::json member);
  core::Task<bool> setMemberRole(nlohmann::json member, qint64 role);
  core::Task<bool> setMemberAgentReceive(nlohmann::json member, qint64 mode);
  core::Task<void> ensureFriendsLoaded();
  core::Task<qint64> addMembers(QStringList agentIds, QStringList friendIds);
  // Also for a private chat: it becomes a group named by the chat's title.
  core::Task<bool> convertToGroup();
  // The service's rename; a session it does not know is renamed here only, and still true.
  core::Task<bool> renameCurrentSession(QString title);
  // Owner only: the group is gone here too, without the removal notice.
  core::Task<bool> dissolveCurrentGroup();

  // Roles and permissions.
  qint64 myRole() const;
  bool isOwner() const { return myRole() == kOwnerRole; }
  bool canSetMemberSpeaking(const nlohmann::json& member) const;
  bool canEditAgentReceive(const nlohmann::json& member) const;
  bool canTransferOwnerTo(const nlohmann::json& member) const;
  bool canRemoveMember(const nlohmann::json& member) const;
  bool canRevokeAdmin(const nlohmann::json& member) const;
  bool canMakeAdmin(const nlohmann::json& member) const;
  bool canLeaveGroup() const;
  bool canInviteMembers() const;
  // Empty when nothing blocks.
  QString inviteBlockedText() const;
  QString addMembersErrorText(qint64 code, const QString& message) const;
  // Empty when the user may send.
  QString speakBlockReason() const;
  bool allowMemberInvite() const;
  bool allMembersMuted() const;

private:
  bool isSelf(const nlohmann::json& member) const;
  // An admin acts on plain members, an owner on everybody but owners; nobody on himself.
  bool outranks(const nlohmann::json& member) const;
  bool ownsAgent(const QString& agentId) const;
  QSet<QString> reservedNames(const nlohmann::json& data) const;

  ChatController& c_;
};

} // namespace yorb::chat
