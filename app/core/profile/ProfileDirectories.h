#pragma once

#include <QString>

namespace yorb::core {

inline constexpr const char* kNoApplicationSupportDirectory =
    "Unable to get application support directory";

// A folder path, or the reason there is none.
struct DirectoryResult {
  QString path;
  QString error;
  bool ok() const { return error.isEmpty(); }
};

// The platform's application-support folder (not created).
DirectoryResult applicationSupportDirectory();
// "profiles" in the application-support folder (not created).
DirectoryResult profilesRootDirectory();
// The folder of a profile under the profiles folder ("default" included), created with its parents.
DirectoryResult profileDirectory(const QString& profileName);
// The folder of the current profile (AppProfile::current()), created with its parents.
DirectoryResult currentProfileDirectory();
// The cache folder of the current profile: "profiles/<name>" in the platform's cache location,
// created with its parents and readable by the user alone.
DirectoryResult currentProfileCacheDirectory();

} // namespace yorb::core
