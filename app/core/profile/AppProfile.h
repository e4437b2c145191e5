#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace yorb::core {

inline constexpr const char* kDefaultProfileName = "default";
inline constexpr const char* kProfileEnvironmentVariable = "YORB_PROFILE";
inline constexpr const char* kProfileArgumentPrefix = "--profile=";
// The exit code of a process started with an invalid profile name.
inline constexpr int kInvalidProfileExitCode = 64;

// The profile this process runs. Every per-profile file follows from `current()`.
struct AppProfile {
  QString name = QString::fromLatin1(kDefaultProfileName);

  bool isDefault() const { return name == QLatin1String(kDefaultProfileName); }

  static const AppProfile& current();
  // Until the profile is selected the process runs "default".
  static void setCurrent(const QString& name);
};

// Trimmed and lower-cased, the name must match ^[a-z0-9_-]{1,32}$; gives the normalised name.
std::optional<QString> isValidProfileName(QStringView text);

// The text after "--profile=" of the first argument starting with it (possibly empty), else the
// value of YORB_PROFILE; none when neither is there.
std::optional<QString> readProfileArgument(const QStringList& arguments);

// None or a blank text selects "default"; a valid name selects its normalised form; an invalid
// one leaves the current profile unchanged and gives false.
bool selectAppProfile(const std::optional<QString>& raw);

// The one line written to standard error for an invalid profile value (raw, as given).
QString invalidProfileMessage(const QString& raw);

} // namespace yorb::core
