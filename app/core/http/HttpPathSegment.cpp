#include "core/http/HttpPathSegment.h"

#include <QUrl>

namespace yorb::http {

QString pathSegment(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace yorb::http
