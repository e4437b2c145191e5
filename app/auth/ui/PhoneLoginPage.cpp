/*
 * Shows one form for two purposes, signing in by phone and binding a phone number, chosen by the
 * route's arguments. Each field passes its edits to PhoneLoginController, and the buttons only
 * call the controller. Its properties report back through notifiers to refresh(), which sets what
 * is visible, enabled and busy, so the page holds no form state of its own. The file also paints
 * three parts itself: the region notice, the country code box and the captcha picture.
 */
#include "auth/ui/PhoneLoginPage.h"

#include "auth/AuthMethods.h"
#include "auth/ui/AuthFormParts.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/SharedViews.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QStylePainter>
#include <QVBoxLayout>

namespace yorb::auth {

namespace {

// Shared by the country box and the send button, so the phone and code fields beside them come out
// equally wide.
constexpr int kRowWidth = 130;
constexpr int kSubmitHeight = 48;

// The framed notice of a region without phone sign-in.
class NoticeFrame : public QWidget {
public:
  explicit NoticeFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("phoneRegionNotice"));
    const theme::Theme& t = core::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(t.spacing.m, t.spacing.s + 2, t.spacing.m, t.spacing.s + 2);
    row->setSpacing(t.spacing.s);
    auto* icon = new core::IconView(theme::AppIcon::infoOutline, 18, this);
    icon->setColor(t.colors.primary);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new core::ThemedLabel(
        i18n::tr(u"phone_login_disabled_region"),
        [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.palette.text); }, this);
    text->setWordWrap(true);
    row->addWidget(text, 1);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(QPen(theme::withOpacity(t.colors.primary, 0.35), 1));
    p.setBrush(theme::withOpacity(t.colors.primary, t.isDark() ? 0.16 : 0.07));
    // The half-pixel inset keeps the 1 px outline sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.banner,
                      t.radii.banner);
  }
};

// The entries show the code, two spaces and the name; the closed field only the code.
class CountryCodeBox : public QComboBox {
public:
  explicit CountryCodeBox(QWidget* parent) : QComboBox(parent) {
    // The code is stored as the entry's data next to the longer text. The closed field, the search
    // for the starting entry and the value sent to the controller all use that data, so the text
    // can change freely.
    for (const PhoneCountryCode& entry : phoneCountryCodes())
      addItem(entry.code + QStringLiteral("  ") + entry.name, entry.code);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Changes only the copy of the style option used for this painting, so the style draws the
    // short code while the entry keeps its full text. With nothing selected the data is empty and
    // so is the label.
    option.currentText = currentData().toString();
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    p.drawControl(QStyle::CE_ComboBoxLabel, option);
    // The field-like look has no drop-down button: a small caret says it opens a list.
    const theme::Theme& t = core::themeOf(this);
    // The caret is 9 px wide and 5 px high. Its tip lies 2.5 px below the middle and its base 2.5
    // px above, which centres it; in a box 130 px wide the tip is at x = 114.
    const QPointF tip(width() - 16, height() / 2.0 + 2.5);
    QPainterPath caret;
    caret.moveTo(tip + QPointF(-4.5, -5));
    caret.lineTo(tip + QPointF(4.5, -5));
    caret.lineTo(tip);
    caret.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(caret,
               isEnabled() ? t.palette.secondaryText : theme::withOpacity(t.palette.text, 0.38));
  }
};

} // namespace

PhoneCaptchaBox::PhoneCaptchaBox(QWidget* parent)
    : QWidget(parent), ring_(new core::CircularProgressIndicator(18, 2, this)) {
  setObjectName(QStringLiteral("phoneCaptchaBox"));
  setFixedSize(110, 44);
  setCursor(Qt::PointingHandCursor);
  // Placed by hand in the fixed 110 by 44 box, at (46, 13).
  ring_->move((110 - 18) / 2, (44 - 18) / 2);
  ring_->hide();
}

// refresh() calls this on every change, even for a key typed in another field, so the picture is
// decoded only when its text differs from the last one.
void PhoneCaptchaBox::setState(const QString& picture, bool loading) {
  if (picture != picture_) {
    picture_ = picture;
    // What follows the last "," holds the Base64 of a data URI and of a bare text alike.
    const qsizetype comma = picture.lastIndexOf(QLatin1Char(','));
    const std::optional<QByteArray> bytes =
        decodeBase64DataUri(comma >= 0 ? picture.mid(comma + 1) : picture);
    // Starts as a null image, so a picture that cannot be decoded removes the former one instead
    // of leaving it on show.
    QImage decoded;
    if (bytes) decoded.loadFromData(*bytes);
    image_ = decoded;
  }
  loading_ = loading;
  // The ring appears only while there is no picture at all; during a reload the old picture stays
  // visible as long as the controller still supplies it.
  ring_->setVisible(picture_.isEmpty() && loading_);
  update();
}

