#pragma once

// AgentCategoryService: the agent category tree. Until that area is built this is its inert
// stand-in: it holds nothing yet, so its reset has nothing to clear. Sign-out finds it in the
// registry and resets it.

#include <QObject>

namespace yorb::agents {

class AgentCategoryService : public QObject {
  Q_OBJECT
public:
  explicit AgentCategoryService(QObject* parent = nullptr) : QObject(parent) {}

  // Forgets what the signed-in user's session loaded; synchronous.
  void resetState() { Q_EMIT stateReset(); }

Q_SIGNALS:
  void stateReset();
};

} // namespace yorb::agents
