#pragma once

#include <QString>

namespace yorb::core {

// An exclusive, non-blocking lock on "profile.lock" in a profile folder, holding the process id.
// Only one process per profile gets it; the operating system releases it when the process ends.
class ProfileLock {
public:
  enum class Outcome { acquired, heldElsewhere, failed };
  struct Result {
    Outcome outcome = Outcome::failed;
    QString error;
  };

  ProfileLock() = default;
  ~ProfileLock(); // releases the lock
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  Result tryAcquire(const QString& profileFolder);
  bool isHeld() const { return fd_ >= 0; }

  // The process-wide lock: kept for the whole life of the process, never released.
  static Result acquireForProcess(const QString& profileFolder);

private:
  int fd_ = -1;
};

} // namespace yorb::core
