/*
 * Lays out the me page as one column of cards in a scroll area: the profile header, the settings
 * entries, the account switch and the log-out button. The header redraws itself from the
 * controller and the auth service whenever one of the watched properties changes, always through
 * refresh(). Taps either open a named route on the root router or call the MePageController, which
 * both widgets are given and do not create. Colours that the child widgets do not fetch themselves
 * are set again on each theme change, and the version text is filled in when its load completes.
 */
#include "settings/ui/MePage.h"

#include "auth/AuthService.h"
#include "core/async/Task.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/text/ElidedText.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/views/AvatarColor.h"
#include "core/views/VersionText.h"
#include "settings/MePageController.h"
#include "settings/ui/MeAvatar.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace yorb::settings {

namespace {

constexpr int kAvatarSide = 68;
constexpr qreal kAvatarRadius = 16;
constexpr int kCardInset = 12;
constexpr int kMaxContentWidth = 720;
// The log-out button's danger red.
const QColor kDangerColor = QColor::fromRgba(0xFFD64949);

void openRoute(const QString& name) {
  // Without a root router the tap does nothing.
  if (core::Router* router = core::Router::root()) router->toNamed(name);
}

// An entry's icon on a rounded tile tinted with the entry's colour.
class TintedIcon : public QWidget {
public:
  TintedIcon(theme::AppIcon icon, QColor color, QWidget* parent)
      : QWidget(parent), icon_(icon), color_(color) {
    setFixedSize(34, 34);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The tile is the entry's own colour at 16 % opacity, so the card behind it shows through and
    // one colour serves both tile and icon.
    p.setBrush(theme::withOpacity(color_, 0.16));
    p.drawRoundedRect(QRectF(rect()), 9, 9);
    // On a dark page the deeper colours of the set need lifting to stay legible.
    const bool dark = core::themeOf(this).palette.brightness == theme::Brightness::dark;
    core::paintIcon(p, QRectF(rect()), icon_, 20, dark ? color_.lighter(150) : color_);
  }

private:
  theme::AppIcon icon_;
  QColor color_;
};

// A card's rounded surface, 12 px from the sides, like the settings cards.
void paintCard(QWidget* widget) {
  const theme::Theme& t = core::themeOf(widget);
  QPainter p(widget);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The inset is painted, not laid out: a widget 720 px wide gets a surface 696 px wide. Children
  // must therefore add kCardInset to their own margins to stay on the surface.
  shape.addRoundedRect(QRectF(widget->rect()).adjusted(kCardInset, 0, -kCardInset, 0), t.radii.card,
                       t.radii.card);
  p.fillPath(shape, t.palette.surface);
}

class PlainCard : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override { paintCard(this); }
};

} // namespace

// The introduction in at most three lines, the last one ending in an ellipsis when cut.
class MeIntroductionLabel : public QWidget {
public:
  explicit MeIntroductionLabel(QWidget* parent) : QWidget(parent) {
    // The layout asks for heightForWidth() only when the size policy says so, hence the flag here
    // besides the hasHeightForWidth() override.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void setText(const QString& text) {
    text_ = text;
    // The new text may wrap to another number of lines, so the layout has to ask for the height
    // again; update() alone would repaint in the old space.
    updateGeometry();
    update();
  }
  const QString& text() const { return text_; }
  bool hasHeightForWidth() const override { return true; }
  // The height follows from the same line breaking that paintEvent() uses, so what is drawn fits
  // exactly: text that wraps to two lines takes two line spacings, text that would need five takes
  // three, and empty text takes 0.
  int heightForWidth(int width) const override {
    const QStringList lines = linesAt(width);
    return int(lines.size()) * QFontMetrics(font()).lineSpacing();
  }
  QSize sizeHint() const override { return {200, heightForWidth(200)}; }
  // A width of 0 lets the header shrink freely, while the height for the current width keeps
  // wrapped lines from being squeezed away.
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
  bool event(QEvent* event) override {
    // The font and colour come from the theme found through the widget, so they are fetched when
    // Qt polishes it before the first show and again whenever it gets another parent.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) restyle();
    return QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(color_);
    const int line = QFontMetrics(font()).lineSpacing();
    // QPainter takes the alignment as relative to its own layout direction, which changes with
    // each line below; the visual side is worked out once from the widget's direction.
    int y = 0;
    // Lines start on the interface's leading side and run in their own text's direction.
    const Qt::Alignment start = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft);
    for (const QString& text : linesAt(width())) {
      p.setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
      p.drawText(QRect(0, y, width(), line), start | Qt::AlignVCenter, text);
      y += line;
    }
  }

