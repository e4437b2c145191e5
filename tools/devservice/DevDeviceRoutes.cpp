// The signed-in devices of each user: this device (the one whose token asks) and two others seeded
// per user, one online. DELETE ends another device's session; this device cannot be removed so.
#include "DevContext.h"

#include <QHash>

#include <memory>

namespace yorb::devservice {

namespace {

// The session id that stands for the asking client. GET marks it as current and DELETE refuses it,
// so the seeded entry has to carry this same value.
constexpr const char* kThisDevice = "desktop-this";

Json seededDevices() {
  return Json::array({Json{{"session_id", kThisDevice},
                           {"device_id", "linux-desktop"},
                           {"platform", "linux"},
                           {"online", true},
                           {"created_at", "2026-01-02T08:15:00Z"},
                           {"last_seen_at", "2026-01-09T10:30:00Z"}},
                      Json{{"session_id", "phone-ios-1"},
                           {"device_id", "iPhone 15"},
                           {"platform", "ios"},
                           {"online", "yes"},
                           {"created_at", "2025-12-20T19:05:00Z"},
                           {"last_seen_at", "2026-01-09T09:58:00Z"}},
                      Json{{"session_id", "tablet-android 2"},
                           {"device_id", "Pixel Tablet"},
                           {"platform", "android_fcm"},
                           {"online", 0},
                           {"created_at", "2025-11-03T07:40:00Z"},
                           {"last_seen_at", "2025-12-30T21:12:00Z"}}});
}

} // namespace

// Both handlers share one map through the shared_ptr copied into devicesOf, so it lives on after
// this function returns. The context is captured by reference and must outlive the routes.
void registerDeviceRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  auto byUser = std::make_shared<QHash<QString, Json>>();
  auto devicesOf = [byUser](const DevAccount& account) -> Json& {
    auto it = byUser->find(account.id);
    // A user's list is seeded on first use, by GET or DELETE alike, so a DELETE that comes first
    // still finds the other two devices. Later calls get the same list, with earlier removals
    // kept. The reference returned points into the hash, so it is for use within one request only.
    if (it == byUser->end()) it = byUser->insert(account.id, seededDevices());
    return *it;
  };

  routes.add("GET", QStringLiteral("/v1/devices/sessions"),
             [&context, devicesOf](const HttpCall& call) {
               HttpReply rejection;
               const DevAccount* account = context.authorize(call, &rejection);
               if (!account) return rejection;
               Json items = Json::array();
               // Each entry is copied, so the "current" mark goes into the reply and not into the
               // stored list.
               for (Json entry : devicesOf(*account)) {
                 entry["current"] = entry["session_id"] == kThisDevice;
                 items.push_back(std::move(entry));
               }
               return HttpReply::ok(Json{{"items", std::move(items)}});
             });

  routes.add("DELETE", QStringLiteral("/v1/devices/sessions/{id}"),
             [&context, devicesOf](const HttpCall& call) {
               HttpReply rejection;
               const DevAccount* account = context.authorize(call, &rejection);
               if (!account) return rejection;
               const std::string id = call.params.value(QStringLiteral("id")).toStdString();
               // Refused before the list is touched, so the entry for this device stays in every
               // user's list.
               if (id == kThisDevice)
                 return HttpReply::fail(400, codes::kInvalidInput,
                                        QStringLiteral("cannot remove the current device"));
               Json& devices = devicesOf(*account);
               for (auto it = devices.begin(); it != devices.end(); ++it) {
                 if ((*it)["session_id"] == id) {
                   // Erasing invalidates the loop's iterators, so the handler returns at once.
                   devices.erase(it);
                   return HttpReply::ok();
                 }
               }
               // A second DELETE of the same id ends here, since the first one took the entry out.
               return HttpReply::fail(404, codes::kInvalidInput,
                                      QStringLiteral("device session not found"));
             });
}

} // namespace yorb::devservice
