/*
 * Percent-encodes values for a request path, "a/b c" becoming "a%2Fb%20c", and tells which values
 * cannot be sent that way.
 */
#include "core/http/HttpPathSegment.h"

#include <QUrl>

namespace yorb::http {

QString pathSegment(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool isPathSegmentValue(const QString& value) {
  return !value.isEmpty() && value != u"." && value != u"..";
}

} // namespace yorb::http