public:
  QStringList lines() const { return linesAt(width()); }
  void restyle() {
    const theme::Theme& t = core::themeOf(this);
    const theme::TextStyle style = t.text.bodySmall.withColor(t.palette.secondaryText);
    setFont(t.font(style));
    color_ = style.color;
    // Another font changes both the line breaks and the line height, so a theme change needs a new
    // layout as well as a repaint.
    updateGeometry();
    update();
  }

private:
  QStringList linesAt(int width) const {
    // Before the first layout the width can be 0; no lines are computed then, and the height comes
    // out as 0.
    if (text_.isEmpty() || width <= 0) return {};
    // Three is the limit for the height, the painting and lines() alike, since all of them get
    // their lines here.
    return text::elidedLines(text_, font(), width, 3);
  }
  QString text_;
  QColor color_;
};

MeProfileHeader::MeProfileHeader(MePageController& controller, QWidget* parent)
    : QWidget(parent), controller_(&controller) {
  setObjectName(QStringLiteral("meProfileHeader"));
  auto* row = new QHBoxLayout(this);
  // The side margins count from the widget's edge, so kCardInset comes first: 28 px on the left is
  // 16 px inside the painted card, 20 px on the right is 8 px inside it.
  row->setContentsMargins(kCardInset + 16, 16, kCardInset + 8, 16);
  row->setSpacing(14);
  avatar_ = new MeAvatar(kAvatarSide, kAvatarRadius, true, this);
  avatar_->setObjectName(QStringLiteral("meHeaderAvatar"));
  row->addWidget(avatar_, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  name_ = new core::ElidedLabel(
      QString(), [](const theme::Theme& t) { return t.text.titleMedium.withWeight(700); }, this);
  name_->setObjectName(QStringLiteral("meHeaderName"));
  handle_ = new core::ElidedLabel(
      QString(),
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      this);
  handle_->setObjectName(QStringLiteral("meHeaderHandle"));
  email_ = new core::ElidedLabel(
      QString(),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      this);
  email_->setObjectName(QStringLiteral("meHeaderEmail"));
  introduction_ = new MeIntroductionLabel(this);
  introduction_->setObjectName(QStringLiteral("meHeaderIntroduction"));
  texts->addWidget(name_);
  texts->addWidget(handle_);
  texts->addWidget(email_);
  texts->addSpacing(2);
  texts->addWidget(introduction_);
  // Takes up the spare height, so the texts stay together at the top beside the avatar when the
  // introduction is short or hidden.
  texts->addStretch(1);
  row->addLayout(texts, 1);

  edit_ = new core::IconButton(theme::AppIcon::edit, i18n::tr(u"me_edit_profile"), this);
  edit_->setObjectName(QStringLiteral("meEditProfile"));
  row->addWidget(edit_, 0, Qt::AlignTop);

  connect(avatar_, &MeAvatar::tapped, this, [this] {
    if (controller_) controller_->showAvatarDialog();
  });
  connect(edit_, &QAbstractButton::clicked, this, [this] {
    if (controller_) controller_->editProfile();
  });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] {
    // The introduction keeps its font and colour in members, which a plain repaint would not
    // renew; update() then redraws the card's surface in the new colour.
    introduction_->restyle();
    update();
  });

  const auto follow = [this] { refresh(); };
  // A notifier stays registered only as long as the object returned by addNotifier() lives, so
  // each one is kept in watches_. Dropping one would silently end the updates for its property.
  watches_.reserve(3);
  watches_.push_back(controller.bindableUploadingAvatar().addNotifier(follow));
  watches_.push_back(controller.bindableAvatarVersion().addNotifier(follow));
  // Without an auth service there is no user to watch; the two controller properties still are.
  if (auth::AuthService* auth = controller.authService())
    watches_.push_back(auth->bindableUser().addNotifier(follow));
  // addNotifier() does not call its handler on registration, so the first content has to be set by
  // hand.
  refresh();
}

