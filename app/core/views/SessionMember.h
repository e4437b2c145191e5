#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::core {

// One member of a session as the lists keep it: what avatars and member lists show of it.
struct SessionMember {
  QString memberId;
  int memberType = 0; // 2 is an agent, anything else a person
  QString displayName;
  QString avatarUrl; // "" when there is none

  bool isAgent() const { return memberType == 2; }
  bool operator==(const SessionMember&) const = default;

  // Exactly the four keys "member_id", "member_type", "display_name" and "avatar_url".
  nlohmann::json toJson() const;
  // Read leniently: a missing or mistyped text is "", the type a loose integer.
  static SessionMember fromJson(const nlohmann::json& value);
};

} // namespace yorb::core
