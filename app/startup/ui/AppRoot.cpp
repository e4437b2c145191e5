/*
 * Swaps the start screen for the main application once the bootstrap has a result. Every change of
 * the bootstrap state runs follow(), which either updates the start screen or builds MainApp,
 * once.
 */
#include "startup/ui/AppRoot.h"

#include "auth/AuthService.h"
#include "core/registry/ServiceRegistry.h"
#include "startup/AppBootstrap.h"
#include "startup/StartupContext.h"
#include "startup/ui/BootstrapFallbackApp.h"
#include "startup/ui/MainApp.h"

#include <QStackedLayout>

namespace yorb::startup {

AppRoot::AppRoot(StartupContext& context, QWidget* parent)
    : QWidget(parent), context_(context), state_(new AppBootstrapState(context, this)),
      stack_(new QStackedLayout(this)), startScreen_(new BootstrapFallbackApp(this)) {
  stack_->addWidget(startScreen_);
  connect(state_, &AppBootstrapState::changed, this, &AppRoot::follow);
  // Shows the initial state now, since no change has been signalled yet.
  follow();
}

void AppRoot::start() {
  state_->runAppBootstrap();
}

void AppRoot::follow() {
  if (mainApp_) return; // the real application is final
  if (!state_->loading() && state_->result()) {
    const BootstrapResult& result = *state_->result();
    const auth::AuthService* auth = context_.registry().find<auth::AuthService>();
    // Without a registered AuthService the user counts as signed out.
    const QString route = initialRouteFor(result, auth && auth->isLoggedIn());
    mainApp_ = new MainApp(context_, result.locale, route, result.translations, this);
    stack_->addWidget(mainApp_);
    stack_->setCurrentWidget(mainApp_);
    return;
  }
  // The callback stays empty while loading, so a retry is handed over only after a run has ended
  // without a result.
  std::function<void()> retry;
  if (!state_->loading()) retry = [this] { state_->runAppBootstrap(); };
  startScreen_->setState(state_->loading(), state_->error(), std::move(retry));
}

} // namespace yorb::startup
