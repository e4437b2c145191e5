#pragma once

// The user's data is for the user alone: the application's folders are created 0700 and its
// files 0600 (whatever the umask), and ones left wider by an earlier run are narrowed when they
// are opened.

#include <QFileDevice>
#include <QString>

namespace yorb::core {

inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the folder (and any missing parents, 0700 as well) and leaves the folder itself 0700;
// false when either failed.
bool makeOwnerOnlyFolder(const QString& path);

// Narrows an existing file to 0600. With `create`, a missing file is first created empty that
// way, so that nothing is ever written into a wider one (a later atomic save keeps the mode). True
// when the file exists and is its owner's alone.
bool restrictFileToOwner(const QString& path, bool create = false);

} // namespace yorb::core
