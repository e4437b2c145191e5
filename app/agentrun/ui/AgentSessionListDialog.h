#pragma once

// The dialog of an agent's working sessions for the open chat: opened by the toolbar's session
// list action with the list loader and the binder of that chat. Until the agents screens provide
// the full dialog, a small list stands in for it: an entry bound to a chat opens that chat, an
// unbound one with a working directory and an agent session is bound first, a deleted one does
// nothing.

#include "agentrun/AgentSessionBinding.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace yorb::agentrun {

// Opens the chat a binding led to.
using OpenBoundChat = std::function<void(const QString& sessionId)>;

class AgentSessionListStandIn : public QWidget {
  Q_OBJECT
public:
  AgentSessionListStandIn(QString agentId, QString clientType, AgentSessionListLoader loader,
                          AgentSessionBinder binder, OpenBoundChat openChat,
                          std::function<void()> close, QWidget* parent = nullptr);

  // Loads the list (again); the entries replace the shown ones.
  void reload();
  QListWidget* list() const { return list_; }
  QLabel* status() const { return status_; }

private:
  core::Task<void> load();
  core::Task<void> activate(int row);
  void showStatus(const QString& text);

  QString agentId_;
  QString clientType_; // the dialog's preferred cache key; the stand-in keeps no cache
  AgentSessionListLoader loader_;
  AgentSessionBinder binder_;
  OpenBoundChat openChat_;
  std::function<void()> close_;
  QList<AgentSessionBinding> bindings_;
  QListWidget* list_;
  QLabel* status_;
  bool busy_ = false;
};

// Opens the modal dialog over `context`'s window; returns once it is shown.
void showAgentSessionListDialog(const QWidget* context, const QString& clientType,
                                const QString& agentId, AgentSessionBinder binder,
                                AgentSessionListLoader loader, OpenBoundChat openChat);

} // namespace yorb::agentrun
