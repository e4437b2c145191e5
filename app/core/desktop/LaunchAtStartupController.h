#pragma once

// LaunchAtStartupController: whether the application is registered to start at login, as last
// read or set. Read once at start-up; changed only by the start-at-login switch. A change made in
// the system's own settings is seen at the next start. Its errors never reach the user.

#include "core/async/Task.h"
#include "core/desktop/LoginItemLayer.h"

#include <QObject>

#include <memory>

namespace yorb::core {

class LaunchAtStartupController : public QObject {
  Q_OBJECT
public:
  // `layer` defaults to the host's login-item channel.
  explicit LaunchAtStartupController(std::unique_ptr<LoginItemLayer> layer = {},
                                     QObject* parent = nullptr);
  ~LaunchAtStartupController() override;

  bool enabled() const { return enabled_; }

  // Sets the layer up with the application's name and executable and reads the state; a failure
  // is logged and leaves `enabled` false.
  Task<void> init();
  // On success `enabled` takes the value; a failure is logged and leaves it.
  Task<void> setEnabled(bool enabled);

private:
  std::unique_ptr<LoginItemLayer> layer_;
  bool enabled_ = false;
};

} // namespace yorb::core
