#pragma once

// The root navigation as the session and the splash controller see it: the current route and the
// resets to "/login" and "/home", all through the root router.

#include "auth/AuthService.h"
#include "startup/SplashController.h"

namespace yorb::startup {

class RootNavigation final : public auth::AuthNavigation, public SplashNavigation {
public:
  static RootNavigation& instance();

  QString currentRoute() const override;
  void resetToLogin() override;
  void goHome() override;
};

} // namespace yorb::startup
