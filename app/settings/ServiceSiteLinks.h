#pragma once

// The links of the settings pages to the service's web site: fixed paths at the origin of the
// build-time REST base URL (the region chosen at sign-in does not move them), opened through the
// link check.

#include "core/async/Task.h"

#include <QString>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::settings {

inline constexpr const char* kSupportPath = "/support";
inline constexpr const char* kTermsOfServicePath = "/legal/terms-of-service";
inline constexpr const char* kPrivacyPolicyPath = "/legal/privacy-policy";
inline constexpr const char* kAccountDeletionWebPath = "/legal/account-deletion";

// Scheme, host and the port when the URL states one; empty when `baseUrl` (trimmed) does not
// parse or has no scheme or host. User information is left out, so credentials written into a
// configured base URL never reach the browser.
QString serviceSiteOriginOf(const QString& baseUrl);
// The origin of `baseUrl` followed by `path`; empty without an origin.
QString serviceSiteUrlFrom(const QString& baseUrl, const QString& path);
// The same for the build's base URL.
QString serviceSiteUrl(const QString& path);

// Opens `link` through the link check; a link that did not open (none, refused, blocked or
// declined) shows "settings_link_unavailable". True when it opened.
core::Task<bool> openSettingsLink(QString link, core::ServiceRegistry* registry = nullptr);

} // namespace yorb::settings
