// The user's web chat widget sites: list, detail with the embed snippet, create, update (the
// stored configuration is replaced by what arrives), delete and secret rotation. An account's seed
// may list "widget_sites" ({id, site_name, allowed_origins, status, display_config}).
#include "DevContext.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <memory>

namespace yorb::devservice {

namespace {

// One instance is shared by the handlers below and lives only in memory, so a restart begins again
// from the seeds.
struct SiteBook {
  QHash<QString, std::vector<Json>> byUser; // account id -> sites in creation order
  // Kept apart from byUser so that an account which has deleted all its sites is not given its
  // seed sites again.
  QSet<QString> seeded;
  // Counts across all accounts and never goes back, so a deleted site's number is not reused.
  int next = 1;
};

// Id128 gives 32 hex digits without braces or dashes, of which the first 20 are kept: "pk_" yields
// 23 characters.
QString freshToken(const char* prefix) {
  return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(20);
}

Json embedFor(const Json& site) {
  const std::string key = site.value("site_key", "");
  return Json{
      {"site", site},
      {"loader_url", "https://widget.example.com/loader.js"},
      {"embed_code", "<script src=\"https://widget.example.com/loader.js\" data-site-key=\"" + key +
                         "\" data-locale=\"zh_CN\" defer></script>"}};
}

bool validOrigins(const Json& origins) {
  if (!origins.is_array() || origins.empty()) return false;
  for (const Json& o : origins)
    if (!o.is_string() || o.get<std::string>().empty()) return false;
  return true;
}

} // namespace

// The handlers hold the context by reference, so it must outlive the route table. Each handler
// authorizes first and returns the rejection filled in by authorize when no account comes back.
void registerWidgetSiteRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  const QString base = QStringLiteral("/v1/widget/sites/");
  // Shared ownership, because the handlers run after this function has returned; their captured
  // copies keep the book alive.
  auto book = std::make_shared<SiteBook>();
  // Seeds an account's list on first use, whichever route comes first. Use the returned reference
  // within the current request only: adding another account to the hash can move the stored
  // vectors.
  auto sitesOf = [book](const DevAccount& account) -> std::vector<Json>& {
    std::vector<Json>& sites = book->byUser[account.id];
    if (!book->seeded.contains(account.id)) {
      book->seeded.insert(account.id);
      for (const Json& seed : account.seedEntry.value("widget_sites", Json::array())) {
        Json site = seed;
        if (!site.contains("site_key")) site["site_key"] = toStd(freshToken("pk_"));
        // Overwrites any timestamps in the seed, so a seeded site counts as created when its
        // account first uses these routes.
        site["created_at"] = QDateTime::currentSecsSinceEpoch();
        site["updated_at"] = site["created_at"];
        sites.push_back(std::move(site));
      }
    }
    return sites;
  };
  // The pointer leads into the stored vector, so writes through it change the site itself. It is
  // invalid after a push_back or erase on that list.
  auto findSite = [sitesOf](const DevAccount& account, const QString& id) -> Json* {
    for (Json& site : sitesOf(account))
      if (jsonText(site, "id") == id) return &site;
    return nullptr;
  };
  // Also the answer for another account's site, since only the caller's own list is searched.
  const auto notFound = [] {
    return HttpReply::fail(404, 40004, QStringLiteral("site not found"));
  };
  const auto invalid = [](const char* what) {
    return HttpReply::fail(400, codes::kInvalidInput, QString::fromLatin1(what));
  };

  routes.add("GET", base + "list", [&context, sitesOf](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    // A missing or non-numeric status converts to 0, which turns the filter off.
    const int status = call.query.queryItemValue(QStringLiteral("status")).toInt();
    const QString asked = call.query.queryItemValue(QStringLiteral("limit"));
    // No limit means 20; "500" is cut to 100, and "abc" converts to 0 and is raised to 1.
    const int limit = asked.isEmpty() ? 20 : qBound(1, asked.toInt(), 100);
    const int offset = qMax(0, call.query.queryItemValue(QStringLiteral("offset")).toInt());
    Json items = Json::array();
    int skipped = 0, total = 0;
    for (const Json& site : sitesOf(*account)) {
      if (status != 0 && site.value("status", 0) != status) continue;
      ++total;
      // The loop runs on after the page is full so that total covers every match. With 5 matches,
      // offset 2 and limit 2, the third and fourth are returned and total is 5.
      if (skipped++ < offset || int(items.size()) >= limit) continue;
      items.push_back(site);
    }
    return HttpReply::ok(Json{{"items", items}, {"total", total}});
  });

