/*
 * Holds the last known start-at-login state and changes it through a login-item layer. init()
 * hands the layer the application's name and path and reads the state once; setEnabled() writes
 * through the layer. Errors end in the log.
 */
#include "core/desktop/LaunchAtStartupController.h"

#include "core/log/Log.h"

#include <QCoreApplication>

namespace yorb::core {

LaunchAtStartupController::LaunchAtStartupController(std::unique_ptr<LoginItemLayer> layer,
                                                     QObject* parent)
    : QObject(parent), layer_(layer ? std::move(layer) : std::make_unique<HostLoginItemLayer>()) {}

LaunchAtStartupController::~LaunchAtStartupController() = default;

Task<void> LaunchAtStartupController::init() {
  co_await bindTo(this);
  QString name = QCoreApplication::applicationName();
  if (name.isEmpty()) name = QStringLiteral("Yorb");
  layer_->setup(name, QCoreApplication::applicationFilePath());
  Task<Outcome<bool>> read = layer_->isEnabled();
  const Outcome<bool> state = co_await read;
  if (!state.ok()) {
    writeLog(QStringLiteral("开机自启初始化失败: ") + state.error().message);
    co_return;
  }
  enabled_ = state.value();
}

Task<void> LaunchAtStartupController::setEnabled(bool enabled) {
  co_await bindTo(this);
  Task<Outcome<void>> change = layer_->setEnabled(enabled);
  const Outcome<void> changed = co_await change;
  if (!changed.ok()) {
    writeLog(QStringLiteral("设置开机自启失败: ") + changed.error().message);
    co_return;
  }
  // Reached only after the layer confirmed the change: if switching on from false fails, enabled()
  // still answers false.
  enabled_ = enabled;
}

} // namespace yorb::core
