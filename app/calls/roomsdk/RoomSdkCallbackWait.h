#pragma once

#include <QByteArray>
#include <QObject>

namespace yorb::calls {

// A single wait for the event that ends one asynchronous request of the room SDK; an empty event
// means it will not come.
class RoomSdkCallbackWait : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void arrived(QByteArray event);
};

} // namespace yorb::calls
