#pragma once

// QrScanActions: the home shell's QR actions: the scanner and the user's own QR card. Until that
// area is built this is its inert stand-in: the route's binding registers it, so the route creates
// it and closes it already, and it does nothing else.

#include <QObject>

namespace yorb::conversations {

class QrScanActions : public QObject {
  Q_OBJECT
public:
  explicit QrScanActions(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::conversations
