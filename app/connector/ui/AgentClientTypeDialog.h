#pragma once

// The dialogs of one client type, opened from the agent panel's chips: the client type dialog
// (its deployed agents with their probe details, restart and remove, then install, add or close)
// and the add agent dialog that asks for the new agent's name.

#include "connector/AgentClientGroups.h"
#include "core/async/Task.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace yorb::core {
class IconButton;
}

namespace yorb::connector {

class AgentPanel;
class ConnectorController;

// The wait between the type dialog closing and the add dialog opening.
inline constexpr int kAddDialogDelayMs = 120;

enum class ClientTypeDialogChoice { close, install, add };

struct ClientTypeDialogHooks {
  std::function<void(QString name)> restart;
  std::function<void(QString name)> remove;
};

// A status dot of a colour.
class AgentStatusDot : public QWidget {
  Q_OBJECT
public:
  explicit AgentStatusDot(QColor color, QWidget* parent = nullptr);
  QColor color() const { return color_; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor color_;
};

// One deployed agent (with its probe, when there is one) or one probe without a deployed agent.
class AgentClientRow : public QWidget {
  Q_OBJECT
public:
  AgentClientRow(const ClientTypeContent::Deployed& deployed, const ClientTypeDialogHooks& hooks,
                 QWidget* parent = nullptr);
  AgentClientRow(const ConnectorAgentProbe& probe, QWidget* parent = nullptr);

  QString name() const { return name_; }
  QString line() const;
  QStringList detailLines() const;
  AgentStatusDot* dot() const { return dot_; }
  core::IconButton* restartButton() const { return restart_; }
  core::IconButton* removeButton() const { return remove_; }

private:
  void build(const QString& name, const QColor& dot, const QString& line,
             const QStringList& details);

  QString name_;
  AgentStatusDot* dot_ = nullptr;
  QLabel* line_ = nullptr;
  QList<QLabel*> details_;
  QWidget* buttons_ = nullptr;
  core::IconButton* restart_ = nullptr;
  core::IconButton* remove_ = nullptr;
};

// The dialog's content, rebuilt from the controller's state.
class AgentClientTypeView : public QWidget {
  Q_OBJECT
public:
  AgentClientTypeView(ConnectorController* controller, AgentClientType type,
                      ClientTypeDialogHooks hooks, QWidget* parent = nullptr);
  ~AgentClientTypeView() override;

  const ClientTypeContent& content() const { return content_; }
  QList<AgentClientRow*> rows() const { return rows_; }
  QLabel* emptyLabel() const { return empty_; }

Q_SIGNALS:
  void offersInstallChanged(bool offers);
  void rebuilt();

private:
  void rebuild();

  QPointer<ConnectorController> controller_;
  AgentClientType type_;
  ClientTypeDialogHooks hooks_;
  ClientTypeContent content_;
  QVBoxLayout* column_;
  QLabel* empty_ = nullptr;
  QList<AgentClientRow*> rows_;
  std::vector<QPropertyNotifier> notifiers_;
};

// The client type dialog; `creating` as the dialog is built decides whether add is enabled.
// Dismissing it (a tap outside, Escape) is close.
core::Task<ClientTypeDialogChoice> showClientTypeDialog(const QWidget* context,
                                                        ConnectorController* controller,
                                                        AgentClientType type, bool creating,
                                                        ClientTypeDialogHooks hooks);

// The add agent dialog: the name, or none when cancelled. Create and submit do nothing while the
// panel is creating.
core::Task<std::optional<QString>> showAddAgentDialog(AgentPanel* panel, AgentClientType type,
                                                      QString initialName);

} // namespace yorb::connector
