/*
 * Restores the main window's geometry at start, saves it as it changes, and decides whether a
 * close request hides the window or ends the application. setUp() applies the stored placement and
 * installs the listener; after that the host's events reach onWindowEvent(), which saves the
 * bounds or goes on to handleClose(). The preferences are fetched anew for each use, while the
 * close-to-tray switch is cached in a member. Failures of the store or the title are only logged.
 */
#include "core/desktop/DesktopWindowController.h"

#include "core/desktop/DesktopTitle.h"
#include "core/log/Log.h"

namespace yorb::core {

namespace {

QString key(const char* name) {
  return QString::fromLatin1(name);
}

} // namespace

DesktopWindowPlacement windowPlacementFrom(const Preferences* store) {
  DesktopWindowPlacement placement;
  if (!store) return placement;
  const std::optional<double> x = store->getDouble(key(kDesktopWindowXKey));
  const std::optional<double> y = store->getDouble(key(kDesktopWindowYKey));
  const std::optional<double> width = store->getDouble(key(kDesktopWindowWidthKey));
  const std::optional<double> height = store->getDouble(key(kDesktopWindowHeightKey));
  // With x 120, y 80 and width 900 stored but no height, the size stays 1280 by 800 and the window
  // goes to (120, 80) without being centred.
  if (width && height) placement.size = QSizeF(*width, *height);
  placement.center = !x.has_value();
  if (x && y) placement.position = QPointF(*x, *y);
  return placement;
}

Preferences::Opened openDesktopPreferences() {
  return Preferences::open(Preferences::Scope::application);
}

DesktopWindowController::DesktopWindowController(std::unique_ptr<DesktopWindowHost> host,
                                                 QString profileName, PreferencesSource preferences,
                                                 QObject* parent)
    : QObject(parent), host_(std::move(host)), profileName_(std::move(profileName)),
      preferences_(preferences ? std::move(preferences)
                               : PreferencesSource(openDesktopPreferences)) {}

DesktopWindowController::~DesktopWindowController() {
  // The host may outlive the controller's listener (it wraps the host's window).
  host_->setEventListener({});
}

// Asks the source again on each call; the caller's shared pointer keeps the store alive while it
// is used. The error text is written only when there is no store.
std::shared_ptr<Preferences> DesktopWindowController::store(QString* error) const {
  Preferences::Opened opened = preferences_();
  if (!opened.store && error) *error = opened.error;
  return opened.store;
}

void DesktopWindowController::setUp() {
  QString error;
  const std::shared_ptr<Preferences> prefs = store(&error);
  if (!prefs)
    writeLog(QStringLiteral("⚠️ Desktop preferences unavailable, using defaults: ") + error);
  closeToTray_ = prefs ? prefs->getBool(key(kDesktopCloseToTrayKey)).value_or(true) : true;
  const DesktopWindowPlacement placement = windowPlacementFrom(prefs.get());

  DesktopWindowHost& window = *host_;
  // Back to a normal window first: a size or position set on a full-screen or maximized window
  // would not be the one the user sees.
  if (window.isFullScreen()) window.leaveFullScreen();
  if (window.isMaximized()) window.unmaximize();
  if (window.isMinimized()) window.restore();
  window.setSize(placement.size);
  if (placement.center) window.center();
  window.setMinimumSize(kMinimumWindowSize);
  const Outcome<void> titled = window.setTitle(QString::fromLatin1(kInitialWindowTitle));
  if (!titled.ok()) writeLog(QStringLiteral("设置窗口标题失败: ") + titled.error().message);

  // The listener goes in before the guard: a guarded close request is refused and only reported,
  // so without a listener it would be lost.
  window.setEventListener([this](const QString& event) { onWindowEvent(event); });
  window.setPreventClose(true);
  if (placement.position) window.setPosition(*placement.position);
  window.show();
  window.focus();
}

void DesktopWindowController::onWindowEvent(const QString& event) {
  if (event == QLatin1String(kWindowEventClose)) {
    handleClose();
  } else if (event == QLatin1String(kWindowEventMoved) ||
             event == QLatin1String(kWindowEventResized)) {
    saveBounds();
  }
}

void DesktopWindowController::handleClose() {
  // Saved while the window is still there, since both ways out of this method take it off the
  // screen.
  saveBounds();
  if (closeToTray_ && isTrayAvailable()) {
    host_->hide();
    return;
  }
  // With the guard still on, close() would be refused and reported as another "close", which would
  // lead straight back here.
  host_->setPreventClose(false);
  host_->close();
}

void DesktopWindowController::saveBounds() {
  QString error;
  const std::shared_ptr<Preferences> prefs = store(&error);
  if (!prefs) {
    writeLog(QStringLiteral("保存窗口位置失败: ") + error);
    return;
  }
  const QPointF position = host_->position();
  const QSizeF size = host_->size();
  // The chain stops at the first failed write: if the width fails, x and y are already new while
  // width and height keep their old values.
  const bool written = prefs->setDouble(key(kDesktopWindowXKey), position.x()) &&
                       prefs->setDouble(key(kDesktopWindowYKey), position.y()) &&
                       prefs->setDouble(key(kDesktopWindowWidthKey), size.width()) &&
                       prefs->setDouble(key(kDesktopWindowHeightKey), size.height());
  if (!written) writeLog(QStringLiteral("保存窗口位置失败: cannot write ") + prefs->filePath());
}

void DesktopWindowController::quit() {
  saveBounds();
  host_->setPreventClose(false);
  host_->destroy();
}

void DesktopWindowController::showAndFocus() {
  // A window hidden by handleClose() has to be visible again before it can take the focus.
  host_->show();
  host_->focus();
}

void DesktopWindowController::updateTitle(const std::optional<QString>& name) {
  const Outcome<void> titled = host_->setTitle(desktopTitleFor(name, profileName_));
  if (!titled.ok()) writeLog(QStringLiteral("设置窗口标题失败: ") + titled.error().message);
}

void DesktopWindowController::setCloseToTray(bool closeToTray) {
  // Set before the write, so the next close follows the new choice even when storing it fails.
  closeToTray_ = closeToTray;
  QString error;
  const std::shared_ptr<Preferences> prefs = store(&error);
  if (!prefs || !prefs->setBool(key(kDesktopCloseToTrayKey), closeToTray)) {
    writeLog(QStringLiteral("⚠️ Saving desktop_close_to_tray failed: ") +
             (prefs ? QStringLiteral("cannot write ") + prefs->filePath() : error));
  }
}

} // namespace yorb::core
