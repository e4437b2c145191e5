#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::test {

struct LoopbackReply {
  int status = 0; // 0: no HTTP reply
  QByteArray raw;
  nlohmann::json body; // discarded when the reply was not JSON
  QString error;
};

// A timeout for loopbackRequest: wait until the reply is complete or the connection ends.
inline constexpr int kUntilAnswered = -1;

// One blocking HTTP/1.1 request to 127.0.0.1:port on its own socket. It never spins the test's
// event loop, so it cannot reorder what the code under test sees. A null body sends none.
// `timeoutMs` bounds a request that is meant to go unanswered; kUntilAnswered waits for the answer
// or for the server to go away, however busy the machine is.
LoopbackReply loopbackRequest(quint16 port, const QByteArray& method, const QString& path,
                              const nlohmann::json& body = nullptr, int timeoutMs = 10000);

} // namespace yorb::test
