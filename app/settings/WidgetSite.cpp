/*
 * Turns the service's JSON for widget sites into records and back, and rewrites the language
 * attribute of an embed snippet. Reading is lenient: a member that is absent, or whose parent is
 * not an object, reads as JSON null and goes through the same readers as a present value. Writing
 * is sparse, so a default configuration becomes an empty object. The functions keep no changing
 * state between them and can be called in any order.
 */
#include "settings/WidgetSite.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

namespace yorb::settings {

namespace {

using Json = nlohmann::json;

// The result refers into `object` or to one shared null, so `object` has to outlive it.
const Json& member(const Json& object, const char* key) {
  static const Json null;
  if (!object.is_object()) return null;
  const auto it = object.find(key);
  return it == object.end() ? null : *it;
}

QString trimmedText(const Json& value) {
  return text::trimmed(json::textForm(value));
}

} // namespace

WidgetSiteDisplayConfig WidgetSiteDisplayConfig::fromJson(const Json& value) {
  WidgetSiteDisplayConfig config;
  if (!value.is_object()) return config;
  config.themeColor = json::textForm(member(value, "theme_color"));
  config.buttonLabel = json::textForm(member(value, "button_label"));
  const Json& welcome = member(value, "welcome");
  if (welcome.is_object())
    for (auto it = welcome.begin(); it != welcome.end(); ++it)
      config.welcome.insert(QString::fromStdString(it.key()), json::textForm(it.value()));
  config.position = json::textForm(member(value, "position"));
  const Json& expand = member(value, "auto_expand");
  // Only a JSON true turns this on; the number 1 or the text "true" reads as false.
  config.autoExpand = expand.is_boolean() && expand.get<bool>();
  config.title = json::textForm(member(value, "title"));
  return config;
}

nlohmann::ordered_json WidgetSiteDisplayConfig::toJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (!themeColor.isEmpty()) out["theme_color"] = themeColor.toStdString();
  if (!buttonLabel.isEmpty()) out["button_label"] = buttonLabel.toStdString();
  if (!welcome.isEmpty()) {
    nlohmann::ordered_json texts = nlohmann::ordered_json::object();
    for (auto it = welcome.begin(); it != welcome.end(); ++it)
      texts[it.key().toStdString()] = it.value().toStdString();
    out["welcome"] = std::move(texts);
  }
  if (!position.isEmpty()) out["position"] = position.toStdString();
  if (autoExpand) out["auto_expand"] = true;
  if (!title.isEmpty()) out["title"] = title.toStdString();
  return out;
}

WidgetSite WidgetSite::fromJson(const Json& value) {
  WidgetSite site;
  site.id = trimmedText(member(value, "id"));
  site.siteKey = trimmedText(member(value, "site_key"));
  site.siteName = trimmedText(member(value, "site_name"));
  const Json& origins = member(value, "allowed_origins");
  if (origins.is_array())
    for (const Json& origin : origins) {
      // A null entry is dropped before it becomes text and a blank one after trimming; duplicates
      // stay.
      if (origin.is_null()) continue;
      const QString text = trimmedText(origin);
      if (!text.isEmpty()) site.allowedOrigins.append(text);
    }
  site.status = json::parseIntLoose(member(value, "status"));
  site.displayConfig = WidgetSiteDisplayConfig::fromJson(member(value, "display_config"));
  return site;
}

QString withEmbedLocale(const QString& snippet, const std::optional<QString>& locale) {
  const QString tag = locale ? text::trimmed(*locale) : QString();
  QString out = snippet;
  // The first \s*data-locale="[^"]*" match, found without backtracking over white-space runs.
  const QLatin1String opening("data-locale=\"");
  // When the first opening has no closing quote, no later one has either.
  if (const qsizetype at = out.indexOf(opening); at >= 0) {
    // The search starts past the opening's own quote, which would otherwise be taken for the
    // closing one.
    const qsizetype close = out.indexOf(QLatin1Char('"'), at + opening.size());
    if (close >= 0) {
      qsizetype start = at;
      // The white space before the attribute goes with it: <script data-locale="en" defer> becomes
      // <script defer>, and the tag "de" then gives <script data-locale="de" defer>.
      while (start > 0 && out.at(start - 1).isSpace())
        --start;
      out.remove(start, close + 1 - start);
    }
  }
  if (tag.isEmpty()) return out;
  const QString insertion = QStringLiteral(" data-locale=\"%1\"").arg(tag);
  qsizetype at = out.indexOf(QLatin1String(" defer>"));
  if (at < 0) at = out.indexOf(QLatin1String("></script>"));
  if (at < 0) return out + insertion;
  return out.insert(at, insertion);
}

} // namespace yorb::settings
