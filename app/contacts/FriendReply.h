#pragma once

// How one REST reply of the friend service ended, and the log line and toast of a failure. A
// request succeeds when its reply has HTTP status 200 and a JSON-object body whose `code` is 0.

#include "core/http/HttpTypes.h"
#include "core/json/JsonReaders.h"

#include <QString>

namespace yorb::contacts {

struct FriendReply {
  enum class Kind {
    succeeded,  // HTTP 200, code 0
    refused,    // a JSON-object body that is no success; the reason is its msg
    httpError,  // an error status or no reply; the reason is FriendService.errorMessage
    unexpected, // anything else (a body that is not a JSON object); the reason is the error
  };
  Kind kind = Kind::unexpected;
  QString reason;
  json::Json body; // the reply body when one arrived

  bool ok() const { return kind == Kind::succeeded; }
  const json::Json& data() const { return json::field(body, "data"); }

  static FriendReply of(const http::HttpResult& result);
  // A reply whose data could not be read.
  static FriendReply unreadable(QString error) {
    return FriendReply{Kind::unexpected, std::move(error), {}};
  }
};

struct FriendFailureStyle {
  bool logRefusal = true; // a refusal is logged (" failed: ")
  bool toast = true;      // refusals and HTTP errors show their reason as an error toast
};

// Logs `action` followed by " failed: ", " error: " or " unexpected error: " and the reason, and
// toasts the reason as the style says. Nothing for a success.
void reportFriendFailure(const QString& action, const FriendReply& reply,
                         FriendFailureStyle style = {});

} // namespace yorb::contacts
