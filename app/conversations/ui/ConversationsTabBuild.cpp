/*
 * Builds the conversations tab and connects it to whichever services the registry holds. The
 * optional parts are put into a Hooks value first, which is moved into the page's constructor; the
 * tile actions need the page's texts, so they are made afterwards and set on the page. Most
 * callbacks reach the page, the controller or a service through a QPointer and do nothing once it
 * is gone. The page owns the watch on the agent lists, and its destruction also deletes the tile
 * actions.
 */
#include "conversations/ui/ConversationsTabBuild.h"

#include "agents/AgentService.h"
#include "agents/ui/AgentsTabPage.h"
#include "calls/CallController.h"
#include "chat/ChatNavigation.h"
#include "chat/PrivateSessionOpening.h"
#include "conversations/ConversationItemActions.h"
#include "conversations/ConversationListController.h"
#include "conversations/ConversationTileTexts.h"
#include "conversations/ui/ConversationSheets.h"
#include "conversations/ui/ConversationsTabPage.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/ui/StandardDialogs.h"
#include "im/ImService.h"

#include <QPointer>
#include <QPropertyNotifier>

#include <memory>
#include <vector>

namespace yorb::conversations {

namespace {

// Finishes without waiting for anything. It gives loadMoreAtEnd a task to return when the
// controller is gone, as both branches there must yield the same type.
core::Task<void> nothingToLoad() {
  co_return;
}

} // namespace

// The dialog shows two sentences on separate lines, the question and the note on the user's other
// devices. The caller's coroutine stays suspended until the dialog's task delivers the answer.
core::Task<bool> confirmDeleteConversation(const QWidget* context) {
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"common_delete");
  const QString message = i18n::tr(u"conversations_delete_confirm") + u'\n' +
                          i18n::tr(u"conversations_delete_all_devices");
  auto asked = core::showConfirmDialog(context, message, i18n::tr(u"common_confirm"), options);
  co_return co_await std::move(asked);
}

