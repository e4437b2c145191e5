/*
 * Shows the account's device sessions as tiles and turns their buttons into actions. The page's
 * state object loads and removes sessions, and its signals drive the view: loading switches
 * between spinner and list, a changed device list rebuilds every tile, and a removal that starts
 * or ends updates one tile found by its session id. The tiles only emit signals, which the page
 * answers with a confirmation dialog. The constructor connects the state's signals before it calls
 * initState, so that no change of the first load is missed.
 */
#include "settings/ui/DevicesPage.h"

#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "settings/ui/LogoutConfirmation.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace yorb::settings {

namespace {

using theme::AppIcon;

// These colours are fixed and do not follow the theme. kOffline also serves as the colour of
// disabled buttons.
const QColor kOnline(0x1F, 0x9D, 0x63);
const QColor kOffline(0x6B, 0x72, 0x80);
const QColor kCurrent(0xE6, 0x39, 0x46);
const QColor kWarning(0xD6, 0x49, 0x49);

AppIcon platformIcon(const QString& platform) {
  // The name is trimmed and lower-cased first, so " iOS " matches "ios". An empty or unknown
  // platform falls through to the info icon.
  const QString key = platform.trimmed().toLower();
  if (key == QLatin1String("ios") || key == QLatin1String("android") ||
      key == QLatin1String("android_fcm") || key == QLatin1String("android_jpush"))
    return AppIcon::call;
  if (key == QLatin1String("macos") || key == QLatin1String("linux")) return AppIcon::computer;
  if (key == QLatin1String("windows")) return AppIcon::desktopWindows;
  if (key == QLatin1String("web")) return AppIcon::language;
  return AppIcon::infoOutline;
}

// A rounded chip of `color` text on the colour at 12 % opacity.
QLabel* chip(const QString& text, const QColor& color, QWidget* parent) {
  auto* label = core::plainLabel(text, parent);
  QColor fill = color;
  fill.setAlphaF(0.12);
  // HexArgb writes the alpha into the colour as #AARRGGBB, which style sheets understand. The
  // plain name() would drop it and fill the chip with the solid text colour.
  label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:8px;"
                                      "padding:2px 8px;font-size:12px;font-weight:600;}")
                           .arg(color.name(), fill.name(QColor::HexArgb)));
  return label;
}

// A small outlined button in `color`; it lowers the stock buttons' minimum height.
QPushButton* outlinedButton(const QString& text, const QColor& color, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(30);
  // %1 colours the text and the border, %2 is the same colour at an alpha of 24 out of 255 (about
  // 9 %) for hovering, and %3 is the disabled grey. The sheet's min-height counts the content
  // alone: 20 plus 8 of padding and 2 of border gives the 30 set above, so the two numbers belong
  // together.
  button->setStyleSheet(
      QStringLiteral("QPushButton{color:%1;border:1px solid %1;border-radius:8px;min-height:20px;"
                     "padding:4px 14px;background:transparent;font-weight:600;}"
                     "QPushButton:hover{background:%2;}"
                     "QPushButton:disabled{color:%3;border-color:%3;}")
          .arg(color.name(),
               QColor(color.red(), color.green(), color.blue(), 24).name(QColor::HexArgb),
               kOffline.name()));
  return button;
}

QWidget* infoLine(const QString& label, const QString& value, QWidget* parent) {
  auto* line = new core::ThemedLabel(
      label + QStringLiteral(": ") + value,
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      parent);
  // Selectable text lets the user copy a value such as the device id.
  line->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return line;
}

} // namespace

// --- DeviceSessionTile ---

