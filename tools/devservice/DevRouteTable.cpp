/*
 * Finds the handler for a request by trying the routes in the order they were added and comparing
 * method and path segments. The values captured by "{name}" segments are written into the call
 * before the handler is returned, so matching has to come before the handler runs. Handlers read
 * headers and the bearer token through the call and build their JSON answers through one common
 * function.
 */
#include "DevRouteTable.h"

#include <QUrl>

namespace yorb::devservice {

// Names compare without case and the first match wins; a missing header looks the same as an empty
// one.
QByteArray HttpCall::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

QString HttpCall::bearerToken() const {
  const QString value = QString::fromUtf8(header("Authorization")).trimmed();
  if (!value.startsWith(QLatin1String("bearer "), Qt::CaseInsensitive)) return {};
  return value.mid(7).trimmed();
}

HttpReply HttpReply::json(int status, const Json& value) {
  HttpReply reply;
  reply.status = status;
  // Header bytes in the request log need not be UTF-8; they must not end the service.
  reply.body =
      QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  return reply;
}

void DevRouteTable::add(const QByteArray& method, const QString& pattern, RouteHandler handler) {
  routes_.push_back(Route{method, pattern.split(u'/', Qt::SkipEmptyParts), std::move(handler)});
}

const RouteHandler* DevRouteTable::match(HttpCall& call) const {
  const QStringList parts = call.path.split(u'/', Qt::SkipEmptyParts);
  for (const Route& route : routes_) {
    if (route.method != call.method || route.segments.size() != parts.size()) continue;
    QHash<QString, QString> params;
    bool matches = true;
    for (qsizetype i = 0; i < parts.size() && matches; ++i) {
      const QString& seg = route.segments[i];
      if (seg.startsWith(u'{') && seg.endsWith(u'}')) {
        // Decoding happens after the split, so "%2F" inside a segment becomes a slash in the value
        // and not another segment.
        params.insert(seg.mid(1, seg.size() - 2), QUrl::fromPercentEncoding(parts[i].toUtf8()));
      } else {
        // Fixed segments are compared as sent, without decoding.
        matches = seg == parts[i];
      }
    }
    if (matches) {
      call.params = std::move(params);
      return &route.handler;
    }
  }
  return nullptr;
}

} // namespace yorb::devservice
