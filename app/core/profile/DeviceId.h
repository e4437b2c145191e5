#pragma once

#include <QString>

namespace yorb::core {

class Preferences;

inline constexpr const char* kDeviceIdentityKey = "device_identity_id";

// The device id kept under "device_identity_id", trimmed; when missing or blank, "macOS_" followed
// by a new random UUID is stored first and given.
QString loadOrCreateDeviceId(Preferences& preferences);

// The same over a store that may be unavailable (null): then one id made for this process is given,
// so every caller of the run names the device alike.
QString loadOrCreateDeviceId(Preferences* preferences);

} // namespace yorb::core
