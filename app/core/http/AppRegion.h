#pragma once

#include "core/enums/EnumText.h"
#include "core/i18n/AppLocale.h"

#include <QString>

#include <optional>

namespace yorb::http {

// The service region; stored and sent as the member name ("cn", "global").
YORB_ENUM(AppRegion, cn, global)

struct RegionEndpoints {
  QString apiBaseUrl;
  QString wsUrl;
};

// The configured endpoints of a region. They are settings: placeholders until the deployment
// (or a test pointing the regions at a local service) sets them.
RegionEndpoints regionEndpoints(AppRegion region);
void setRegionEndpoints(AppRegion region, RegionEndpoints endpoints);
void resetRegionEndpoints();

// The development fallback of a build without a base URL.
inline constexpr const char* kDevelopmentApiBaseUrl = "http://127.0.0.1:27180/v1";

// The build-time base URL (YORB_API_BASE_URL), trimmed; the development fallback when empty.
QString defaultApiBaseUrl();
QString defaultApiBaseUrlFrom(const QString& buildText);

// The region's REST base URL, made to end in "/v1" ("/v1/" is kept as it is).
QString apiBaseUrlForRegion(AppRegion region);
QString withApiVersionPath(const QString& url);
QString wsUrlForRegion(AppRegion region);

// Only the exact text "cn" is cn.
AppRegion parseAppRegion(const QString& text);

// From the operating system's locale name: Chinese in simplified script or of China is cn. Only
// what the name carries counts ("zh" alone is global, "zh_Hant_CN" is cn).
AppRegion defaultRegionForDevice(const QString& systemLocaleName = i18n::systemLocaleName());

// The stored region: a non-empty stored text through parseAppRegion, else the device's region.
// (The stored keys live in the auth storage, which reads them: auth/AuthStorage.h.)
AppRegion appRegionFrom(const std::optional<QString>& stored,
                        const QString& systemLocaleName = i18n::systemLocaleName());

} // namespace yorb::http
