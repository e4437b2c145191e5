#pragma once

#include <QString>

namespace yorb::http {

// A value as one segment of a request path: everything but the unreserved characters is
// percent-encoded, so "/", "?", "#" and "%" in an id stay data. ("." and ".." cannot be one
// segment in any spelling: URLs treat "%2E" as ".".)
QString pathSegment(const QString& value);

} // namespace yorb::http
