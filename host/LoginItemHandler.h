#pragma once

#include "core/channel/MethodChannel.h"

#include <QString>

namespace yorb::host {

// The operating system's login-item registration. On Linux: an XDG autostart entry.
class LoginItemRegistry {
 public:
  virtual ~LoginItemRegistry() = default;
  virtual bool isEnabled() const = 0;
  virtual bool setEnabled(bool enabled) = 0;  // false when the system refused
};

class XdgAutostartRegistry final : public LoginItemRegistry {
 public:
  // `autostartDir` defaults to $XDG_CONFIG_HOME/autostart (~/.config/autostart).
  explicit XdgAutostartRegistry(QString executablePath, QString autostartDir = {});
  bool isEnabled() const override;
  bool setEnabled(bool enabled) override;
  QString entryPath() const;

 private:
  QString executablePath_;
  QString autostartDir_;
};

// Answers one call of the login-item channel.
MethodResult handleLoginItemCall(LoginItemRegistry& registry, const MethodCall& call);

}  // namespace yorb::host
