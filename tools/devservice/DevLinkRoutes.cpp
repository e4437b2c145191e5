// The link check: POST "/v1/link/check" {urls: [text, ...]} answers one result per link, the
// verdict a test scripted for it with POST "/_control/link/verdicts" ({url, verdict,
// canonical_host?, reason?, rule_source?}, or {clear: true}), else "clean" with the link's own
// host. Signed-in users only. Scripted failures of "/_control/fail" (a stall, a status, a raw
// body) apply to the check like to every path.
#include "DevContext.h"

#include <QUrl>

#include <memory>

namespace yorb::devservice {

namespace {

struct ScriptedVerdict {
  QString verdict;
  QString canonicalHost;
  QString reason;
  QString ruleSource;
};

HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

} // namespace

void registerLinkRoutes(DevContext& context) {
  auto verdicts = std::make_shared<QHash<QString, ScriptedVerdict>>();
  DevRouteTable& routes = context.http.routes();

  routes.add("POST", QStringLiteral("/_control/link/verdicts"), [verdicts](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("body must be an object"));
    if (call.json.value("clear", false)) {
      verdicts->clear();
      return HttpReply::ok();
    }
    const QString url = jsonText(call.json, "url");
    const QString verdict = jsonText(call.json, "verdict");
    if (url.isEmpty() || verdict.isEmpty())
      return badRequest(QStringLiteral("url and verdict are required"));
    verdicts->insert(url, {verdict, jsonText(call.json, "canonical_host"),
                           jsonText(call.json, "reason"), jsonText(call.json, "rule_source")});
    return HttpReply::ok(Json{{"count", verdicts->size()}});
  });

  routes.add("POST", QStringLiteral("/v1/link/check"), [&context, verdicts](const HttpCall& call) {
    HttpReply rejection;
    if (!context.authorize(call, &rejection)) return rejection;
    const auto urls = call.hasJsonObject() ? call.json.find("urls") : call.json.end();
    if (!call.hasJsonObject() || urls == call.json.end() || !urls->is_array())
      return badRequest(QStringLiteral("urls must be a list"));
    Json results = Json::array();
    for (const Json& item : *urls) {
      if (!item.is_string()) return badRequest(QStringLiteral("urls must hold texts"));
      const QString url = toQString(item.get<std::string>());
      const auto scripted = verdicts->constFind(url);
      ScriptedVerdict v = scripted != verdicts->constEnd()
                              ? *scripted
                              : ScriptedVerdict{QStringLiteral("clean"), QUrl(url).host().toLower(),
                                                QString(), QString()};
      results.push_back(Json{{"url", toStd(url)},
                             {"verdict", toStd(v.verdict)},
                             {"canonical_host", toStd(v.canonicalHost)},
                             {"reason", toStd(v.reason)},
                             {"rule_source", toStd(v.ruleSource)}});
    }
    return HttpReply::ok(Json{{"results", std::move(results)}});
  });
}

} // namespace yorb::devservice
