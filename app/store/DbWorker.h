#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace yorb::store {

// The one database thread. Its FIFO queue is the process-wide store lock: jobs run one at a time,
// in the order they were posted, and a job that fails does not stop the next one.
class DbWorker {
public:
  using Job = std::function<void()>;

  DbWorker();
  DbWorker(const DbWorker&) = delete;
  DbWorker& operator=(const DbWorker&) = delete;
  // Runs the jobs still queued, then ends the thread.
  ~DbWorker();

  void post(Job job);
  bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace yorb::store
