// The actions on single messages of the open chat: the message menu and its dispatch, the revoke
// with its confirmation, copying, forwarding with its target choice and feedback, and sharing the
// open conversation as a card.
#include "agents/AgentService.h"
#include "chat/ChatActionHandler.h"
#include "chat/ChatController.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatPageRules.h"
#include "chat/ForwardTargetProvider.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SessionService.h"
#include "records/MessageIdentityKey.h"
#include "records/cards/ChatMessageCard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace yorb::chat {

namespace {

bool writeClipboard(const ChatMessageActionUi& ui, const QString& text) {
  if (ui.setClipboard) return ui.setClipboard(text);
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(text);
  return true;
}

void toastForwardQueued(int count) {
  core::requestToast(
      i18n::tr(u"chat_forward_queued", {{QStringLiteral("count"), QString::number(count)}}), false);
}

} // namespace

ChatMessageMenuFlags ChatActionHandler::menuFlagsFor(const ChatController& chat,
                                                     const im::MessageModel& message, bool sending,
                                                     bool failed, bool streaming, bool self) {
  const QString status = text::trimmed(message.status.value_or(QString()));
  ChatMessageMenuFlags flags;
  flags.canCopy = !message.content.isEmpty();
  flags.canForward = chat.canForwardMessage(message);
  flags.canReply = !status.startsWith(u"sending") && !status.startsWith(u"failed");
  flags.canRevoke = chat.canRevokeMessage(failed, self, sending, streaming, message);
  return flags;
}

core::Task<void> ChatActionHandler::showMessageMenu(ChatMessageActionUi ui,
                                                    ChatMessageMenuFlags flags,
                                                    ChatController& chat,
                                                    im::MessageModel message) {
  co_await core::bindTo(&chat);
  if (!ui.showMenu) co_return;
  auto choice = std::make_shared<std::optional<ChatMessageMenuAction>>();
  const QString msgId = message.msgId;
  std::function<void()> copyId = [ui, msgId] {
    if (writeClipboard(ui, msgId)) core::requestToast(i18n::tr(u"chat_message_id_copied"), false);
  };
  std::function<core::Task<void>()> open = [ui, flags, copyId, choice]() -> core::Task<void> {
    auto shown = ui.showMenu(flags, copyId);
    *choice = co_await std::move(shown);
  };
  auto guarded = runOncePerKey(QStringLiteral("chat_message_menu"), std::move(open));
  const bool shown = co_await std::move(guarded);
  if (!shown || !*choice || chat.isClosed()) co_return;
  switch (**choice) {
  case ChatMessageMenuAction::forward: {
    auto forward = forwardOne(ui, chat, message);
    co_await std::move(forward);
    break;
  }
  case ChatMessageMenuAction::selectMultiple:
    chat.enterSelectionMode(message);
    break;
  case ChatMessageMenuAction::copy: {
    const QString text = cards::cardPlainTextFromMessage(message.content).value_or(message.content);
    auto copy = copyText(ui, text);
    co_await std::move(copy);
    break;
  }
  case ChatMessageMenuAction::copySelection: {
    auto copy = copyText(ui, flags.selectedText);
    co_await std::move(copy);
    break;
  }
  case ChatMessageMenuAction::reply:
    chat.startReply(message);
    break;
  case ChatMessageMenuAction::revoke: {
    auto confirm = confirmRevoke(ui, chat, message);
    co_await std::move(confirm);
    break;
  }
  }
}

core::Task<void> ChatActionHandler::confirmRevoke(ChatMessageActionUi ui, ChatController& chat,
                                                  im::MessageModel message) {
  co_await core::bindTo(&chat);
  if (!ui.confirm) co_return;
  auto ask = ui.confirm(i18n::tr(u"chat_revoke_confirm_content"),
                        i18n::tr(u"chat_revoke_confirm_title"), i18n::tr(u"chat_revoke"), true);
  const bool confirmed = co_await std::move(ask);
  if (!confirmed) co_return;
  const QString reedit = revokeReeditText(message, chat.myUserId());
  auto revoke = chat.revokeMessage(message.msgId, reedit);
  co_await std::move(revoke);
}