DeviceSessionTile::DeviceSessionTile(const DeviceSession& session, bool busy, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("deviceSessionTile"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(6);

  const QColor stateColor = session.online ? kOnline : kOffline;
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  auto* icon = new core::IconView(platformIcon(session.platform), 24, this);
  icon->setColor(stateColor);
  head->addWidget(icon);
  auto* name = new core::ThemedLabel(
      devicePlatformName(session.platform),
      [](const theme::Theme& t) { return t.text.titleMedium.withWeight(700); }, this);
  name->setObjectName(QStringLiteral("devicePlatformName"));
  head->addWidget(name);
  // Centred, so that the log-out button beside them does not stretch the chips.
  QLabel* status = chip(i18n::tr(session.online ? u"device_management_status_online"
                                                : u"device_management_status_offline"),
                        stateColor, this);
  status->setObjectName(QStringLiteral("deviceStatusChip"));
  head->addWidget(status, 0, Qt::AlignVCenter);
  if (session.current)
    head->addWidget(chip(i18n::tr(u"device_management_current_device"), kCurrent, this), 0,
                    Qt::AlignVCenter);
  head->addStretch(1);
  // Each tile gets exactly one of the two buttons: logout_ here for the current device, or remove_
  // with its spinner further down for the others. The pointers of the other kind stay null, and
  // users of the getters must expect that.
  if (session.current) {
    logout_ = outlinedButton(i18n::tr(u"me_logout"), kWarning, this);
    logout_->setObjectName(QStringLiteral("deviceLogoutButton"));
    connect(logout_, &QPushButton::clicked, this, &DeviceSessionTile::logoutRequested);
    head->addWidget(logout_);
  }
  column->addLayout(head);

  column->addWidget(infoLine(i18n::tr(u"device_management_device_id"),
                             session.deviceId.isEmpty() ? QStringLiteral("--") : session.deviceId,
                             this));
  column->addWidget(infoLine(i18n::tr(u"device_management_login_time"),
                             formatDeviceTime(session.createdAt), this));
  column->addWidget(infoLine(i18n::tr(u"device_management_last_seen"),
                             formatDeviceTime(session.lastSeenAt), this));

  if (!session.current) {
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    remove_ = outlinedButton(i18n::tr(u"device_management_remove_action"), kWarning, this);
    remove_->setObjectName(QStringLiteral("deviceRemoveButton"));
    // The label is emptied while a removal runs; the minimum width keeps the button from shrinking
    // around the spinner.
    remove_->setMinimumWidth(96);
    // A layout on the button itself centres the spinner where the label otherwise stands.
    auto* inside = new QHBoxLayout(remove_);
    inside->setContentsMargins(0, 0, 0, 0);
    spinner_ = new core::CircularProgressIndicator(16, 2, remove_);
    spinner_->setColor(kWarning);
    inside->addWidget(spinner_, 0, Qt::AlignCenter);
    connect(remove_, &QPushButton::clicked, this, [this] {
      if (!busy_) Q_EMIT removeRequested(session_);
    });
    foot->addWidget(remove_);
    column->addLayout(foot);
  }
  // setBusy returns early when the value does not change, so busy_ is first set to the opposite.
  // With busy false, busy_ becomes true and setBusy(false) then really runs and hides the spinner;
  // without this step a new, idle tile would show it.
  busy_ = !busy;
  setBusy(busy);
}

void DeviceSessionTile::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  // The current device's tile has no remove button, so there the flag is recorded and nothing is
  // drawn differently.
  if (!remove_) return;
  remove_->setEnabled(!busy);
  remove_->setText(busy ? QString() : i18n::tr(u"device_management_remove_action"));
  spinner_->setVisible(busy);
}

void DeviceSessionTile::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset puts the 1 px outline on pixel centres and keeps it within the widget.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.card, t.radii.card);
  painter.fillPath(path, t.palette.surface);
  painter.setPen(QPen(t.colors.outlineVariant, 1));
  painter.drawPath(path);
}

// --- DeviceManagementPage ---

