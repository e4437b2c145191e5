/*
 * Turns service JSON into friend, friend request and user search records. Each fromJson refuses a
 * value that is not an object, then reads its keys through a StrictReader and passes the record to
 * finished, which returns either the record or the reader's error. Reading goes on after an error,
 * so the outcome is checked once, at the end.
 */
#include "records/FriendRecords.h"

namespace yorb::contacts {

namespace {

using json::field;
using json::Json;

// Reads the keys of one object; the first key of the wrong type sets the error.
class StrictReader {
public:
  StrictReader(const Json& object, const char* type) : object_(object), type_(type) {}

  // A key that is null counts as absent.
  bool has(const char* key) const { return !field(object_, key).is_null(); }

  // A text that must be text when present; "" when absent.
  QString text(const char* key) {
    const Json& value = field(object_, key);
    if (value.is_null()) return QString();
    // The type is checked rather than converted, so a username sent as 42 is an error here, while
    // trimmedText would accept it.
    if (!value.is_string()) {
      fail(key, "text");
      return QString();
    }
    return QString::fromStdString(value.get<std::string>());
  }

  // Any value as its text form, trimmed; "" when absent.
  QString trimmedText(const char* key) const { return json::trimmedOrEmpty(field(object_, key)); }

  // Any value as its text form, untrimmed; "" when absent.
  QString anyText(const char* key) const { return json::textForm(field(object_, key)); }

  // The nickname when present, else the username.
  QString nicknameOr(const QString& username) {
    // Present is what counts, not filled: an empty nickname stays empty, and one of the wrong type
    // is an error instead of falling back to the username.
    return has("nickname") ? text("nickname") : username;
  }

  qint64 integer(const char* key, qint64 absent) {
    const Json& value = field(object_, key);
    if (value.is_null()) return absent;
    // A number written as 1.0 is not of the integer type and goes on to the error below.
    if (value.is_number_integer()) return json::parseIntOr(value, absent);
    fail(key, "integer number");
    return absent;
  }

  bool ok() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }

private:
  void fail(const char* key, const char* expected) {
    // Keeps the first error, so the message names the earliest bad key in reading order.
    if (!error_.isEmpty()) return;
    // For a numeric username in a friend this starts "Friend.username expects text, got " and ends
    // with the name of the type found.
    error_ = QLatin1String(type_) + u'.' + QLatin1String(key) + QStringLiteral(" expects ") +
             QLatin1String(expected) + QStringLiteral(", got ") +
             json::typeName(field(object_, key));
  }

  // Neither the object nor the type name is copied, so both must outlive the reader. The callers
  // here pass string literals for the name.
  const Json& object_;
  const char* type_;
  QString error_;
};

template <class T> json::ReadResult<T> notAMap(const char* type, const Json& value) {
  return json::ReadResult<T>::failure(QLatin1String(type) + QStringLiteral(" expects a map, got ") +
                                      json::typeName(value));
}

template <class T> json::ReadResult<T> finished(const StrictReader& r, T value) {
  // On an error the value is dropped, so no partly read record reaches the caller.
  return r.ok() ? json::ReadResult<T>::success(std::move(value))
                : json::ReadResult<T>::failure(r.error());
}

} // namespace

json::ReadResult<Friend> Friend::fromJson(const Json& value) {
  if (!value.is_object()) return notAMap<Friend>("Friend", value);
  StrictReader r(value, "Friend");
  Friend f;
  // Ids are read leniently, so one sent as a number does not fail the record.
  f.userId = r.trimmedText("user_id");
  f.username = r.text("username");
  // The username has to be read first because it is the fallback.
  f.nickname = r.nicknameOr(f.username);
  f.remarkName = r.text("remark_name");
  f.introduction = r.trimmedText("introduction");
  f.avatarUrl = r.text("avatar_url");
  return finished(r, std::move(f));
}

json::ReadResult<FriendRequest> FriendRequest::fromJson(const Json& value) {
  if (!value.is_object()) return notAMap<FriendRequest>("FriendRequest", value);
  StrictReader r(value, "FriendRequest");
  FriendRequest q;
  q.id = r.trimmedText("id");
  q.fromUserId = r.trimmedText("from_user_id");
  q.username = r.text("username");
  q.nickname = r.nicknameOr(q.username);
  q.introduction = r.trimmedText("introduction");
  q.avatarUrl = r.text("avatar_url");
  q.message = r.text("message");
  // A request without a status counts as pending.
  q.status = r.integer("status", kFriendRequestPending);
  q.createdAt = r.anyText("created_at");
  return finished(r, std::move(q));
}

FriendRequest FriendRequest::withStatus(qint64 newStatus) const {
  // Changes a copy and leaves this record as it was. The new status is not checked against the
  // known values.
  FriendRequest copy = *this;
  copy.status = newStatus;
  return copy;
}

json::ReadResult<UserSearchResult> UserSearchResult::fromJson(const Json& value) {
  if (!value.is_object()) return notAMap<UserSearchResult>("UserSearchResult", value);
  StrictReader r(value, "UserSearchResult");
  UserSearchResult u;
  u.id = r.trimmedText("id");
  u.username = r.text("username");
  u.nickname = r.nicknameOr(u.username);
  u.avatarUrl = r.text("avatar_url");
  return finished(r, std::move(u));
}

} // namespace yorb::contacts
