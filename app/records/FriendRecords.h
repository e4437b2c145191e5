#pragma once

// The records of the friend service: a friend, a friend request addressed to the user, one hit of
// the user search, and the outcome of sending a request. Readers are strict about the types of the
// texts they keep: an object whose username, nickname, remark, avatar URL or note is present (not
// null) but not text, or whose request status is present but not an integer, is refused as a
// whole, with the reason as error text.

#include "core/json/JsonReaders.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

namespace yorb::contacts {

// One friend; two entries are the same friend when their user ids are equal. The service's own
// row id of a friend is not kept.
struct Friend {
  QString userId;
  QString username;
  QString nickname;   // the nickname when sent, else the username (an empty nickname stays empty)
  QString remarkName; // the user's private alias for this friend
  QString introduction;
  QString avatarUrl;

  static json::ReadResult<Friend> fromJson(const json::Json& value);
  bool operator==(const Friend&) const = default;
};

inline constexpr int kFriendRequestPending = 0;
inline constexpr int kFriendRequestAccepted = 1;
inline constexpr int kFriendRequestRejected = 2;

// One friend request addressed to the user, in any status; identified by its id.
struct FriendRequest {
  QString id;
  QString fromUserId; // the sender
  QString username;
  QString nickname;
  QString introduction;
  QString avatarUrl;
  QString message; // the sender's note
  qint64 status = kFriendRequestPending;
  QString createdAt; // as received, never parsed

  static json::ReadResult<FriendRequest> fromJson(const json::Json& value);
  FriendRequest withStatus(qint64 newStatus) const;
  bool operator==(const FriendRequest&) const = default;
};

// One hit of the user search.
struct UserSearchResult {
  QString id;
  QString username;
  QString nickname;
  QString avatarUrl;

  static json::ReadResult<UserSearchResult> fromJson(const json::Json& value);
  bool operator==(const UserSearchResult&) const = default;
};

struct FriendRequestSendResult {
  bool sent = false;         // the service took the request
  bool becameFriend = false; // the friend list reloaded after it holds the target
  bool operator==(const FriendRequestSendResult&) const = default;
};

// A cached public profile: exactly the keys "nickname", "username", "introduction", "avatar_url"
// and "is_visitor" ("true" or "false").
using FriendProfile = QMap<QString, QString>;

// Every element of a list read as T; the first element that cannot be read fails the whole list.
template <class T> json::ReadResult<QList<T>> readRecordList(const json::Json& list) {
  QList<T> out;
  if (list.is_null()) return json::ReadResult<QList<T>>::success(out);
  if (!list.is_array())
    return json::ReadResult<QList<T>>::failure(QStringLiteral("list expects array, got ") +
                                               json::typeName(list));
  out.reserve(qsizetype(list.size()));
  for (const json::Json& item : list) {
    json::ReadResult<T> read = T::fromJson(item);
    if (!read.ok()) return json::ReadResult<QList<T>>::failure(read.error);
    out.append(std::move(*read.value));
  }
  return json::ReadResult<QList<T>>::success(std::move(out));
}

} // namespace yorb::contacts

Q_DECLARE_METATYPE(yorb::contacts::Friend)
Q_DECLARE_METATYPE(yorb::contacts::FriendRequest)
