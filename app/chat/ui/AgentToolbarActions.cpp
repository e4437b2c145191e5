/*
 * Carries out taps on the agent toolbar for a chat's controller. Some local actions open a panel,
 * sheet or dialog, or change the composer or the audit switch; an action with no branch here goes
 * to the chat service as a "click", after a confirmation if the item has one. Select choices go
 * out as "select". The longer actions are coroutines that suspend while a dialog is open, so they
 * take the snapshot and item by value and the context widget as a QPointer. Callbacks handed to
 * sheets and panels hold the controller weakly too, as they may run long after the tap.
 */
#include "chat/ui/AgentToolbarActions.h"

#include "agentrun/AgentSessionBinding.h"
#include "agentrun/ui/AgentQueueSheet.h"
#include "agentrun/ui/AgentSessionListDialog.h"
#include "agents/AgentService.h"
#include "chat/AgentToolbarItems.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatForwardDelegate.h"
#include "chat/ChatNavigation.h"
#include "chat/ChatTimeFormat.h"
#include "chat/ConversationAuditStore.h"
#include "chat/ToolbarProgressItems.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ui/ToolbarSelectSheet.h"
#include "chat/ui/UsageDetailCard.h"
#include "chat/ui/VisitorSessionActions.h"
#include "connector/ui/ChatSkillsPanel.h"
#include "core/appearance/ChatSkillUsageService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"

#include <QDateTime>
#include <QPointer>

