#pragma once

// Why a task failed: the text of the exception that ended its body, for callers that report a
// failed task with its reason (the task itself only logs it).

#include "core/async/Task.h"

#include <QString>

namespace yorb::core {

// Empty when the task did not end by an exception, or its exception said nothing.
template <class T> QString failureTextOf(const Task<T>& task) {
  return task.hasFailed() ? task.promise().failureText() : QString();
}

} // namespace yorb::core
