#pragma once

// The clients the local connector reports as not installed, one row each that opens the client's
// install dialog; the rows follow the connector's probe. The system page shows it until its agent
// panel takes this over.

#include <QList>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

namespace yorb::connector {

class ConnectorController;

class AgentClientInstallEntries : public QWidget {
  Q_OBJECT
public:
  explicit AgentClientInstallEntries(ConnectorController* controller, QWidget* parent = nullptr);

private:
  void rebuild();

  QPointer<ConnectorController> controller_;
  QWidget* card_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::connector
