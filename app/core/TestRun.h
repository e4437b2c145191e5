#pragma once

#include <QtGlobal>

namespace yorb {

// The test runner sets this variable; its presence (whatever its value) marks a test run.
inline constexpr const char* kTestRunEnvironmentVariable = "YORB_TEST_RUN";

// A test run skips the profile guard and keeps the auth storage in the preference store.
inline bool isTestRun() {
  return qEnvironmentVariableIsSet(kTestRunEnvironmentVariable);
}

} // namespace yorb
