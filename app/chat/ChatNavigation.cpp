#include "chat/ChatNavigation.h"

#include "chat/ChatBinding.h"
#include "chat/ChatController.h"
#include "core/routes/Router.h"

#include <QVariantMap>

namespace yorb::chat {

namespace {

bool isChatRoute(const core::RouteInstance& route) {
  return route.path == QLatin1String(kChatRoute);
}

} // namespace

bool openChatPage(const QString& sessionId, const QString& title, const QString& type,
                  const QVariantList& initialGroupAvatarMembers) {
  core::Router* router = core::Router::root();
  if (!router) return false;
  const QString id = sessionId.trimmed();
  const QString tag = QStringLiteral("chat:") + id;
  auto showsThisChat = [&id](const core::RouteInstance& route) {
    return isChatRoute(route) && ChatBinding::sessionIdOf(route) == id;
  };
  if (const core::RouteInstance* top = router->current(); top && showsThisChat(*top)) return true;
  bool openBelow = false;
  for (const core::RouteInstance* route : router->routes())
    if (showsThisChat(*route)) openBelow = true;
  if (!openBelow) router->registry().remove<ChatController>(tag);

  QVariantMap arguments{
      {QStringLiteral("session_id"), sessionId},
      {QStringLiteral("title"), title},
      {QStringLiteral("type"), type.isEmpty() ? QStringLiteral("private") : type}};
  if (!initialGroupAvatarMembers.isEmpty())
    arguments.insert(QStringLiteral("initial_group_avatar_members"), initialGroupAvatarMembers);
  return router->toNamed(QString::fromLatin1(kChatRoute), arguments).isEmpty();
}

} // namespace yorb::chat
