#include "core/views/SessionMember.h"

#include "core/json/JsonReaders.h"

namespace yorb::core {

nlohmann::json SessionMember::toJson() const {
  return {{"member_id", memberId.toStdString()},
          {"member_type", memberType},
          {"display_name", displayName.toStdString()},
          {"avatar_url", avatarUrl.toStdString()}};
}

SessionMember SessionMember::fromJson(const nlohmann::json& value) {
  SessionMember member;
  if (!value.is_object()) return member;
  // Ids arrive as text or as numbers; the other texts as text (null and absent are "").
  member.memberId = json::idText(json::field(value, "member_id"));
  member.memberType = int(json::parseIntLoose(json::field(value, "member_type")));
  member.displayName = json::textForm(json::field(value, "display_name"));
  member.avatarUrl = json::textForm(json::field(value, "avatar_url"));
  return member;
}

} // namespace yorb::core
