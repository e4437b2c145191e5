#pragma once

#include "DevRouteTable.h"

#include <optional>
#include <vector>

namespace yorb::devservice {

// A failure that tests script for the next requests of one path: a stall, an error status,
// a business code, or a raw (e.g. non-JSON) body.
struct ScriptedFailure {
  QByteArray method; // empty: any method
  QString path;
  int remaining = 1;
  int delayMs = 0;
  std::optional<int> status;
  std::optional<int> code;
  QString msg;
  std::optional<QByteArray> rawBody;
  std::optional<int> truncate; // the route's body cut off after this many bytes

  // What to answer instead of the route; none means "run the route after the delay".
  std::optional<HttpReply> reply() const;
};

class DevFailureScript {
public:
  // Reads {method?, path, count?, delay_ms?, status?, code?, msg?, body?, truncate?}.
  static std::optional<ScriptedFailure> fromJson(const Json& spec, QString* error);

  void add(ScriptedFailure failure) { failures_.push_back(std::move(failure)); }
  // Consumes one use of the first failure scripted for this call.
  std::optional<ScriptedFailure> take(const HttpCall& call);
  void clear() { failures_.clear(); }

private:
  std::vector<ScriptedFailure> failures_;
};

} // namespace yorb::devservice
