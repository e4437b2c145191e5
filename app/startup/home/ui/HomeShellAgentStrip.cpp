/*
 * Shows the agent panel above the home pages and supplies the functions through which agent panels
 * reach the application's services. Those functions are called long after they are built, so they
 * hold guarded pointers or look a service up at the time of the call. The registry itself is held
 * by plain pointer and has to outlive them. The strip follows the home controller's toolbar switch
 * for its visibility.
 */
#include "startup/home/ui/HomeShellAgentStrip.h"

#include "agentrun/ui/AgentSessionListDialog.h"
#include "agents/AgentService.h"
#include "auth/AuthStorage.h"
#include "chat/ChatNavigation.h"
#include "connector/local/ConnectorController.h"
#include "connector/relay/GatewayRelayService.h"
#include "core/http/AppRegion.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "im/messages/ApiService.h"
#include "im/sessions/SessionService.h"
#include "startup/home/HomeController.h"

#include <QPainter>
#include <QVBoxLayout>

namespace yorb::startup {

namespace {

// The agent's latest private session from the service, opened as its chat; returns once the chat
// is pushed, so the add flow does not wait for it to be closed again.
core::Task<void> openAgentChat(core::ServiceRegistry* registry, QString agentId, QString name) {
  // The new agent's working sessions are in no kept list yet.
  agentrun::AgentSessionListView::clearCache();
  QPointer<im::SessionService> sessions = registry->find<im::SessionService>();
  if (!sessions) co_return;
  const im::ApiService api(*sessions);
  constexpr qint64 kAgentPeer = 2;
  core::Task<std::optional<QString>> asking = api.openLatestSession(agentId, kAgentPeer);
  const std::optional<QString> sessionId = co_await asking;
  // With no session id, or a blank one, the flow ends here and no chat is opened.
  if (!sessionId || sessionId->trimmed().isEmpty()) co_return;
  auto opening = chat::openChatPage(sessionId->trimmed(), name, QStringLiteral("private"));
  Q_UNUSED(opening);
}

// Gives the missing-service case a task of the same type as the real call, so a caller awaits both
// alike and gets an empty result.
core::Task<std::optional<agents::Agent>> noAgent() {
  co_return std::nullopt;
}

core::Task<bool> noProvider() {
  co_return false;
}

} // namespace

connector::LocalAgentAddServices localAgentAddServices(core::ServiceRegistry& registry) {
  connector::LocalAgentAddServices services;
  // The service may be destroyed while a panel still holds these functions; the guarded pointer
  // then turns null and the fallbacks answer.
  QPointer<agents::AgentService> agents = registry.find<agents::AgentService>();
  services.createAgent = [agents](http::JsonBody body) {
    return agents ? agents->createAgent(std::move(body)) : noAgent();
  };
  services.createErrorText = [agents] { return agents ? agents->errorText() : QString(); };
  core::ServiceRegistry* where = &registry;
  // The gateway is registered when an agent first needs it.
  services.setAgentProvider = [where](QString agentId) {
    connector::GatewayRelayService* gateway =
        connector::GatewayRelayService::ensureRegistered(*where);
    return gateway ? gateway->setAgentProvider(std::move(agentId)) : noProvider();
  };
  services.defaultWsUrl = [] {
    // Read again on each call, so a changed endpoint or region is picked up. A stored endpoint
    // wins; one of blanks only trims to empty and counts as not stored, which leaves the region's
    // address.
    const QString stored = auth::readStoredWsEndpoint().value_or(QString()).trimmed();
    return connector::defaultAgentApiWsUrl(
        stored.isEmpty() ? http::wsUrlForRegion(auth::loadAppRegion()) : stored);
  };
  return services;
}

connector::AgentPanelActions agentPanelActions(core::ServiceRegistry& registry) {
  connector::AgentPanelActions actions;
  core::ServiceRegistry* where = &registry;
  actions.services = [where] { return localAgentAddServices(*where); };
  // The texts are taken by value and moved on into the coroutine's own parameters, so they outlast
  // this call while the task is suspended.
  actions.openChat = [where](QString agentId, QString name) {
    return openAgentChat(where, std::move(agentId), std::move(name));
  };
  return actions;
}

HomeShellAgentStrip::HomeShellAgentStrip(HomeController& home,
                                         connector::ConnectorController* controller,
                                         core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("homeShellAgentStrip"));
  auto* column = new QVBoxLayout(this);
  // The free pixel at the bottom is where paintEvent() draws the separator; without it the panel
  // would cover the line.
  column->setContentsMargins(0, 0, 0, 1);
  column->setSpacing(0);
  panel_ = new connector::AgentPanel(controller, true, agentPanelActions(registry), this);
  column->addWidget(panel_);
  // The notifier below reports later changes only, so the starting state is applied by hand.
  setVisible(home.agentToolbarVisible());
  QPointer<HomeController> guard = &home;
  // Keeping the handle as a member ends the subscription with the strip, so the captured `this` is
  // not used after it. The guard covers the opposite case, a controller that goes first.
  switchNotifier_ = home.bindableAgentToolbarVisible().addNotifier([this, guard] {
    if (guard) setVisible(guard->agentToolbarVisible());
  });
}

void HomeShellAgentStrip::paintEvent(QPaintEvent*) {
  // A hidden panel leaves no background and no stray line behind.
  if (!panel_->isVisible()) return;
  const theme::Theme& t = core::themeOf(this);
  QPainter p(this);
  p.fillRect(rect(), t.palette.surface);
  p.fillRect(QRectF(0, height() - 1, width(), 1), theme::withOpacity(t.colors.onSurface, 0.1));
}

} // namespace yorb::startup
