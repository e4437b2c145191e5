#pragma once

// Replies that complete a pending request (ImPendingRequests.h): the reply's top-level `seq`
// names the request; a reply whose request is no longer pending is logged and changes nothing.

#include "core/json/JsonReaders.h"
#include "im/ImPart.h"
#include "im/connection/ImPendingRequests.h"

#include <QString>

#include <optional>

namespace yorb::im {

// The reply commands matched here (the pre-router hands them over on receipt).
bool isPendingReplyCommand(const QString& command);

// The table key of a reply's `seq`: an integer as it is; with `truncateFloats` a non-integer
// number truncated; anything else none.
std::optional<qint64> replySeqKey(const json::Json& seq, bool truncateFloats);

// The text of a payload's `error` when the payload is an object and that text is not empty.
std::optional<QString> replyError(const json::Json& payload);

class ImReplyMatcher : public ImPart {
public:
  using ImPart::ImPart;

  void completePendingRequest(const QString& command, const json::Json& frame);
  // Replies whose payload is the result (a map): only an integer `seq` matches.
  static void completeMapRequest(const json::Json& seq, const json::Json& payload,
                                 ImPendingTable<json::Json>& table);
  // A disconnect ends the requests that have no time-out of their own to wait for.
  void failForDisconnect();

private:
  void completeFileList(const json::Json& seq, const json::Json& payload);
  void completeSkillRefresh(const json::Json& seq, const json::Json& payload);
};

} // namespace yorb::im
