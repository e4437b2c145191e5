/*
 * Joins the chat service to its neighbours in two ways: parts that are added to it, and links made
 * of callbacks it can call. The link callbacks look services up in the registry at each call, so a
 * missing friend service gives an empty answer instead of a failure. Navigation for the MCP tools
 * and the writer for agent names hold the chat service through a QPointer, because they can be
 * called after it is gone.
 */
#include "startup/ChatServiceWiring.h"

#include "agentrun/ImAgentRunParts.h"
#include "agentrun/LocalInferenceParts.h"
#include "agents/AgentService.h"
#include "calls/CallControllerRegistration.h"
#include "chat/ChatNavigation.h"
#include "connector/mcp/AppMcpFrames.h"
#include "connector/remote/AgentHostFileRequests.h"
#include "connector/skills/AgentSkillRequests.h"
#include "contacts/FriendService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "im/ImService.h"
#include "startup/home/HomeController.h"

#include <QPointer>

namespace yorb::startup {

namespace {

im::ImFriendLink friendLink(core::ServiceRegistry& registry) {
  im::ImFriendLink link;
  // Capturing the reference parameter binds to the registry itself, so the lambda stays valid
  // after this function returns while the registry lives.
  link.isAvailable = [&registry] { return registry.find<contacts::FriendService>() != nullptr; };
  link.applyEvent = [&registry](const json::Json& event) -> std::optional<QString> {
    auto* friends = registry.find<contacts::FriendService>();
    if (!friends) return std::nullopt;
    return friends->applyEvent(event);
  };
  return link;
}

im::ImCallLink callLink(core::ServiceRegistry& registry) {
  im::ImCallLink link;
  link.forwardEvent = [&registry](const QString& command, const json::Json& payload) {
    calls::forwardCallEvent(registry, command, payload);
  };
  link.forwardActiveVoiceCalls = [&registry](const QList<json::Json>& entries) {
    calls::forwardActiveVoiceCalls(registry, entries);
  };
  link.hasActiveCall = [&registry] { return calls::hasActiveCall(registry); };
  return link;
}

} // namespace

connector::AppMcpNavigation appMcpNavigation(im::ImService& im) {
  connector::AppMcpNavigation navigation;
  navigation.openHomeTab = [](core::HomeTab tab) { openHomeTab(tab); };
  navigation.openRoute = [](const QString& route, const QVariant& arguments) {
    // Without a root router the request is dropped silently; the tool gets no sign of it from
    // here.
    if (core::Router* router = core::Router::root()) router->toNamed(route, arguments);
  };
  navigation.openChatPage = [](const QString& sessionId, const QString& title,
                               const QString& type) {
    // Started, not awaited: the chat stays open long after the tool has answered.
    chat::openChatPage(sessionId, title, type);
  };
  QPointer<im::ImService> service = &im;
  // An empty answer means the chat service is gone.
  navigation.sessionType = [service](const QString& sessionId) -> std::optional<QString> {
    if (!service) return std::nullopt;
    return service->sessionTypeOf(sessionId, QStringLiteral("private"));
  };
  return navigation;
}

void wireChatService(im::ImService& im) {
  im::ImState& state = im.state();
  agentrun::addAgentRunParts(im, state);
  im.addPart(std::make_unique<connector::AgentHostFileRequests>(im, state));
  im.addPart(std::make_unique<connector::AgentSkillRequests>(im, state));
  im.addPart(std::make_unique<connector::AppMcpFrames>(im, state));
  connector::setAppMcpNavigation(im, appMcpNavigation(im));
  agentrun::addLocalInferenceParts(im, state);
  // The links use the chat service's own registry, so a test with its own registry reaches that
  // registry's friend service and call controller.
  im.setFriendLink(friendLink(im.registry()));
  im.setCallLink(callLink(im.registry()));
}

} // namespace yorb::startup

namespace yorb::im {

void attachAgentSessionNames(ImService& im, agents::AgentService& agentService) {
  QPointer<ImService> service = &im;
  agentService.setSessionNamesWriter(
      [service](agents::AgentNames names, agents::AgentNames previousNames) -> core::Task<QString> {
        // With the chat service destroyed, a default-constructed task is returned and no session
        // is touched.
        if (!service) return core::Task<QString>();
        return service->applyAgentProfilesToSessions(std::move(names), std::move(previousNames));
      });
}

} // namespace yorb::im
