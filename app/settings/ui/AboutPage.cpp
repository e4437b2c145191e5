/*
 * Builds the about page: a card with the logo, the name, the version chip and a hint, then link
 * tiles to the service's documents. The page state holds the version text and the checking flag,
 * and property notifiers copy both into the chip. A click or key press on the chip emits `tapped`,
 * which starts a check on the state; the outcome comes back through the same notifiers. The chip
 * still emits `tapped` while its spinner shows. Loading the version is the constructor's last
 * step, after the notifiers are in place.
 */
#include "settings/ui/AboutPage.h"

#include "core/i18n/Translations.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "settings/AboutPageState.h"
#include "settings/ServiceSiteLinks.h"
#include "settings/ui/SettingsPageParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyNotifier>
#include <QVBoxLayout>

namespace yorb::settings {

namespace {

constexpr int kLogoSize = 72;
constexpr qreal kLogoRadius = 16;

// The logo with rounded corners, drawn at twice its size for sharp edges on dense screens.
QPixmap roundedLogo() {
  const QPixmap source(QStringLiteral(":/assets/icons/app_logo.png"));
  const int pixels = kLogoSize * 2;
  QPixmap logo(pixels, pixels);
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, pixels, pixels), kLogoRadius * 2, kLogoRadius * 2);
  p.setClipPath(clip);
  // If the image cannot be loaded the pixmap stays transparent but keeps its size, so the layout
  // does not shift.
  if (!source.isNull()) p.drawPixmap(QRect(0, 0, pixels, pixels), source);
  // Ends the painting before the pixmap is changed and returned.
  p.end();
  // Lets the 144 pixels count as 72 logical ones; without it the logo would be too large for its
  // 72 pixel label.
  logo.setDevicePixelRatio(2);
  return logo;
}

} // namespace

// --- VersionChip ---

VersionChip::VersionChip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("aboutVersionChip"));
  setCursor(Qt::PointingHandCursor);
  // Focus comes by Tab as well as by click; without it `keyPressEvent` would get no keys.
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 5, 10, 5);
  row->setSpacing(6);
  text_ = new core::ThemedLabel(
      QStringLiteral("--"),
      [](const theme::Theme& t) { return t.text.labelLarge.withColor(t.colors.primary); }, this);
  text_->setObjectName(QStringLiteral("aboutVersionText"));
  row->addWidget(text_);
  icon_ = new core::IconView(theme::AppIcon::autorenew, 16, this);
  row->addWidget(icon_);
  spinner_ = new core::CircularProgressIndicator(14, 2, this);
  spinner_->setObjectName(QStringLiteral("aboutVersionSpinner"));
  spinner_->hide();
  row->addWidget(spinner_);
  // The icon is given a plain colour, not a function of the theme as the label is, so it has to be
  // coloured once now and again at each theme change.
  const auto recolour = [this] { icon_->setColor(core::themeOf(this).colors.primary); };
  recolour();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, recolour);
}

void VersionChip::setText(const QString& text) {
  text_->setText(text);
}

QString VersionChip::text() const {
  return text_->text();
}

void VersionChip::setChecking(bool checking) {
  icon_->setVisible(!checking);
  spinner_->setVisible(checking);
}

bool VersionChip::showsSpinner() const {
  // `isHidden` reports the chip's own choice; `isVisible` would also be false while the page
  // itself is not shown.
  return !spinner_->isHidden();
}

void VersionChip::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset of half a pixel keeps the edge inside the widget. A chip 28 high gives a pill 27
  // high with a radius of 13.5, so its ends are half circles.
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  // The stronger tint is the only sign of keyboard focus, as no ring is drawn.
  p.setBrush(theme::withOpacity(t.colors.primary, hasFocus() ? 0.18 : 0.10));
  p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

void VersionChip::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the chip before the release does not count as a tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Q_EMIT tapped();
  QWidget::mouseReleaseEvent(event);
}

void VersionChip::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // A handled key returns without the base class, which would pass the event on to the parent.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    Q_EMIT tapped();
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- AboutPage ---

struct AboutPage::Watch {
  // A notifier drops its callback when it is destroyed, so both are kept as long as the page. They
  // go with the page's own members, before QWidget deletes the child chip, so no callback reaches
  // a deleted chip.
  QPropertyNotifier version;
  QPropertyNotifier checking;
};

AboutPage::AboutPage(core::ServiceRegistry* registry, QWidget* parent)
    : QWidget(parent), state_(new AboutPageState(registry, this)), watch_(new Watch) {
  setObjectName(QStringLiteral("aboutPage"));
  QVBoxLayout* column = settingsPageFrame(this, i18n::tr(u"me_about"));

  auto* card = new core::SettingsCard(this);
  card->setObjectName(QStringLiteral("aboutCard"));
  auto* body = new QWidget(card);
  auto* stack = new QVBoxLayout(body);
  stack->setContentsMargins(16, 24, 16, 20);
  stack->setSpacing(10);
  auto* logo = new QLabel(body);
  logo->setObjectName(QStringLiteral("aboutLogo"));
  logo->setPixmap(roundedLogo());
  logo->setFixedSize(kLogoSize, kLogoSize);
  stack->addWidget(logo, 0, Qt::AlignHCenter);
  auto* name = new core::ThemedLabel(
      i18n::tr(u"app_name"),
      [](const theme::Theme& t) { return t.text.titleLarge.withWeight(700); }, body);
  name->setAlignment(Qt::AlignHCenter);
  stack->addWidget(name, 0, Qt::AlignHCenter);
  chip_ = new VersionChip(body);
  stack->addWidget(chip_, 0, Qt::AlignHCenter);
  auto* hint = new core::ThemedLabel(
      i18n::tr(u"update_check_hint"),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      body);
  hint->setObjectName(QStringLiteral("aboutUpdateHint"));
  hint->setAlignment(Qt::AlignHCenter);
  hint->setWordWrap(true);
  stack->addWidget(hint);
  card->addRow(body);
  column->addWidget(card);

  column->addWidget(
      settingsLinkTile(i18n::tr(u"privacy_policy_title"), i18n::tr(u"privacy_policy_subtitle"),
                       serviceSiteUrl(QString::fromLatin1(kPrivacyPolicyPath)), registry, this));
  column->addWidget(
      settingsLinkTile(i18n::tr(u"privacy_terms_title"), i18n::tr(u"privacy_terms_subtitle"),
                       serviceSiteUrl(QString::fromLatin1(kTermsOfServicePath)), registry, this));
  column->addWidget(
      settingsLinkTile(i18n::tr(u"help_support_title"), i18n::tr(u"help_support_subtitle"),
                       serviceSiteUrl(QString::fromLatin1(kSupportPath)), registry, this));
  column->addStretch(1);

  watch_->version =
      state_->bindableVersionText().addNotifier([this] { chip_->setText(state_->versionText()); });
  watch_->checking =
      state_->bindableChecking().addNotifier([this] { chip_->setChecking(state_->checking()); });
  // A notifier runs only on later changes, so the text the state already has is copied once by
  // hand.
  chip_->setText(state_->versionText());
  connect(chip_, &VersionChip::tapped, state_,
          [this] { core::Task<void> checking = state_->checkForUpdates(); });
  core::Task<void> loading = state_->loadVersion();
}

// Defined here because the unique_ptr needs the full `Watch` type to delete it, and the header
// only declares it.
AboutPage::~AboutPage() = default;

} // namespace yorb::settings
