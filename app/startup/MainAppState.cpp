/*
 * Ties the chat service, the connector and the deferred services to the life of the root window.
 * Window watching and first-frame work are independent of each other, and both reach their
 * services through the context.
 */
#include "startup/MainAppState.h"

#include "connector/local/ConnectorController.h"
#include "core/registry/ServiceRegistry.h"
#include "core/startup/FirstFrameProbe.h"
#include "im/ImService.h"
#include "im/connection/ImLifecycleObserver.h"
#include "startup/DeferredServiceRegistration.h"
#include "startup/StartupContext.h"

#include <QWindow>

namespace yorb::startup {

MainAppState::MainAppState(StartupContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

MainAppState::~MainAppState() {
  dispose();
}

void MainAppState::initState(QWindow* window) {
  // A repeated call is ignored while the first watcher lives.
  if (window == nullptr || watcher_) return;
  observer_ = std::make_unique<im::ImLifecycleObserver>(context_.registry());
  watcher_ = new im::ImWindowLifecycleWatcher(window, *observer_);
}

void MainAppState::afterFirstFrame() {
  if (firstFrameSeen_) return;
  // Set before the work, so a call arriving during it returns at once.
  firstFrameSeen_ = true;
  // Before the work that follows the first frame: the start-up benchmark times the frame alone.
  core::reportFirstFrameIfProbed();
  if (auto* service = context_.registry().find<im::ImService>()) service->onAppResumed();
  if (auto* connector = context_.registry().find<connector::ConnectorController>())
    connector->startOwnedSupervision();
  // Not awaited: the hook below runs without waiting for the deferred services to finish.
  runDeferredInit(context_);
  if (context_.afterFirstFrame) context_.afterFirstFrame();
}

void MainAppState::dispose() {
  // The watcher holds a reference to the observer, so it must go first. A second call finds both
  // empty and does nothing.
  delete watcher_.data();
  observer_.reset();
}

} // namespace yorb::startup
