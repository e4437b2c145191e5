#pragma once

// A seed of the local service for the friend tests: the default accounts, with alice a friend of
// bob and asked by carol; dave accepts every friend request at once; erin is nobody's friend.

#include "DevService.h"

namespace yorb::test {

inline DevSeedAccount devDave() {
  return {QStringLiteral("1004"),
          QStringLiteral("dave"),
          QStringLiteral("dave-pass-4"),
          QStringLiteral("Dave"),
          {},
          0};
}
inline DevSeedAccount devErin() {
  return {QStringLiteral("1005"),
          QStringLiteral("erin"),
          QStringLiteral("erin-pass-5"),
          QStringLiteral("Erin"),
          {},
          0};
}

inline QByteArray devFriendSeed() {
  nlohmann::json seed = nlohmann::json::parse(DevService::defaultSeed().toStdString());
  for (nlohmann::json& account : seed["accounts"]) {
    if (account["id"] == "1001") {
      account["friends"] = {"1002"};
      account["friend_requests"] = {{{"from_user_id", "1003"}, {"message", "hi, it's carol"}}};
    }
  }
  const auto entry = [](const DevSeedAccount& a) {
    return nlohmann::json{{"id", a.id.toStdString()},
                          {"username", a.username.toStdString()},
                          {"password", a.password.toStdString()},
                          {"nickname", a.nickname.toStdString()}};
  };
  nlohmann::json dave = entry(devDave());
  dave["accepts_friend_requests"] = true;
  nlohmann::json erin = entry(devErin());
  erin["introduction"] = "  likes maps  ";
  seed["accounts"].push_back(dave);
  seed["accounts"].push_back(erin);
  return QByteArray::fromStdString(seed.dump(2));
}

} // namespace yorb::test
