#pragma once

// The one send operation of the chat socket and the numbering of frames.
//
// A frame is {cmd, seq, payload} as one JSON text message. `seq` is 1 for `auth`; the current time
// in milliseconds for most commands; ImService::nextRequestSeq for requests whose reply is matched
// by it; absent for `pull_sync`, `delegate_list` and the `call:` commands.

#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QString>

#include <optional>

namespace yorb::im {

// {cmd, seq (when given), payload (an empty object when none)}.
json::Json makeFrame(const QString& command, std::optional<qint64> seq,
                     json::Json payload = json::Json::object());

class ImFrameSender : public ImPart {
public:
  using ImPart::ImPart;

  bool send(const json::Json& frame, bool requireAuth);
  qint64 nextRequestSeq();
  void sendPushAck(const QString& msgId);
};

} // namespace yorb::im
