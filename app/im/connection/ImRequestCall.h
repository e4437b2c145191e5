#pragma once

// A request whose reply is matched by its sequence number: sent with ImService::nextRequestSeq on
// the authenticated socket, then awaited in its table of ImPendingRequests with the one-shot
// time-out of its kind. A refused send fails the request at once with the kind's send-failure
// text; a reply that does not come in time fails it with the time-out text.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/connection/ImPendingRequests.h"
#include "im/connection/ImScheduler.h"

#include <QObject>

#include <functional>
#include <optional>

namespace yorb::im {

class ImService;

// Sends {kind.command, seq, payload} on the authenticated socket, `seq` from nextRequestSeq when
// none is given. The sequence number, or 0 when the socket refused the frame.
qint64 sendRequest(ImService& im, const ImRequestKind& kind, json::Json payload,
                   std::optional<qint64> seq = std::nullopt);

// Waits for the reply of the request sent under `seq` (0: the send was refused, which fails at
// once). `onTimedOut` runs before a time-out fails the request. The wait is bound to `owner`.
template <class T>
core::Task<core::Outcome<T>> awaitRequestReply(QObject* owner, ImScheduler& scheduler,
                                               ImPendingTable<T>& table, ImRequestKind kind,
                                               qint64 seq, std::function<void()> onTimedOut = {}) {
  co_await core::bindTo(owner);
  if (seq == 0) co_return core::Outcome<T>::failure(QString::fromUtf8(kind.sendFailedText));
  const ImRequestCompleter<T> completer = table.wait(scheduler, seq, kind, std::move(onTimedOut));
  co_return co_await completer;
}

} // namespace yorb::im
