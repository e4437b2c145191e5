#pragma once

// Keep-awake on a Linux desktop: an inhibition of the session's screen saver
// ("org.freedesktop.ScreenSaver" Inhibit / UnInhibit on the session bus). The cookie of the held
// inhibition is kept until it is released; switches run one after the other, so a release that
// follows a pending request releases what that request got.

#include "calls/KeepAwake.h"
#include "core/async/SerialLane.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>

namespace yorb::calls {

class ScreenSaverKeepAwake : public QObject, public KeepAwake {
  Q_OBJECT
public:
  inline static const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
  inline static const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
  inline static const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

  // `bus` gives the connection to use; the session bus by default.
  explicit ScreenSaverKeepAwake(std::function<QDBusConnection()> bus = {},
                                QObject* parent = nullptr);

  core::Task<std::optional<QString>> setEnabled(bool on) override;
  bool isHeld() const { return cookie_.has_value(); }

private:
  core::Task<std::optional<QString>> apply(bool on);

  std::function<QDBusConnection()> bus_;
  std::optional<uint> cookie_;
  core::SerialLane lane_;
};

} // namespace yorb::calls
