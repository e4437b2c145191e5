/*
 * Builds the login screen once, in the constructor, and from then on changes it mostly through
 * refresh(). The page keeps a few flags of its own (agreement, QR panel, remember), and the
 * controller holds the loading state, the error and the region. Clicks, resizes and the
 * controller's property notifiers lead to refresh(), which sets from both sources what is visible,
 * enabled and written. Signing in goes the other way: submitLogin() checks the agreement, then
 * hands the field texts to the controller. The QR controller runs only while its panel is open in
 * a wide window, and the destructor stops it.
 */
#include "auth/ui/LoginPage.h"

#include "auth/AppleSignInService.h"
#include "auth/AuthMethods.h"
#include "auth/QrLoginController.h"
#include "auth/ui/AppAgreementConsentRow.h"
#include "auth/ui/AuthCheckBox.h"
#include "auth/ui/AuthFormParts.h"
#include "auth/ui/LoginLinks.h"
#include "auth/ui/QrLoginPanel.h"
#include "auth/ui/RegionPicker.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/RootRouteNavigator.h"
#include "core/routes/Router.h"
#include "core/theme/AppStyleSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/FeatureGate.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LanguageSwitchButton.h"
#include "core/ui/Mirroring.h"
#include "core/ui/SharedViews.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace yorb::auth {

namespace {

constexpr int kLoginButtonWidth = 200;
constexpr int kProviderButtonHeight = 44;

const char* const kGoogleAsset = ":/assets/icons/login_google.svg";
const char* const kAppleAsset = ":/assets/icons/login_apple.svg";

core::ThemedLabel* centred(const QString& text, core::ThemedLabel::StylePicker style,
                           QWidget* parent) {
  auto* label = new core::ThemedLabel(text, std::move(style), parent);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  return label;
}

QPushButton* textLink(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty("variant", QStringLiteral("text"));
  button->setCursor(Qt::PointingHandCursor);
  // Links stand closer together than the application's 40 px buttons.
  button->setStyleSheet(QStringLiteral("QPushButton { min-height: 32px; }"));
  return button;
}

// The painted box of the error text: the error colour, faint, with rounded corners.
class ErrorBox : public QWidget {
public:
  explicit ErrorBox(QWidget* parent) : QWidget(parent) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(QPen(theme::withOpacity(t.colors.error, 0.35), 1));
    p.setBrush(theme::withOpacity(t.colors.error, t.isDark() ? 0.16 : 0.08));
    // Moving the rectangle in by half a pixel puts the 1 px outline on pixel centres, so it is
    // drawn sharp and is not cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.banner,
                      t.radii.banner);
  }
};

// The line with a text between two rules.
class DividerWithText : public QWidget {
public:
  DividerWithText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("loginThirdPartyDivider"));
    setFixedHeight(24);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const theme::Theme& t = core::themeOf(this);
    const QFont font = t.font(t.text.bodySmall);
    p.setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text_);
    const int gap = 12;
    const qreal y = height() / 2.0;
    // Each rule ends 12 px before the text. At a width of 300 with a text of 100, left is 88 and
    // right is 212, so both rules are 88 px long. When the text fills the line the values go below
    // zero, and qMax turns them into empty rules.
    const qreal left = (width() - textWidth) / 2.0 - gap;
    const qreal right = (width() + textWidth) / 2.0 + gap;
    p.fillRect(QRectF(0, y, qMax(0.0, left), 1), t.palette.divider);
    p.fillRect(QRectF(right, y, qMax(0.0, width() - right), 1), t.palette.divider);
    p.setPen(t.palette.secondaryText);
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

private:
  QString text_;
};

