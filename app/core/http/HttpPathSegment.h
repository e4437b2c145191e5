#pragma once

#include <QString>

namespace yorb::http {

// A value as one segment of a request path: everything but the unreserved characters is
// percent-encoded, so "/", "?", "#" and "%" in an id stay data. ("." and ".." cannot be one
// segment in any spelling: URLs treat "%2E" as ".", and the request would go to another path.)
QString pathSegment(const QString& value);

// Whether `value` can be sent as one path segment at all: false for "", "." and "..".
bool isPathSegmentValue(const QString& value);

} // namespace yorb::http
