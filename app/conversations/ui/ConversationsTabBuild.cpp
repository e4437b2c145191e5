#include "conversations/ui/ConversationsTabBuild.h"

#include "agents/AgentService.h"
#include "calls/CallController.h"
#include "chat/ChatNavigation.h"
#include "conversations/ConversationListController.h"
#include "conversations/ConversationTileTexts.h"
#include "conversations/ui/ConversationsTabPage.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "im/ImService.h"

#include <QPointer>

namespace yorb::conversations {

namespace {

core::Task<void> nothingToLoad() {
  co_return;
}

} // namespace

QWidget* buildConversationsTabPage(core::ServiceRegistry& registry, startup::HomeController* home) {
  auto* im = registry.find<im::ImService>();
  auto* list = im ? registry.find<ConversationListController>() : nullptr;
  if (!list) return nullptr;
  const QPointer<ConversationListController> controller = list;
  ConversationsTabPage::Hooks hooks;
  // The tab rebuilds from the local session list; the server's conversation pages are not used
  // for the tab's refresh yet, as a pushed message would leave its tile on the page's preview.
  hooks.refreshAll = [controller] {
    if (controller) controller->reload();
  };
  hooks.refreshAndReload = hooks.refreshAll;
  hooks.loadMoreAtEnd = [controller] {
    return controller ? controller->loadMoreAtEnd() : nothingToLoad();
  };
  hooks.openFavorites = [] {
    if (core::Router* router = core::Router::root()) router->toNamed(QStringLiteral("/favorites"));
  };
  if (const QPointer<agents::AgentService> agents = registry.find<agents::AgentService>())
    hooks.hasNoAgents = [agents] {
      return agents && agents->loaded.value() && agents->agents.value().isEmpty() &&
             agents->sharedAgents.value().isEmpty();
    };
  if (const QPointer<calls::CallController> calls = registry.isRegistered<calls::CallController>()
                                                        ? registry.find<calls::CallController>()
                                                        : nullptr)
    hooks.tileActions.hasActiveVoiceCall = [calls](const QString& sessionId) {
      return calls && calls->hasActiveVoiceCall(sessionId);
    };
  auto* page = new ConversationsTabPage(registry, *im, *list, home, std::move(hooks));
  const QPointer<ConversationsTabPage> guard = page;
  // One session opens its chat; the picker of several sessions comes with the opening flow.
  page->setOpenTile([guard](const ConversationItemPtr& item) {
    if (!guard || !item) return;
    const im::SessionModel& s = item->latest;
    const QString title = guard->texts().itemTitle(*item);
    QList<core::SessionMember> members;
    if (s.type == QLatin1String("group")) members = guard->texts().groupAvatarMembers(*item);
    auto open = chat::openChatPage(s.sessionId, title, s.type, members);
    Q_UNUSED(open);
  });
  // A page pushed above the home shell was closed: the list may have changed meanwhile.
  if (core::Router* router = core::Router::root())
    QObject::connect(router, &core::Router::routeUncovered, page, [guard, router](const QString&) {
      const core::RouteInstance* top = router->current();
      if (guard && top && (top->path == u"/home" || top->path.startsWith(u"/home/")))
        guard->onRoutePoppedAbove();
    });
  return page;
}

} // namespace yorb::conversations
