/*
 * Chooses the service region and supplies the URLs that belong to it. An endpoint lookup takes the
 * override set for the region if there is one, else a built-in default. The region itself comes
 * from a stored text or, when that is missing or empty, from the system's locale name. Overrides
 * are shared by the whole process and last until they are replaced or reset.
 */
#include "core/http/AppRegion.h"

#include "core/TestRun.h"
#include "core/i18n/AppLocale.h"
#include "core/text/TextTrim.h"

#ifndef YORB_API_BASE_URL
#define YORB_API_BASE_URL ""
#endif

namespace yorb::http {

namespace {

// Where the local service stand-in listens in a development run.
constexpr const char* kDevelopmentWsUrl = "ws://127.0.0.1:27180/ws";

RegionEndpoints placeholder(AppRegion region) {
  // A development build (no base URL) talks to the local service in both regions, so that a run
  // against it can sign in. Test runs point the regions where they want them.
  if (text::trimmed(QString::fromUtf8(YORB_API_BASE_URL)).isEmpty() && !isTestRun())
    return {QString::fromLatin1(kDevelopmentApiBaseUrl), QString::fromLatin1(kDevelopmentWsUrl)};
  if (region == AppRegion::cn)
    return {QStringLiteral("https://api.cn.yorb.example/v1"),
            QStringLiteral("wss://api.cn.yorb.example/ws")};
  return {QStringLiteral("https://api.global.yorb.example/v1"),
          QStringLiteral("wss://api.global.yorb.example/ws")};
}

// Returns a reference to the region's own slot, so the setter and the reset write through it.
// Function-level statics are created on first use, so the slots exist even for a call made during
// static initialisation.
std::optional<RegionEndpoints>& configured(AppRegion region) {
  static std::optional<RegionEndpoints> cn;
  static std::optional<RegionEndpoints> global;
  return region == AppRegion::cn ? cn : global;
}

} // namespace

RegionEndpoints regionEndpoints(AppRegion region) {
  // value_or evaluates its argument even when an override exists, so placeholder runs on each
  // lookup.
  return configured(region).value_or(placeholder(region));
}

void setRegionEndpoints(AppRegion region, RegionEndpoints endpoints) {
  configured(region) = std::move(endpoints);
}

void resetRegionEndpoints() {
  configured(AppRegion::cn).reset();
  configured(AppRegion::global).reset();
}

QString defaultApiBaseUrlFrom(const QString& buildText) {
  const QString trimmed = text::trimmed(buildText);
  return trimmed.isEmpty() ? QString::fromLatin1(kDevelopmentApiBaseUrl) : trimmed;
}

QString defaultApiBaseUrl() {
  return defaultApiBaseUrlFrom(QString::fromUtf8(YORB_API_BASE_URL));
}

// "host" and "host/" both become "host/v1", which a second call returns unchanged.
QString withApiVersionPath(const QString& url) {
  if (url.endsWith(QLatin1String("/v1")) || url.endsWith(QLatin1String("/v1/"))) return url;
  // A trailing slash would give "//v1".
  return url + QLatin1String(url.endsWith(QLatin1Char('/')) ? "v1" : "/v1");
}

QString apiBaseUrlForRegion(AppRegion region) {
  return withApiVersionPath(regionEndpoints(region).apiBaseUrl);
}

QString wsUrlForRegion(AppRegion region) {
  return regionEndpoints(region).wsUrl;
}

AppRegion parseAppRegion(const QString& text) {
  return text == QLatin1String("cn") ? AppRegion::cn : AppRegion::global;
}

AppRegion defaultRegionForDevice(const QString& systemLocaleName) {
  const i18n::LocaleNameParts parts = i18n::localeNameParts(systemLocaleName);
  if (i18n::canonicalLanguageCode(parts.language) != QLatin1String("zh")) return AppRegion::global;
  // Simplified script settles the matter before the country is read, so zh_Hans_SG gives cn while
  // zh_SG gives global.
  if (parts.script == QLatin1String("Hans")) return AppRegion::cn;
  return i18n::canonicalCountryCode(parts.country) == QLatin1String("CN") ? AppRegion::cn
                                                                          : AppRegion::global;
}

AppRegion appRegionFrom(const std::optional<QString>& stored, const QString& systemLocaleName) {
  // A non-empty stored text is final: an unknown one such as "eu" becomes global without a look at
  // the locale.
  if (stored && !stored->isEmpty()) return parseAppRegion(*stored);
  return defaultRegionForDevice(systemLocaleName);
}

} // namespace yorb::http
