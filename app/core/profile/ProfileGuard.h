#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::core {

// What the profile guard decided for this process.
struct ProfileGuardResult {
  std::optional<int> exitCode; // end the process at once with this code
  bool skipped = false;        // test run: no profile selection, lock or listener
  QString error;               // the guard failed; start-up must not go on
};

// Selects the profile from the arguments (or YORB_PROFILE), takes the profile lock and starts the
// activation listener (ActivationServer::processInstance()). An invalid name writes its line to
// standard error and gives exit code 64; a profile that already runs gets "activate" and this
// process gives exit code 0. Does nothing in a test run.
ProfileGuardResult runProfileGuard(const QStringList& arguments);

} // namespace yorb::core
