/*
 * Both entry points turn a peer into a session id through titledPrivateSession, then either open
 * its chat or send a message into it. A step that yields no id ends the chain before anything is
 * opened or sent. Services are held in QPointers and tested again before use after a co_await,
 * because they may be destroyed while the coroutine is suspended. Arguments are taken by value so
 * that they live in the coroutine frame until it finishes.
 */
#include "chat/PrivateSessionOpening.h"

#include "chat/ChatNavigation.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"

#include <QPointer>

namespace yorb::chat {

namespace {

// The private session the service gives (or makes) for the peer, titled with `title` when it has
// no real title yet; none for a missing service or a refused request.
core::Task<std::optional<QString>> titledPrivateSession(QString title, QString peer,
                                                        qint64 peerType,
                                                        QPointer<im::SessionService> sessions,
                                                        QPointer<im::ImService> im) {
  if (!sessions || !im) co_return std::nullopt;
  auto created = sessions->createPrivateSession(peer, peerType);
  const std::optional<QString> answer = co_await std::move(created);
  const QString id = text::trimmed(answer.value_or(QString()));
  // A blank id counts as a refusal. The chat service is tested a second time here because it was
  // last known to exist before the wait.
  if (id.isEmpty() || !im) co_return std::nullopt;
  const QString name = text::trimmed(title);
  // A session that already has a title keeps it, and a blank name is not applied. The outcome of
  // the titling is not looked at, so the id is still returned after it.
  if (!name.isEmpty() && !im->hasSessionTitle(id)) {
    auto titled = im->applySessionTitle(id, name, peer, peerType, QStringLiteral("private"));
    co_await std::move(titled);
    if (!im) co_return std::nullopt;
  }
  co_return id;
}

} // namespace

core::Task<std::optional<QString>> ensurePrivateSession(QString title, QString peerId,
                                                        qint64 peerType,
                                                        core::ServiceRegistry* registry,
                                                        ChatOpener open) {
  const QString peer = text::trimmed(peerId);
  if (peer.isEmpty() || peerType < 1) co_return std::nullopt;
  core::ServiceRegistry& services = registry ? *registry : core::ServiceRegistry::instance();
  QPointer<im::ImService> im = services.find<im::ImService>();
  auto obtaining =
      titledPrivateSession(title, peer, peerType, services.find<im::SessionService>(), im);
  const std::optional<QString> id = co_await std::move(obtaining);
  if (!id || !im) co_return std::nullopt;
  // The chat is headed by the title the service displays for this id, which can differ from the
  // caller's argument when the session was titled earlier.
  const QString shown = im->sessionDisplayTitle(*id, text::trimmed(title));
  if (!open)
    open = [](QString sid, QString t, QString type) {
      return openChatPage(std::move(sid), std::move(t), std::move(type));
    };
  auto opened = open(*id, shown, QStringLiteral("private"));
  co_await std::move(opened);
  // This runs only once the opener's task completes, which may be long after the chat appeared,
  // hence the new test of the pointer.
  if (im) im->refreshSessionListLight();
  co_return id;
}

core::Task<std::optional<QString>> ensureAgentSessionAndSend(QString message, QString title,
                                                             QString agentId,
                                                             core::ServiceRegistry* registry) {
  constexpr qint64 kAgentPeer = 2;
  core::ServiceRegistry& services = registry ? *registry : core::ServiceRegistry::instance();
  QPointer<im::ImService> im = services.find<im::ImService>();
  auto obtaining = titledPrivateSession(title, text::trimmed(agentId), kAgentPeer,
                                        services.find<im::SessionService>(), im);
  const std::optional<QString> id = co_await std::move(obtaining);
  if (!id || !im) co_return std::nullopt;
  im::SendMessageOptions options;
  options.notify = false;
  auto sent = im->sendMessage(std::move(message), *id, std::move(options));
  co_await std::move(sent);
  co_return id;
}

} // namespace yorb::chat
