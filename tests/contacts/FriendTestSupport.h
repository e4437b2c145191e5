#pragma once

// What the friend tests share: records written as JSON, so a table row states a whole record or
// list in one value and a failing comparison prints it.

#include "contacts/FriendListModels.h"
#include "records/FriendRecords.h"

#include <QtTest/QtTest>

#include <nlohmann/json.hpp>

Q_DECLARE_METATYPE(nlohmann::json)

namespace yorb::test {

using Json = nlohmann::json;

inline std::string s(const QString& text) {
  return text.toStdString();
}

inline Json recordJson(const contacts::Friend& f) {
  return Json{{"user_id", s(f.userId)},
              {"username", s(f.username)},
              {"nickname", s(f.nickname)},
              {"remark_name", s(f.remarkName)},
              {"introduction", s(f.introduction)},
              {"avatar_url", s(f.avatarUrl)}};
}

inline Json recordJson(const contacts::FriendRequest& r) {
  return Json{{"id", s(r.id)},
              {"from_user_id", s(r.fromUserId)},
              {"username", s(r.username)},
              {"nickname", s(r.nickname)},
              {"introduction", s(r.introduction)},
              {"avatar_url", s(r.avatarUrl)},
              {"message", s(r.message)},
              {"status", r.status},
              {"created_at", s(r.createdAt)}};
}

inline Json recordJson(const contacts::UserSearchResult& u) {
  return Json{{"id", s(u.id)},
              {"username", s(u.username)},
              {"nickname", s(u.nickname)},
              {"avatar_url", s(u.avatarUrl)}};
}

// "id:status" of each request, or the user id of each friend, in list order.
inline QStringList keysOf(const contacts::FriendRequestListModel& list) {
  QStringList out;
  for (const contacts::FriendRequest& r : list.items())
    out << r.id + u':' + QString::number(r.status);
  return out;
}
inline QStringList keysOf(const contacts::FriendListModel& list) {
  QStringList out;
  for (const contacts::Friend& f : list.items())
    out << f.userId;
  return out;
}

} // namespace yorb::test

// QCOMPARE prints JSON values in full.
namespace nlohmann {
inline char* toString(const json& value) {
  return qstrdup(value.dump().c_str());
}
} // namespace nlohmann
