/*
 * Answers lookups from the service's friends list and profile cache, and fills that cache from the
 * server. A fetch passes the id check, the set of missing ids and the cache before it sends a
 * request, and its outcome is a cache entry, a missing mark or nothing. Each new cache entry also
 * raises the service's profile revision. The batch fetch filters its ids and leaves the rest to
 * the single fetch, run together.
 */
#include "contacts/FriendProfileLookup.h"

#include "contacts/FriendReply.h"
#include "contacts/FriendService.h"
#include "core/async/TaskCombinators.h"
#include "core/http/HttpClient.h"
#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QSet>

#include <vector>

namespace yorb::contacts {

namespace {

using json::field;
using json::Json;

// Accepts ASCII digits only: "007" passes, while "", "-5" and "12a" do not.
bool isDecimalId(const QString& id) {
  if (id.isEmpty()) return false;
  for (const QChar c : id)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Blank text counts as absent: "  Ann " gives "Ann" and "   " gives none, which lets callers chain
// fallbacks.
std::optional<QString> nonEmpty(const QString& text) {
  const QString t = text::trimmed(text);
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Nickname, else username, else the visitor text for a visitor, else none.
std::optional<QString> profileDisplayName(const FriendProfile& entry) {
  if (auto nickname = nonEmpty(entry.value(QStringLiteral("nickname")))) return nickname;
  if (auto username = nonEmpty(entry.value(QStringLiteral("username")))) return username;
  if (entry.value(QStringLiteral("is_visitor")) == QLatin1String("true"))
    return i18n::tr(u"common_visitor");
  return std::nullopt;
}

FriendProfile profileFrom(const Json& data) {
  FriendProfile entry;
  for (const char* key : {"nickname", "username", "introduction", "avatar_url"})
    entry.insert(QString::fromLatin1(key), json::textForm(field(data, key)));
  // Only a JSON true counts; the number 1 or the text "true" is stored as "false". The stored text
  // must stay exactly "true", because profileDisplayName compares with it.
  const Json& visitor = field(data, "is_visitor");
  entry.insert(QStringLiteral("is_visitor"), visitor.is_boolean() && visitor.get<bool>()
                                                 ? QStringLiteral("true")
                                                 : QStringLiteral("false"));
  return entry;
}

} // namespace

std::optional<Friend> FriendProfileLookup::friendById(const QString& userId) const {
  const QString id = text::trimmed(userId);
  if (id.isEmpty()) return std::nullopt;
  const qsizetype row = service_.friends.indexOfUser(id);
  if (row < 0) return std::nullopt;
  return service_.friends.at(row);
}

std::optional<QString> FriendProfileLookup::remarkNameOf(const QString& userId) const {
  const std::optional<Friend> f = friendById(userId);
  return f ? nonEmpty(f->remarkName) : std::nullopt;
}

bool FriendProfileLookup::isFriend(const QString& userId) const {
  const QString id = text::trimmed(userId);
  return !id.isEmpty() && service_.friends.indexOfUser(id) >= 0;
}

// The member pointer picks the friend's field and the key its counterpart in the cached profile. A
// friend whose field is blank does not end the search: the cache is still asked.
std::optional<QString> FriendProfileLookup::friendOrCached(const QString& userId,
                                                           QString Friend::*member,
                                                           const char* key) const {
  const qsizetype row = service_.friends.indexOfUser(userId);
  if (row >= 0) {
    if (auto value = nonEmpty(service_.friends.at(row).*member)) return value;
  }
  const auto cached = service_.profileCache.constFind(userId);
  if (cached == service_.profileCache.constEnd()) return std::nullopt;
  return nonEmpty(cached->value(QLatin1String(key)));
}

std::optional<QString> FriendProfileLookup::usernameOf(const QString& userId) const {
  return friendOrCached(userId, &Friend::username, "username");
}

std::optional<QString> FriendProfileLookup::avatarUrlFor(const QString& userId) const {
  return friendOrCached(userId, &Friend::avatarUrl, "avatar_url");
}

std::optional<QString> FriendProfileLookup::introductionOf(const QString& userId) const {
  return friendOrCached(userId, &Friend::introduction, "introduction");
}

std::optional<QString> FriendProfileLookup::displayNameOf(const QString& userId) const {
  const QString id = text::trimmed(userId);
  if (id.isEmpty()) return std::nullopt;
  const qsizetype row = service_.friends.indexOfUser(id);
  // Here a listed friend ends the search, even when both names are blank and the answer is none;
  // the cache serves only ids without a friend.
  if (row >= 0) {
    const Friend& f = service_.friends.at(row);
    if (auto nickname = nonEmpty(f.nickname)) return nickname;
    return nonEmpty(f.username);
  }
  const auto cached = service_.profileCache.constFind(id);
  if (cached == service_.profileCache.constEnd()) return std::nullopt;
  if (auto nickname = nonEmpty(cached->value(QStringLiteral("nickname")))) return nickname;
  return nonEmpty(cached->value(QStringLiteral("username")));
}

core::Task<std::optional<QString>> FriendProfileLookup::fetchProfile(QString userId) {
  co_await core::bindTo(&service_);
  const QString id = text::trimmed(userId);
  if (!isDecimalId(id) || service_.missingProfileIds.contains(id)) co_return std::nullopt;
  const auto cached = service_.profileCache.constFind(id);
  // A cached profile without any name gives none but still counts as fetched, so no new request
  // goes out for it.
  if (cached != service_.profileCache.constEnd()) co_return profileDisplayName(*cached);
  http::HttpClient* client = service_.httpClient();
  if (!client) co_return std::nullopt;

  const quint64 generation = service_.stateGeneration();
  const QString path =
      QStringLiteral("/users/") + http::pathSegment(id) + QStringLiteral("/profile");
  const http::HttpResult result = co_await client->get(path);
  // What was asked for the previous user is not kept for the next one.
  if (generation != service_.stateGeneration()) co_return std::nullopt;
  // Handled before the reply is classified, so an unknown user is remembered without a log line.
  // It also comes after the generation check, so an outdated reply marks nothing.
  if (!result.ok() && result.error().statusCode() == 404) {
    service_.missingProfileIds.insert(id);
    co_return std::nullopt;
  }
  const FriendReply reply = FriendReply::of(result);
  // Refusals pass silently and other failures are logged; none is toasted, and the id stays open
  // for another attempt.
  reportFriendFailure(QStringLiteral("Fetch user profile"), reply, {false, false});
  if (!reply.ok()) co_return std::nullopt;
  const Json& data = reply.data();
  if (!data.is_object()) {
    service_.missingProfileIds.insert(id);
    co_return std::nullopt;
  }
  const FriendProfile entry = profileFrom(data);
  service_.profileCache.insert(id, entry);
  // Raised only after the entry is in the cache, so code that reacts to the new number already
  // finds the profile there.
  service_.profileRevision = service_.profileRevision.value() + 1;
  co_return profileDisplayName(entry);
}

core::Task<void> FriendProfileLookup::fetchProfiles(QStringList userIds) {
  co_await core::bindTo(&service_);
  std::vector<core::Task<std::optional<QString>>> fetches;
  QSet<QString> started;
  for (const QString& id : userIds) {
    if (service_.friends.indexOfUser(id) >= 0 || service_.profileCache.contains(id) ||
        service_.missingProfileIds.contains(id))
      continue;
    // One request per user, however often a batch names it.
    const QString key = text::trimmed(id);
    // Trimmed ids are compared, as fetchProfile trims too: "42" and " 42 " in one batch start a
    // single fetch.
    if (started.contains(key)) continue;
    started.insert(key);
    fetches.push_back(fetchProfile(id));
  }
  if (fetches.empty()) co_return;
  // Each fetch stores its own result in the cache, so the names they return are not needed here.
  co_await core::whenAll(std::move(fetches));
}

QString FriendProfileLookup::errorMessage(const http::HttpError& error) const {
  return FriendService::errorMessage(error);
}

} // namespace yorb::contacts
