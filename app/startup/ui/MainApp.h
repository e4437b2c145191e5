#pragma once

// The real application's root. Until the route table and the home shell exist it installs the
// translations, holds the root state (lifecycle, first-frame work) and shows a page naming the
// route it was asked to open; the session's reset to "/login" switches that page.

#include "auth/AuthService.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/AppTranslations.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace yorb::startup {

class MainAppState;
class StartupContext;

class MainApp : public QWidget, public auth::AuthNavigation {
  Q_OBJECT
public:
  MainApp(StartupContext& context, std::optional<i18n::AppLocale> locale, QString initialRoute,
          const i18n::AppTranslations& translations, QWidget* parent = nullptr);
  ~MainApp() override;

  // AuthNavigation
  QString currentRoute() const override { return route_; }
  void resetToLogin() override;

  MainAppState* state() const { return state_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void showRoute(const QString& route);

  StartupContext& context_;
  MainAppState* state_;
  QLabel* routeLabel_;
  QString route_;
  bool firstFrameDrawn_ = false;
};

} // namespace yorb::startup
