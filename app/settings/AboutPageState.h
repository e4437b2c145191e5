#pragma once

// What the about page shows and runs: the version text ("--" until it is read) and the update
// check behind the version chip, one at a time.

#include "core/async/Task.h"

#include <QObject>
#include <QProperty>
#include <QString>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::settings {

class AboutPageState : public QObject {
  Q_OBJECT
public:
  // Looks the update service up in `registry` (the process-wide one when null).
  explicit AboutPageState(core::ServiceRegistry* registry = nullptr, QObject* parent = nullptr);

  QString versionText() const { return version_.value(); }
  QBindable<QString> bindableVersionText() { return &version_; }
  bool checking() const { return checking_.value(); }
  QBindable<bool> bindableChecking() { return &checking_; }

  // Reads the version text once; the page calls it when it opens.
  core::Task<void> loadVersion();
  // The chip's tap: ignored while a check runs; without an update service "update_check_failed".
  core::Task<void> checkForUpdates();

private:
  core::ServiceRegistry* registry_;
  QProperty<QString> version_{QStringLiteral("--")};
  QProperty<bool> checking_{false};
};

} // namespace yorb::settings
