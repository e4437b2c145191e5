#pragma once

// DesktopWindowController: keeps the main window where the user left it, lets the close button
// hide it to the tray, and names it after the signed-in user or the profile. Created, set up and
// registered (permanent) by the desktop start-up step; lives until the process ends.
//
// The geometry and the close-to-tray switch live in the application-wide preference store, so
// every profile shares them (the one that moves its window last wins).

#include "core/async/Outcome.h"
#include "core/desktop/DesktopWindowHost.h"
#include "core/prefs/Preferences.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::core {

inline constexpr const char* kDesktopCloseToTrayKey = "desktop_close_to_tray";
inline constexpr const char* kDesktopWindowXKey = "desktop_window_x";
inline constexpr const char* kDesktopWindowYKey = "desktop_window_y";
inline constexpr const char* kDesktopWindowWidthKey = "desktop_window_width";
inline constexpr const char* kDesktopWindowHeightKey = "desktop_window_height";

inline constexpr QSizeF kDefaultWindowSize{1280, 800};
inline constexpr QSizeF kMinimumWindowSize{400, 600};
inline constexpr const char* kInitialWindowTitle = "Yorb";

// Where the window goes at start: the stored size when width and height are both stored (else the
// default), centred when no x is stored, moved when x and y are both stored.
struct DesktopWindowPlacement {
  QSizeF size = kDefaultWindowSize;
  bool center = true;
  std::optional<QPointF> position;
};
DesktopWindowPlacement windowPlacementFrom(const Preferences* store);

// The application-wide preference store, or why it is unavailable.
Preferences::Opened openDesktopPreferences();

class DesktopWindowController : public QObject {
  Q_OBJECT
public:
  using PreferencesSource = std::function<Preferences::Opened()>;

  // `preferences` defaults to the application-wide store.
  DesktopWindowController(std::unique_ptr<DesktopWindowHost> host, QString profileName,
                          PreferencesSource preferences = {}, QObject* parent = nullptr);
  ~DesktopWindowController() override;

  // Reads the stored geometry and switch, restores a normal window at its size and place, titles
  // it, turns the close guard on, shows and focuses it. An unavailable preference store is logged
  // and the defaults apply: a broken settings file must not keep the application from starting.
  void setUp();
  void handleClose();
  // Stores position and size; a failure is only logged.
  void saveBounds();
  // Ends the application from the tray: bounds saved, guard off, window destroyed.
  void quit();
  void showAndFocus();
  void updateTitle(const std::optional<QString>& name);

  bool closeToTray() const { return closeToTray_; }
  // Changes the switch at once and stores it without waiting for the write.
  void setCloseToTray(bool closeToTray);
  // Whether a tray icon exists to come back from; without one, closing acts as if close-to-tray
  // were off, so the window never hides beyond reach. True until told otherwise.
  void setTrayAvailable(std::function<bool()> available) { trayAvailable_ = std::move(available); }
  bool isTrayAvailable() const { return !trayAvailable_ || trayAvailable_(); }

  DesktopWindowHost& host() const { return *host_; }

private:
  void onWindowEvent(const QString& event);
  std::shared_ptr<Preferences> store(QString* error = nullptr) const;

  std::unique_ptr<DesktopWindowHost> host_;
  QString profileName_;
  PreferencesSource preferences_;
  std::function<bool()> trayAvailable_;
  bool closeToTray_ = true;
};

} // namespace yorb::core
