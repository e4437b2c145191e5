#pragma once

// Whether the application starts when the user logs in: a small layer over the host program's
// login-item channel. It is set up with the application's name and executable path, which the
// host's channel does not need (the host knows its own executable).

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QString>

namespace yorb {
class MethodChannel;
}

namespace yorb::core {

class LoginItemLayer {
public:
  virtual ~LoginItemLayer() = default;
  virtual void setup(const QString& appName, const QString& appPath) = 0;
  virtual Task<Outcome<bool>> isEnabled() = 0;
  virtual Task<Outcome<void>> setEnabled(bool enabled) = 0;
};

// The layer over the host's channel ("pub.qzm.yorb/login_item"); none: the process-wide channel
// of that name. A missing handler, an error answer or an answer of the wrong type is a failure.
class HostLoginItemLayer : public LoginItemLayer {
public:
  explicit HostLoginItemLayer(MethodChannel* channel = nullptr);
  void setup(const QString& appName, const QString& appPath) override;
  Task<Outcome<bool>> isEnabled() override;
  Task<Outcome<void>> setEnabled(bool enabled) override;

  const QString& appName() const { return appName_; }
  const QString& appPath() const { return appPath_; }

private:
  MethodChannel* channel_;
  QString appName_;
  QString appPath_;
};

} // namespace yorb::core
