/*
 * Resolves which agent the open chat addresses and keeps the delegation panel in step with what
 * the chat service reports. State sits on the controller behind c_, which is why const methods
 * here can still fill its cache. The group target is written when mentions are applied and read
 * back by targetAgentId, while a private target is looked up on demand and remembered. The
 * delegation count has a shown value, a served value and an edited flag; the sync, adjust and save
 * steps agree through that flag.
 */
#include "chat/ChatAgentDelegate.h"

#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatSessionLink.h"
#include "chat/ConversationAuditStore.h"
#include "chat/MentionTokens.h"
#include "chat/composer/ChatComposerState.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"

#include <algorithm>

namespace yorb::chat {

QString ChatAgentDelegate::targetFromMentions(const QStringList& mentionedIds) const {
  if (!c_.isGroup() || !c_.agentService_) return {};
  // A member the agent lists do not know cannot take a turn from this user.
  QSet<QString> known;
  for (const agents::Agent& agent : c_.agentService_->allAgents())
    known.insert(text::trimmed(agent.id));
  return mentionedAgentTarget(mentionedIds, c_.agentMemberIds_, known);
}

void ChatAgentDelegate::applyMentionedTarget(const QStringList& mentionedIds) {
  const QString target = targetFromMentions(mentionedIds);
  // An empty target is written too, so removing the mention clears the earlier target in the
  // composer state and in sessions_.
  c_.composerState().setGroupTargetAgentId(target);
  if (c_.sessions_) c_.sessions_->setGroupTargetAgent(c_.sessionId_, target);
}

QString ChatAgentDelegate::targetAgentId() const {
  if (c_.isGroup()) return text::trimmed(c_.composerState().groupTargetAgentId());
  // A non-empty cached target ends the lookup; an empty one does not, so a session or binding that
  // arrives later is still found on the next call.
  if (!c_.cachedPrivateTarget_.isEmpty()) return c_.cachedPrivateTarget_;
  im::ImService* im = c_.im_;
  if (!im) return {};
  // The agent peer of a private chat wins over the agent the session is bound to.
  if (const auto session = im->findSession(c_.sessionId_);
      session && session->peerType == 2 && !text::trimmed(session->peerId).isEmpty()) {
    c_.cachedPrivateTarget_ = text::trimmed(session->peerId);
    return c_.cachedPrivateTarget_;
  }
  if (const auto bound = im->sessionBoundAgent(c_.sessionId_))
    c_.cachedPrivateTarget_ = text::trimmed(bound->agentId);
  return c_.cachedPrivateTarget_;
}

QString ChatAgentDelegate::boundAgentId() const {
  if (!c_.im_) return {};
  const im::ImDelegateStates& states = c_.im_->delegateStates();
  const auto it = states.constFind(c_.sessionId_);
  return it == states.cend() ? QString() : text::trimmed(it->agentId);
}

qint64 ChatAgentDelegate::maxConsecutiveReplies() const {
  if (!c_.im_) return kDefaultMaxConsecutiveReplies;
  const im::ImDelegateStates& states = c_.im_->delegateStates();
  const auto it = states.constFind(c_.sessionId_);
  // A missing entry or a count of zero or less gives the default of 10. Larger values come back
  // unclamped, so 80 stays 80 here.
  if (it == states.cend() || it->maxConsecutiveReplies <= 0) return kDefaultMaxConsecutiveReplies;
  return it->maxConsecutiveReplies;
}

void ChatAgentDelegate::syncDelegationSettings() {
  const bool hasEntry = c_.im_ && c_.im_->delegateStates().contains(c_.sessionId_);
  if (!hasEntry) {
    c_.maxConsecutiveReplies_ = kDefaultMaxConsecutiveReplies;
    c_.maxRepliesEdited_ = false;
    c_.delegationPanelOpen_ = false;
    return;
  }
  // With 12 edited and 10 served the edit stays flagged; once 12 is served the flag clears, and
  // the next sync copies the served count again.
  const qint64 served = maxConsecutiveReplies();
  // A local edit stays until the service reports the edited value.
  if (c_.maxRepliesEdited_.value())
    c_.maxRepliesEdited_ = served != c_.maxConsecutiveReplies_.value();
  else
    c_.maxConsecutiveReplies_ = served;
}

void ChatAgentDelegate::adjustDelegateRounds(int step) {
  if (boundAgentId().isEmpty()) return;
  const qint64 next =
      std::clamp(c_.maxConsecutiveReplies_.value() + step, kMinDelegateRounds, kMaxDelegateRounds);
  if (next == c_.maxConsecutiveReplies_.value()) return;
  c_.maxConsecutiveReplies_ = next;
  // Stepping back to the served count clears the flag, so 10 to 11 to 10 leaves nothing to save.
  c_.maxRepliesEdited_ = next != maxConsecutiveReplies();
}

void ChatAgentDelegate::saveDelegateRounds() {
  if (!c_.maxRepliesEdited_.value()) return;
  const QString agentId = boundAgentId();
  if (agentId.isEmpty() || !c_.im_) return;
  // Nothing is queued on a closed socket: the edit stays for a later save.
  if (!c_.im_->startDelegate(c_.sessionId_, agentId, c_.maxConsecutiveReplies_.value())) {
    core::requestToast(i18n::tr(u"connection_disconnected"), true);
    return;
  }
  c_.maxRepliesEdited_ = false;
}

void ChatAgentDelegate::startDelegate(const QString& agentId) {
  c_.maxConsecutiveReplies_ = kDefaultMaxConsecutiveReplies;
  c_.maxRepliesEdited_ = false;
  if (c_.im_) c_.im_->startDelegate(c_.sessionId_, agentId, kDefaultMaxConsecutiveReplies);
}

void ChatAgentDelegate::stopDelegate() {
  if (c_.im_) c_.im_->stopDelegate(c_.sessionId_);
}

core::Observable<bool>& ChatAgentDelegate::auditSwitch() const {
  return ConversationAuditStore::in(c_.registry()).observeEnabled(targetAgentId(), c_.myUserId());
}

bool ChatAgentDelegate::isTurnAuditOn() const {
  // The feature check comes first, so the store is not consulted while the feature is off.
  if (!isConversationAuditFeatureOn(c_.registry())) return false;
  return auditSwitch().value();
}

} // namespace yorb::chat
