/*
 * Serves the cards of one open chat: each request is passed to the action handler, to the
 * ChatController or to a callback of its `env_`. The handler is given this object as its host and
 * reaches the session, the service and the approvals through it. Several host methods use an
 * `env_` callback when one is set and only otherwise take the built-in path. The last part defines
 * ChatController members that create this object on first use and keep `answeredApprovals_`: an
 * approval id enters the set before its answer is sent, and leaves it on a release or once a
 * status card shows that the approval has ended.
 */
#include "chat/ChatCardActions.h"

#include "agents/AgentService.h"
#include "calls/CallController.h"
#include "calls/CallControllerRegistration.h"
#include "cards/CardControlMessages.h"
#include "chat/ChatController.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatNavigation.h"
#include "chat/PrivateSessionOpening.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/RecentBoundDirectoryStore.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "records/cards/ChatMessageCard.h"

namespace yorb::chat {

// The controller is the QObject parent, so it deletes this object; that happens in the QObject
// base destructor, when the controller's own members are gone, so destruction here must not touch
// `c_`. `handler_` receives `*this` before `states_` is constructed and must not ask for the card
// states in its constructor.
ChatCardActions::ChatCardActions(ChatController& controller)
    : QObject(&controller), c_(controller), handler_(*this) {}

core::Task<cards::ChatMessageCardActionResult>
ChatCardActions::performCardAction(cards::ChatMessageCardAction action) {
  return handler_.perform(std::move(action));
}

core::Task<void> ChatCardActions::openCard(cards::ChatMessageCard card) {
  return handler_.openCard(std::move(card));
}

bool ChatCardActions::isApprovalSubmitted(const QString& approvalId) const {
  return c_.isApprovalSubmitted(approvalId);
}

// The message is returned as a copy, so it stays valid when the list changes while a caller still
// works with it.
std::optional<im::MessageModel> ChatCardActions::shownMessage(const QString& messageId) const {
  // The chat's list holds every message it shows, also those it read from the store before the
  // service's open list has them.
  if (const im::MessageModel* shown = c_.messageView().messageById(messageId)) return *shown;
  return ChatActionHost::shownMessage(messageId);
}

bool ChatCardActions::cardActsFor(const QString& messageId) const {
  return handler_.postedByAgent(messageId);
}

// True needs a private agent chat, a shown message of sender type 2, and a sender id equal to the
// session's peer id.
bool ChatCardActions::cardFromChatAgent(const QString& messageId) const {
  const QString id = text::trimmed(messageId);
  if (id.isEmpty() || !c_.isPrivateAgentChat()) return false;
  const auto message = shownMessage(id);
  if (!message || message->senderType != 2) return false;
  im::ImService* im = c_.chatService();
  const auto session = im ? im->findSession(c_.sessionId()) : std::nullopt;
  const QString peer = session ? text::trimmed(session->peerId) : QString();
  // Both ids are trimmed, so a sender " 42 " matches a peer "42". Without the empty check, a
  // message with a blank sender would match a session that was not found.
  return !peer.isEmpty() && text::trimmed(message->senderId) == peer;
}

// Hands the controller's input binding to the card under the card's own callback names: `disposed`
// becomes `unregister`, and `keyChanged` becomes `setRevealTarget`. A blank message id gets no
// binding, as it could not tell one card's input from another's.
std::optional<cards::ChatCardManagedInput>
ChatCardActions::managedInputFor(const QString& messageId) {
  const QString id = text::trimmed(messageId);
  if (id.isEmpty()) return std::nullopt;
  const ChatManagedInputBinding binding = c_.managedInputBinding(id);
  cards::ChatCardManagedInput input;
  input.id = id;
  input.registerAnchor = binding.registered;
  input.unregister = binding.disposed;
  input.setRevealTarget = binding.keyChanged;
  input.setFocused = binding.focusChanged;
  return input;
}

QString ChatCardActions::sessionId() const {
  return c_.sessionId();
}

im::ImService* ChatCardActions::chatService() const {
  return c_.chatService();
}

bool ChatCardActions::beginApprovalSubmit(const cards::ChatExecApprovalCard& card) {
  return c_.beginApprovalSubmit(card);
}

void ChatCardActions::releaseApprovalSubmit(const cards::ChatExecApprovalCard& card) {
  c_.releaseApprovalSubmit(card);
}

std::optional<json::Json> ChatCardActions::applyAuditExtra(const QString& sessionId,
                                                           std::optional<json::Json> extra) {
  const auto& audit = c_.env_.auditExtra;
  // Only the chosen branch is evaluated, so `extra` is moved once.
  return audit ? audit(sessionId, std::move(extra))
               : c_.forwarding().auditExtraNow(sessionId, std::move(extra));
}

namespace {

// The chat's agent peer among the user's own agents.
std::optional<agents::Agent> ownPeerAgent(ChatController& c, const agents::AgentService* service) {
  // Each missing piece (another kind of chat, no service, no session, a blank peer, a peer outside
  // the user's list) ends in none, which the callers take as nothing to call.
  if (!c.isPrivateAgentChat() || !service) return std::nullopt;
  im::ImService* im = c.chatService();
  const auto session = im ? im->findSession(c.sessionId()) : std::nullopt;
  const QString peer = session ? text::trimmed(session->peerId) : QString();
  if (peer.isEmpty()) return std::nullopt;
  for (const agents::Agent& agent : service->agents.value())
    if (agent.id == peer) return agent;
  return std::nullopt;
}

calls::CallController* callController(core::ServiceRegistry& registry) {
  // The registration is checked before the lookup, so callers get null and place no call when no
  // call controller was registered.
  return registry.isRegistered<calls::CallController>() ? registry.find<calls::CallController>()
                                                        : nullptr;
}

calls::CallFrameSender callSender(ChatController& c) {
  // The sender can be kept for the length of a call, so it holds the service weakly; frames sent
  // after the service is gone are dropped.
  QPointer<im::ImService> im(c.chatService());
  return [im](const json::Json& frame) {
    if (im) calls::chatCallFrameSender (*im)(frame);
  };
}

} // namespace

void ChatCardActions::requestAgentVoiceCall() {
  // Only the agent peer of a private chat can be called; whether it takes voice calls is the
  // call side's to tell.
  if (!c_.isPrivateAgentChat()) return;
  if (const auto& call = c_.env_.agentVoiceCall) {
    // The callback gets the session id alone and decides the rest; the agent lookup and the
    // provider check below are skipped.
    call(c_.sessionId());
    return;
  }
  // A voice agent is called directly, from the voice call entry, not through the voice brain.
  const std::optional<agents::Agent> agent = ownPeerAgent(c_, c_.agentService_);
  // Provider type 4 is the dividing line with startVoiceCall: this method refuses it and that one
  // accepts nothing else, so an own agent is reached through just one of the two.
  if (!agent || agent->providerType == 4) return;
  if (calls::CallController* calls = callController(c_.registry()))
    calls->startVoiceBrain(agent->id, agent->agentName, c_.sessionId(), callSender(c_));
}

void ChatCardActions::startVoiceCall() {
  const std::optional<agents::Agent> agent = ownPeerAgent(c_, c_.agentService_);
  if (!agent || agent->providerType != 4) return;
  if (calls::CallController* calls = callController(c_.registry()))
    calls->startDirectAiCall(agent->id, agent->agentName, callSender(c_));
}

void ChatCardActions::rememberBoundDirectory(const QString& path) {
  // The callback receives the path as given; trimming and the agent lookup belong to the built-in
  // path.
  if (const auto& remember = c_.env_.rememberBoundDirectory) {
    remember(path);
    return;
  }
  const QString p = text::trimmed(path);
  if (p.isEmpty()) return;
  // Kept for the chat's agent with its host, so the card can offer it again there: a group's
  // mentioned agent, a private chat's agent peer; a group without one keeps nothing.
  QString agentId;
  if (c_.isGroup()) {
    agentId = text::trimmed(c_.composerState().groupTargetAgentId());
  } else if (im::ImService* im = c_.chatService()) {
    if (const auto session = im->findSession(c_.sessionId()); session && session->peerType == 2)
      agentId = text::trimmed(session->peerId);
  }
  // An id of "0" counts as no agent, so no directory is kept under it.
  if (agentId.isEmpty() || agentId == u"0") return;
  RecentBoundDirectoryStore::instance().remember(agentId, c_.agentHostName(agentId), p);
}

void ChatCardActions::openChatPage(const QString& sessionId, const QString& title,
                                   const QString& type) {
  if (const auto& open = c_.env_.openChat) {
    open(sessionId, title, type);
    return;
  }
  // Completes when that chat closes again: not awaited.
  chat::openChatPage(sessionId, title, type);
}

void ChatCardActions::openUserProfile(const cards::ChatUserProfileCard& card) {
  if (const auto& open = c_.env_.openUserProfile) {
    open(card);
    return;
  }
  ChatActionHandler::openUserProfileCard(c_, card);
}

} // namespace yorb::chat

