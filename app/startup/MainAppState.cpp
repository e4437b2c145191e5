#include "startup/MainAppState.h"

#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"
#include "startup/DeferredServiceRegistration.h"
#include "startup/StartupContext.h"

#include <QGuiApplication>

namespace yorb::startup {

namespace {

// The chat connection's resume recovery and lifecycle handling come with the chat connection;
// until the chat service offers them there is nothing to hand over.
template <class Chat> void resumeRecovery(Chat* chat) {
  if constexpr (requires { chat->onAppResumed(); }) chat->onAppResumed();
}

template <class Chat> void lifecycleChanged(Chat* chat, Qt::ApplicationState state) {
  if constexpr (requires { chat->onLifecycleChanged(state); }) chat->onLifecycleChanged(state);
}

} // namespace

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
  if (auto* chat = context_.registry().find<im::ImService>()) resumeRecovery(chat);
  runDeferredInit(context_);
  // A text document handed over at launch opens here once the document page exists.
}

void MainAppState::dispose() {
  disconnect(lifecycle_);
  lifecycle_ = {};
}

void MainAppState::onLifecycleChanged(Qt::ApplicationState state) {
  if (auto* chat = context_.registry().find<im::ImService>()) lifecycleChanged(chat, state);
}

} // namespace yorb::startup
