#include "core/startup/FontConfigWarmup.h"

#include <fontconfig/fontconfig.h>

namespace yorb::core {

// FcInit keeps what it read as the process's configuration; a failure leaves none, and the
// toolkit then tries (and reports) again when it needs fonts.
FontConfigWarmup::FontConfigWarmup() : thread_([] { FcInit(); }) {}

FontConfigWarmup::~FontConfigWarmup() {
  wait();
}

void FontConfigWarmup::wait() {
  if (thread_.joinable()) thread_.join();
}

} // namespace yorb::core
