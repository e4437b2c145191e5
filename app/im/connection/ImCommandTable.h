#pragma once

// The table from a received command to the handler of the area that owns it. Each area adds its
// handlers when its parts are built; adding a command again replaces its handler, so a named
// no-op entry can stand until the owner lands.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "records/ImFrameError.h"

#include <QHash>
#include <QString>

#include <functional>

namespace yorb::im {

// A frame taken off a lane: the decoded frame, its payload (an empty object when missing or null)
// and when it arrived, on the monotonic clock (ImScheduler::monotonicMs): for measuring how long it
// waited, never as a time of the message.
struct ImInboundFrame {
  json::Json frame;
  json::Json payload;
  qint64 arrivalMs = 0;
};

// Completes when the frame has been handled. Taken by value: the frame outlives any wait. A
// handler that finds the frame unusable throws ImFrameError (or any std::exception) before it
// returns its task; the dispatcher logs it as a parse error and drops the frame.
using ImCommandHandler = std::function<core::Task<void>(ImInboundFrame frame)>;

// The frame's payload as a string-keyed map: it must be an object as sent (a missing payload is
// none); otherwise ImFrameError.
const json::Json& requireMapPayload(const ImInboundFrame& frame);
// The payload the handler reads by key: an object, or missing (then the empty object); anything
// else is ImFrameError.
const json::Json& requireKeyedPayload(const ImInboundFrame& frame);

class ImCommandTable {
public:
  void add(const QString& command, ImCommandHandler handler) {
    handlers_.insert(command, std::move(handler));
  }
  // None for a command without an entry.
  const ImCommandHandler* find(const QString& command) const {
    const auto it = handlers_.constFind(command);
    return it == handlers_.constEnd() ? nullptr : &*it;
  }
  bool contains(const QString& command) const { return handlers_.contains(command); }

private:
  QHash<QString, ImCommandHandler> handlers_;
};

} // namespace yorb::im