// Renders the asset at twice the asked size, so 20 gives a 40 px image that the button scales down
// to its 20 px icon size. With a tint the whole icon takes that colour; without one the SVG is
// drawn in its own colours on a transparent image.
QIcon svgIcon(const char* asset, std::optional<QColor> tint, int size) {
  if (tint) return QIcon(QPixmap::fromImage(core::SvgAssetIcon(asset, tint, size * 2).render()));
  QImage image(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer renderer{QString::fromLatin1(asset)};
  QPainter p(&image);
  renderer.render(&p);
  // The painter has to finish before the image is turned into a pixmap.
  p.end();
  return QIcon(QPixmap::fromImage(image));
}

// An outlined button of a sign-in provider: 44 px high, the icon and the label centred.
QPushButton* providerButton(const QString& label, const char* name, QWidget* parent) {
  auto* button = new QPushButton(label, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(kProviderButtonHeight);
  button->setIconSize(QSize(20, 20));
  return button;
}

// The colours are written into the style sheet text and into the tinted Apple icon as fixed
// values, so neither follows a theme change by itself. The constructor therefore runs this once
// and again on each ThemeState::changed. Both buttons must exist by then, which means after
// buildThirdParty().
void styleProviderButtons(QWidget* page, QPushButton* google, QPushButton* apple) {
  const theme::Theme& t = core::themeOf(page);
  const QString css =
      QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                     "border-radius: %4px; padding: 0px 16px; }\n"
                     "QPushButton:hover { background: %5; }\n"
                     "QPushButton:disabled { color: %6; background: %1; }\n")
          .arg(theme::cssColor(t.palette.surface), theme::cssColor(t.palette.text),
               theme::cssColor(t.palette.divider), QString::number(t.radii.button),
               theme::cssColor(t.palette.inputFill),
               theme::cssColor(theme::withOpacity(t.palette.text, 0.38)));
  google->setStyleSheet(css);
  apple->setStyleSheet(css);
  google->setIcon(svgIcon(kGoogleAsset, std::nullopt, 20));
  apple->setIcon(svgIcon(kAppleAsset, t.palette.text, 20));
}

} // namespace

