#pragma once

// LinkSafetyService: the safety verdicts of links before they open. Until that area is built this
// is its inert stand-in: start-up registers it under its name, so the order and the failure rules
// of the registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::chat {

class LinkSafetyService : public QObject {
  Q_OBJECT
public:
  explicit LinkSafetyService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::chat