DeviceManagementPage::DeviceManagementPage(core::ServiceRegistry& registry,
                                           std::function<void(http::HttpClient*)> bindHttpClient,
                                           QWidget* parent)
    : QWidget(parent), registry_(registry), state_(new DeviceManagementPageState(this)) {
  setObjectName(QStringLiteral("deviceManagementPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(u"device_management_title"), true, this);
  // The desktop's stand-in for pulling the list down.
  refresh_ = new core::IconButton(AppIcon::refresh, i18n::tr(u"common_refresh"), bar);
  refresh_->setObjectName(QStringLiteral("devicesRefreshButton"));
  bar->setTrailing(refresh_);
  outer->addWidget(bar);

  auto* body = new QWidget(this);
  // The order of adding fixes the indexes used below: 0 is the progress page and 1 the scrolling
  // list.
  stack_ = new QStackedLayout(body);
  progressPage_ = new QWidget(body);
  auto* centre = new QVBoxLayout(progressPage_);
  centre->addWidget(new core::CircularProgressIndicator(32, 3, progressPage_), 0, Qt::AlignCenter);
  stack_->addWidget(progressPage_);

  auto* scroll = new QScrollArea(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listPage_ = new QWidget;
  listPage_->setObjectName(QStringLiteral("devicesList"));
  column_ = new QVBoxLayout(listPage_);
  column_->setContentsMargins(16, 12, 16, 16);
  column_->setSpacing(12);
  // listPage_ was created without a parent; the scroll area takes ownership of it here.
  scroll->setWidget(listPage_);
  stack_->addWidget(scroll);
  outer->addWidget(body, 1);

  // A plain widget does not fill itself with its Window colour, hence the auto-fill flags. The
  // palettes hold a copied colour, so this runs once now and again at every theme change.
  const auto repaint = [this, scroll] {
    QPalette palette = listPage_->palette();
    palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
    listPage_->setPalette(palette);
    listPage_->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
    progressPage_->setPalette(palette);
    progressPage_->setAutoFillBackground(true);
  };
  repaint();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, repaint);

  // The load is not awaited here; its progress and result reach the page through the state's
  // signals.
  connect(refresh_, &core::IconButton::clicked, this,
          [this] { core::Task<void> loading = state_->loadDevices(); });
  connect(state_, &DeviceManagementPageState::loadingChanged, this,
          [this](bool loading) { stack_->setCurrentIndex(loading ? 0 : 1); });
  connect(state_, &DeviceManagementPageState::devicesChanged, this,
          &DeviceManagementPage::rebuildList);
  // The same signal marks the start and the end of a removal, so the tile's state is looked up in
  // removingIds. An id without a tile is ignored, as value() then returns null.
  connect(state_, &DeviceManagementPageState::removingChanged, this, [this](const QString& id) {
    if (DeviceSessionTile* tile = tilesById_.value(id))
      tile->setBusy(state_->removingIds().contains(id));
  });

  // The signals report later changes only, so the view is first matched to the state as it stands
  // now.
  rebuildList();
  stack_->setCurrentIndex(state_->loading() ? 0 : 1);
  state_->initState(bindHttpClient);
}

QList<DeviceSessionTile*> DeviceManagementPage::tiles() const {
  // The tiles are created as direct children of listPage_; the type filter leaves out the hint and
  // the empty card.
  return listPage_->findChildren<DeviceSessionTile*>(QString(), Qt::FindDirectChildrenOnly);
}

bool DeviceManagementPage::showsProgress() const {
  return stack_->currentWidget() == progressPage_;
}

void DeviceManagementPage::rebuildList() {
  // takeAt hands over the layout item but does not delete its widget, so the two are freed
  // separately. The stretch at the end has no widget. Deleting the widget later keeps a tile alive
  // while one of its own signals is still being handled.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // The map must be emptied together with the layout, or a later removingChanged would reach a
  // deleted tile.
  tilesById_.clear();
  const QList<DeviceSession>& devices = state_->devices();
  if (devices.isEmpty()) {
    auto* card = new QWidget(listPage_);
    card->setObjectName(QStringLiteral("devicesEmpty"));
    auto* row = new QVBoxLayout(card);
    row->setContentsMargins(16, 28, 16, 28);
    row->setSpacing(10);
    auto* icon = new core::IconView(AppIcon::computer, 40, card);
    icon->setColor(core::themeOf(this).palette.secondaryText);
    row->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = new core::ThemedLabel(
        i18n::tr(u"device_management_empty"),
        [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(700); }, card);
    text->setAlignment(Qt::AlignCenter);
    row->addWidget(text);
    column_->addWidget(card);
    // Nothing has to reset this pointer on a later rebuild: as a QPointer it turns null when the
    // card is deleted.
    empty_ = card;
  }
  for (const DeviceSession& session : devices) {
    // The busy flag comes from the state and not from the old tile, so a removal in progress keeps
    // its spinner across a rebuild.
    auto* tile = new DeviceSessionTile(session, state_->isRemoving(session), listPage_);
    connect(tile, &DeviceSessionTile::removeRequested, this,
            [this](const DeviceSession& s) { core::Task<void> asking = confirmRemove(s); });
    connect(tile, &DeviceSessionTile::logoutRequested, this,
            [this] { core::Task<bool> asking = showLogoutConfirmation(this, registry_); });
    // The key is the trimmed session id, and removingChanged has to carry the same form to find
    // the tile. insert replaces an equal key, so the ids need to be distinct.
    tilesById_.insert(session.sessionId.trimmed(), tile);
    column_->addWidget(tile);
  }
  auto* hint = new core::ThemedLabel(
      i18n::tr(u"device_management_hint"),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      listPage_);
  hint->setWordWrap(true);
  column_->addWidget(hint);
  // The stretch takes the spare height, so that a short list stays at the top.
  column_->addStretch(1);
}

// The session is taken by value because the tile that sent it may be replaced by a rebuild while
// the question is open; a reference into the tile would then dangle.
core::Task<void> DeviceManagementPage::confirmRemove(DeviceSession session) {
  co_await core::bindTo(this);
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"device_management_remove_action");
  core::Task<bool> asking =
      core::showConfirmDialog(this, i18n::tr(u"device_management_remove_confirm"),
                              i18n::tr(u"device_management_remove_title"), options);
  const bool confirmed = co_await asking;
  // Declining leaves the state untouched.
  if (!confirmed) co_return;
  core::Task<void> removing = state_->removeDevice(std::move(session));
  co_await removing;
}

} // namespace yorb::settings