namespace yorb::chat {

ChatCardActions& ChatController::cardActions() {
  // Created on first use and owned by the controller as a QObject child; the reference may be kept
  // no longer than the controller.
  if (!cardActions_) cardActions_ = new ChatCardActions(*this);
  return *cardActions_;
}

core::Task<cards::ChatMessageCardActionResult>
ChatController::performCardAction(cards::ChatMessageCardAction action) {
  return cardActions().handler().perform(std::move(action));
}

core::Task<void> ChatController::openCard(cards::ChatMessageCard card) {
  return cardActions().handler().openCard(std::move(card));
}

core::Task<bool> ChatController::submitOpenSessionPath(QString path) {
  return cardActions().handler().sendOpenSessionLink(std::move(path));
}

bool ChatController::isApprovalSubmitted(const QString& approvalId) const {
  const QString id = text::trimmed(approvalId);
  return !id.isEmpty() && answeredApprovals_.contains(id);
}

// Claims the approval before anything is sent, so a second press cannot answer it twice. For id "
// a1 " the first call stores "a1" and gives true; the next call shows the toast and gives false,
// until releaseApprovalSubmit or pruneAnsweredApprovals takes "a1" out. A blank id is refused
// without a toast.
bool ChatController::beginApprovalSubmit(const cards::ChatExecApprovalCard& card) {
  const QString id = text::trimmed(card.approvalId);
  if (id.isEmpty()) return false;
  if (answeredApprovals_.contains(id)) {
    core::requestToast(i18n::tr(u"chat_message_card_exec_approval_already_submitted"), false);
    return false;
  }
  answeredApprovals_.insert(id);
  return true;
}

// Records an answer without claiming it first: no toast and no result, and repeating it changes
// nothing.
void ChatController::markApprovalSubmitted(const cards::ChatExecApprovalCard& card) {
  const QString id = text::trimmed(card.approvalId);
  if (!id.isEmpty()) answeredApprovals_.insert(id);
}

void ChatController::pruneAnsweredApprovals() {
  // Each open message is parsed as a card below, so the walk is skipped when no id could be
  // removed.
  if (answeredApprovals_.isEmpty() || !im_) return;
  // An approval that reached its end is answered for good; a later card for the same id (a new
  // request) may be answered again.
  for (const im::MessageModel& message : im_->openMessages().items()) {
    const std::optional<cards::ChatMessageCard> card =
        cards::ChatMessageCard::fromMessageText(message.content);
    // `status` points into `card`, so it is valid only within this turn of the loop.
    const cards::ChatExecStatusCard* status =
        card ? card->as<cards::ChatExecStatusCard>() : nullptr;
    if (!status || !cards::isTerminalApprovalState(text::trimmed(status->status))) continue;
    const QString id = text::trimmed(status->approvalId);
    if (!id.isEmpty()) answeredApprovals_.remove(id);
  }
}

QString ChatController::agentHostName(const QString& agentId) const {
  const QString id = text::trimmed(agentId);
  if (id.isEmpty() || !agentService_) return {};
  for (const agents::Agent& agent : agentService_->agents.value())
    if (text::trimmed(agent.id) == id) return text::trimmed(agent.hostname);
  return {};
}

// The counterpart of beginApprovalSubmit: with the id gone, the same approval can be claimed
// again.
void ChatController::releaseApprovalSubmit(const cards::ChatExecApprovalCard& card) {
  const QString id = text::trimmed(card.approvalId);
  if (!id.isEmpty()) answeredApprovals_.remove(id);
}

} // namespace yorb::chat
