// Operations of the chat controller that forward to its parts (group, agent target, turn audit,
// upload of staged attachments, the viewport's scrolling and intents), and those whose parts do
// not exist yet, which answer as a chat without them would.
#include "chat/ChatAgentDelegate.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatMentionDelegate.h"
#include "chat/ChatViewportDelegate.h"
#include "core/log/Log.h"

namespace yorb::chat {

void ChatController::syncDelegationSettings() {
  agent().syncDelegationSettings();
}
// Hands back the group part's task itself instead of awaiting it here, so this method adds no
// coroutine of its own and the caller awaits the group's work directly. The other task-returning
// forwards below work the same way.
core::Task<void> ChatController::refreshGroupInfo(bool force) {
  return group().refreshGroupInfo(force);
}
// A missing optional is passed on as false with an empty map. A present but empty map still gives
// true, so the flag tells whether info came at all, not whether it holds anything.
void ChatController::applyVisitorInfo(const std::optional<QVariantMap>& info) {
  if (!info) {
    setVisitorInfo(false, {});
    return;
  }
  setVisitorInfo(true, *info);
}
void ChatController::onMemberRevisionChanged() {
  group().onMemberRevisionChanged();
}
void ChatController::onRemovalRevisionChanged() {
  group().onRemovalRevisionChanged();
}
QString ChatController::speakBlockReason() const {
  return group().speakBlockReason();
}
QString ChatController::targetAgentId() const {
  return agent().targetAgentId();
}
// The method is const, yet the reference is not: a caller can observe the switch and also set it.
core::Observable<bool>& ChatController::auditSwitch() const {
  return agent().auditSwitch();
}
bool ChatController::isTurnAuditOn() const {
  return agent().isTurnAuditOn();
}
void ChatController::editMaxConsecutiveReplies(qint64 value) {
  maxConsecutiveReplies_ = value;
  // Set even when the value equals the one already held, so the flag records that an edit took
  // place, not that the number differs.
  maxRepliesEdited_ = true;
}
void ChatController::startDelegate(const QString& agentId) {
  agent().startDelegate(agentId);
}
void ChatController::stopDelegate() {
  agent().stopDelegate();
}
void ChatController::adjustDelegateRounds(int step) {
  agent().adjustDelegateRounds(step);
}
void ChatController::saveDelegateRounds() {
  agent().saveDelegateRounds();
}
core::Task<bool> ChatController::convertToGroup() {
  return group().convertToGroup();
}
core::Task<bool> ChatController::setMemberInvite(bool allow) {
  return group().setMemberInvite(allow);
}
core::Task<bool> ChatController::setAllMembersMuted(bool muted) {
  return group().setAllMembersMuted(muted);
}
core::Task<bool> ChatController::setMyGroupNickname(QString nickname) {
  return group().setMyGroupNickname(std::move(nickname));
}
// Both optionals go on unresolved, so the group part can still tell a value that was not given
// from an explicit false.
core::Task<bool> ChatController::setMemberSpeaking(nlohmann::json member,
                                                   std::optional<bool> canSpeakWhenAllMuted,
                                                   std::optional<bool> speakMuted) {
  return group().setMemberSpeaking(std::move(member), canSpeakWhenAllMuted, speakMuted);
}
core::Task<bool> ChatController::transferOwner(nlohmann::json member) {
  return group().transferOwner(std::move(member));
}
core::Task<bool> ChatController::leaveGroup() {
  return group().leaveGroup();
}
core::Task<qint64> ChatController::removeMember(nlohmann::json member) {
  return group().removeMember(std::move(member));
}
core::Task<bool> ChatController::setMemberRole(nlohmann::json member, qint64 role) {
  return group().setMemberRole(std::move(member), role);
}
core::Task<bool> ChatController::setMemberAgentReceive(nlohmann::json member, qint64 mode) {
  return group().setMemberAgentReceive(std::move(member), mode);
}
core::Task<void> ChatController::ensureFriendsLoaded() {
  return group().ensureFriendsLoaded();
}
core::Task<qint64> ChatController::addMembers(QStringList agentIds, QStringList friendIds) {
  return group().addMembers(std::move(agentIds), std::move(friendIds));
}
// The target follows the mentions as they are typed.
void ChatController::syncMentionedAgentTarget() {
  // Works from the composer's whole current text rather than the last keystroke, so removing a
  // mention is taken into account like typing one. Outside a group the agent target is left alone.
  if (isGroup()) agent().applyMentionedTarget(mentions().mentionedMemberIds(composerText().text()));
}

void ChatController::onComposerFocusChanged() {}
void ChatController::requestUnknownProfiles() {}
void ChatController::uploadAndSendAttachments(ChatAttachmentSend send) {
  ChatComposerDelegate::AttachmentSend upload;
  upload.staged = std::move(send.attachments);
  upload.text = std::move(send.wireText);
  // Without a payload the field keeps its default.
  if (send.mentionPayload) upload.mentionExtra = *send.mentionPayload;
  upload.quotedMessageId = std::move(send.replyId);
  upload.visibleTo = std::move(send.visibleTo);
  upload.audit = send.audit;
  // Handed over as a callback because this function returns without waiting for the upload:
  // clearing here would drop the mentions and the visible-to choice whatever became of the send.
  upload.afterSend = [this] {
    resetMentions();
    clearVisibleToSelection();
  };
  // This is not a coroutine, so the task is not awaited and the caller gets no outcome from it.
  auto step = composer().uploadAndSendAttachments(std::move(upload));
  Q_UNUSED(step);
}

// ---- The viewport
// -----------------------------------------------------------------------------

namespace {

// Only the exact string "composer" gives the composer kind; anything else, "Composer" or an empty
// string included, becomes a message card with the same id.
ChatManagedInputId inputIdOf(const QString& kind, const QString& id) {
  if (kind == u"composer") return ChatManagedInputId{ChatManagedInputKind::composer, id};
  return ChatManagedInputId{ChatManagedInputKind::messageCard, id};
}

} // namespace

void ChatController::registerActiveInput(const QString& kind, const QString& id) {
  const ChatManagedInputId input = inputIdOf(kind, id);
  const bool composer = input == ChatManagedInputId::composer();
  // The composer policy goes with a composer that is not managed yet. On the first call contains
  // is false and forComposer is chosen; a repeat while it is still managed gets forCard, as cards
  // do. The check is evaluated before the registration runs, so it sees the state from before this
  // call.
  viewport().registerActiveInput(input, composer && !viewport().managedInputs().contains(input)
                                            ? ChatManagedInputPolicy::forComposer()
                                            : ChatManagedInputPolicy::forCard());
}
// The id is built by the same helper as at registration, so callers must pass the same kind and id
// pair to reach that input.
void ChatController::unregisterActiveInput(const QString& kind, const QString& id) {
  viewport().unregisterActiveInput(inputIdOf(kind, id));
}
void ChatController::requestScrollToBottom(bool force, bool animated, bool markUserIntent) {
  viewport().requestScrollToBottom(force, animated, markUserIntent);
}
// Which row changed does not matter: the call goes to the viewport for any of them, and it is the
// viewport that decides whether to scroll.
void ChatController::onRowContentChanged(const QString&) {
  viewport().scrollIfFollowing();
}
void ChatController::scheduleViewportIntent() {
  viewport().scheduleViewportIntent();
}
void ChatController::noteInsetChange(bool wasVisible, bool isVisible) {
  viewport().noteInsetChange(wasVisible, isVisible);
}

} // namespace yorb::chat
