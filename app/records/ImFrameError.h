#pragma once

// The error a reader of a received frame throws when the frame cannot be used; the chat
// service's dispatcher logs it as a parse error and drops the frame.

#include <stdexcept>

namespace yorb::im {

struct ImFrameError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

} // namespace yorb::im
