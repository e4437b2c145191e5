/*
 * Fills a scrolling column with sections of rows and replaces all of them whenever something they
 * show may have changed. Property notifiers, theme changes and language changes all meet in
 * scheduleRebuild(), which folds a burst of them into one rebuild() on a later turn of the event
 * loop. prepare() starts the loads, and their results come back through those same notifiers.
 * content_, column_ and the scroll area last as long as the page, while a row lasts only until the
 * next rebuild, so a pointer to a row must not be kept across turns of the event loop.
 */
#include "settings/ui/AccountSettingsPage.h"

#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "connector/ui/SkillLibraryPage.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/SupportedLanguages.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/CustomToast.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/ui/ToastOverlay.h"
#include "settings/ui/SettingsLanguageSheet.h"

#include "settings/ui/ChatBackgroundSheet.h"
#include "settings/ui/SettingsChoiceSheet.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantMap>

namespace yorb::settings {

using core::SettingsTile;
using theme::AppIcon;

namespace {

// Adding the card to the layout makes the box its parent, so the box owns the whole section.
// rebuild() relies on this: it deletes only the column's direct widgets.
QWidget* group(const QString& caption, QWidget* card, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(core::settingsSectionTitle(caption, box));
  layout->addWidget(card);
  return box;
}

// Without a root router the tap does nothing.
void openRoute(const QString& name, const QVariant& arguments = {}) {
  if (core::Router* router = core::Router::root()) router->toNamed(name, arguments);
}

// The first entry that matches the current locale wins; the result is empty when none does.
QString nativeLanguageName() {
  const std::optional<i18n::AppLocale> current = i18n::currentAppLocale();
  for (const i18n::SupportedLanguage& language : i18n::supportedLanguages())
    if (i18n::languageEntryMatches(language, current)) return language.ownName;
  return {};
}

} // namespace

AccountSettingsPage::AccountSettingsPage(core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry) {
  setObjectName(QStringLiteral("accountSettingsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new core::PageAppBar(i18n::tr(u"me_account_settings"), true, this));
  auto* scroll = new QScrollArea(this);
  // rebuild() finds the scroll area by this name, so the two strings must stay equal.
  scroll->setObjectName(QStringLiteral("accountSettingsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll, 1);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("accountSettingsContent"));
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(0, 12, 0, 16);
  column_->setSpacing(16);
  scroll->setWidget(content_);

  // The colours are copied into the palettes of both the content and the viewport behind it, so
  // they don't follow a theme change unless this runs again.
  const auto repaintBackground = [this, scroll] {
    QPalette palette = content_->palette();
    palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
    content_->setPalette(palette);
    content_->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
  };
  repaintBackground();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          [this, repaintBackground] {
            repaintBackground();
            prepare();
            scheduleRebuild();
          });

  // A notifier runs while the property is changing, possibly inside a row's own handler, so it
  // only schedules the work. The registration lasts as long as the returned object, which is why
  // each one is stored in notifiers_; a dropped one would stop reporting at once.
  const auto follow = [this] { scheduleRebuild(); };
  if (auto* s = registry_.find<UserSettingsService>()) {
    notifiers_.push_back(s->bindableAutoDelegateAgentId().addNotifier(follow));
    notifiers_.push_back(s->bindableVoiceAutoDelegateAgentId().addNotifier(follow));
    notifiers_.push_back(s->bindableVoiceBrainAgentId().addNotifier(follow));
    notifiers_.push_back(s->bindableVoiceBrainRealtime().addNotifier(follow));
    notifiers_.push_back(s->bindableFriendAddSetting().addNotifier(follow));
    notifiers_.push_back(s->bindableAllowGroupInvite().addNotifier(follow));
    // busy() is computed from this value and the next, so a change in either has to reach the rows
    // too.
    notifiers_.push_back(s->bindableIsLoading().addNotifier(follow));
    notifiers_.push_back(s->bindableIsSaving().addNotifier(follow));
    notifiers_.push_back(s->bindableHasLoadedValues().addNotifier(follow));
  }
  if (auto* flags = registry_.find<core::FeatureFlagService>())
    notifiers_.push_back(flags->bindableFeatures().addNotifier(follow));
  if (auto* agents = registry_.find<agents::AgentService>()) {
    notifiers_.push_back(agents->agents.addNotifier(follow));
    notifiers_.push_back(agents->sharedAgents.addNotifier(follow));
  }
  if (auto* auth = registry_.find<auth::AuthService>())
    notifiers_.push_back(auth->bindableUser().addNotifier(follow));
  if (auto* theme = registry_.find<core::ThemePreferenceService>())
    notifiers_.push_back(theme->bindableThemeMode().addNotifier(follow));
  if (auto* font = registry_.find<core::ChatFontSizeService>())
    notifiers_.push_back(font->bindableLevel().addNotifier(follow));
  if (auto* bg = registry_.find<core::ChatBackgroundService>()) {
    notifiers_.push_back(bg->bindableStyle().addNotifier(follow));
    notifiers_.push_back(bg->bindableUploading().addNotifier(follow));
  }
  prepare();
  // addNotifier() does not call back for the current value, so the first rows need this direct
  // call.
  rebuild();
}

AccountSettingsPage::~AccountSettingsPage() = default;

// The rows hold their translated texts as plain strings, so a new language reaches them only by
// building them again.
void AccountSettingsPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    prepare();
    scheduleRebuild();
  }
}

// The background is reloaded at once, then a coroutine loads the settings and the agents one after
// the other. The coroutine gets its services as parameters, which are copied into its frame; the
// lambda object itself is gone after this call, so captures would not survive the first
// suspension.
void AccountSettingsPage::prepare() {
  if (auto* bg = registry_.find<core::ChatBackgroundService>()) bg->reloadForCurrentUser();
  UserSettingsService* settings = registry_.find<UserSettingsService>();
  agents::AgentService* agents = registry_.find<agents::AgentService>();
  // The page does not wait: rows follow the values as they arrive.
  auto preparing = [](QPointer<UserSettingsService> s,
                      QPointer<agents::AgentService> a) -> core::Task<void> {
    if (s) {
      core::Task<void> loading = s->ensureLoaded();
      co_await loading;
    }
    // Tested only now because the service may have been destroyed during the wait above.
    if (a) {
      core::Task<void> refreshing = a->refreshAgents();
      co_await refreshing;
    }
  };
  preparing(settings, agents).then(this, [] {});
}

// If four watched properties change in one handler, the first call starts the timer and the other
// three return at the flag, giving one rebuild. The page is the timer's context, so nothing runs
// after it is destroyed.
void AccountSettingsPage::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so that a change made during it schedules another pass instead
    // of being lost.
    rebuildPending_ = false;
    rebuild();
  });
}