// The order matters here: the controllers come first because the widgets read from them, then the
// widgets, then the notifiers, and last the first refresh(), which touches nearly every widget
// member. A new widget that refresh() uses must be created before that call.
LoginPage::LoginPage(const core::RouteInstance& route, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loginPage"));
  core::ServiceRegistry* registry = route.registry;
  if (registry) {
    controller_ = registry->find<LoginController>();
    qr_ = registry->find<QrLoginController>();
  }
  // Shown without its route's binding: controllers of its own keep it working.
  if (!controller_) {
    core::ServiceRegistry& services = registry ? *registry : core::ServiceRegistry::instance();
    // A controller made here is a child of the page and dies with it, and onInit() is called by
    // hand. One found in the registry is used as it is, without a second onInit().
    controller_ = new LoginController(services, this);
    controller_->onInit();
  }
  if (!qr_) qr_ = new QrLoginController(this);
  // Read once from the route's parameters; nothing on the page changes the entry mode later.
  entryMode_ = loginEntryModeFor(route.parameters);

  const theme::Theme& t = core::themeOf(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("loginScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(t.spacing.xxl, t.spacing.l, t.spacing.xxl, t.spacing.l);
  auto* columnWidget = new QWidget(content);
  columnWidget->setObjectName(QStringLiteral("loginColumn"));
  columnWidget->setMaximumWidth(kLoginColumnMaxWidth);
  columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The column takes the width first, up to its maximum of 420 px, and the two zero stretches
  // share what is left. With 820 px between the margins, 200 px stay free on each side, which
  // keeps the column centred.
  centring->addStretch(0);
  centring->addWidget(columnWidget, 1, Qt::AlignVCenter);
  centring->addStretch(0);
  scroll->setWidget(content);

  auto* column = new QVBoxLayout(columnWidget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // 1. The region picker at the right edge.
  QPointer<LoginPage> self = this;
  // The callbacks given to the picker and the consent row hold a QPointer to the page, so one that
  // runs after the page is gone does nothing.
  auto* picker = new RegionPicker(controller_->bindableRegion(), [self](http::AppRegion region) {
    if (self) self->chooseRegion(region);
  });
  auto* pickerRow = new QHBoxLayout;
  pickerRow->addWidget(new core::LanguageSwitchButton(false, columnWidget), 0, Qt::AlignVCenter);
  pickerRow->addStretch(1);
  pickerRow->addWidget(
      new core::FeatureGate(QStringLiteral("region_select"), picker, columnWidget, registry));
  column->addLayout(pickerRow);
  column->addSpacing(t.spacing.s);

  // 2. Logo, name, subtitle.
  column->addWidget(authLogo("loginLogo", columnWidget), 0, Qt::AlignHCenter);
  column->addSpacing(t.spacing.m);
  column->addWidget(centred(
      i18n::tr(u"app_name"),
      [](const theme::Theme& th) { return th.text.headlineSmall.withWeight(700); }, columnWidget));
  column->addSpacing(t.spacing.xs);
  column->addWidget(centred(
      i18n::tr(u"login_subtitle"),
      [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.palette.secondaryText); },
      columnWidget));
  column->addSpacing(t.spacing.xl);

  // 3. The form.
  column->addWidget(buildForm(columnWidget));

  // 4. The error box.
  column->addWidget(buildErrorBox(columnWidget));

  // 5. The agreement consent row.
  consent_ = new AppAgreementConsentRow(
      [self](bool accepted) {
        if (!self) return;
        // Withdrawing the agreement also closes the QR panel, and the refresh() below then stops
        // the QR controller. Accepting removes the message that submitLogin() may have left under
        // the row.
        self->agreementAccepted_ = accepted;
        if (accepted)
          self->agreementError_.clear();
        else
          self->qrPanelShown_ = false;
        self->refresh();
      },
      [self] {
        if (self) self->open(QStringLiteral("/app-agreement"));
      },
      columnWidget);
  column->addSpacing(t.spacing.s);
  column->addWidget(consent_);

  // 6. The login button.
  loginRow_ = new QWidget(columnWidget);
  auto* loginLine = new QHBoxLayout(loginRow_);
  // The gap above the button is a margin inside the row, so it disappears together with the row in
  // QR mode. The third-party block and the error holder do the same.
  loginLine->setContentsMargins(0, t.spacing.l, 0, 0);
  loginButton_ = new QPushButton(i18n::tr(u"login_btn"), loginRow_);
  loginButton_->setObjectName(QStringLiteral("loginButton"));
  loginButton_->setProperty("variant", QStringLiteral("filled"));
  loginButton_->setCursor(Qt::PointingHandCursor);
  loginButton_->setFixedSize(kLoginButtonWidth, kAuthFieldHeight);
  spinner_ = new core::CircularProgressIndicator(20, 2, loginButton_);
  spinner_->setObjectName(QStringLiteral("loginProgress"));
  // The spinner lies in no layout. Its place can be worked out once because the button's size is
  // fixed: (200 - 20) / 2 puts it 90 px from the left.
  spinner_->move((kLoginButtonWidth - 20) / 2, (kAuthFieldHeight - 20) / 2);
  spinner_->hide();
  connect(loginButton_, &QPushButton::clicked, this, &LoginPage::submitLogin);
  loginLine->addStretch(1);
  loginLine->addWidget(loginButton_);
  loginLine->addStretch(1);
  column->addWidget(loginRow_);
  // While the credential store is written, which can wait for the user to answer its prompt.
  storingText_ = centred(
      i18n::tr(u"login_storing_sign_in"),
      [](const theme::Theme& th) { return th.text.bodySmall.withColor(th.palette.secondaryText); },
      columnWidget);
  storingText_->setObjectName(QStringLiteral("loginStoringText"));
  storingText_->setContentsMargins(0, t.spacing.s, 0, 0);
  storingText_->hide();
  column->addWidget(storingText_);

  // 7. Third-party sign-in.
  column->addWidget(buildThirdParty(columnWidget, registry));

  // 8. The links.
  auto* phone = textLink(i18n::tr(u"login_to_phone"), "loginPhoneLink", columnWidget);
  auto* reg = textLink(i18n::tr(u"login_to_register"), "loginRegisterLink", columnWidget);
  auto* reset = textLink(i18n::tr(u"login_to_reset"), "loginResetLink", columnWidget);
  connect(phone, &QPushButton::clicked, this, [this] { open(QStringLiteral("/phone-login")); });
  connect(reg, &QPushButton::clicked, this, [this] { open(QStringLiteral("/register")); });
  connect(reset, &QPushButton::clicked, this, [this] { open(QStringLiteral("/reset-password")); });
  phone->setVisible(controller_->authMethods().phoneLoginEnabled);
  auto* regGate =
      new core::FeatureGate(QStringLiteral("auth_register"), reg, columnWidget, registry);
  // LoginLinks gets the gate and not the button inside it, so its event filter follows the gate
  // being shown or hidden.
  links_ = new LoginLinks(phone, regGate, reset, columnWidget);
  column->addSpacing(t.spacing.m);
  column->addWidget(links_);

  // 9. The QR toggle and panel (wide layout only).
  qrToggle_ = textLink(i18n::tr(u"login_qr_toggle_show"), "loginQrToggle", columnWidget);
  connect(qrToggle_, &QPushButton::clicked, this, [this] { setQrPanelShown(!qrPanelShown_); });
  column->addSpacing(t.spacing.s);
  column->addWidget(qrToggle_, 0, Qt::AlignHCenter);
  // The panel is built when it first opens (refresh); most starts never show it.
  column_ = column;

  // 10. The hint.
  column->addSpacing(t.spacing.l);
  auto* hint = centred(
      i18n::tr(u"login_hint"),
      [](const theme::Theme& th) { return th.text.bodySmall.withColor(th.palette.secondaryText); },
      columnWidget);
  hint->setObjectName(QStringLiteral("loginHint"));
  column->addWidget(hint);

  // A notifier lives only as long as the QPropertyNotifier that addNotifier() returns, so each is
  // kept in a member. They go with the page, which the lambdas capture as a bare pointer.
  loadingWatch_ = controller_->bindableIsLoading().addNotifier([this] { refresh(); });
  storingWatch_ = controller_->bindableIsStoringSignIn().addNotifier([this] { refresh(); });
  errorWatch_ = controller_->bindableErrorText().addNotifier([this] { refresh(); });
  hintWatch_ = controller_->bindableShowCrossRegionHint().addNotifier([this] { refresh(); });
  regionWatch_ = controller_->bindableRegion().addNotifier([this] { refresh(); });
  // The phone link has no member and refresh() does not touch it, so its visibility is set once
  // above and then only here.
  methodsWatch_ = controller_->bindableAuthMethods().addNotifier([this, phone] {
    if (controller_) phone->setVisible(controller_->authMethods().phoneLoginEnabled);
  });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          [this] { styleProviderButtons(this, googleButton_, appleButton_); });
  styleProviderButtons(this, googleButton_, appleButton_);
  // Notifiers report later changes only, so the starting state has to be applied by hand.
  refresh();
  fillSavedCredentials();
  // Account, password, sign in; the region picker and the links follow.
  takeKeyboardOnShow(this, account_, {password_, loginButton_});
}

// The QR controller can come from the registry and outlive the page, so it is told to stop here.
// One that the page owns still exists at this point, because child objects are deleted only after
// this body has run.
LoginPage::~LoginPage() {
  if (qr_) qr_->deactivate();
}

QWidget* LoginPage::buildForm(QWidget* parent) {
  const theme::Theme& t = core::themeOf(this);
  form_ = new QWidget(parent);
  form_->setObjectName(QStringLiteral("loginForm"));
  auto* column = new QVBoxLayout(form_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(t.spacing.m);

  account_ = authField(i18n::tr(u"login_account"), "loginAccountField", form_);
  password_ = authField(i18n::tr(u"login_password"), "loginPasswordField", form_);
  password_->setEchoMode(QLineEdit::Password);

  // The eye is a child of the password field and sits in a layout on the field itself, so it moves
  // and resizes with it.
  eye_ = new core::IconButton(theme::AppIcon::visibility, i18n::tr(u"login_password"), password_);
  eye_->setObjectName(QStringLiteral("loginPasswordToggle"));
  eye_->setFixedSize(36, 36);
  eye_->setCursor(Qt::PointingHandCursor);
  // Without focus the eye is skipped by Tab, and clicking it leaves the cursor in the password
  // field.
  eye_->setFocusPolicy(Qt::NoFocus);
  auto* inField = new QHBoxLayout(password_);
  // Room for the eye on the trailing side.
  core::followLayoutDirection(password_, [field = password_, inField] {
    // Both margins are set in the same callback so that the eye and the room kept for it stay on
    // the same side of the field.
    field->setTextMargins(core::visualMargins(field, {0, 0, 32, 0}));
    inField->setContentsMargins(core::visualMargins(field, {0, 0, 4, 0}));
  });
  inField->addStretch(1);
  inField->addWidget(eye_);
  connect(eye_, &core::IconButton::clicked, this, [this] {
    // This is the state before the click: a hidden password becomes readable and the icon changes
    // to visibilityOff, and the next click reverses both.
    const bool obscured = password_->echoMode() == QLineEdit::Password;
    password_->setEchoMode(obscured ? QLineEdit::Normal : QLineEdit::Password);
    eye_->setIcon(obscured ? theme::AppIcon::visibilityOff : theme::AppIcon::visibility,
                  i18n::tr(u"login_password"));
  });
  // Return in the account field only moves on; Return in the password field submits. The Tab focus
  // reason makes the line edit select its text, so typing replaces a password that is already
  // there.
  connect(account_, &QLineEdit::returnPressed, password_,
          [this] { password_->setFocus(Qt::TabFocusReason); });
  connect(password_, &QLineEdit::returnPressed, this, &LoginPage::submitLogin);
  column->addWidget(account_);
  column->addWidget(password_);

  auto* rememberLine = new QHBoxLayout;
  rememberLine->setContentsMargins(0, 0, 0, 0);
  rememberLine->setSpacing(2);
  rememberBox_ = new AuthCheckBox(form_);
  rememberBox_->setObjectName(QStringLiteral("loginRememberBox"));
  rememberBox_->setChecked(remember_);
  connect(rememberBox_, &QAbstractButton::toggled, this, [this](bool on) { remember_ = on; });
  auto* rememberLabel = new QPushButton(i18n::tr(u"login_remember_credentials"), form_);
  rememberLabel->setObjectName(QStringLiteral("loginRememberLabel"));
  rememberLabel->setFlat(true);
  rememberLabel->setCursor(Qt::PointingHandCursor);
  rememberLabel->setStyleSheet(
      QStringLiteral("QPushButton { background: transparent; padding: 0px 2px; min-height: 28px; "
                     "color: palette(window-text); }"));
  // The label toggles the box instead of setting remember_ itself, so both ways of clicking pass
  // through the box's toggled signal and cannot disagree.
  connect(rememberLabel, &QPushButton::clicked, rememberBox_, &QAbstractButton::toggle);
  rememberLine->addWidget(rememberBox_);
  rememberLine->addWidget(rememberLabel);
  rememberLine->addStretch(1);
  column->addLayout(rememberLine);
  return form_;
}

// Returns a holder around the box, not the box. The holder carries the gap above, so hiding it
// leaves no empty space in the column.
QWidget* LoginPage::buildErrorBox(QWidget* parent) {
  const theme::Theme& t = core::themeOf(this);
  errorBox_ = new ErrorBox(parent);
  errorBox_->setObjectName(QStringLiteral("loginErrorBox"));
  auto* row = new QHBoxLayout(errorBox_);
  row->setContentsMargins(t.spacing.m, t.spacing.s + 2, t.spacing.m, t.spacing.s + 2);
  row->setSpacing(t.spacing.s);
  auto* icon = new core::IconView(theme::AppIcon::errorOutline, 18, errorBox_);
  icon->setColor(t.colors.error);
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(t.spacing.xs);
  errorText_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.colors.error); },
      errorBox_);
  errorText_->setObjectName(QStringLiteral("loginErrorText"));
  errorText_->setWordWrap(true);
  texts->addWidget(errorText_);
  crossRegion_ = new QWidget(errorBox_);
  crossRegion_->setObjectName(QStringLiteral("loginCrossRegion"));
  auto* crossColumn = new QVBoxLayout(crossRegion_);
  crossColumn->setContentsMargins(0, 0, 0, 0);
  crossColumn->setSpacing(0);
  auto* crossHint = new core::ThemedLabel(
      i18n::tr(u"login_cross_region_hint"),
      [](const theme::Theme& th) { return th.text.bodySmall.withColor(th.palette.text); },
      crossRegion_);
  crossHint->setWordWrap(true);
  crossRegionButton_ = textLink(QString(), "loginCrossRegionButton", crossRegion_);
  // This replaces the style sheet set by textLink(), including its 32 px minimum height, so that
  // the button lines up with the hint text above it.
  crossRegionButton_->setStyleSheet(
      QStringLiteral("QPushButton { padding: 0px; min-height: 28px; text-align: left; }"));
  connect(crossRegionButton_, &QPushButton::clicked, this, [this] {
    // Calls the controller directly and not chooseRegion(), so the page does not refill the fields
    // and the account and password already typed stay for another try in the other region.
    if (controller_) controller_->switchRegion(controller_->otherRegion());
  });
  crossColumn->addWidget(crossHint);
  crossColumn->addWidget(crossRegionButton_, 0, Qt::AlignLeft);
  texts->addWidget(crossRegion_);
  row->addLayout(texts, 1);
  auto* holder = new QWidget(parent);
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, t.spacing.m, 0, 0);
  // Adding the box to this layout makes the holder its parent. refresh() depends on that, since it
  // shows and hides errorBox_->parentWidget().
  holderColumn->addWidget(errorBox_);
  holder->setObjectName(QStringLiteral("loginErrorHolder"));
  return holder;
}

