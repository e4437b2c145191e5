#include "startup/MainAppState.h"

#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"
#include "startup/ChatServiceHooks.h"
#include "startup/DeferredServiceRegistration.h"
#include "startup/StartupContext.h"

#include <QGuiApplication>

namespace yorb::startup {

MainAppState::MainAppState(StartupContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

MainAppState::~MainAppState() {
  dispose();
}

void MainAppState::initState() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    lifecycle_ = connect(app, &QGuiApplication::applicationStateChanged, this,
                         &MainAppState::onLifecycleChanged);
}

void MainAppState::afterFirstFrame() {
  if (firstFrameSeen_) return;
  firstFrameSeen_ = true;
  if (auto* service = context_.registry().find<im::ImService>()) imhooks::onAppResumed(*service);
  runDeferredInit(context_);
  // A text document handed over at launch opens here once the document page exists.
}

void MainAppState::dispose() {
  disconnect(lifecycle_);
  lifecycle_ = {};
}

void MainAppState::onLifecycleChanged(Qt::ApplicationState state) {
  if (auto* service = context_.registry().find<im::ImService>())
    imhooks::onLifecycleChanged(*service, state);
}

} // namespace yorb::startup
