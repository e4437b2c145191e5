/*
 * Decides at start-up whether this process may go on. The order matters: the profile name gives
 * the folder, the folder holds the lock, and only the lock holder starts the listener. The result
 * carries an exit code, an error, or neither when start-up may continue.
 */
#include "core/profile/ProfileGuard.h"

#include "core/TestRun.h"
#include "core/profile/ActivationServer.h"
#include "core/profile/AppProfile.h"
#include "core/profile/LaunchArguments.h"
#include "core/profile/ProfileDirectories.h"
#include "core/profile/ProfileLock.h"

#include <cstdio>

namespace yorb::core {

ProfileGuardResult runProfileGuard(const QStringList& arguments) {
  ProfileGuardResult result;
  if (isTestRun()) {
    result.skipped = true;
    return result;
  }

  const std::optional<QString> raw = readProfileArgument(arguments);
  if (!selectAppProfile(raw)) {
    // raw has a value here, since a missing one selects "default" and cannot fail.
    const QByteArray line = invalidProfileMessage(raw.value_or(QString())).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    result.exitCode = kInvalidProfileExitCode;
    return result;
  }

  const DirectoryResult folder = currentProfileDirectory();
  if (!folder.ok()) {
    result.error = folder.error;
    return result;
  }
  const ProfileLock::Result lock = ProfileLock::acquireForProcess(folder.path);
  switch (lock.outcome) {
  case ProfileLock::Outcome::heldElsewhere:
    // The links and files are handed on because this process is to end without opening them
    // itself.
    activateRunningInstance(folder.path, launchLinks(arguments), launchFiles(arguments));
    result.exitCode = 0;
    return result;
  case ProfileLock::Outcome::failed:
    result.error = lock.error;
    return result;
  case ProfileLock::Outcome::acquired:
    break;
  }
  if (ActivationServer::processInstance() == nullptr) {
    // Lives as long as the process; a listener that cannot start is logged and left out.
    auto* server = new ActivationServer;
    // Published only after a successful start, so processInstance() does not give a listener that
    // failed; the process then runs on without one, still holding the lock.
    if (server->start(folder.path)) {
      ActivationServer::setProcessInstance(server);
    } else {
      delete server;
    }
  }
  return result;
}

} // namespace yorb::core