// False when no settings service is registered.
bool AccountSettingsPage::busy() const {
  const auto* s = const_cast<core::ServiceRegistry&>(registry_).find<UserSettingsService>();
  return s && (s->isLoading() || s->isSaving());
}

// Reads the live widgets, so the list matches the last rebuild; it is empty when there is no chat
// card.
QStringList AccountSettingsPage::chatRowNames() const {
  QStringList names;
  if (auto* card = content_->findChild<QWidget*>(QStringLiteral("chatSettingsCard")))
    for (auto* row : card->findChildren<SettingsTile*>())
      names << row->objectName();
  return names;
}

void AccountSettingsPage::rebuild() {
  // The focused row must not pass its focus on to a row that the scroll area would then scroll
  // into view.
  auto* scroll = findChild<QScrollArea*>(QStringLiteral("accountSettingsScroll"));
  QScrollBar* bar = scroll->verticalScrollBar();
  // The bar clamps its value to content height minus viewport height. With 1200 over 700 the range
  // ends at 500; if the content shrank to 800 for a moment, a place of 400 would fall to 100 and
  // stay there.
  const int at = bar->value();
  if (QWidget* focused = QApplication::focusWidget(); focused && content_->isAncestorOf(focused))
    scroll->setFocus(Qt::OtherFocusReason);
  // A layout adds new rows hidden and shows them on a later pass of the event loop; until then the
  // page keeps its height, so a layout of the scroll area in between never finds a short page and
  // drops the place to the top.
  content_->setMinimumHeight(qMax(content_->minimumHeight(), content_->height()));
  // The old rows leave the page at once (a pointer or a lookup by name never finds a dying one);
  // deleting them waits, as a rebuild can run inside one of their own handlers.
  while (QLayoutItem* item = column_->takeAt(0)) {
    // Null for the stretch at the column's end, which has an item but no widget.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt() hands the item over to the caller, and deleting it does not delete its widget.
    delete item;
  }
  QWidget* parent = content_;
  QPointer<AccountSettingsPage> self = this;

  // Appearance.
  auto* themeService = registry_.find<core::ThemePreferenceService>();
  const bool dark = themeService && themeService->themeMode() == theme::Brightness::dark;
  auto* darkRow = new core::SettingsSwitchTile(i18n::tr(u"settings_theme_dark"), QString(), parent,
                                               AppIcon::brush);
  darkRow->setObjectName(QStringLiteral("settingsDarkTheme"));
  // Set before toggled is connected, so that filling in the row can't call setDarkMode().
  darkRow->setOn(dark);
  connect(darkRow, &core::SettingsSwitchTile::toggled, this, [this](bool on) {
    if (auto* t = registry_.find<core::ThemePreferenceService>()) t->setDarkMode(on);
  });
  auto* language = settingsRow(QStringLiteral("settingsLanguage"), i18n::tr(u"settings_language"),
                               QString(), AppIcon::language, parent);
  language->setTappable(true);
  language->setTrailingWidget(trailingValue(nativeLanguageName(), false, nullptr, true, language));
  connect(language, &SettingsTile::tapped, this,
          [self] { openSettingsLanguageSheet(self.data()).then(self.data(), [] {}); });
  column_->addWidget(group(i18n::tr(u"settings_appearance"),
                           core::settingsCard({darkRow, language}, parent), parent));

  // General.
  auto* auth = registry_.find<auth::AuthService>();
  const std::optional<auth::AuthUser> user = auth ? auth->user() : std::nullopt;
  // No user, no number and a number of blanks only all end up as an empty string here, and the row
  // then offers to bind a phone.
  const QString phone = user ? user->phoneE164.trimmed() : QString();
  auto* phoneRow = settingsRow(QStringLiteral("settingsPhone"),
                               phone.isEmpty() ? i18n::tr(u"phone_bind_not_yet_title")
                                               : i18n::tr(u"phone_bind_already_title"),
                               phone.isEmpty() ? i18n::tr(u"phone_bind_not_yet_subtitle") : phone,
                               AppIcon::call, parent);
  phoneRow->setTappable(true);
  phoneRow->setTrailingWidget(trailingValue({}, false, nullptr, true, phoneRow));
  connect(phoneRow, &SettingsTile::tapped, this, [] {
    openRoute(QStringLiteral("/phone-login"),
              QVariantMap{{QStringLiteral("mode"), QStringLiteral("bind")}});
  });
  auto* devices =
      settingsRow(QStringLiteral("settingsDevices"), i18n::tr(u"device_management_title"),
                  i18n::tr(u"device_management_subtitle"), AppIcon::computer, parent);
  devices->setTappable(true);
  devices->setTrailingWidget(trailingValue({}, false, nullptr, true, devices));
  connect(devices, &SettingsTile::tapped, this,
          [] { openRoute(QStringLiteral("/settings/devices")); });
  column_->addWidget(group(i18n::tr(u"settings_general"),
                           core::settingsCard({phoneRow, devices}, parent), parent));

  // External integrations.
  auto* widgets = settingsRow(QStringLiteral("settingsWidgetSites"),
                              i18n::tr(u"settings_widget_sites"), QString(), AppIcon::code, parent);
  widgets->setTappable(true);
  widgets->setTrailingWidget(trailingValue({}, false, nullptr, true, widgets));
  connect(widgets, &SettingsTile::tapped, this,
          [] { openRoute(QStringLiteral("/settings/widget-sites")); });
  auto* webhooks =
      settingsRow(QStringLiteral("settingsWebhooks"), i18n::tr(u"settings_webhook_integrations"),
                  QString(), AppIcon::share, parent);
  webhooks->setTappable(true);
  webhooks->setTrailingWidget(trailingValue({}, false, nullptr, true, webhooks));
  connect(webhooks, &SettingsTile::tapped, this,
          [] { openRoute(QStringLiteral("/settings/webhook-integrations")); });
  auto* skills =
      settingsRow(QStringLiteral("settingsSkillLibrary"), i18n::tr(u"settings_skill_library"),
                  i18n::tr(u"skill_library_subtitle"), AppIcon::build, parent);
  skills->setTappable(true);
  skills->setTrailingWidget(trailingValue({}, false, nullptr, true, skills));
  connect(skills, &SettingsTile::tapped, this,
          [this] { connector::openLibrarySheet(this, registry_); });
  column_->addWidget(group(i18n::tr(u"settings_external_integrations"),
                           core::settingsCard({widgets, webhooks, skills}, parent), parent));

  column_->addWidget(group(i18n::tr(u"settings_chat"), buildChatCard(parent), parent));
  // Takes the spare height, so the sections stay packed at the top when the page is taller than
  // its rows, as it can be while the old height is held.
  column_->addStretch(1);
  // Lay the new rows out now rather than on the next pass of the event loop, so that a press
  // right after a rebuild lands on the row drawn under it.
  QCoreApplication::sendPostedEvents(content_, QEvent::LayoutRequest);
  // Must follow the layout above, since a value beyond the bar's current range is cut off.
  bar->setValue(at);
  // Once the new rows are shown the page takes their height. The place is the one of that moment:
  // the user may have scrolled since, while the held height kept the range.
  QTimer::singleShot(0, scroll, [this, scroll] {
    // The coming rebuild replaces these rows and queues this step again, so the height stays held
    // until then.
    if (rebuildPending_) return;
    QScrollBar* bar = scroll->verticalScrollBar();
    const int at = bar->value();
    // Shows just the sections still waiting for the layout to do so. The attribute marks a widget
    // that was shown or hidden by an explicit call, and such a widget keeps its state.
    for (int i = 0; i < column_->count(); ++i)
      if (QWidget* w = column_->itemAt(i)->widget();
          w && w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
        w->show();
    QCoreApplication::sendPostedEvents(content_, QEvent::LayoutRequest);
    content_->setMinimumHeight(0);
    // The scroll area works out its range when it handles a layout request. Sending one directly,
    // after the held height is released, makes the range right before the place is set; if the
    // page became shorter, the place ends at the new maximum.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll, &relayout);
    bar->setValue(at);
  });
}

} // namespace yorb::settings
