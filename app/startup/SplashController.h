#pragma once

// The controller of the splash route "/": when the route opens it works out again where the user
// belongs. Signed in, it applies the stored REST endpoint (else the stored region's), asks the
// chat service to connect when it is not connected and goes home; signed out, it applies the
// stored region's endpoint and goes to the sign-in screen.

#include <QObject>
#include <QString>

namespace yorb::auth {
class AuthService;
}
namespace yorb::im {
class ImService;
}

namespace yorb::startup {

// What the splash needs of the root navigation.
class SplashNavigation {
public:
  virtual ~SplashNavigation() = default;
  virtual QString currentRoute() const = 0;
  // Clears the stack and opens "/home".
  virtual void goHome() = 0;
  // Clears the stack and opens "/login".
  virtual void resetToLogin() = 0;
};

class SplashController : public QObject {
  Q_OBJECT
public:
  // The route's binding creates it with the registered services (both must be registered).
  SplashController(auth::AuthService& auth, im::ImService& chat, SplashNavigation& navigation,
                   QObject* parent = nullptr);

  // The ready hook: runs the splash bootstrap.
  void onReady() { runSplashBootstrap(); }
  void runSplashBootstrap();

private:
  auth::AuthService& auth_;
  im::ImService& chat_;
  SplashNavigation& navigation_;
};

} // namespace yorb::startup
