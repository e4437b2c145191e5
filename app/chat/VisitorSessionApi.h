#pragma once

// Banning or closing a visitor session of a widget site over REST ("/widget/sessions/ban" and
// "/widget/sessions/close"), with the outcome of a call that carries no data.

#include "core/async/Task.h"

#include <QString>

namespace yorb::http {
class HttpClient;
}

namespace yorb::chat {

struct ApiActionResult {
  qint64 code = 0; // 0: success
  int httpStatus = 0;
  QString message;
  bool noResponse = false; // the request failed without any response
  bool ok() const { return code == 0; }
};

// An empty id answers 10003 without a request; a refusal carries the service's code and message,
// 4003 / 4004 for a 403 / 404 without one, 50001 otherwise.
core::Task<ApiActionResult> updateVisitorSession(http::HttpClient& client, QString sessionId,
                                                 bool ban);

} // namespace yorb::chat
