/*
 * Shows the notification permission as a stack of two pages, a spinner while the state object is
 * loading and a scrolling list otherwise. The constructor builds the widgets once; follow() then
 * copies the state into them, and runs at the start, on each change of the state and on each
 * change of theme. Taps on the first two rows start tasks on the state object, whose changed
 * signal brings the outcome back to follow(). The other two rows only navigate.
 */
#include "settings/ui/NotificationPermissionPage.h"

#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/theme/AppIcons.h"
#include "core/theme/AppStyleSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "settings/NotificationPermissionPageState.h"
#include "settings/ui/SettingsPageParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace yorb::settings {

namespace {

// The icon font's "notifications" glyph.
constexpr char16_t kBellGlyph = 0xE7F4;

// Title and subtitle are translation keys, looked up once when the row is built. The name becomes
// the row's object name.
SettingsActionRow* actionRow(const char16_t* title, const char16_t* subtitle, const char* name,
                             QWidget* parent) {
  auto* row = new SettingsActionRow(i18n::tr(title), i18n::tr(subtitle), parent);
  row->setObjectName(QString::fromLatin1(name));
  return row;
}

// The bell of the icon font (not among the application's named icons) in the primary colour.
class BellIcon : public QWidget {
public:
  explicit BellIcon(QWidget* parent) : QWidget(parent) {
    setFixedSize(32, 32);
    // The font has to be loaded before the first paint asks for it.
    theme::loadIconFont();
    // The colour is read from the theme inside paintEvent(), so a repaint is all a theme change
    // needs. qOverload<> picks the update() that takes no arguments.
    connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
            qOverload<>(&QWidget::update));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(theme::iconFont(28));
    p.setPen(core::themeOf(this).colors.primary);
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(kBellGlyph)));
  }
};

// Does nothing while there is no root router.
void openRoute(const char* name) {
  if (core::Router* router = core::Router::root()) router->toNamed(QString::fromLatin1(name));
}

} // namespace

NotificationPermissionPage::NotificationPermissionPage(
    std::shared_ptr<NotificationPermission> permission, QWidget* parent)
    : QWidget(parent), state_(new NotificationPermissionPageState(std::move(permission), this)) {
  setObjectName(QStringLiteral("notificationPermissionPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new core::PageAppBar(i18n::tr(u"me_notification"), true, this));
  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  spinnerPage_ = new QWidget(body);
  auto* centre = new QVBoxLayout(spinnerPage_);
  auto* spinner = new core::CircularProgressIndicator(32, 3, spinnerPage_);
  spinner->setObjectName(QStringLiteral("notificationSpinner"));
  centre->addWidget(spinner, 0, Qt::AlignCenter);
  // The order of adding matters: the spinner is page 0 and the list page 1, and follow() fetches
  // the list by that index.
  stack_->addWidget(spinnerPage_);

  auto* list = new QWidget(body);
  auto* listLayout = new QVBoxLayout(list);
  listLayout->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* column = settingsScrollColumn(list, listLayout);

  auto* statusCard = new core::SettingsCard(list);
  statusCard->setObjectName(QStringLiteral("notificationStatusCard"));
  auto* statusBody = new QWidget(statusCard);
  auto* statusRow = new QHBoxLayout(statusBody);
  statusRow->setContentsMargins(16, 16, 16, 16);
  statusRow->setSpacing(16);
  statusRow->addWidget(new BellIcon(statusBody), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(new core::ThemedLabel(
      i18n::tr(u"settings_notification_status"),
      [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(700); }, statusBody));
  // A plain label, since follow() sets its font and colour from the permission status.
  statusText_ = new QLabel(statusBody);
  statusText_->setObjectName(QStringLiteral("notificationStatusText"));
  texts->addWidget(statusText_);
  statusRow->addLayout(texts, 1);
  statusCard->addRow(statusBody);
  column->addWidget(statusCard);

  request_ = actionRow(u"settings_notification_request", u"settings_notification_request_hint",
                       "notificationRequest", list);
  openSettings_ =
      actionRow(u"settings_notification_open_settings", u"settings_notification_open_settings_hint",
                "notificationOpenSettings", list);
  agents_ = actionRow(u"agent_notif_title", u"agent_notif_entry_subtitle",
                      "notificationAgentPreferences", list);
  privacy_ =
      actionRow(u"me_privacy", u"settings_notification_privacy_hint", "notificationPrivacy", list);
  // Each row goes into a card of its own, in this order.
  for (SettingsActionRow* row : {request_, openSettings_, agents_, privacy_})
    column->addWidget(core::settingsCard({row}, list));
  auto* note = new core::ThemedLabel(
      i18n::tr(u"settings_notification_local_hint"),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      list);
  note->setObjectName(QStringLiteral("notificationLocalHint"));
  note->setWordWrap(true);
  note->setContentsMargins(kPagePadding - 4, 4, kPagePadding - 4, 0);
  column->addWidget(note);
  column->addStretch(1);
  stack_->addWidget(list);
  outer->addWidget(body, 1);

  // A theme change touches two things: the spinner page's background and the status text, whose
  // colour and font follow() writes as fixed values.
  const auto repaint = [this] {
    QPalette palette = spinnerPage_->palette();
    palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
    spinnerPage_->setPalette(palette);
    // A plain child widget does not paint its palette's window colour unless this is on.
    spinnerPage_->setAutoFillBackground(true);
    follow();
  };
  // The first call fills in the status before any signal arrives. It has to come after the widgets
  // are built, because follow() uses the stack, the status label and the request row.
  repaint();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, repaint);

  // The tap does not wait for the task: its handle is dropped when the lambda returns, and the
  // page updates when the state emits changed.
  connect(request_, &core::SettingsTile::tapped, state_,
          [this] { core::Task<void> asking = state_->request(); });
  connect(openSettings_, &core::SettingsTile::tapped, state_,
          [this] { core::Task<void> opening = state_->openSettings(); });
  connect(agents_, &core::SettingsTile::tapped, this,
          [] { openRoute("/settings/agent-notifications"); });
  connect(privacy_, &core::SettingsTile::tapped, this, [] { openRoute("/settings/privacy"); });
  connect(state_, &NotificationPermissionPageState::changed, this,
          &NotificationPermissionPage::follow);
}

// Answers from the page on display, not from the state, so it tells what follow() last chose.
bool NotificationPermissionPage::showsSpinner() const {
  return stack_->currentWidget() == spinnerPage_;
}

// Brings every widget that depends on the state up to date. The status text and the request row
// are set even while loading, behind the spinner, so they already match when the list appears.
void NotificationPermissionPage::follow() {
  stack_->setCurrentWidget(state_->loading() ? spinnerPage_ : stack_->widget(1));
  const NotificationStatusLook look = notificationStatusLook(state_->status());
  statusText_->setText(i18n::tr(look.textKey));
  const theme::Theme& t = core::themeOf(this);
  statusText_->setFont(t.font(t.text.bodyMedium.withWeight(600)));
  // The label's own style sheet: the application's would keep the colour it first polished.
  statusText_->setStyleSheet(
      QStringLiteral("color: %1; font-weight: 600;").arg(theme::cssColor(look.color)));
  // Keeps the colour readable as a value, without parsing the style sheet.
  statusText_->setProperty("statusColor", look.color);
  // Once the status is granted there is nothing left to ask for, so the row turns inactive; with
  // any other status it is active.
  request_->setActive(state_->status() != NotificationPermissionStatus::granted);
}

} // namespace yorb::settings
