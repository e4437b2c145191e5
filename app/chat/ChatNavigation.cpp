#include "chat/ChatNavigation.h"

#include "chat/ChatBinding.h"
#include "chat/ChatController.h"
#include "chat/ChatSessionLink.h"
#include "core/async/Awaiters.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"

#include <QPointer>
#include <QUrlQuery>
#include <QVariantList>
#include <QVariantMap>

namespace yorb::chat {

namespace {

constexpr int kInitialAvatarMembers = 9;

bool showsChat(const core::RouteInstance& route, const QString& sessionId) {
  return route.path == QLatin1String(kChatRoute) && ChatBinding::sessionIdOf(route) == sessionId;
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

  QString outgoingTag;
  if (ChatController* outgoing = outgoingController(registry, currentTag, &outgoingTag)) {
    outgoing->saveDraftNow();
    outgoing->dismissComposerFocus();
    if (!onChat) registry.remove<ChatController>(outgoingTag);
  }
  // A controller no open chat route uses would be taken for the new chat's: close it first.
  bool openBelow = false;
  for (const core::RouteInstance* route : router->routes())
    if (showsChat(*route, id)) openBelow = true;
  if (!openBelow && registry.isCreated<ChatController>(tag)) registry.remove<ChatController>(tag);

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
  const QString name = QString::fromLatin1(kChatRoute) + u'?' + query.toString(QUrl::FullyEncoded);
  if (!router->toNamed(name, arguments).isEmpty() || !router->current()) co_return;
  const QString pushedId = router->current()->id;

  for (;;) {
    auto removed = co_await core::awaitSignal(router.data(), &core::Router::routeRemoved);
    if (!removed) co_return;
    if (std::get<0>(*removed).id == pushedId) break;
  }
  if (!onChat || !currentTag || !router) co_return;
  const QString previous = currentTag->mid(int(qstrlen("chat:")));
  if (previous.isEmpty() || !router->registry().isCreated<ChatController>(*currentTag)) co_return;
  ChatController* below = router->registry().find<ChatController>(*currentTag);
  if (below && !below->isClosed()) below->sessions().enterSession(previous, 0);
}

} // namespace yorb::chat