namespace yorb::chat {

using agentrun::AgentToolbarItem;
using agentrun::AgentToolbarSnapshot;

namespace {

// A free function rather than a coroutine lambda: its parameters are kept in the coroutine's own
// frame, while a lambda's captures would be gone once the lambda object is destroyed. The
// controller is checked here because the sheet may call this after the chat has been closed; the
// answer is then false.
core::Task<bool> startQueueEditIn(QPointer<ChatController> controller,
                                  agentrun::AgentQueueEvent event) {
  if (!controller) co_return false;
  core::Task<bool> started = controller->startQueueEdit(std::move(event));
  co_return co_await started;
}

void sendClick(ChatController& c, const AgentToolbarSnapshot& snapshot,
               const AgentToolbarItem& item) {
  if (im::ImService* im = c.chatService())
    im->sendAgentToolbarAction(QStringLiteral("click"), item, c.sessionId(), snapshot);
}

void openQueueSheet(ChatController& c, const QWidget* context) {
  im::ImService* im = c.chatService();
  if (!im) return;
  QPointer<ChatController> controller(&c);
  // This lambda only forwards to the coroutine and is none itself, so its captured pointer is
  // copied into the call before anything suspends.
  auto startEdit = [controller](agentrun::AgentQueueEvent event) {
    return startQueueEditIn(controller, std::move(event));
  };
  agentrun::showAgentQueueSheet(context, startEdit, *im, c.sessionId());
}

// The agent whose working sessions "list_sessions" lists: a group's chosen agent, a private
// chat's agent peer; empty otherwise.
QString sessionListAgentId(ChatController& c) {
  im::ImService* im = c.chatService();
  if (!im) return {};
  const auto session = im->findSession(c.sessionId());
  if (!session) return {};
  QString agentId;
  // A group asks the service for its target agent; a private chat gives its peer only when the
  // peer is an agent. With neither, agentId stays empty and openSessionList opens nothing.
  if (session->type == u"group")
    agentId = im->toolbarTargetAgentId(c.sessionId());
  else if (session->peerType == 2)
    agentId = session->peerId;
  // "0" stands for no agent, and is compared after trimming: " 0 " gives an empty id, " 42 " gives
  // "42".
  agentId = agentId.trimmed();
  return agentId == u"0" ? QString() : agentId;
}

void openSessionList(ChatController& c, const QWidget* context) {
  im::ImService* im = c.chatService();
  const QString agentId = sessionListAgentId(c);
  if (!im || agentId.isEmpty()) return;
  // Stays empty when the agent service is not registered or does not know the agent; the dialog is
  // opened all the same.
  QString clientType;
  core::ServiceRegistry& registry = c.registry();
  if (registry.isRegistered<agents::AgentService>())
    if (auto* agents = registry.find<agents::AgentService>())
      for (const agents::Agent& agent : agents->allAgents())
        if (agent.id == agentId) clientType = agent.agentClientType;
  auto openChat = [](const QString& sessionId, const QString& title) {
    auto opened = openChatPage(sessionId, title, QStringLiteral("private"));
    Q_UNUSED(opened);
  };
  // The green dot: the chat has something running or typing that this device keeps.
  agentrun::HasCachedChat cached = [service = QPointer<im::ImService>(im)](const QString& id) {
    const QString trimmed = id.trimmed();
    return service && !trimmed.isEmpty() &&
           (service->agentOutputState(trimmed).has_value() ||
            !service->othersComposing(trimmed).isEmpty());
  };
  agentrun::FormatTime time = [](qint64 stamp) { return formatChatTime(stamp); };
  agentrun::showAgentSessionListDialog(
      context, clientType, agentId, agentrun::agentSessionBinder(*im, agentId, c.sessionId()),
      agentrun::agentSessionListLoader(*im, c.sessionId()), openChat, cached, time);
}

// The command list: the agent's skills panel for the item; a chosen command is recorded as used
// and put into the composer.
void openCommandList(ChatController& c, const QWidget* context,
                     const AgentToolbarSnapshot& snapshot, const AgentToolbarItem& item) {
  // The panel's callbacks run after this function has returned, so they hold a weak pointer and
  // not the reference c.
  QPointer<ChatController> controller(&c);
  connector::ChatSkillsPanelInputs inputs;
  inputs.title = item.label.trimmed().isEmpty() ? toolbarButtonLabel(item) : item.label;
  inputs.commands = item.commands;
  inputs.librarySkills = snapshot.librarySkills;
  inputs.itemId = item.itemId;
  inputs.agentId = snapshot.agentId;
  inputs.sessionId = c.sessionId();
  inputs.im = c.chatService();
  inputs.insertText = [controller](const QString& text) {
    if (!controller || text.trimmed().isEmpty()) return;
    controller->composer().insertText(text);
  };
  // The use is recorded before the controller is checked, so a command counts as used even if the
  // chat has been closed meanwhile. For the same reason the registry comes from instance() and not
  // from the controller.
  inputs.onCommandChosen = [controller](const agentrun::AgentToolbarCommand& command) {
    core::ServiceRegistry& registry = core::ServiceRegistry::instance();
    if (registry.isRegistered<core::ChatSkillUsageService>())
      if (auto* usage = registry.find<core::ChatSkillUsageService>())
        usage->recordUse(connector::commandText(command));
    if (!controller) return;
    if (const std::optional<QString> text = commandInsertText(command.exec))
      controller->composer().insertText(*text);
  };
  connector::showChatSkillsPanel(context, std::move(inputs));
}

} // namespace

core::Task<bool> confirmIfNeeded(const QWidget* context, QString text, QString title) {
  if (text.trimmed().isEmpty() || title.trimmed().isEmpty()) co_return true;
  core::ConfirmDialogOptions options;
  options.destructive = true;
  co_return co_await core::showConfirmDialog(context, text, title, options);
}

bool isAuditToggleOffered(ChatController& c) {
  return isConversationAuditFeatureOn(c.registry()) && !c.myUserId().trimmed().isEmpty() &&
         !c.auditAgentIdFor(c.sessionId()).isEmpty();
}

bool auditSwitch(ChatController& c) {
  // The key is tested first, so the store is asked to observe a switch only for an agent and user
  // it can form a key from; otherwise the switch reads as off.
  const QString agent = c.auditAgentIdFor(c.sessionId());
  if (!ConversationAuditStore::preferenceKey(agent, c.myUserId())) return false;
  return ConversationAuditStore::in(c.registry()).observeEnabled(agent, c.myUserId()).value();
}

core::Task<void> toggleAuditSwitchAsking(ChatController& c, QPointer<QWidget> context) {
  co_await core::bindTo(&c);
  // Only the way from off to on asks. The toggle below flips the stored value instead of setting a
  // given one.
  if (!auditSwitch(c)) {
    core::ConfirmDialogOptions options;
    options.confirmText = i18n::tr(u"chat_toolbar_audit_enable_dialog_confirm");
    const bool confirmed = co_await core::showConfirmDialog(
        context, i18n::tr(u"chat_toolbar_audit_enable_dialog_body"),
        i18n::tr(u"chat_toolbar_audit_enable_dialog_title"), options);
    if (!confirmed) co_return;
  }
  // Checked after the dialog because the user, the chat's agent or the feature may have changed
  // while it was open. The agent and user ids below are read afresh for the same reason.
  if (!isAuditToggleOffered(c)) co_return;
  co_await ConversationAuditStore::in(c.registry())
      .toggleEnabled(c.auditAgentIdFor(c.sessionId()), c.myUserId().trimmed());
}

void insertToolbarCommand(ChatController& c, const agentrun::AgentToolbarCommand& command) {
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  // The command is recorded by its name, or by its id when the name is blank, and before the exec
  // text is looked at.
  if (registry.isRegistered<core::ChatSkillUsageService>())
    if (auto* usage = registry.find<core::ChatSkillUsageService>())
      usage->recordUse(command.name.trimmed().isEmpty() ? command.id : command.name);
  if (const std::optional<QString> text = commandInsertText(command.exec))
    c.composer().insertText(*text);
}

core::Task<void> performToolbarClientAction(ChatController& c, QPointer<QWidget> context,
                                            AgentToolbarSnapshot snapshot, AgentToolbarItem item) {
  // Awaited before the first use of c, as the branches below go on using the controller after
  // their dialogs close.
  co_await core::bindTo(&c);
  const QString local = item.localAction;
  if (local == u"client:command_list") {
    openCommandList(c, context, snapshot, item);
  } else if (local == u"visitor_profile") {
    showVisitorInfoDialog(context, c);
  } else if (local == QLatin1String(kAuditToggleAction)) {
    co_await toggleAuditSwitchAsking(c, context);
  } else if (local == u"list_sessions") {
    openSessionList(c, context);
  } else if (local == u"browse_files") {
    // A hook set on the composer state takes the place of the controller's own way of attaching
    // remote files; just one of the two runs.
    if (c.composerState().hooks.attachRemoteFiles)
      c.composerState().hooks.attachRemoteFiles();
    else
      co_await c.attachRemoteFiles();
  } else if (local == u"show_queue") {
    openQueueSheet(c, context);
  } else if (local == u"visitor_close") {
    core::ConfirmDialogOptions options;
    options.confirmText = i18n::tr(u"chat_visitor_close_confirm");
    const bool confirmed =
        co_await core::showConfirmDialog(context, i18n::tr(u"chat_visitor_close_confirm_content"),
                                         i18n::tr(u"chat_visitor_close_title"), options);
    // Closing and banning share one call and differ in its last argument: false closes, true bans.
    // A declined dialog sends nothing.
    if (confirmed) co_await updateVisitorSessionFromChat(c, false);
  } else if (local == u"visitor_ban") {
    core::ConfirmDialogOptions options;
    options.destructive = true;
    options.confirmText = i18n::tr(u"chat_visitor_ban_confirm");
    const bool confirmed =
        co_await core::showConfirmDialog(context, i18n::tr(u"chat_visitor_ban_confirm_content"),
                                         i18n::tr(u"chat_visitor_ban_title"), options);
    if (confirmed) co_await updateVisitorSessionFromChat(c, true);
  } else {
    // Reached for an empty local action as well as for one not named above. Without a confirm text
    // and title the click is sent at once.
    const bool go = co_await confirmIfNeeded(context, item.confirmText, item.confirmTitle);
    if (go) sendClick(c, snapshot, item);
  }
}

core::Task<void> handleToolbarProgressTap(ChatController& c, QPointer<QWidget> context,
                                          AgentToolbarSnapshot snapshot, AgentToolbarItem item,
                                          QColor color, bool blocked) {
  co_await core::bindTo(&c);
  if (item.localAction == u"thread_compact") {
    // A blocked compaction ends here, before the dialog, so the user is not asked about something
    // that would not be sent.
    if (blocked) co_return;
    const bool go = co_await confirmIfNeeded(context, threadCompactConfirmBody(item),
                                             threadCompactConfirmTitle(item));
    if (go) sendClick(c, snapshot, item);
  } else if (item.localAction == u"get_rate_limits") {
    // Here the description is a translation key and the details are worked out against the clock
    // at the moment of the tap, so a reset time reads right however old the ring is. The branch
    // below shows both texts as they came.
    co_await showUsageDetailSheet(
        context, i18n::tr(item.progressDesc), item.percent,
        rateLimitDetailsText(item.progressDetail, item.percent, QDateTime::currentDateTime()),
        color);
  } else if (!item.progressDesc.isEmpty() || !item.progressDetail.isEmpty()) {
    co_await showUsageDetailSheet(context, item.progressDesc, item.percent, item.progressDetail,
                                  color);
  }
}

void handleToolbarOptionSelected(ChatController& c, const AgentToolbarSnapshot& snapshot,
                                 const AgentToolbarItem& item, const QString& optionId) {
  // The option id goes along as the last argument, which a click leaves out. Without a chat
  // service the choice is dropped.
  if (im::ImService* im = c.chatService())
    im->sendAgentToolbarAction(QStringLiteral("select"), item, c.sessionId(), snapshot, optionId);
}

} // namespace yorb::chat
