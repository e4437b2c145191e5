/*
 * Runs the tray icon: it sets image, tooltip and menu on a host it owns and turns the host's
 * events into window and update actions. init() installs the menu and the listener, so no event is
 * handled before it. From then on handleTrayEvent() finds a clicked item in menu_ by id and acts
 * by its key. A change of the translation tables leads back to buildMenu(), which replaces the
 * menu when a label differs.
 */
#include "core/desktop/DesktopTray.h"

#include "core/desktop/DesktopTitle.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/i18n/BuiltInText.h"
#include "core/i18n/TranslationChanges.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/registry/ServiceRegistry.h"
#include "core/toast/ToastSink.h"
#include "core/update/DesktopAutoUpdaterService.h"

namespace yorb::core {

namespace {

// The tray can be opened before the tables are installed: it then reads the built-in pair.
QString trayLabel(QStringView key, QStringView chinese, QStringView english) {
  return i18n::has(key) ? i18n::tr(key) : i18n::builtInText(chinese, english);
}

// Ids and keys are the same on every build, so the labels alone tell whether two menus differ.
QStringList labelsOf(const QList<TrayMenuItem>& menu) {
  QStringList labels;
  for (const TrayMenuItem& item : menu)
    labels << item.label;
  return labels;
}

} // namespace

DesktopTray::DesktopTray(std::unique_ptr<DesktopTrayHost> host, QString profileName,
                         ServiceRegistry& registry, QObject* parent)
    : QObject(parent), host_(std::move(host)), profileName_(std::move(profileName)),
      registry_(registry) {}

DesktopTray::~DesktopTray() {
  // The listener captures this, so it is taken off while the tray is still whole; an event raised
  // during the host's own destruction then cannot reach it.
  host_->setEventListener({});
}

Outcome<void> DesktopTray::init() {
  const Outcome<void> icon = host_->setIcon(QString::fromLatin1(kTrayIconAsset));
  // Without an icon nothing else is set up, neither menu nor listener. A tooltip failure is only
  // logged, and init() still succeeds.
  if (!icon.ok()) return icon;
  updateTooltip(std::nullopt);
  buildMenu();
  translationsChanged_ = i18n::bindableTranslationGeneration().addNotifier([this] { buildMenu(); });
  host_->setEventListener([this](const TrayEvent& event) { handleTrayEvent(event); });
  return Outcome<void>::success();
}

void DesktopTray::updateTooltip(const std::optional<QString>& name) {
  const Outcome<void> set = host_->setToolTip(desktopTitleFor(name, profileName_));
  if (!set.ok()) writeLog(QStringLiteral("设置托盘提示失败: ") + set.error().message);
}

void DesktopTray::buildMenu() {
  const auto item = [](int id, const char* key, const QString& label) {
    return TrayMenuItem{id, QString::fromLatin1(key), label};
  };
  const QList<TrayMenuItem> menu{
      item(1, kTrayShowWindowKey,
           trayLabel(u"tray_show_window", u"显示主窗口", u"Show main window")),
      item(2, kTrayCheckUpdateKey,
           trayLabel(u"tray_check_update", u"检查更新", u"Check for updates")),
      TrayMenuItem{3, QString(), QString()},
      item(4, kTrayQuitKey, trayLabel(u"tray_quit", u"退出 Yorb", u"Quit Yorb")),
  };
  // Replacing the menu of the same texts would close it under the user's pointer.
  if (!menu_.isEmpty() && labelsOf(menu) == labelsOf(menu_)) return;
  menu_ = menu;
  host_->setContextMenu(menu_);
}

void DesktopTray::handleTrayEvent(const TrayEvent& event) {
  // Looked up for each event, so a controller registered after init() is still found.
  DesktopWindowController* window = registry_.find<DesktopWindowController>();
  switch (event.kind) {
  case TrayEventKind::mouseDown:
    if (window) window->showAndFocus();
    return;
  case TrayEventKind::rightMouseDown:
    host_->popUpContextMenu();
    return;
  case TrayEventKind::mouseUp:
  case TrayEventKind::rightMouseUp:
    return;
  case TrayEventKind::menuItemClick:
    break;
  }
  // Id 2 finds the check_update item and starts the check; id 3 matches only the separator and id
  // 0 matches nothing, so both leave clicked null and the event is dropped.
  const TrayMenuItem* clicked = nullptr;
  for (const TrayMenuItem& item : menu_)
    if (item.id == event.itemId && !item.isSeparator()) clicked = &item;
  if (!clicked) return;
  if (clicked->key == QLatin1String(kTrayShowWindowKey)) {
    if (window) window->showAndFocus();
  } else if (clicked->key == QLatin1String(kTrayCheckUpdateKey)) {
    checkForUpdates();
  } else if (clicked->key == QLatin1String(kTrayQuitKey)) {
    // Unlike the close button, this ends the application whatever the close-to-tray switch says.
    if (window) window->quit();
  }
}

void DesktopTray::checkForUpdates() {
  DesktopAutoUpdaterService* updater = registry_.find<DesktopAutoUpdaterService>();
  if (!updater) {
    writeLog(QStringLiteral("DesktopTray: 更新服务尚未注册，检查更新被跳过"));
    return;
  }
  runUpdateCheck(updater);
}

// checkForUpdates() drops the returned task, so a failure has to be logged and shown here.
Task<void> DesktopTray::runUpdateCheck(DesktopAutoUpdaterService* updater) {
  co_await bindTo(this);
  Task<Outcome<void>> check = updater->checkInteractively();
  const Outcome<void> checked = co_await check;
  if (checked.ok()) co_return;
  writeLog(QStringLiteral("DesktopTray: 检查更新失败: ") + checked.error().message);
  requestToast(i18n::tr(u"update_check_failed"), true);
}

} // namespace yorb::core
