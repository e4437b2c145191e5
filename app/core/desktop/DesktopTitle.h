#pragma once

#include <QString>

#include <optional>

namespace yorb::core {

// The window title and the tray tooltip: "Yorb · " and the trimmed name of the signed-in user;
// without one, "Yorb" in the default profile and "Yorb · " and the profile's name in any other.
QString desktopTitleFor(const std::optional<QString>& name, const QString& profileName);

} // namespace yorb::core
