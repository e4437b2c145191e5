#pragma once

// The whole application as the entry point builds it (the main window, the root UI, the start-up
// on the system's timers) against the local service on the demo seed that scripts/run shows, on
// a profile and folders of its own.

#include "DevService.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QMainWindow;

namespace yorb::core {
class MemorySecretStore;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::startup {
class AppRoot;
class MainApp;
class StartupContext;
} // namespace yorb::startup

namespace yorb::test {

class WalkedApplication {
public:
  static constexpr const char* kAccount = "demo";
  static constexpr const char* kPassword = "demo1234";

  WalkedApplication();
  ~WalkedApplication();
  WalkedApplication(const WalkedApplication&) = delete;
  WalkedApplication& operator=(const WalkedApplication&) = delete;

  // Starts the service with the demo's seed and cards and shows the application; false (with
  // the reason) when either does not come up.
  bool start(QString* error);

  DevService& service() { return *service_; }
  QMainWindow* window() const { return window_.get(); }
  startup::MainApp* mainApp() const;
  // The top route, "" before the application is up.
  QString route() const;

private:
  QTemporaryDir profile_;
  std::unique_ptr<DevService> service_;
  std::unique_ptr<core::MemorySecretStore> secrets_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  std::unique_ptr<startup::StartupContext> context_;
  std::unique_ptr<QMainWindow> window_;
  startup::AppRoot* root_ = nullptr;
};

} // namespace yorb::test
