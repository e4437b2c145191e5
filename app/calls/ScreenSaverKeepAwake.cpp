/*
 * Switches the screen saver inhibition over D-Bus without blocking the thread. setEnabled() queues
 * apply() on the lane, and apply() compares the request with the held cookie, sends the call and
 * awaits its reply.
 */
#include "calls/ScreenSaverKeepAwake.h"

#include "core/async/Awaiters.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace yorb::calls {

std::shared_ptr<KeepAwake> KeepAwake::platform() {
  return std::make_shared<ScreenSaverKeepAwake>();
}

ScreenSaverKeepAwake::ScreenSaverKeepAwake(std::function<QDBusConnection()> bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
  // An empty function would throw when called; the connection is asked for again at each switch
  // that sends something.
  if (!bus_) bus_ = [] { return QDBusConnection::sessionBus(); };
}

core::Task<std::optional<QString>> ScreenSaverKeepAwake::setEnabled(bool on) {
  co_await core::bindTo(this);
  auto job = [this, on] { return apply(on); };
  core::Task<std::optional<QString>> applied = lane_.run(job);
  co_return co_await applied;
}

core::Task<std::optional<QString>> ScreenSaverKeepAwake::apply(bool on) {
  co_await core::bindTo(this);
  // Already in the wanted state: held and asked to hold, or not held and asked to release. The
  // test sits inside the queued job so that, with true then false in quick succession, the second
  // sees the first one's cookie.
  if (on == cookie_.has_value()) co_return std::nullopt;
  const QDBusConnection bus = bus_();
  if (!bus.isConnected()) {
    const QDBusError error = bus.lastError();
    co_return error.isValid() && !error.message().isEmpty() ? error.message()
                                                            : QStringLiteral("no session bus");
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      kService, kPath, kInterface, on ? QStringLiteral("Inhibit") : QStringLiteral("UnInhibit"));
  if (on) {
    call << QStringLiteral("Yorb") << QStringLiteral("Voice call in progress");
  } else {
    // Forgotten at once: the inhibition goes with this process's connection in any case.
    call << *cookie_;
    cookie_.reset();
  }
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  co_await core::awaitSignal(watcher, &QDBusPendingCallWatcher::finished);
  // Deferred because this coroutine may be running inside the watcher's own finished signal; the
  // watcher is still read below.
  watcher->deleteLater();
  if (watcher->isError()) {
    const QDBusError error = watcher->error();
    co_return error.name() + QStringLiteral(": ") + error.message();
  }
  if (on) {
    const QDBusPendingReply<uint> reply = *watcher;
    // Stored only after a reply without error, so a failed request can be made again.
    cookie_ = reply.value();
  }
  co_return std::nullopt;
}

} // namespace yorb::calls
