#pragma once

// The web chat widget sites of the user: the records the service describes a site with, their
// JSON form, the results of the site operations and the snippet's language attribute.

#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::settings {

// How the widget looks on the visitor's page. Every member is optional on the wire: the JSON form
// leaves out what is empty (and auto_expand when false).
struct WidgetSiteDisplayConfig {
  QString themeColor;
  QString buttonLabel;
  QMap<QString, QString> welcome; // locale tag -> welcome text
  QString position;
  bool autoExpand = false;
  QString title;

  static WidgetSiteDisplayConfig fromJson(const nlohmann::json& value);
  nlohmann::ordered_json toJson() const;
  bool operator==(const WidgetSiteDisplayConfig&) const = default;
};

struct WidgetSite {
  QString id;
  QString siteKey;
  QString siteName;
  QStringList allowedOrigins;
  qint64 status = 0; // 1 enabled, 2 disabled
  WidgetSiteDisplayConfig displayConfig;

  static WidgetSite fromJson(const nlohmann::json& value);
};

inline constexpr qint64 kWidgetSiteEnabled = 1;
inline constexpr qint64 kWidgetSiteDisabled = 2;

struct WidgetSiteListResult {
  QList<WidgetSite> sites;
  qint64 code = 0;
  QString message;
};

struct WidgetSiteDetailResult {
  std::optional<WidgetSite> site;
  QString loaderUrl;
  QString embedCode;
  qint64 code = 0;
  int httpStatus = 0;
  QString message;
  bool networkError = false;
};

struct WidgetSiteCreateResult {
  std::optional<WidgetSite> site;
  qint64 code = 0;
  QString message;
};

// The secret lives only here until the page has put it on the clipboard.
struct WidgetSiteSecretResult {
  QString siteId;
  QString siteKey;
  QString siteSecret;
  qint64 code = 0;
  int httpStatus = 0;
  QString message;
  bool networkError = false;
};

struct ApiActionResult {
  qint64 code = 0;
  int httpStatus = 0;
  QString message;
  bool networkError = false;
};

// The snippet with its first data-locale attribute removed and, for a non-blank tag, one
// data-locale="<tag>" put before the first " defer>", else before the first "></script>", else at
// the end.
QString withEmbedLocale(const QString& snippet, const std::optional<QString>& locale);

} // namespace yorb::settings
