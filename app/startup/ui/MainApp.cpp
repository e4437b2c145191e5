/*
 * Assembles the running application in a fixed order: translations and theme first, then the
 * router and its overlay, then the hooks through which other modules open pages, and last the
 * initial route. Several of those hooks are process-wide, so the destructor takes them back before
 * it deletes the overlay and the router. The first paint starts the work that needs a window, and
 * a zero timer continues it after that paint. Theme changes arrive through a property notifier and
 * are cross-faded when the window is visible.
 */
#include "startup/ui/MainApp.h"

#include "auth/AuthService.h"
#include "cards/ui/ChatMessageCardView.h"
#include "chat/composer/ui/ChatMediaPlayers.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/i18n/SupportedLanguages.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/textdoc/ui/TextDocumentPage.h"
#include "core/textdoc/ui/TextDocumentPages.h"
#include "core/theme/Theme.h"
#include "core/ui/LanguageChangePass.h"
#include "core/ui/ThemeScope.h"
#include "diagrams/ui/ChatMermaidBlockView.h"
#include "startup/MainAppState.h"
#include "startup/RootNavigation.h"
#include "startup/StartupContext.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AccountScreens.h"
#include "startup/ui/AppRootOverlay.h"
#include "startup/ui/AppRoutes.h"
#include "startup/ui/CallScreens.h"

#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace yorb::startup {

namespace {

// The saved locale, else the device's when it is a supported one, else English.
i18n::AppLocale startLocale(const std::optional<i18n::AppLocale>& saved) {
  if (saved) return *saved;
  return i18n::localeFromCode(i18n::systemLocaleName())
      .value_or(i18n::AppLocale{QStringLiteral("en"), QStringLiteral("US")});
}

} // namespace

MainApp::MainApp(StartupContext& context, std::optional<i18n::AppLocale> locale,
                 QString initialRoute, const i18n::AppTranslations& translations, QWidget* parent)
    : QWidget(parent), context_(context), state_(new MainAppState(context, this)) {
  setObjectName(QStringLiteral("mainApp"));
  setWindowTitle(QStringLiteral("Yorb"));
  i18n::installTranslations(translations, startLocale(locale));
  // A language chosen while running reaches every open screen.
  core::installLanguageChangePass();
  followThemeMode();

  router_ = new core::Router(context_.registry(), appRoutes(), this);
  // Must precede the first toNamed, because code reached from a page may look up Router::root().
  core::Router::setRoot(router_);
  view_ = new core::RouterView(*router_);
  overlay_ = new AppRootOverlay(view_, context_.registry(), this);
  if (auto* auth = context_.registry().find<auth::AuthService>())
    auth->setNavigation(&RootNavigation::instance());
  installDocumentPages();
  installAccountScreens(context_.registry());
  installCallScreens(context_.registry());
  cards::ChatMessageCardView::install();
  diagrams::ChatMermaidBlockView::install();
  chat::installChatMediaPlayers();

  // toNamed answers with an error text, empty on success. A route that cannot be opened is logged
  // and the login route is tried in its place.
  const QString error = router_->toNamed(initialRoute);
  if (!error.isEmpty()) {
    core::writeLog(QStringLiteral("❌ MainApp initial route failed: ") + error);
    router_->toNamed(QString::fromLatin1(auth::kLoginRoute));
  }
}

MainApp::~MainApp() {
  // The session outlives the root; it must not navigate a router that is gone.
  if (auto* auth = context_.registry().find<auth::AuthService>();
      auth && auth->navigation() == &RootNavigation::instance())
    auth->setNavigation(nullptr);
  // The host set by installDocumentPages refers to this router, so the default one goes back
  // before the router is deleted.
  core::setTextDocumentPageHost(core::defaultTextDocumentPageHost());
  HomeShellPage::setAfterFirstFrame({});
  uninstallCallScreens();
  // Clears the root only while it is still this router, so a root set by someone else is left
  // alone.
  if (core::Router::root() == router_) core::Router::setRoot(nullptr);
  // Pages first, then the routes' controllers.
  delete overlay_;
  // Both are deleted by hand because Qt's own child clean-up would run only after this body, too
  // late for state_->dispose() to find the pages gone.
  delete router_;
  state_->dispose();
}

