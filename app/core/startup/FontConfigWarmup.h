#pragma once

#include <thread>

namespace yorb::core {

// Reads the system's font configuration and font caches on a thread of its own. Made before the
// application object, it runs beside that object's start (about as long again as the reading),
// instead of before the first text is laid out.
class FontConfigWarmup {
public:
  FontConfigWarmup();
  ~FontConfigWarmup();
  FontConfigWarmup(const FontConfigWarmup&) = delete;
  FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

  // Returns once the configuration is read. The toolkit reads it itself at its first text, and a
  // second reader running at the same time would read it all again: call this before any text.
  void wait();

private:
  std::thread thread_;
};

} // namespace yorb::core
