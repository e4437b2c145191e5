#pragma once

#include <new>

namespace yorb::richtext {

// Freed memory blocks of one size kept per thread for the next parse, at most `MaxKept`, and
// handed back to malloc when the thread ends. `Tag` (a type of the using file) gives each size
// its own cache. Trivially destructible state, so it stays usable while the thread's other
// objects go away: once the thread ends nothing more is kept.
template <class Tag, int MaxKept> class ThreadBlockCache {
public:
  // A kept block, or null when none is.
  static void* take() noexcept {
    Block* b = state_.closed ? nullptr : state_.head;
    if (!b) return nullptr;
    state_.head = b->next;
    --state_.kept;
    return b;
  }

  // Keeps `p` for reuse; false when the cache is full or its thread is ending, and the caller
  // frees it.
  static bool keep(void* p) noexcept {
    if (state_.closed || state_.kept >= MaxKept) return false;
    // Touching the drain makes it exist, so that the kept blocks are freed with the thread.
    drain_.armed = true;
    auto* b = static_cast<Block*>(p);
    b->next = state_.head;
    state_.head = b;
    ++state_.kept;
    return true;
  }

private:
  struct Block {
    Block* next;
  };
  struct State {
    Block* head = nullptr;
    int kept = 0;
    bool closed = false;
  };
  struct Drain {
    bool armed = false;
    ~Drain() {
      state_.closed = true;
      while (Block* b = state_.head) {
        state_.head = b->next;
        ::operator delete(b);
      }
      state_.kept = 0;
    }
  };

  static constinit inline thread_local State state_{};
  static inline thread_local Drain drain_;
};

} // namespace yorb::richtext
