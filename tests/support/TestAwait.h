#pragma once

// Awaiting a task with a limit and capturing log lines: what the tests of every area share.

#include "core/async/Task.h"
#include "core/log/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <mutex>
#include <optional>

namespace yorb::test {

// Runs the event loop until the task has ended; none when it did not within the limit (the
// continuation never ran), so a caller's QVERIFY fails instead of hanging.
template <class T> std::optional<T> awaitTask(const core::Task<T>& task, int limitMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!task.isFinished() && timer.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!task.isFinished()) return std::nullopt;
  return task.result();
}

// awaitTask for a task whose value does not matter: whether it ended within the limit.
template <class T> bool awaitDone(const core::Task<T>& task, int limitMs = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!task.isFinished() && timer.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return task.isFinished();
}

// Short names used by the HTTP and service tests; the same waits.
template <class T> std::optional<T> finish(const core::Task<T>& task, int limitMs = 10000) {
  return awaitTask(task, limitMs);
}
inline bool finish(const core::Task<void>& task, int limitMs = 10000) {
  return awaitDone(task, limitMs);
}

// Log lines written while it lives (from any thread).
struct LogCapture {
  mutable std::mutex mutex;
  QStringList lines;
  LogCapture() {
    core::setLogHook([this](const QString& line) {
      std::lock_guard lock(mutex);
      lines << line;
    });
  }
  ~LogCapture() { core::setLogHook({}); }
  QStringList matching(const QString& text) const {
    std::lock_guard lock(mutex);
    return lines.filter(text);
  }
  int count(const QString& text) const {
    std::lock_guard lock(mutex);
    int n = 0;
    for (const QString& l : lines)
      n += l.contains(text) ? 1 : 0;
    return n;
  }
  QStringList all() const {
    std::lock_guard lock(mutex);
    return lines;
  }
};

} // namespace yorb::test
