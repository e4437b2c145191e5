#pragma once

// The bootstrap: what runs behind the start screen before the real application shows. It loads
// the saved locale and the translations in the background, then runs in order the database
// folder step, the core services and the desktop module, and picks the first route.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/AppTranslations.h"

#include <QObject>
#include <QString>

#include <optional>

namespace yorb::startup {

class StartupContext;

inline constexpr const char* kHomeRoute = "/home";
inline constexpr const char* kLoginRoute = "/login";
inline constexpr const char* kDatabaseStepName = "LocalDb.initDatabaseFactory";

struct BootstrapResult {
  std::optional<i18n::AppLocale> locale; // the saved one
  QString initialRoute;                  // "/home" or "/login"
  i18n::AppTranslations translations;
};

// Fails at the first failing step ("App bootstrap failed" is its caller's line); the steps after
// it do not run.
core::Task<core::Outcome<BootstrapResult>> bootstrapApp(StartupContext& context);

// The result's route when it is not blank, else "/home" when signed in, else "/login".
QString initialRouteFor(const BootstrapResult& result, bool signedIn);

// The state of the root view: loading (true when created), the error of the last run, and the
// result once a run succeeded. A run that failed can be run again (the retry); one that
// succeeded is final.
class AppBootstrapState : public QObject {
  Q_OBJECT
public:
  explicit AppBootstrapState(StartupContext& context, QObject* parent = nullptr);

  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<BootstrapResult>& result() const { return result_; }

  // One run of the bootstrap; never fails. A state destroyed meanwhile is left alone.
  core::Task<void> runAppBootstrap();

Q_SIGNALS:
  void changed();

private:
  StartupContext& context_;
  bool loading_ = true;
  std::optional<QString> error_;
  std::optional<BootstrapResult> result_;
};

} // namespace yorb::startup
