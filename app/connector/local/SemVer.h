#pragma once

// Semantic versions as the connector and the npm registry write them, compared by semantic-version
// precedence (QVersionNumber knows no pre-release identifiers).

#include <QString>
#include <QStringList>

#include <compare>
#include <optional>

namespace yorb::connector {

struct SemVer {
  qint64 major = 0;
  qint64 minor = 0;
  qint64 patch = 0;
  QStringList preRelease; // identifiers after "-"
  QStringList build;      // identifiers after "+"; they take no part in precedence
  QString text;           // the canonical text: the version as written, without a leading "v"

  // "1.2.3", "1.2.3-beta.1", "1.2.3+build.5", "1.2.3-rc.1+b7"; anything else gives none.
  static std::optional<SemVer> parse(const QString& text);

  // Precedence: major, minor, patch, then a version without pre-release above one with it, the
  // pre-release identifiers compared one by one (numbers numerically and below words, words in
  // ASCII order, a longer list above its prefix). Build identifiers are ignored, so 1.0.0+a and
  // 1.0.0+b are equal in precedence though their texts differ.
  std::strong_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

// The first semantic version found anywhere in the trimmed text, optionally led by "v"
// ("connector 3.2.1 (ready)" gives 3.2.1, "v3.16.2-beta.1+build.5" gives 3.16.2-beta.1+build.5);
// none when no three dot-separated numbers occur or what follows them is not a valid version.
std::optional<SemVer> parseSemanticVersion(const QString& text);

} // namespace yorb::connector
