#pragma once

// AgentsTabController: the controller of the agents tab. Until that area is built this is its
// inert stand-in: the routes' bindings register it, so the routes create it and close it already.
// It keeps the home shell's current-tab reading it is created with (none from the agent pages).

#include <QObject>

#include <functional>

namespace yorb::agents {

class AgentsTabController : public QObject {
  Q_OBJECT
public:
  explicit AgentsTabController(std::function<int()> currentHomeTab = {}, QObject* parent = nullptr)
      : QObject(parent), currentHomeTab_(std::move(currentHomeTab)) {}

  // The home shell's current tab index; -1 without a home shell.
  int currentHomeTab() const { return currentHomeTab_ ? currentHomeTab_() : -1; }

private:
  std::function<int()> currentHomeTab_;
};

} // namespace yorb::agents
