#pragma once

// What the host program and the library share: the entry point and the login-item channel.

#include <QString>
#include <QStringList>

class QMainWindow;

namespace yorb {
class MethodChannel;

// The names the host's login-item channel answers to; the launch-at-login controller uses the same.
inline constexpr const char* kLoginItemChannelName = "pub.qzm.yorb/login_item";
inline constexpr const char* kLoginItemIsEnabledMethod = "isEnabled";
inline constexpr const char* kLoginItemSetEnabledMethod = "setEnabled";
inline constexpr const char* kLoginItemEnabledKey = "enabled";

struct HostContext {
  QStringList arguments;        // the process arguments without the program path
  QMainWindow* window = nullptr;  // the host's main window; the library installs its content
  MethodChannel* loginItemChannel = nullptr;
};

}  // namespace yorb

// Returns a negative value to keep the event loop running, or the process exit code to end at once.
extern "C" __attribute__((visibility("default"))) int yorb_app_main(yorb::HostContext* context);