// Paints one of three states over the rounded background: the picture, nothing but the background
// while the ring turns, or the failure text when there is neither a picture nor a load in
// progress.
void PhoneCaptchaBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const theme::Theme& t = core::themeOf(this);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 8, 8);
  p.setClipPath(clip);
  p.fillRect(rect(), t.palette.inputFill);
  if (!image_.isNull()) {
    // Stretches the picture to the whole box without keeping its proportions.
    p.drawImage(QRectF(rect()), image_);
    return;
  }
  if (picture_.isEmpty() && !loading_) {
    p.setPen(t.palette.secondaryText);
    p.setFont(t.font(t.text.bodySmall));
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap,
               i18n::tr(u"captcha_fetch_failed"));
  }
}

// Counts as a click only when the left button is released inside the box, so dragging out cancels
// it. While a picture loads clicks are ignored, which prevents a second request.
void PhoneCaptchaBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      !loading_)
    Q_EMIT clicked();
}

PhoneLoginPage::PhoneLoginPage(const core::RouteInstance& route, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("phoneLoginPage"));
  controller_ = routeController<PhoneLoginController>(route, this);
  // Decided once for the page's life. It selects the title, subtitle and submit label, leaves out
  // the link to the password sign-in when binding, and keeps the region notice hidden.
  mode_ = phoneFlowModeFor(route.arguments);
  const bool bind = mode_ == PhoneFlowMode::bind;
  const theme::Theme& t = core::themeOf(this);
  QVBoxLayout* column =
      buildAuthPage(this, bind ? i18n::tr(u"phone_bind_title") : i18n::tr(u"phone_login_title"),
                    nullptr, "phoneLoginScroll");
  QWidget* host = column->parentWidget();

  // 1. Subtitle.
  auto* subtitle = new core::ThemedLabel(
      bind ? i18n::tr(u"phone_bind_subtitle") : i18n::tr(u"phone_login_subtitle"),
      [](const theme::Theme& th) { return th.text.bodyMedium.withColor(th.palette.secondaryText); },
      host);
  subtitle->setWordWrap(true);
  column->addWidget(subtitle);

  // 2. The region notice.
  notice_ = new NoticeFrame(host);
  column->addWidget(notice_);

  // 3. Country code and phone number.
  auto* phoneRow = new QHBoxLayout;
  phoneRow->setSpacing(t.spacing.s);
  country_ = new CountryCodeBox(host);
  country_->setObjectName(QStringLiteral("phoneCountryCode"));
  country_->setToolTip(i18n::tr(u"phone_login_country_code"));
  country_->setFixedSize(kRowWidth, kAuthFieldHeight);
  // findData() gives -1 for a code that is not in the list, and max() turns that into 0, the first
  // entry. The change signal is connected further down, so this selection is not sent to the
  // controller.
  country_->setCurrentIndex(std::max(0, country_->findData(controller_->countryCode())));
  phone_ = authField(i18n::tr(u"phone_login_phone_hint"), "phoneNumberField", host);
  phone_->setToolTip(i18n::tr(u"phone_login_phone_label"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // Numbers read left to right in any interface.
  phone_->setLayoutDirection(Qt::LeftToRight);
  core::attachDigitsOnlyInputFormatter(phone_);
  phoneRow->addWidget(country_);
  phoneRow->addWidget(phone_, 1);
  column->addLayout(phoneRow);

  // 4. The captcha row.
  captchaRow_ = new QWidget(host);
  captchaRow_->setObjectName(QStringLiteral("phoneCaptchaRow"));
  auto* captchaLine = new QHBoxLayout(captchaRow_);
  captchaLine->setContentsMargins(0, 0, 0, 0);
  captchaLine->setSpacing(t.spacing.s);
  captchaAnswer_ =
      authField(i18n::tr(u"auth_error_captcha_required"), "phoneCaptchaField", captchaRow_);
  captchaAnswer_->setToolTip(i18n::tr(u"auth_captcha"));
  captchaBox_ = new PhoneCaptchaBox(captchaRow_);
  captchaLine->addWidget(captchaAnswer_, 1);
  captchaLine->addWidget(captchaBox_);
  column->addWidget(captchaRow_);

  // 5. The code row.
  auto* codeRow = new QHBoxLayout;
  codeRow->setSpacing(t.spacing.s);
  code_ = authField(QStringLiteral("6"), "phoneCodeField", host);
  code_->setPlaceholderText(i18n::tr(u"phone_login_code_label"));
  code_->setInputMethodHints(Qt::ImhDigitsOnly);
  code_->setLayoutDirection(Qt::LeftToRight);
  core::attachDigitsOnlyInputFormatter(code_);
  // Together with the digits-only formatter this limits the field to a code of kSmsCodeLength
  // digits.
  code_->setMaxLength(kSmsCodeLength);
  send_ = new BusyButton(i18n::tr(u"phone_login_send_code"), 16, host);
  send_->setObjectName(QStringLiteral("phoneSendCode"));
  send_->setFixedSize(kRowWidth, kAuthFieldHeight);
  codeRow->addWidget(code_, 1);
  codeRow->addWidget(send_);
  column->addLayout(codeRow);

  // 6. Submit.
  submit_ = new BusyButton(bind ? i18n::tr(u"phone_bind_submit") : i18n::tr(u"phone_login_submit"),
                           20, host);
  submit_->setObjectName(QStringLiteral("phoneSubmit"));
  submit_->setProperty("variant", QStringLiteral("filled"));
  submit_->setFixedHeight(kSubmitHeight);
  column->addSpacing(t.spacing.s);
  column->addWidget(submit_);

  // 7. Back to the password sign-in.
  if (!bind) {
    auto* toEmail =
        authTextLink(i18n::tr(u"phone_login_switch_to_email"), "phoneSwitchToEmail", host);
    connect(toEmail, &QPushButton::clicked, this, [] {
      core::Router* router = core::Router::root();
      const core::RouteInstance* top = router ? router->current() : nullptr;
      if (!router) return;
      // The id is copied before navigating, because the route that top points to may change or go
      // once toNamed() has run. An empty id means there was no current route, and then nothing is
      // removed.
      const QString old = top ? top->id : QString();
      if (router->toNamed(QStringLiteral("/login")).isEmpty() && !old.isEmpty())
        router->removeRoute(old);
    });
    column->addWidget(toEmail, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);

  connect(country_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when nothing is selected, and such a change is not passed on.
    if (controller_ && index >= 0)
      controller_->setCountryCode(country_->itemData(index).toString());
  });
  connect(phone_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (controller_) controller_->setPhoneText(text);
  });
  connect(code_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (controller_) controller_->setSmsCode(text);
  });
  connect(captchaAnswer_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (controller_) controller_->setCaptchaAnswer(text);
  });
  // Clearing a filled field also emits textChanged, so the controller receives the empty answer
  // through the connection above.
  connect(controller_, &PhoneLoginController::captchaAnswerCleared, captchaAnswer_,
          &QLineEdit::clear);
  connect(captchaBox_, &PhoneCaptchaBox::clicked, this, [this] {
    if (!controller_) return;
    // An answer belongs to the picture it was read from. Clearing it first also empties the
    // controller's copy through textChanged, before the new picture is requested.
    captchaAnswer_->clear();
    controller_->refreshCaptcha();
  });
  connect(send_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->sendCode();
  });
  connect(submit_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->submit();
  });

  // Each returned notifier must be stored, since dropping it would end the watch at once. The
  // vector belongs to the page, so the watches end with it. A property that refresh() newly
  // depends on needs its own line below.
  const auto watch = [this](auto bindable) {
    watches_.push_back(bindable.addNotifier([this] { refresh(); }));
  };
  watch(controller_->bindableCountryCode());
  watch(controller_->bindablePhoneText());
  watch(controller_->bindableSmsCode());
  watch(controller_->bindableSendingCode());
  watch(controller_->bindableSubmitting());
  watch(controller_->bindableCountdown());
  watch(controller_->bindableCaptchaRequired());
  watch(controller_->bindableCaptchaLoading());
  watch(controller_->bindableCaptchaPicture());
  watch(controller_->bindableAuthMethods());
  watch(controller_->bindableAuthMethodsLoaded());
  takeKeyboardOnShow(this, phone_);
  // The notifiers stay silent until something changes, so the first state is applied here.
  refresh();
}

void PhoneLoginPage::refresh() {
  if (!controller_) return;
  const bool bind = mode_ == PhoneFlowMode::bind;
  // Waits until the sign-in methods are loaded, so the notice does not appear while it is still
  // unknown whether the region allows phone sign-in. Binding a number never shows it.
  notice_->setVisible(!bind && controller_->authMethodsLoaded() && !controller_->isPhoneAllowed());
  captchaRow_->setVisible(controller_->isCaptchaRequired());
  captchaBox_->setState(controller_->captchaPicture(), controller_->isCaptchaLoading());
  send_->setEnabled(controller_->canSendCode());
  send_->setBusy(controller_->isSendingCode());
  // The countdown is one of the watched properties, so the label is made again at each change of
  // its value.
  send_->setLabel(countdownLabel(controller_->countdown(), i18n::tr(u"phone_login_send_code")));
  // Enabled and busy are set separately: the controller's rule decides whether the button can be
  // pressed, and the busy state only says that a request is running.
  submit_->setEnabled(controller_->canSubmit());
  submit_->setBusy(controller_->isSubmitting());
}

} // namespace yorb::auth
