/*
 * Runs posted functions one after another on its own thread, which sleeps on a condition variable
 * while the queue is empty. The mutex guards the queue and the stop flag but is released while a
 * job runs, so posting never waits for a job to finish.
 */
#include "store/DbWorker.h"

#include "core/log/Log.h"

#include <exception>

namespace yorb::store {

// The thread starts here and uses the other members at once, so thread_ has to stay the last one
// declared.
DbWorker::DbWorker() : thread_([this] { loop(); }) {}

DbWorker::~DbWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void DbWorker::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void DbWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The stop flag alone does not end the loop: jobs still queued are taken first.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Jobs report their own errors; this only keeps a stray one from ending the thread.
    try {
      job();
    } catch (const std::exception& e) {
      core::writeLog(QStringLiteral("❌ LocalDb job escaped with: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      core::writeLog(QStringLiteral("❌ LocalDb job escaped with an unknown error"));
    }
  }
}

} // namespace yorb::store
