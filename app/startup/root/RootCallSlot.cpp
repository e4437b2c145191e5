#include "startup/root/RootCallSlot.h"

namespace yorb::startup {

RootCallSlot& RootCallSlot::instance() {
  static auto* slot = new RootCallSlot; // lives for the process, like the overlay reading it
  return *slot;
}

} // namespace yorb::startup
