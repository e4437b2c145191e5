// Cost of a coroutine task against a plain callback (the baseline): a parent that awaits a child
// which completes at once, and the heap allocations each takes (the counter "allocs").

#include "core/async/Task.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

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

} // namespace

BENCHMARK_MAIN();
