#pragma once

#include "core/async/Task.h"

#include <QtTest/QtTest>

#include <optional>

namespace yorb::test {

// Runs the event loop until the task has ended; none when it did not end within `ms` (so a
// continuation that never runs fails the test instead of passing it).
template <class T> std::optional<T> finish(const core::Task<T>& task, int ms = 5000) {
  if (!QTest::qWaitFor([&] { return task.isFinished(); }, ms)) return std::nullopt;
  return task.result();
}

// The same for a task without a value: whether it ended within `ms`.
inline bool finish(const core::Task<void>& task, int ms = 5000) {
  return QTest::qWaitFor([&] { return task.isFinished(); }, ms);
}

} // namespace yorb::test
