#pragma once

// The real application's root: it installs the translations, holds the root state (lifecycle,
// first-frame work), follows the theme mode of the appearance preference, and hosts the root
// router with its route table inside the root overlay. The session and the splash navigate
// through the root router; text documents open as pages on it.

#include "core/i18n/AppLocale.h"
#include "core/i18n/AppTranslations.h"

#include <QPointer>
#include <QProperty>
#include <QString>
#include <QWidget>

#include <optional>

namespace yorb::core {
class Router;
class RouterView;
} // namespace yorb::core

namespace yorb::startup {

class AppRootOverlay;
class MainAppState;
class StartupContext;

inline constexpr int kThemeChangeMs = 200;

class MainApp : public QWidget {
  Q_OBJECT
public:
  MainApp(StartupContext& context, std::optional<i18n::AppLocale> locale, QString initialRoute,
          const i18n::AppTranslations& translations, QWidget* parent = nullptr);
  ~MainApp() override;

  // The name of the top route ("" when there is none).
  QString currentRoute() const;

  MainAppState* state() const { return state_; }
  core::Router* router() const { return router_; }
  core::RouterView* routerView() const { return view_; }
  AppRootOverlay* overlay() const { return overlay_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void followThemeMode();
  void applyBrightness(bool animated);
  void installDocumentPages();

  StartupContext& context_;
  MainAppState* state_;
  core::Router* router_;
  core::RouterView* view_;
  AppRootOverlay* overlay_;
  QPropertyNotifier themeNotifier_;
  bool followingTheme_ = false;
  bool firstFrameDrawn_ = false;
};

} // namespace yorb::startup
