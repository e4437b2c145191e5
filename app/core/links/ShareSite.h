#pragma once

#include <QString>

namespace yorb::core {

// The share site whose user ("/u/<code>") and group ("/g/<code>") links the application opens.
// The build sets it (YORB_SHARE_SITE_URL); without one it is the application's own scheme, so a
// desktop entry handling "yorb" links hands them over.
inline constexpr const char* kDefaultShareSiteUrl = "yorb://share";

QString shareSiteBaseUrl();
QString shareSiteBaseUrlFrom(const QString& buildText);

} // namespace yorb::core
