#pragma once

// EggMarketService: the marketplace of agents and skills. Until that area is built this is its
// inert stand-in: start-up registers it under its name, so the order and the failure rules of the
// registration hold already, and it does nothing else.

#include <QObject>

namespace yorb::agents {

class EggMarketService : public QObject {
  Q_OBJECT
public:
  explicit EggMarketService(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace yorb::agents
