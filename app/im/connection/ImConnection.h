#pragma once

// The socket's life: one attempt at a time, each numbered by the connection generation so that
// callbacks of an older attempt do nothing; close with or without a reconnect; reconnects with a
// backoff of 1, 2, 4, 8, 16 and 30 s plus the current millisecond modulo 700; the watchdog of a
// wedged attempt.

#include "im/ImPart.h"
#include "im/connection/ImConnectionStage.h"
#include "im/connection/ImSocketChannel.h"

#include <QMetaObject>
#include <QString>

#include <optional>
#include <vector>

namespace yorb::im {

class ImConnection : public ImPart {
public:
  using ImPart::ImPart;

  core::Task<void> connect();
  void closeChannel(std::optional<ImConnectionStage> stage);
  void scheduleReconnect(bool immediate);
  void disconnect(ImConnectionStage finalStage);
  // After the account's runtime state was reset under a socket that had already authenticated:
  // that socket's post-auth steps were cut short and its stage shown as disconnected, so it is
  // closed and authenticates again at once on the fresh state.
  void reconnectAfterStateReset();
  void armConnectWatchdog(qint64 generation);
  void cancelConnectWatchdog();

  // The backoff before the reconnect that follows `attempt` earlier ones (0 for the first).
  static qint64 reconnectDelayMs(qint64 attempt, qint64 nowMs);

private:
  using Subscription = std::vector<QMetaObject::Connection>;
  Subscription subscribe(ImSocketChannel* channel, qint64 generation);
  void closeStaleSocket(Subscription subscription, ImChannelPtr channel);
  // Stops listening and closes the socket of the state, if any.
  void dropSocket();
};

} // namespace yorb::im
