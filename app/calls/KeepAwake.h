#pragma once

// Keeps the screen and the machine awake while a call is live. The platform side may be missing
// (no session bus on a headless machine): switching then fails with a reason and nothing else
// changes.

#include "core/async/Task.h"

#include <QString>

#include <memory>
#include <optional>

namespace yorb::calls {

class KeepAwake {
public:
  virtual ~KeepAwake() = default;
  // Holds (true) or releases (false) the inhibition; none on success, else why it failed.
  virtual core::Task<std::optional<QString>> setEnabled(bool on) = 0;

  // The desktop session's screen saver inhibition.
  static std::shared_ptr<KeepAwake> platform();
};

} // namespace yorb::calls