QString MainApp::currentRoute() const {
  return router_->currentRouteName();
}

// Can be called repeatedly: the flag is set only once the preference service is found, so an early
// call without it leaves the next one free to try again, and no second notifier is added. The
// notifier is kept in a member because destroying it ends the subscription.
void MainApp::followThemeMode() {
  if (followingTheme_) return;
  auto* prefs = context_.registry().find<core::ThemePreferenceService>();
  if (!prefs) return;
  followingTheme_ = true;
  applyBrightness(false);
  themeNotifier_ = prefs->bindableThemeMode().addNotifier([this] { applyBrightness(true); });
}

void MainApp::applyBrightness(bool animated) {
  auto* prefs = context_.registry().find<core::ThemePreferenceService>();
  if (!prefs) return;
  theme::ThemeState& state = theme::ThemeState::instance();
  if (state.brightness() == prefs->themeMode()) return;
  // Nothing is on screen to fade from, so the new brightness is simply set.
  if (!animated || !isVisible()) {
    state.setBrightness(prefs->themeMode());
    return;
  }
  // The old look fades out over the new one.
  auto* shot = new QLabel(this);
  // The picture has to be taken before setBrightness, or it would already show the new look. The
  // label is still hidden at this point and so does not appear in it.
  shot->setPixmap(grab());
  shot->setGeometry(rect());
  // Clicks during the fade reach the real widgets underneath.
  shot->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* effect = new QGraphicsOpacityEffect(shot);
  shot->setGraphicsEffect(effect);
  shot->show();
  shot->raise();
  state.setBrightness(prefs->themeMode());
  auto* fade = new QVariantAnimation(shot);
  fade->setDuration(kThemeChangeMs);
  fade->setStartValue(1.0);
  // The picture goes from opaque to clear over kThemeChangeMs, so after 100 of the 200 ms it is
  // half transparent.
  fade->setEndValue(0.0);
  connect(fade, &QVariantAnimation::valueChanged, effect,
          [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
  connect(fade, &QVariantAnimation::finished, shot, &QObject::deleteLater);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The closures share one map from page to route id, held by a shared pointer because they live on
// after this function returns. The router is held by a QPointer, so once it is deleted ready
// answers false and show and dismiss leave it alone.
void MainApp::installDocumentPages() {
  // Pages opened from the system are routes of their own over the current one; they slide in
  // by themselves.
  auto routes = std::make_shared<QHash<const QWidget*, QString>>();
  QPointer<core::Router> router(router_);
  core::TextDocumentPageHost host;
  host.ready = [router] { return !router.isNull(); };
  host.show = [router, routes](core::TextDocumentPage* page) {
    if (!router) return;
    const QString id = router->pushPage([page](const core::RouteInstance&) { return page; },
                                        core::RouteTransition::none, false);
    routes->insert(page, id);
    // The pointer serves only as a key here. Dropping it when the page dies keeps a later page at
    // the same address from inheriting an old route id.
    QObject::connect(page, &QObject::destroyed, [routes, page] { routes->remove(page); });
    page->slideIn();
    page->setFocus();
  };
  host.dismiss = [router, routes](core::TextDocumentPage* page) {
    // take removes the entry as it reads it and gives an empty id for an unknown page, so
    // dismissing a page twice removes its route once.
    const QString id = routes->take(page);
    if (router && !id.isEmpty()) router->removeRoute(id);
  };
  core::setTextDocumentPageHost(std::move(host));
}

void MainApp::resizeEvent(QResizeEvent*) {
  // The overlay is in no layout; this line keeps it as large as the window.
  overlay_->setGeometry(rect());
}

void MainApp::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), core::themeOf(this).colors.background);
  if (firstFrameDrawn_) return;
  // Set before the work below, so a repaint that arrives meanwhile does not start it again.
  firstFrameDrawn_ = true;
  // The appearance service may have come after the root (its start-up step ran late).
  followThemeMode();
  // Once this frame is out: the next turn of the event loop.
  MainAppState* state = state_;
  // The native window handle is available by the first paint, which the constructor could not
  // count on. initState runs here, ahead of afterFirstFrame in the timer.
  state->initState(window()->windowHandle());
  context_.timers().singleShot(0, state, [state] { state->afterFirstFrame(); });
}

} // namespace yorb::startup