QWidget* LoginPage::buildThirdParty(QWidget* parent, core::ServiceRegistry* registry) {
  const theme::Theme& t = core::themeOf(this);
  thirdParty_ = new QWidget(parent);
  thirdParty_->setObjectName(QStringLiteral("loginThirdParty"));
  auto* column = new QVBoxLayout(thirdParty_);
  column->setContentsMargins(0, t.spacing.l, 0, 0);
  column->setSpacing(t.spacing.m);
  column->addWidget(new DividerWithText(i18n::tr(u"login_third_party_divider"), thirdParty_));
  googleButton_ = providerButton(i18n::tr(u"login_google_btn"), "loginGoogleButton", thirdParty_);
  appleButton_ = providerButton(i18n::tr(u"login_apple_btn"), "loginAppleButton", thirdParty_);
  connect(googleButton_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->loginWithGoogle();
  });
  connect(appleButton_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->loginWithApple();
  });
  column->addWidget(new core::FeatureGate(QStringLiteral("auth_google_login"), googleButton_,
                                          thirdParty_, registry));
  column->addWidget(new core::FeatureGate(QStringLiteral("auth_apple_login"), appleButton_,
                                          thirdParty_, registry));
  return thirdParty_;
}

// Measures the whole window and not the page. A window of 720 px counts as wide, one of 719 px
// does not.
bool LoginPage::isWideLayout() const {
  return window()->width() >= kLoginWideMinWidth;
}

