#include "chat/ChatNavigation.h"

#include "chat/ChatBinding.h"
#include "chat/ChatController.h"
#include "chat/ChatSessionLink.h"
#include "core/async/Awaiters.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"

#include <QPointer>
#include <QSet>
#include <QUrlQuery>
#include <QVariantList>
#include <QVariantMap>

namespace yorb::chat {

namespace {

constexpr int kInitialAvatarMembers = 9;

bool isChatRoute(const core::RouteInstance& route) {
  return route.path == QLatin1String(kChatRoute);
}

// The tag of the controller a chat route shows ("" for one that names no session).
QString shownTag(const core::RouteInstance& route) {
  const QString id = ChatBinding::sessionIdOf(route);
  return id.isEmpty() ? QString() : chatControllerTag(id);
}

// The topmost chat route on the stack that shows `tag`, or none.
const core::RouteInstance* chatRouteShowing(const core::Router& router, const QString& tag) {
  const QList<const core::RouteInstance*> routes = router.routes();
  for (auto it = routes.crbegin(); it != routes.crend(); ++it)
    if (isChatRoute(**it) && shownTag(**it) == tag) return *it;
  return nullptr;
}

// The outgoing chat's controller: the one of the current tag, else an untagged one; only one
// that exists (looking must not build one).
ChatController* outgoingController(core::ServiceRegistry& registry,
                                   const std::optional<QString>& currentTag,
                                   QString* registeredTag) {
  if (currentTag && registry.isCreated<ChatController>(*currentTag)) {
    *registeredTag = *currentTag;
    return registry.find<ChatController>(*currentTag);
  }
  if (registry.isCreated<ChatController>()) {
    registeredTag->clear();
    return registry.find<ChatController>();
  }
  return nullptr;
}

// The chat service has one open session: the chat that is in sight again after another one
// closed over it takes it back, or its page would show the other chat's empty window.
void reenterChat(core::Router& router, const core::RouteInstance& route) {
  const QString id = ChatBinding::sessionIdOf(route);
  if (id.isEmpty()) return;
  core::ServiceRegistry& registry = router.registry();
  const QString tag = chatControllerTag(id);
  if (!registry.isCreated<ChatController>(tag)) return;
  ChatController* chat = registry.find<ChatController>(tag);
  if (chat && !chat->isClosed()) chat->sessions().enterSession(id, 0);
}

// Goes back to the chat route of that id below the current one, closing what lies over it (a chat
// closed there gives the session back as it goes), and waits until that chat closes.
core::Task<void> returnToChat(QPointer<core::Router> router, QString routeId) {
  router->popUntil([&routeId](const core::RouteInstance& route) { return route.id == routeId; });
  const core::RouteInstance* top = router->current();
  if (!top || top->id != routeId) co_return;
  core::Task<QVariant> closing = router->awaitResult(routeId);
  co_await closing;
}

} // namespace

core::Task<void> openChatPage(QString sessionId, QString title, QString type,
                              QList<core::SessionMember> initialGroupAvatarMembers) {
  QPointer<core::Router> router = core::Router::root();
  const QString id = text::trimmed(sessionId);
  if (!router || id.isEmpty()) co_return;
  core::ServiceRegistry& registry = router->registry();

  const bool onChat = router->currentRouteName().startsWith(QLatin1String(kChatRoute));
  const std::optional<QString> currentTag = ChatBinding::currentControllerTag();
  const QString tag = chatControllerTag(id);
  if (onChat && currentTag == tag) co_return;

  // A chat of this session already on the stack is gone back to: one session on two pages would
  // share one controller, its composer and its view.
  if (const core::RouteInstance* shown = chatRouteShowing(*router, tag)) {
    if (shown == router->current()) co_return;
    core::Task<void> returning = returnToChat(router, shown->id);
    co_await returning;
    co_return;
  }

  // A controller whose page is still on the stack lives on with it; one no chat route shows is
  // stale and closed, so that the new chat's page never finds it.
  QString outgoingTag;
  if (ChatController* outgoing = outgoingController(registry, currentTag, &outgoingTag)) {
    outgoing->saveDraftNow();
    outgoing->dismissComposerFocus();
    if (!chatRouteShowing(*router, outgoingTag)) registry.remove<ChatController>(outgoingTag);
  }
  if (registry.isCreated<ChatController>(tag)) registry.remove<ChatController>(tag);

  const QString chatType =
      text::trimmed(type).isEmpty() ? QStringLiteral("private") : text::trimmed(type);
  QVariantMap arguments{{QStringLiteral("session_id"), id},
                        {QStringLiteral("title"), title},
                        {QStringLiteral("type"), chatType}};
  QVariantList members;
  for (const core::SessionMember& member : initialGroupAvatarMembers) {
    if (text::trimmed(member.memberId).isEmpty()) continue;
    members.append(QVariantMap{{QStringLiteral("member_id"), member.memberId},
                               {QStringLiteral("member_type"), member.memberType},
                               {QStringLiteral("display_name"), member.displayName},
                               {QStringLiteral("avatar_url"), member.avatarUrl}});
    if (members.size() == kInitialAvatarMembers) break;
  }
  if (!members.isEmpty()) arguments.insert(QStringLiteral("initial_group_avatar_members"), members);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("session_id"), id);
  query.addQueryItem(QStringLiteral("title"), title);
  query.addQueryItem(QStringLiteral("type"), chatType);

  // A route named exactly "/chat" is not pushed over: the navigation does not happen.
  if (router->currentRouteName() == QLatin1String(kChatRoute)) co_return;
  QSet<QString> below;
  for (const core::RouteInstance* route : router->routes())
    below.insert(route->id);
  const QString name = QString::fromLatin1(kChatRoute) + u'?' + query.toString(QUrl::FullyEncoded);
  if (!router->toNamed(name, arguments).isEmpty() || !router->current()) co_return;
  const QString pushedId = router->current()->id;

  for (;;) {
    auto removed = co_await core::awaitSignal(router.data(), &core::Router::routeRemoved);
    if (!removed) co_return;
    if (std::get<0>(*removed).id == pushedId) break;
  }
  if (!router) co_return;
  // The topmost chat left is in sight again, unless a chat opened after this one lies over it.
  const QList<const core::RouteInstance*> routes = router->routes();
  for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
    if (!isChatRoute(**it)) continue;
    if (below.contains((*it)->id)) reenterChat(*router, **it);
    break;
  }
}

} // namespace yorb::chat
