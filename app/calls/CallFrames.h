#pragma once

// The call frames on the chat socket. Outbound ones are exactly {cmd, payload}, without `seq`,
// every payload value a text. Inbound payloads are read leniently: a text field takes the text
// form of whatever stands there, while a number field that holds anything but a number makes the
// whole frame invalid.

#include "core/json/JsonReaders.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::calls {

// Hands a call frame to the chat socket (authenticated sockets only). Nothing looks at whether
// it was written: the watchdogs and the service's later frames settle the call either way.
using CallFrameSender = std::function<void(const json::Json& frame)>;

using CallFramePayload = QList<QPair<const char*, QString>>;

json::Json callFrame(const char* cmd, const CallFramePayload& payload);
// Hands the frame to `send`; nothing without one.
void sendCallFrame(const CallFrameSender& send, const char* cmd, const CallFramePayload& payload);

// The ICE servers of a room grant, each an object with `urls`, `username` and `credential` as the
// service sent them (the room connection checks their types).
using IceServers = QList<json::Json>;

class CallPayloadReader {
public:
  // A payload that is not an object reads as an empty one.
  explicit CallPayloadReader(const json::Json& payload);

  // The value's text form (a number as its decimal text); `fallback` when missing or null.
  QString text(const char* key, const QString& fallback = {}) const;
  // A fractional number is truncated; none when missing or null. Anything else that stands
  // there makes the frame invalid.
  std::optional<qint64> number(const char* key);
  // None when the field is absent, not a list or empty (the previous servers stay); otherwise
  // the objects of the list, in order, possibly none.
  std::optional<IceServers> iceServers() const;
  const json::Json& value(const char* key) const { return json::field(payload_, key); }

  // False once a number field held something else.
  bool valid() const { return valid_; }

private:
  json::Json payload_;
  bool valid_ = true;
};

} // namespace yorb::calls