QWidget* buildConversationsTabPage(core::ServiceRegistry& registry, ConversationsShell* home) {
  auto* im = registry.find<im::ImService>();
  // Without the chat service the list controller is not even looked up, so the caller gets null in
  // both cases and must be ready for it.
  auto* list = im ? registry.find<ConversationListController>() : nullptr;
  if (!list) return nullptr;
  const QPointer<ConversationListController> controller = list;
  ConversationsTabPage::Hooks hooks;
  hooks.refreshAll = [controller] {
    if (controller) controller->refreshAll();
  };
  hooks.refreshAndReload = [controller] {
    if (controller) controller->refreshAndReload();
  };
  hooks.loadMoreAtEnd = [controller] {
    return controller ? controller->loadMoreAtEnd() : nothingToLoad();
  };
  hooks.openFavorites = [] {
    if (core::Router* router = core::Router::root()) router->toNamed(QStringLiteral("/favorites"));
  };
  if (const QPointer<agents::AgentService> agents = registry.find<agents::AgentService>())
    hooks.hasNoAgents = [agents] {
      // The loaded check keeps lists that are empty because they have not arrived from counting as
      // "no agents". Without an agent service the hook stays unset, which the page reads as false.
      return agents && agents->loaded.value() && agents->agents.value().isEmpty() &&
             agents->sharedAgents.value().isEmpty();
    };
  // The entry runs the list's own set-up (the page connects it), whether or not the agents tab
  // was ever opened.
  hooks.openQuickAgentSetup = [controller] {
    if (!controller) return;
    core::Task<void> opening = controller->openQuickAgentSetup();
    Q_UNUSED(opening);
  };
  hooks.buildQuickEntry = [](QWidget* parent) -> QWidget* {
    return new agents::AgentQuickEntryButton({}, parent);
  };
  // The top bar's agent toolbar toggle switches the home shell's agent strip.
  if (home && home->bindableAgentToolbarVisible().isValid()) {
    // The shell is reached through a plain pointer, so the QPointer to its QObject tells whether
    // that pointer may still be used. Each hook tests it before touching home.
    const QPointer<QObject> shell = home->shellObject();
    hooks.agentToolbarVisible = [home, shell] {
      return shell && home->bindableAgentToolbarVisible().value();
    };
    hooks.setAgentToolbarVisible = [home, shell](bool visible) {
      if (shell) home->bindableAgentToolbarVisible().setValue(visible);
    };
  }
  if (const QPointer<calls::CallController> calls = registry.isRegistered<calls::CallController>()
                                                        ? registry.find<calls::CallController>()
                                                        : nullptr)
    hooks.tileActions.hasActiveVoiceCall = [calls](const QString& sessionId) {
      return calls && calls->hasActiveVoiceCall(sessionId);
    };
  // The hooks are moved away here, so each of them has to be set above this line.
  auto* page = new ConversationsTabPage(registry, *im, *list, home, std::move(hooks));
  const QPointer<ConversationsTabPage> guard = page;
  // The quick agent entry shows only while the user has no agent, so it follows the agent lists.
  if (agents::AgentService* agentLists = registry.find<agents::AgentService>()) {
    // Holds the notifiers for as long as the page lives. Destroying a QPropertyNotifier ends its
    // subscription, so they need an owner that outlasts this function.
    struct AgentWatch : QObject {
      std::vector<QPropertyNotifier> notifiers;
    };
    auto* watch = new AgentWatch;
    watch->setParent(page);
    const auto refresh = [guard] {
      if (guard) guard->updateEmptyState();
    };
    // One notifier for each of the three properties that hasNoAgents reads. addNotifier() reports
    // later changes and not the present value; the page's constructor has already set the first
    // state.
    watch->notifiers.push_back(agentLists->loaded.addNotifier(refresh));
    watch->notifiers.push_back(agentLists->agents.addNotifier(refresh));
    watch->notifiers.push_back(agentLists->sharedAgents.addNotifier(refresh));
  }
  ConversationItemActions::Environment env;
  env.confirmDelete = [guard] { return confirmDeleteConversation(guard); };
  // The sheet's new-session button: another private session with the item's peer, opened.
  QPointer<ConversationListController> listGuard = list;
  // The new-session callback needs the actions object, and that object is constructed from the
  // environment holding the callback. The shared slot undoes the knot: it is empty now and filled
  // right after construction, and the callback returns early while it is empty.
  auto actionsSlot = std::make_shared<QPointer<ConversationItemActions>>();
  core::ServiceRegistry* services = &registry;
  env.startNewSession = [listGuard, actionsSlot, services](const ConversationListItem& item) {
    if (!listGuard || !*actionsSlot) return;
    const QString title = (*actionsSlot)->itemDisplayTitle(item);
    ConversationListController::PrivateSessionStarter start =
        [services](QString name, QString peerId, qint64 peerType) {
          return chat::ensurePrivateSession(std::move(name), std::move(peerId), peerType, services);
        };
    listGuard->startNewPeerSession(item, title, std::move(start));
  };
  // The tile actions live as long as the page that shows the tiles.
  auto* actions = new ConversationItemActions(*list, *im, page->texts(), std::move(env));
  *actionsSlot = actions;
  // The object has no QObject parent, so this connection is what frees it. The page's callbacks
  // below hold it as a plain pointer and count on that lifetime.
  QObject::connect(page, &QObject::destroyed, [actions] { delete actions; });
  page->setOpenTile([guard, actions](const ConversationItemPtr& item) {
    if (!guard || !item) return;
    // An empty result means there is nothing to choose. Otherwise the sessions returned are
    // offered in the picker.
    const QList<im::SessionModel> choices = actions->openTile(*item);
    if (!choices.isEmpty()) showSessionPicker(guard, *actions, item, choices);
  });
  // The pointer position is dropped, as the menu is shown relative to the page.
  page->setShowItemMenu([guard, actions](const ConversationItemPtr& item, const QPoint&) {
    if (guard && item) showItemMenu(guard, *actions, item);
  });
  page->setOpenProfile([actions](const ConversationItemPtr& item) {
    if (item) actions->openProfile(*item);
  });
  // A page pushed above the home shell was closed: the list may have changed meanwhile.
  if (core::Router* router = core::Router::root())
    QObject::connect(router, &core::Router::routeUncovered, page, [guard, router](const QString&) {
      // Checks what is on top now, since closing one route may uncover another that still lies
      // above the shell. "/home" and "/home/x" pass, while "/homework" does not because of the
      // slash in the prefix.
      const core::RouteInstance* top = router->current();
      if (guard && top && (top->path == u"/home" || top->path.startsWith(u"/home/")))
        guard->onRoutePoppedAbove();
    });
  return page;
}

} // namespace yorb::conversations