// Sets all of the header anew, whichever property changed, so no notifier needs to know what it
// stands for. It may run at any time and as often as needed, because it only copies the current
// state into the widgets.
void MeProfileHeader::refresh() {
  if (!controller_) return;
  auth::AuthService* auth = controller_->authService();
  // With no auth service the texts are made for no user, the same path as for a service whose user
  // is empty.
  const MeHeaderTexts texts = meHeaderTexts(auth ? auth->user() : std::nullopt);
  name_->setText(texts.name);
  handle_->setText(texts.handle);
  email_->setText(texts.email);
  introduction_->setText(texts.introduction);
  // Hiding the empty label also removes its share of the layout's spacing.
  introduction_->setVisible(!texts.introduction.isEmpty());
  // The URL is asked for on every refresh, so a changed avatar version can yield another one;
  // MeAvatar sets it on the image only if it differs from the current one.
  avatar_->setContent(controller_->avatarUrl(texts.rawAvatarUrl), avatarPreviewName(texts.name),
                      texts.avatarColorKey);
  avatar_->setBusy(controller_->isUploadingAvatar());
}

QString MeProfileHeader::nameText() const {
  return name_->text();
}

QString MeProfileHeader::handleText() const {
  return handle_->text();
}

QString MeProfileHeader::emailText() const {
  return email_->text();
}

QString MeProfileHeader::introductionText() const {
  // isVisibleTo() asks whether the label would show if the header did. Plain isVisible() would be
  // false while the page itself is out of sight, and the text would seem missing.
  return introduction_->isVisibleTo(this) ? introduction_->text() : QString();
}

QStringList MeProfileHeader::introductionLines() const {
  return introduction_->isVisibleTo(this) ? introduction_->lines() : QStringList();
}

void MeProfileHeader::paintEvent(QPaintEvent*) {
  paintCard(this);
}

