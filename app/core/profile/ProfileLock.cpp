#include "core/profile/ProfileLock.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yorb::core {

ProfileLock::~ProfileLock() {
  if (fd_ >= 0) ::close(fd_);
}

ProfileLock::Result ProfileLock::tryAcquire(const QString& profileFolder) {
  if (fd_ >= 0) return {Outcome::acquired, {}};
  const QByteArray path = QFile::encodeName(profileFolder + QStringLiteral("/profile.lock"));
  // Close-on-exec, so that a process this one starts does not keep the profile locked.
  const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return {Outcome::failed, QStringLiteral("Unable to open profile.lock: ") +
                                 QString::fromLocal8Bit(std::strerror(errno))};
  }
  // One left wider by an earlier version is narrowed; the lock works either way.
  [[maybe_unused]] const int narrowed = ::fchmod(fd, 0600);
  // Any refusal of the lock (another holder, or a file system without locks) counts as held.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return {Outcome::heldElsewhere, {}};
  }
  fd_ = fd;
  // The content is informational only; a failure to write it changes nothing.
  const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::write(fd, pid.constData(), pid.size());
  }
  return {Outcome::acquired, {}};
}

ProfileLock::Result ProfileLock::acquireForProcess(const QString& profileFolder) {
  static ProfileLock* processLock =
      new ProfileLock; // never destroyed: the lock ends with the process
  return processLock->tryAcquire(profileFolder);
}

} // namespace yorb::core
