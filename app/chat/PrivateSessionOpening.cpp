#include "chat/PrivateSessionOpening.h"

#include "chat/ChatNavigation.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"

#include <QPointer>

namespace yorb::chat {

core::Task<std::optional<QString>> ensurePrivateSession(QString title, QString peerId,
                                                        qint64 peerType,
                                                        core::ServiceRegistry* registry,
                                                        ChatOpener open) {
  const QString peer = text::trimmed(peerId);
  if (peer.isEmpty() || peerType < 1) co_return std::nullopt;
  core::ServiceRegistry& services = registry ? *registry : core::ServiceRegistry::instance();
  QPointer<im::SessionService> sessions = services.find<im::SessionService>();
  QPointer<im::ImService> im = services.find<im::ImService>();
  if (!sessions || !im) co_return std::nullopt;
  auto created = sessions->createPrivateSession(peer, peerType);
  const std::optional<QString> answer = co_await std::move(created);
  const QString id = text::trimmed(answer.value_or(QString()));
  if (id.isEmpty() || !im) co_return std::nullopt;
  const QString name = text::trimmed(title);
  if (!name.isEmpty() && !im->hasSessionTitle(id)) {
    auto titled = im->applySessionTitle(id, name, peer, peerType, QStringLiteral("private"));
    co_await std::move(titled);
    if (!im) co_return std::nullopt;
  }
  const QString shown = im->sessionDisplayTitle(id, name);
  if (!open)
    open = [](QString sid, QString t, QString type) {
      return openChatPage(std::move(sid), std::move(t), std::move(type));
    };
  auto opened = open(id, shown, QStringLiteral("private"));
  co_await std::move(opened);
  if (im) im->refreshSessionListLight();
  co_return id;
}

core::Task<std::optional<QString>> ensureAgentSessionAndSend(QString message, QString title,
                                                             QString agentId,
                                                             core::ServiceRegistry* registry) {
  constexpr qint64 kAgentPeer = 2;
  core::ServiceRegistry& services = registry ? *registry : core::ServiceRegistry::instance();
  QPointer<im::SessionService> sessions = services.find<im::SessionService>();
  QPointer<im::ImService> im = services.find<im::ImService>();
  if (!sessions || !im) co_return std::nullopt;
  const QString agent = text::trimmed(agentId);
  auto created = sessions->createPrivateSession(agent, kAgentPeer);
  const std::optional<QString> answer = co_await std::move(created);
  const QString id = text::trimmed(answer.value_or(QString()));
  if (id.isEmpty() || !im) co_return std::nullopt;
  const QString name = text::trimmed(title);
  if (!name.isEmpty() && !im->hasSessionTitle(id)) {
    auto titled = im->applySessionTitle(id, name, agent, kAgentPeer, QStringLiteral("private"));
    co_await std::move(titled);
    if (!im) co_return std::nullopt;
  }
  im::SendMessageOptions options;
  options.notify = false;
  auto sent = im->sendMessage(std::move(message), id, std::move(options));
  co_await std::move(sent);
  co_return id;
}

} // namespace yorb::chat