MePage::MePage(MePageController& controller, QWidget* parent)
    : QWidget(parent), controller_(&controller) {
  setObjectName(QStringLiteral("mePage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new core::PageAppBar(i18n::tr(u"nav_settings"), false, this));

  auto* content = new QWidget;
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(0, 12, 0, 24);
  auto* column = new QVBoxLayout;
  column->setSpacing(16);
  auto* holder = new QWidget(content);
  // In a wider window the layout centres the holder: at 1000 px it is 720 px wide with 140 px free
  // on each side.
  holder->setMaximumWidth(kMaxContentWidth);
  holder->setLayout(column);
  column->setContentsMargins(0, 0, 0, 0);
  centre->addWidget(holder, 1);

  header_ = new MeProfileHeader(controller, holder);
  column->addWidget(header_);

  struct Entry {
    const char16_t* title;
    const char* name;
    theme::AppIcon icon;
    const char* route; // null: the own QR card
  };
  // The about entry has to stay last, because the version label is attached to entries_.last()
  // further down. A new entry goes before it.
  const Entry table[] = {
      {u"me_account_settings", "meAccountSettings", theme::AppIcon::person, "/settings"},
      {u"me_my_qr", "meMyQr", theme::AppIcon::qrCode, nullptr},
      {u"me_change_password", "meChangePassword", theme::AppIcon::lock, "/change-password"},
      {u"me_notification", "meNotifications", theme::AppIcon::notifications,
       "/settings/notifications"},
      {u"me_privacy", "mePrivacy", theme::AppIcon::shield, "/settings/privacy"},
      {u"me_storage", "meStorage", theme::AppIcon::storage, "/settings/storage"},
      {u"me_help", "meHelp", theme::AppIcon::helpOutline, "/settings/help"},
      {u"me_about", "meAbout", theme::AppIcon::info, "/settings/about"},
  };
  QList<QWidget*> rows;
  int index = 0;
  for (const Entry& entry : table) {
    // The about row shows the version at its end, so it gets no chevron.
    const bool about = QLatin1String(entry.name) == QLatin1String("meAbout");
    auto* tile = new core::SettingsTile(
        i18n::tr(entry.title), QString(), std::nullopt,
        about ? std::nullopt : std::optional<theme::AppIcon>(theme::AppIcon::chevronRight));
    tile->setObjectName(QLatin1String(entry.name));
    tile->setTappable(true);
    // The palette of the avatars gives the eight entries eight distinct colours.
    const QColor color = core::avatarPalette()[std::size_t(index++) % core::avatarPalette().size()];
    // The icon goes before everything the tile has laid out itself. This relies on the tile using
    // a box layout; with another kind the cast gives null and the row simply has no icon.
    if (auto* line = qobject_cast<QBoxLayout*>(tile->layout()))
      line->insertWidget(0, new TintedIcon(entry.icon, color, tile), 0, Qt::AlignVCenter);
    if (entry.route) {
      const QString route = QLatin1String(entry.route);
      connect(tile, &core::SettingsTile::tapped, this, [route] { openRoute(route); });
    } else {
      connect(tile, &core::SettingsTile::tapped, this, [this] {
        if (controller_) controller_->openMyQrCard();
      });
    }
    entries_ << tile;
    rows << tile;
  }
  // The dashes stand until the version has been loaded.
  version_ = new core::ThemedLabel(QStringLiteral("--"), [](const theme::Theme& t) {
    return t.text.bodyMedium.withColor(t.palette.secondaryText);
  });
  version_->setObjectName(QStringLiteral("meAboutVersion"));
  entries_.last()->setTrailingWidget(version_);
  column->addWidget(core::settingsCard(rows, holder));

  // The accounts this profile remembers, switched between without signing in again.
  switchAccount_ = new core::SettingsTile(i18n::tr(u"account_switch_title"), QString(),
                                          std::nullopt, theme::AppIcon::chevronRight);
  switchAccount_->setObjectName(QStringLiteral("meSwitchAccount"));
  switchAccount_->setTappable(true);
  // After the loop index is 8, so this row takes the palette colour at 8 modulo the palette's
  // size, the next one in turn after the entries.
  if (auto* line = qobject_cast<QBoxLayout*>(switchAccount_->layout()))
    line->insertWidget(
        0,
        new TintedIcon(theme::AppIcon::group,
                       core::avatarPalette()[std::size_t(index) % core::avatarPalette().size()],
                       switchAccount_),
        0, Qt::AlignVCenter);
  connect(switchAccount_, &core::SettingsTile::tapped, this,
          [] { openRoute(QStringLiteral("/settings/accounts")); });
  column->addWidget(core::settingsCard({switchAccount_}, holder));

  auto* logoutCard = new PlainCard(holder);
  auto* logoutRow = new QHBoxLayout(logoutCard);
  // The card paints its surface kCardInset in from each side, so the same margin keeps the button
  // and its hover background on it.
  logoutRow->setContentsMargins(kCardInset, 4, kCardInset, 4);
  logout_ = new QPushButton(i18n::tr(u"me_logout"), logoutCard);
  logout_->setObjectName(QStringLiteral("meLogout"));
  logout_->setCursor(Qt::PointingHandCursor);
  logout_->setFlat(true);
  logout_->setMinimumHeight(48);
  logout_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  logoutRow->addWidget(logout_);
  column->addWidget(logoutCard);
  column->addStretch(1);

  QScrollArea* scroll = core::makeVerticalScrollArea(content, this);
  // The tab page lives as long as the home shell, so its scroll position is kept with it.
  scroll->setObjectName(QStringLiteral("home_profile_scroll"));
  outer->addWidget(scroll, 1);

  // Runs once below and then on each theme change. The style sheet gives the button fixed colour
  // values, which do not follow the theme by themselves, and the background has to reach both the
  // content and the viewport behind it.
  const auto restyle = [this, content, scroll] {
    const theme::Theme& t = core::themeOf(this);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, t.palette.background);
    for (QWidget* w : {content, scroll->viewport()}) {
      w->setPalette(palette);
      w->setAutoFillBackground(true);
    }
    theme::TextStyle style = t.text.bodyLarge.withWeight(600).withColor(kDangerColor);
    logout_->setFont(t.font(style));
    // The text colour is written without alpha, as #d64949. The hover colour needs the form with
    // alpha, or the 8 % tint would come out as solid red.
    logout_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }"
                       "QPushButton:hover { background: %2; border-radius: 8px; }")
            .arg(kDangerColor.name(QColor::HexRgb),
                 theme::withOpacity(kDangerColor, 0.08).name(QColor::HexArgb)));
  };
  restyle();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, restyle);

  connect(logout_, &QPushButton::clicked, this, [this] {
    if (controller_) controller_->confirmLogout();
  });

  // The load may complete after the label is gone; the guarded pointer is null then and the text
  // is dropped.
  QPointer<QLabel> version = version_;
  core::loadAppVersionText().then(this, [version](QString text) {
    if (version) version->setText(text);
  });

  // Comes last, when the header's notifiers and all widgets are in place, so changes the
  // controller makes from here on reach them.
  controller.onReady();
}

QString MePage::versionText() const {
  return version_->text();
}

} // namespace yorb::settings