// QR mode comes either from the way the page was entered, at any width, or from the open panel in
// a wide window. qrPanelShown_ stays set when the window gets narrow, so on a normal entry the
// form comes back below 720 px and the panel returns once the window is wide again.
bool LoginPage::isQrMode() const {
  return entryMode_ == LoginEntryMode::qrScan || (isWideLayout() && qrPanelShown_);
}

void LoginPage::setQrPanelShown(bool shown) {
  qrPanelShown_ = shown;
  refresh();
}

void LoginPage::open(const QString& route) {
  // A link to the screen already shown does nothing.
  if (core::RootRouteNavigator::isRouteActive(route)) return;
  if (core::Router* router = core::Router::root()) router->toNamed(route);
}

// Can be called at any time and as often as needed, since it works everything out from the current
// state and keeps only qrActive_ and the built panel between calls. Once the controller is gone it
// leaves the widgets as they are.
void LoginPage::refresh() {
  if (!controller_) return;
  const bool loading = controller_->isLoading();
  const bool wide = isWideLayout();
  const bool qrMode = isQrMode();
  form_->setVisible(!qrMode);
  loginRow_->setVisible(!qrMode);
  thirdParty_->setVisible(!qrMode);
  links_->setVisible(!qrMode);
  links_->setEnabled(!loading);

  const QString error = controller_->errorText();
  // The error belongs to the password form: a QR sign-in reports its own failures in its panel.
  errorBox_->parentWidget()->setVisible(!error.isEmpty() && !qrMode);
  errorText_->setText(error);
  // The offer is inside the error box, so it can be seen only while the box is shown, whatever
  // this flag says.
  crossRegion_->setVisible(controller_->showCrossRegionHint());
  crossRegionButton_->setText(
      i18n::tr(u"login_cross_region_switch_btn",
               {{QStringLiteral("region"), regionDisplayName(controller_->otherRegion())}}));

  consent_->setAccepted(agreementAccepted_);
  consent_->setErrorText(agreementError_);
  consent_->setRowEnabled(!loading);

  // Without the agreement the button is disabled, but Return in the password field still reaches
  // submitLogin(), which then shows why nothing happens.
  loginButton_->setEnabled(!loading && agreementAccepted_);
  // The label is emptied while loading because the spinner is drawn in the middle of the same
  // button.
  loginButton_->setText(loading ? QString() : i18n::tr(u"login_btn"));
  spinner_->setVisible(loading);
  storingText_->setVisible(loading && controller_->isStoringSignIn() && !qrMode);
  googleButton_->setEnabled(!loading && agreementAccepted_);
  appleButton_->setEnabled(!loading && agreementAccepted_);

  qrToggle_->setVisible(wide);
  qrToggle_->setEnabled(agreementAccepted_);
  qrToggle_->setText(qrPanelShown_ ? i18n::tr(u"login_qr_toggle_hide")
                                   : i18n::tr(u"login_qr_toggle_show"));
  const bool panelRuns = wide && qrPanelShown_;
  // Built on the first opening and then kept; later calls only show or hide it. It goes in
  // directly after the toggle, so with the toggle at index 14 the panel gets 15 and the hint stays
  // below.
  if (panelRuns && !qrPanel_ && qr_) {
    qrPanel_ = new QrLoginPanel(*qr_, qrToggle_->parentWidget());
    column_->insertWidget(column_->indexOf(qrToggle_) + 1, qrPanel_);
  }
  if (qrPanel_) qrPanel_->setVisible(panelRuns);
  // qrActive_ remembers the last order given, so the many calls of refresh() lead to one
  // activate() or deactivate() per change. Opening the panel at 800 px activates, narrowing the
  // window to 700 px deactivates, and widening it again activates once more. The flag is set
  // before the call, so a refresh() started from within it does not repeat the order.
  if (panelRuns && !qrActive_) {
    qrActive_ = true;
    if (qr_) qr_->activate();
  } else if (!panelRuns && qrActive_) {
    qrActive_ = false;
    if (qr_) qr_->deactivate();
  }
}

