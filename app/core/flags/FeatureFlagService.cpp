/*
 * Keeps an observable list of feature names, filled first from the preference store and then from
 * the network. init finishes reading the cache before it starts the first fetch, so the cached
 * list cannot overwrite a fetched one; later changes of the signed-in flag start further fetches.
 * An applied reply replaces the list and is written back to the store, while other replies leave
 * the current list in place.
 */
#include "core/flags/FeatureFlagService.h"

#include "core/async/Awaiters.h"
#include "core/prefs/PreferenceStoreWarning.h"

#include <nlohmann/json.hpp>

namespace yorb::core {

namespace {

using Json = nlohmann::json;

// A list of names in text form; entries that are neither text nor a number or a boolean are
// skipped.
QStringList namesFrom(const Json& list) {
  QStringList names;
  for (const Json& entry : list) {
    if (entry.is_string())
      names << QString::fromStdString(entry.get_ref<const std::string&>());
    else if (entry.is_number() || entry.is_boolean())
      names << QString::fromStdString(entry.dump());
  }
  return names;
}

} // namespace

FeatureFlagService::FeatureFlagService(QObject* parent)
    : QObject(parent), client_(http::HttpClientOptions::serviceDefaults()) {
  // The handle is kept in a member because destroying a QPropertyNotifier ends its subscription.
  featuresNotifier_ = features_.addNotifier([this] { Q_EMIT featuresChanged(); });
}

Task<void> FeatureFlagService::init(Session session) {
  co_await bindTo(this);
  session_ = std::move(session);
  if (session_.bindHttpClient) session_.bindHttpClient(&client_);
  co_await loadCache();
  refresh();
  // addNotifier reports only later changes, so the refresh above has to cover the present state.
  if (session_.isLoggedIn.isValid())
    signedInFollower_ = session_.isLoggedIn.addNotifier([this] { refresh(); });
}

void FeatureFlagService::refresh() {
  const bool signedIn = session_.isLoggedIn.isValid() && session_.isLoggedIn.value();
  fetchFeatures(QString::fromLatin1(signedIn ? kSignedInFeaturesPath : kSignedOutFeaturesPath), 0);
}

// Sorts a reply by whether another try is worthwhile: fetchFeatures retries only `failed`. A
// failed request or a body, data or features of the wrong type is failed; a status other than 200,
// a code that is not the number 0, and absent or null data or features are ignored. An empty array
// is applied and switches every feature off. `names` is written only for applied.
FeatureFlagService::FetchReply FeatureFlagService::apply(const http::HttpResult& result,
                                                         QStringList* names) {
  if (!result.ok()) return FetchReply::failed;
  const http::HttpResponse& response = result.response();
  if (response.statusCode != 200) return FetchReply::ignored;
  const Json& body = response.data;
  if (!body.is_object()) return FetchReply::failed;
  const auto code = body.find("code");
  if (code == body.end() || !code->is_number() || *code != 0) return FetchReply::ignored;
  const auto data = body.find("data");
  if (data == body.end() || data->is_null()) return FetchReply::ignored;
  if (!data->is_object()) return FetchReply::failed;
  const auto list = data->find("features");
  if (list == data->end() || list->is_null()) return FetchReply::ignored;
  if (!list->is_array()) return FetchReply::failed;
  *names = namesFrom(*list);
  return FetchReply::applied;
}

Task<void> FeatureFlagService::fetchFeatures(QString path, int attempt) {
  co_await bindTo(this);
  const http::HttpResult result = co_await client_.get(path);
  QStringList names;
  const FetchReply reply = apply(result, &names);
  if (reply == FetchReply::applied) {
    features_ = names;
    loaded_ = true;
    co_await saveCache(names);
    co_return;
  }
  if (reply == FetchReply::ignored || attempt >= kFeatureFetchRetries) co_return;
  // Attempts 0, 1 and 2 wait 2000, 4000 and 8000 ms; attempt 3 has already returned above.
  co_await delay((1 << (attempt + 1)) * 1000, *timers_);
  Task<void> next = fetchFeatures(path, attempt + 1);
  co_await next;
}

Task<void> FeatureFlagService::loadCache() {
  const std::shared_ptr<Preferences> store = openPreferences();
  if (!store) co_return;
  const std::optional<QString> cached =
      store->getString(QString::fromLatin1(kFeatureFlagsCacheKey));
  if (cached && !cached->isEmpty()) {
    const QByteArray bytes = cached->toUtf8();
    // With exceptions turned off, malformed text parses to a discarded value, which is not an
    // array, so the list stays as it was.
    const Json list = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (list.is_array()) features_ = namesFrom(list);
  }
  // Also reached when the entry is missing or unreadable, so loaded does not mean that a list was
  // found.
  loaded_ = true;
}

Task<void> FeatureFlagService::saveCache(QStringList names) {
  const std::shared_ptr<Preferences> store = openPreferences();
  if (!store) co_return;
  Json list = Json::array();
  for (const QString& name : names)
    list.push_back(name.toStdString());
  // The replace handler substitutes U+FFFD for invalid UTF-8, where the default handler would
  // throw.
  store->setString(
      QString::fromLatin1(kFeatureFlagsCacheKey),
      QString::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

std::shared_ptr<Preferences> FeatureFlagService::openPreferences() {
  return openPreferencesOrWarnOnce(QStringLiteral("feature flags cache"));
}

} // namespace yorb::core