core::Task<void> ChatActionHandler::revokeMessage(ChatController& chat, QString msgId) {
  co_await core::bindTo(&chat);
  const QString id = text::trimmed(msgId);
  const QString sessionId = text::trimmed(chat.sessionId());
  if (id.isEmpty() || sessionId.isEmpty()) co_return;
  im::SessionService* sessions = chat.registry().find<im::SessionService>();
  bool accepted = false;
  if (sessions) {
    auto request = im::requestDeleteMessage(*sessions, id, sessionId);
    accepted = co_await std::move(request);
  }
  if (!accepted) {
    core::requestToast(i18n::tr(u"chat_revoke_failed"), true);
    co_return;
  }
  im::ImService* im = chat.chatService();
  if (!im) co_return;
  auto removal =
      im->applyRevokedMessage(QStringLiteral("deleteMessage(chat_revoke_success)"), id, sessionId);
  co_await std::move(removal);
}

core::Task<void> ChatActionHandler::copyText(ChatMessageActionUi ui, QString text) {
  if (writeClipboard(ui, text))
    core::requestToast(i18n::tr(u"chat_copy_success"), false);
  else
    core::requestToast(i18n::tr(u"common_error"), true);
  co_return;
}

core::Task<void> ChatActionHandler::forwardOne(ChatMessageActionUi ui, ChatController& chat,
                                               im::MessageModel message) {
  co_await core::bindTo(&chat);
  if (!chat.canForwardMessage(message)) co_return;
  QList<im::MessageModel> one{std::move(message)};
  auto forward =
      forwardMessages(false, std::move(ui), chat, std::move(one), ChatForwardMode::separate);
  co_await std::move(forward);
}

core::Task<void> ChatActionHandler::forwardMessages(bool exitSelectionAfter, ChatMessageActionUi ui,
                                                    ChatController& chat,
                                                    QList<im::MessageModel> messages,
                                                    ChatForwardMode mode) {
  co_await core::bindTo(&chat);
  auto pick = pickForwardTarget(chat, ui);
  const std::optional<ChatForwardTarget> target = co_await std::move(pick);
  if (!target || chat.isClosed()) co_return;
  // A failure while sending ends the forward without a count, which reads as nothing forwarded.
  auto forward = chat.forwardMessages(std::move(messages), mode, target->sessionId);
  const int count = co_await std::move(forward);
  if (chat.isClosed()) co_return;
  if (count < 1) {
    core::requestToast(i18n::tr(u"chat_forward_failed"), true);
    co_return;
  }
  if (exitSelectionAfter) chat.exitSelectionMode();
  toastForwardQueued(count);
}

core::Task<std::optional<ChatForwardTarget>>
ChatActionHandler::pickForwardTarget(ChatController& chat, ChatMessageActionUi ui) {
  co_await core::bindTo(&chat);
  QList<ChatForwardTarget> targets = chat.forwardTargets();
  if (targets.isEmpty()) {
    core::requestToast(i18n::tr(u"chat_forward_no_target"), true);
    co_return std::nullopt;
  }
  if (!ui.pickTarget) co_return std::nullopt;
  auto sheet = ui.pickTarget(std::move(targets));
  co_return co_await std::move(sheet);
}

core::Task<void> ChatActionHandler::shareConversation(ChatMessageActionUi ui,
                                                      ChatController& chat) {
  co_await core::bindTo(&chat);
  if (!ui.closeSideMenu || !ui.closeSideMenu()) co_return;
  auto pick = pickForwardTarget(chat, ui);
  const std::optional<ChatForwardTarget> target = co_await std::move(pick);
  if (!target || chat.isClosed()) co_return;
  auto share = chat.forwardConversationCard(target->sessionId);
  const int count = co_await std::move(share);
  if (chat.isClosed()) co_return;
  if (count > 0)
    toastForwardQueued(count);
  else
    core::requestToast(i18n::tr(u"chat_forward_failed"), true);
}

