#pragma once

// ProfileInstanceManager: the profiles of this installation as the instances settings section
// shows them: which exist, which one is this process, which others answer on their activation
// port, and who is signed in to each. It brings a running instance to the front, starts one that
// is not running, and opens a window for a further account by starting the first free profile
// "profile-N". It keeps no state: every call reads the folders and ports afresh.
//
// Files of another profile are only read, never written.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/profile/ProcessSpawner.h"
#include "core/profile/ProfileDirectories.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::settings {

inline constexpr const char* kNewProfilePrefix = "profile-";
inline constexpr int kFirstNewProfileNumber = 2;
inline constexpr int kProbeTimeoutMs = 1000;

struct ProfileInstanceInfo {
  QString name;
  bool isCurrent = false;
  bool isRunning = false;             // always true for the current profile
  std::optional<QString> displayName; // from its stored session: nickname, else username
  bool operator==(const ProfileInstanceInfo&) const = default;
};

class ProfileInstanceManager : public QObject {
  Q_OBJECT
public:
  // What the manager works on; empty members take the real ones.
  struct Environment {
    std::function<bool()> isTestRun;
    std::function<QString()> currentProfile;
    std::function<core::DirectoryResult()> profilesRoot;
    std::function<core::DirectoryResult(const QString& name)> profileDirectory;
    std::shared_ptr<core::ProcessSpawner> spawner;
    std::function<QString()> executablePath;
    std::function<QProcessEnvironment()> processEnvironment;
    int probeTimeoutMs = kProbeTimeoutMs;
  };

  explicit ProfileInstanceManager(QObject* parent = nullptr)
      : ProfileInstanceManager(Environment{}, parent) {}
  explicit ProfileInstanceManager(Environment environment, QObject* parent = nullptr);
  ~ProfileInstanceManager() override;

  // The current profile first, then "default", then the others by name. Empty in a test run; a
  // missing profiles folder lists the current profile and "default" only.
  core::Task<core::Outcome<QList<ProfileInstanceInfo>>> listProfiles();
  core::Task<ProfileInstanceInfo> loadInstanceInfo(QString name);
  // Whether a process of the profile answered on its port; with `activate`, it was told to come to
  // the front.
  core::Task<bool> probeInstance(QString name, bool activate = false);
  // Starts this application again, detached, for the profile.
  core::Task<core::Outcome<void>> spawnInstance(QString name);
  core::Task<core::Outcome<void>> addAccountWindow();
  // Brings the profile's running process to the front, or starts one; nothing for the current
  // profile or an invalid name.
  core::Task<core::Outcome<void>> openInstance(QString name);

  QString currentProfile() const { return environment_.currentProfile(); }
  // The folder that holds the profiles, and a profile's own; empty when it cannot be had.
  QString profilesFolder() const;
  QString profileFolder(const QString& name) const;

private:
  Environment environment_;
};

} // namespace yorb::settings
