#pragma once

// Paths of agent hosts, which may be POSIX paths or Windows paths with backslashes and drives.

#include <QString>

#include <optional>

namespace yorb::connector {

// The last segment: "/Users/me/" gives "me", "C:\Work\src" gives "src", "::home" itself; none for
// none, the empty text and "/".
std::optional<QString> remotePathBaseName(const std::optional<QString>& path);

// The folder above: "/Users/me" gives "/Users", "/Users" gives "/", "C:/Work" gives "C:"; none for
// the empty text, "/", a bare drive ("C:") and a path without "/".
std::optional<QString> remoteParentPath(const std::optional<QString>& path);

} // namespace yorb::connector