// ---- ChatController's forwarders and ChatForwardDelegate's selection bar entry ----------------

ChatForwardDelegate& ChatController::forwarding() const {
  if (!forwarding_)
    forwarding_ = std::make_unique<ChatForwardDelegate>(const_cast<ChatController&>(*this));
  return *forwarding_;
}

bool ChatController::canForwardMessage(const im::MessageModel& message) const {
  return forwarding().canForward(message);
}

QList<im::MessageModel> ChatController::selectedMessages() const {
  return forwarding().selectedMessages();
}

QList<ChatForwardTarget> ChatController::forwardTargets() const {
  if (!forwardTargetProvider_)
    forwardTargetProvider_ = std::make_unique<ForwardTargetProvider>(
        im_.data(), friendService_.data(), agentService_.data());
  return forwardTargetProvider_->targets();
}

void ChatController::enterSelectionMode(const im::MessageModel& message) {
  forwarding().enterSelectionMode(message);
}

void ChatController::exitSelectionMode() {
  forwarding().exitSelectionMode();
}

void ChatController::toggleSelected(const im::MessageModel& message) {
  forwarding().toggleSelection(message);
}

void ChatController::pruneSelection() {
  forwarding().pruneSelection();
}

core::Observable<bool>& ChatController::selectedFlag(const QString& messageKey) const {
  auto it = selectedFlags_.find(messageKey);
  if (it == selectedFlags_.end())
    it = selectedFlags_.insert(messageKey, std::make_shared<core::Observable<bool>>(false));
  return **it;
}

void ChatController::clearSelectionFlags() {
  for (const auto& flag : std::as_const(selectedFlags_))
    if (flag->value()) *flag = false;
}

void ChatController::openRoute(const QString& name, const QVariantMap& arguments) {
  if (env_.openRoute) {
    env_.openRoute(name, arguments);
    return;
  }
  if (core::Router* router = core::Router::root()) router->toNamed(name, arguments);
}

core::Task<int> ChatController::forwardMessages(QList<im::MessageModel> messages,
                                                ChatForwardMode mode, QString targetSessionId) {
  return forwarding().forward(std::move(messages), mode, std::move(targetSessionId));
}

core::Task<int> ChatController::forwardConversationCard(QString targetSessionId) {
  return forwarding().forwardConversationCard(std::move(targetSessionId));
}

core::Task<std::optional<nlohmann::json>>
ChatController::applyAuditExtra(QString targetSessionId, std::optional<nlohmann::json> extra) {
  return forwarding().applyAuditExtra(std::move(targetSessionId), std::move(extra));
}

QString ChatController::auditAgentIdFor(const QString& sessionId) const {
  return forwarding().auditAgentIdFor(sessionId);
}

core::Task<void> ChatController::revokeMessage(QString msgId, QString reeditText) {
  co_await core::bindTo(this);
  auto revoke = ChatActionHandler::revokeMessage(*this, std::move(msgId));
  co_await std::move(revoke);
  // Offered after every attempt that returns: a refused revoke still gives the text back.
  if (!reeditText.isEmpty()) revokedText_ = reeditText;
}

core::Task<void> ChatForwardDelegate::forwardSelectedMessages(ChatMessageActionUi ui,
                                                              ChatForwardMode mode) {
  QList<im::MessageModel> selected = selectedMessages();
  if (selected.isEmpty()) {
    core::requestToast(i18n::tr(u"chat_forward_select_hint"), true);
    co_return;
  }
  auto forward =
      ChatActionHandler::forwardMessages(true, std::move(ui), c_, std::move(selected), mode);
  co_await std::move(forward);
}

} // namespace yorb::chat
