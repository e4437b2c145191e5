#pragma once

// The root view of the library: the start screen while the bootstrap runs or after it failed
// (with the retry), the real application once it succeeded.

#include <QWidget>

class QStackedLayout;

namespace yorb::startup {

class AppBootstrapState;
class BootstrapFallbackApp;
class MainApp;
class StartupContext;

class AppRoot : public QWidget {
  Q_OBJECT
public:
  explicit AppRoot(StartupContext& context, QWidget* parent = nullptr);

  // Runs the bootstrap (without waiting for it).
  void start();

  AppBootstrapState* state() const { return state_; }
  BootstrapFallbackApp* startScreen() const { return startScreen_; }
  // Null until the bootstrap has succeeded.
  MainApp* mainApp() const { return mainApp_; }

private:
  void follow();

  StartupContext& context_;
  AppBootstrapState* state_;
  QStackedLayout* stack_;
  BootstrapFallbackApp* startScreen_;
  MainApp* mainApp_ = nullptr;
};

} // namespace yorb::startup
