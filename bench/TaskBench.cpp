// Cost of a coroutine task against a plain callback (the baseline): a parent that awaits a child
// which completes at once, and the heap allocations each takes (the counter "allocs"). Then the
// paths that wake a waiter: a child that suspends first, a value that owns memory, a lock handed
// from one coroutine to the next, and a job through a serial lane.

#include "core/async/AsyncMutex.h"
#include "core/async/SerialLane.h"
#include "core/async/Task.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <utility>

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

using yorb::core::Task;

namespace {

Task<int> child(int v) {
  co_return v + 1;
}

Task<int> parent(int v) {
  co_return co_await child(v);
}

void BM_TaskAwaitChild(benchmark::State& state) {
  int v = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    Task<int> t = parent(v);
    v = *t.result();
    benchmark::DoNotOptimize(v);
  }
  state.counters["allocs"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_TaskAwaitChild);

// Baseline: the same two steps as callbacks through std::function with a capture that does not
// fit the small buffer, as continuation-passing code would write it.
void childCallback(int v, const std::function<void(int)>& done) {
  done(v + 1);
}

void BM_CallbackBaseline(benchmark::State& state) {
  int v = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    int out = 0;
    long pad1 = v, pad2 = v, pad3 = v;
    std::function<void(int)> done = [&out, pad1, pad2, pad3](int r) {
      out = r + int(pad1 - pad2 + pad3 - pad3);
    };
    childCallback(v, done);
    v = out - v;
    benchmark::DoNotOptimize(v);
  }
  state.counters["allocs"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_CallbackBaseline);

// A wait that the benchmark loop ends itself, as an event of the event loop would.
struct Gate {
  using CancelSafe = void;
  static inline std::coroutine_handle<> waiting;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { waiting = handle; }
  void await_resume() const noexcept {}
};

void openGate() {
  std::exchange(Gate::waiting, {}).resume();
}

Task<int> gatedChild(int v) {
  co_await Gate{};
  co_return v + 1;
}

Task<int> gatedParent(int v) {
  co_return co_await gatedChild(v);
}

void BM_TaskAwaitSuspendedChild(benchmark::State& state) {
  int v = 0;
  for (auto _ : state) {
    Task<int> t = gatedParent(v);
    openGate();
    v = *t.result();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_TaskAwaitSuspendedChild);

// The awaiter of a temporary task holds its last handle, so the value is moved, not copied.
Task<std::string> textChild(int v) {
  co_await Gate{};
  co_return std::string(64, char('a' + v % 26));
}

Task<std::size_t> textParent(int v) {
  const std::string text = co_await textChild(v);
  co_return text.size();
}

void BM_TaskAwaitOwnedValue(benchmark::State& state) {
  int v = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    Task<std::size_t> t = textParent(v++);
    openGate();
    benchmark::DoNotOptimize(*t.result());
  }
  state.counters["allocs"] =
      benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_TaskAwaitOwnedValue);

Task<void> holdLock(yorb::core::AsyncMutex& mutex, int& count) {
  auto guard = co_await mutex.lock();
  co_await Gate{};
  ++count;
}

Task<void> takeLock(yorb::core::AsyncMutex& mutex, int& count) {
  auto guard = co_await mutex.lock();
  ++count;
}

// One coroutine holds the lock while another queues for it; the release hands it over.
void BM_MutexHandOver(benchmark::State& state) {
  yorb::core::AsyncMutex mutex;
  int count = 0;
  for (auto _ : state) {
    Task<void> holder = holdLock(mutex, count);
    Task<void> next = takeLock(mutex, count);
    openGate();
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_MutexHandOver);

void BM_SerialLaneJob(benchmark::State& state) {
  yorb::core::SerialLane lane;
  int v = 0;
  auto job = [&v]() -> Task<int> { co_return v + 1; };
  for (auto _ : state) {
    Task<int> t = lane.run(job);
    v = *t.result();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_SerialLaneJob);

} // namespace

BENCHMARK_MAIN();
