#pragma once

#include "DevJson.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <vector>

namespace yorb::devservice {

// One HTTP request as the route handlers see it, copied out of the server's request so that a
// handler can also run later (a scripted stall).
struct HttpCall {
  QByteArray method; // upper case: GET, POST, ...
  QString path;      // without the query, percent-encoded as sent
  QUrlQuery query;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  Json json;                      // the body parsed; discarded when it is not JSON
  bool bodyTooDeep = false;       // JSON nesting deeper than kMaxJsonDepth (json is discarded)
  QHash<QString, QString> params; // "{name}" segments of the route pattern, decoded

  QByteArray header(const QByteArray& name) const;
  // The token of an "Authorization: Bearer <token>" header, empty when there is none.
  QString bearerToken() const;
  bool hasJsonObject() const { return !json.is_discarded() && json.is_object(); }
};

struct HttpReply {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/json; charset=utf-8";
  // Set by a scripted failure: the full length is announced, this many bytes are sent, and the
  // connection is closed.
  std::optional<qint64> truncateAt;
  // More headers of the reply (Content-Type and Content-Length are written anyway).
  QList<QPair<QByteArray, QByteArray>> headers;

  static HttpReply json(int status, const Json& value);
  static HttpReply ok(Json data = nullptr) {
    return json(200, envelope(0, QStringLiteral("ok"), std::move(data)));
  }
  static HttpReply fail(int status, int code, const QString& msg) {
    return json(status, envelope(code, msg));
  }
};

using RouteHandler = std::function<HttpReply(const HttpCall&)>;

// Method + path pattern -> handler. A pattern segment "{name}" matches one path segment.
class DevRouteTable {
public:
  void add(const QByteArray& method, const QString& pattern, RouteHandler handler);
  // The handler for the call, with its captured segments written into `call.params`.
  const RouteHandler* match(HttpCall& call) const;

private:
  struct Route {
    QByteArray method;
    QStringList segments;
    RouteHandler handler;
  };
  std::vector<Route> routes_;
};

} // namespace yorb::devservice