  routes.add("GET", base + "detail", [&context, findSite, notFound](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const Json* site = findSite(*account, call.query.queryItemValue(QStringLiteral("id")));
    return site ? HttpReply::ok(embedFor(*site)) : notFound();
  });

  routes.add("POST", base + "create", [&context, sitesOf, book, invalid](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    if (!call.hasJsonObject()) return invalid("invalid body");
    const QString name = jsonText(call.json, "site_name").trimmed();
    if (name.isEmpty()) return invalid("site_name required");
    const Json origins = call.json.value("allowed_origins", Json());
    if (!validOrigins(origins)) return invalid("allowed_origins required");
    const Json config = call.json.value("display_config", Json::object());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Built after all checks, so a rejected request uses up no number; the first site is "ws_1".
    Json site{{"id", toStd(QStringLiteral("ws_%1").arg(book->next++))},
              {"site_key", toStd(freshToken("pk_"))},
              {"site_name", toStd(name)},
              {"allowed_origins", origins},
              {"status", 1},
              {"display_config", config.is_object() ? config : Json::object()},
              {"created_at", now},
              {"updated_at", now}};
    sitesOf(*account).push_back(site);
    // The secret is not put into the site record, so list and detail do not return it.
    return HttpReply::ok(Json{{"site", site}, {"site_secret", toStd(freshToken("sk_"))}});
  });

  routes.add("POST", base + "update",
             [&context, findSite, notFound, invalid](const HttpCall& call) {
               HttpReply rejection;
               const DevAccount* account = context.authorize(call, &rejection);
               if (!account) return rejection;
               if (!call.hasJsonObject()) return invalid("invalid body");
               // Looked up before the other fields are checked, so an unknown id gives 404 even
               // when the rest is invalid too.
               Json* site = findSite(*account, jsonText(call.json, "id"));
               if (!site) return notFound();
               const QString name = jsonText(call.json, "site_name").trimmed();
               const Json origins = call.json.value("allowed_origins", Json());
               if (name.isEmpty() || !validOrigins(origins))
                 return invalid("site_name and allowed_origins required");
               // Unlike create, update needs an explicit status: a missing one, "1" or 1.5 becomes
               // 0 and is refused. This is the last check before the first write, so a refused
               // update leaves the site unchanged.
               const Json given = call.json.value("status", Json());
               const int status = given.is_number_integer() ? given.get<int>() : 0;
               if (status != 1 && status != 2) return invalid("status must be 1 or 2");
               // Leaving display_config out clears the stored one to an empty object; it is not
               // merged.
               const Json config = call.json.value("display_config", Json::object());
               (*site)["site_name"] = toStd(name);
               (*site)["allowed_origins"] = origins;
               (*site)["status"] = status;
               (*site)["display_config"] = config.is_object() ? config : Json::object();
               (*site)["updated_at"] = QDateTime::currentSecsSinceEpoch();
               return HttpReply::ok();
             });

  routes.add("POST", base + "delete", [&context, sitesOf, notFound](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    // A body that is not a JSON object is treated as an empty id instead of getting a 400.
    const QString id = call.hasJsonObject() ? jsonText(call.json, "id") : QString();
    std::vector<Json>& sites = sitesOf(*account);
    for (auto it = sites.begin(); it != sites.end(); ++it)
      if (jsonText(*it, "id") == id) {
        // Erasing invalidates the iterator, so the loop must be left at once.
        sites.erase(it);
        return HttpReply::ok();
      }
    return notFound();
  });

  routes.add("POST", base + "rotate_secret", [&context, findSite, notFound](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const Json* site =
        findSite(*account, call.hasJsonObject() ? jsonText(call.json, "id") : QString());
    if (!site) return notFound();
    // The site_key stays the same, so embed snippets already handed out keep their key.
    return HttpReply::ok(Json{{"site_id", (*site)["id"]},
                              {"site_key", (*site)["site_key"]},
                              {"site_secret", toStd(freshToken("sk_"))}});
  });
}

} // namespace yorb::devservice
