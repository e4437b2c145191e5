#include "startup/ui/MainApp.h"

#include "core/i18n/SupportedLanguages.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "startup/AppBootstrap.h"
#include "startup/MainAppState.h"
#include "startup/StartupContext.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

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
  i18n::installTranslations(translations, startLocale(locale));
  auto* layout = new QVBoxLayout(this);
  routeLabel_ = new QLabel(this);
  routeLabel_->setObjectName(QStringLiteral("routePlaceholder"));
  routeLabel_->setAlignment(Qt::AlignCenter);
  core::applyTextStyle(routeLabel_, core::themeOf(this).text.titleLarge);
  layout->addWidget(routeLabel_);
  showRoute(initialRoute);
  if (auto* auth = context_.registry().find<auth::AuthService>()) auth->setNavigation(this);
}

MainApp::~MainApp() {
  // The session outlives the root; it must not navigate a page that is gone.
  if (auto* auth = context_.registry().find<auth::AuthService>()) auth->setNavigation(nullptr);
  state_->dispose();
}

void MainApp::resetToLogin() {
  showRoute(QString::fromLatin1(kLoginRoute));
}

void MainApp::showRoute(const QString& route) {
  route_ = route;
  routeLabel_->setText(route);
}

void MainApp::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), core::themeOf(this).colors.background);
  if (firstFrameDrawn_) return;
  firstFrameDrawn_ = true;
  // Once this frame is out: the next turn of the event loop.
  MainAppState* state = state_;
  state->initState(window()->windowHandle());
  context_.timers().singleShot(0, state, [state] { state->afterFirstFrame(); });
}

} // namespace yorb::startup
