#pragma once

#include "core/enums/EnumText.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace yorb::core {

// In order of severity.
YORB_ENUM(LinkVerdictLevel, clean, suspicious, malicious)

// What the service said about a link: how dangerous it is, the host it really leads to, and why.
struct LinkSafetyVerdict {
  LinkVerdictLevel level = LinkVerdictLevel::clean;
  QString canonicalHost;
  QString reason;
  QString ruleSource;

  // Reads `verdict` (any letter case; anything but "malicious" and "suspicious" is clean),
  // `canonical_host`, `reason` and `rule_source`. A field that is present but not a text (null
  // counts as absent) fails the read, and so does a value that is no object.
  static std::optional<LinkSafetyVerdict> fromJson(const nlohmann::json& json);
  // The clean verdict with empty texts.
  static const LinkSafetyVerdict& cleanVerdict();
  // What a check that could not be made gives: suspicious, reason "network".
  static LinkSafetyVerdict networkFailure();

  friend bool operator==(const LinkSafetyVerdict&, const LinkSafetyVerdict&) = default;
};

} // namespace yorb::core
