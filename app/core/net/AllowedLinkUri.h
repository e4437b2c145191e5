#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace yorb::core {

// The link parsed, only when its scheme (in any case) is http, https, mailto, tel or yorb: what
// the application is willing to open from text it shows. None for anything else, an unparsable
// link or one without a scheme.
std::optional<QUrl> parseAllowedLinkUri(const QString& link);

} // namespace yorb::core
