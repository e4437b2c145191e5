#pragma once

// The tray icon as the desktop tray drives it: image, tooltip, a context menu of keyed items, and
// the icon's mouse and menu events. The application's implementation is the system tray (ui/);
// tests hand in a fake.

#include "core/async/Outcome.h"
#include "core/enums/EnumText.h"

#include <QList>
#include <QString>

#include <functional>

namespace yorb::core {

YORB_ENUM(TrayEventKind, mouseDown, mouseUp, rightMouseDown, rightMouseUp, menuItemClick)

struct TrayEvent {
  TrayEventKind kind = TrayEventKind::mouseDown;
  int itemId = 0; // for menuItemClick
};

struct TrayMenuItem {
  int id = 0;
  QString key; // empty for a separator
  QString label;
  bool isSeparator() const { return key.isEmpty(); }
};

class DesktopTrayHost {
public:
  using EventListener = std::function<void(const TrayEvent& event)>;

  virtual ~DesktopTrayHost() = default;

  // Whether the desktop shows tray icons at all.
  virtual bool isAvailable() const = 0;
  virtual Outcome<void> setIcon(const QString& assetPath) = 0;
  virtual Outcome<void> setToolTip(const QString& text) = 0;
  virtual void setContextMenu(const QList<TrayMenuItem>& items) = 0;
  // Opens the installed menu without bringing the application to the front.
  virtual void popUpContextMenu() = 0;
  virtual void setEventListener(EventListener listener) = 0;
};

} // namespace yorb::core
