#pragma once

// DesktopAutoUpdaterService: the desktop's automatic updater over the appcast feed. Until that area
// is built this is its inert stand-in: start-up registers it under its name, so the order and the
// failure rules of the registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::core {

class DesktopAutoUpdaterService : public QObject {
  Q_OBJECT
public:
  explicit DesktopAutoUpdaterService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::core