// A resize can cross the 720 px limit, which changes the QR toggle, the panel and the form
// together.
void LoginPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refresh();
}

void LoginPage::fillSavedCredentials(bool force) {
  if (!controller_) return;
  QPointer<LoginPage> self = this;
  // The credentials arrive later, so the fields are tested for being empty at that moment and not
  // when the load starts. Text typed in the meantime is kept, unless the fill is forced.
  controller_->loadSavedCredentials().then(this, [self, force](SavedLoginCredentials saved) {
    if (!self) return;
    if (force || self->account_->text().isEmpty()) {
      self->account_->setText(saved.account);
      self->account_->setCursorPosition(saved.account.size());
    }
    if (force || self->password_->text().isEmpty()) {
      self->password_->setText(saved.password);
      self->password_->setCursorPosition(saved.password.size());
    }
  });
}

void LoginPage::chooseRegion(http::AppRegion region) {
  if (!controller_) return;
  // The region goes first because fillSavedCredentials() passes none and relies on the
  // controller's current one. The fill is forced because the fields may still hold the former
  // region's credentials, which an unforced fill would leave in place.
  controller_->switchRegion(region);
  fillSavedCredentials(true);
}

void LoginPage::submitLogin() {
  // Return in the password field gets here even while the login button is disabled. The message
  // stays in agreementError_ until the agreement is accepted, and refresh() puts it on the consent
  // row.
  if (!agreementAccepted_) {
    agreementError_ = i18n::tr(u"auth_app_agreement_required");
    qrPanelShown_ = false;
    refresh();
    return;
  }
  // The texts go to the controller exactly as typed; the page does not trim them or test for empty
  // fields.
  if (controller_) controller_->login(account_->text(), password_->text(), remember_);
}

} // namespace yorb::auth
