#pragma once

// The dialog of an agent's working sessions, opened by the toolbar's session list action with the
// list loader and the binder of the open chat: a header (title, reload, close), one chip per
// working directory, the chosen directory with a button that binds a new working session in it,
// and that directory's working sessions. An entry bound to a chat opens that chat, an unbound one
// with a working directory and an agent session is bound first, a deleted one does nothing.
// Lists are kept per agent for the life of the process until a bind succeeds or a local agent is
// added.

#include "agentrun/AgentSessionBinding.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace yorb::core {
class IconButton;
} // namespace yorb::core

namespace yorb::agentrun {

// Opens the chat a binding led to, under the title the dialog shows for it.
using OpenBoundChat = std::function<void(const QString& sessionId, const QString& title)>;
// Whether the chat's messages are kept on this device (marked with a green dot).
using HasCachedChat = std::function<bool(const QString& sessionId)>;
// The chat's time label of a time stamp (the chat screens own it); none shows no time.
using FormatTime = std::function<QString(qint64 timeStamp)>;

struct AgentSessionGroup {
  QString dir; // empty for the working sessions without one
  QList<AgentSessionBinding> entries;
};

// The chip label of a directory: its last path piece, `session_list_unbound_dir` when empty.
QString sessionDirectoryLabel(const QString& dir);
// The title, else the agent session id, else the chat id.
QString agentSessionEntryTitle(const AgentSessionBinding& binding);
// Groups by directory (first appearance), entries newest first; groups with a directory first,
// then newest first, then by label.
QList<AgentSessionGroup> groupByDirectory(const QList<AgentSessionBinding>& bindings);

// One working session of the chosen directory.
class AgentSessionEntryRow : public QAbstractButton {
  Q_OBJECT
public:
  AgentSessionEntryRow(AgentSessionBinding binding, bool cachedChat, QString time,
                       QWidget* parent = nullptr);
  const AgentSessionBinding& binding() const { return binding_; }
  bool isDeleted() const { return binding_.workerStatus == u"deleted"; }
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  AgentSessionBinding binding_;
  bool cachedChat_;
  QString time_;
  bool busy_ = false;
  QWidget* spinner_;
};

class AgentSessionListView : public QWidget {
  Q_OBJECT
public:
  enum class State { loading, failed, empty, listed };

  AgentSessionListView(QString agentId, QString clientType, AgentSessionListLoader loader,
                       AgentSessionBinder binder, OpenBoundChat openChat,
                       std::function<void()> close, HasCachedChat hasCachedChat = {},
                       FormatTime formatTime = {}, QWidget* parent = nullptr);

  // Loads the list afresh; the reload and retry buttons run it.
  void reload();
  // Forgets every kept list (after a local agent was added).
  static void clearCache();

  State state() const { return state_; }
  const QList<AgentSessionGroup>& groups() const { return groups_; }
  int selectedGroup() const { return selected_; }
  QString bindingKey() const { return bindingKey_; }
  core::IconButton* reloadButton() const { return reload_; }
  core::IconButton* closeButton() const { return close_; }
  QList<QAbstractButton*> chips() const { return chips_; }
  QList<AgentSessionEntryRow*> entryRows() const { return rows_; }
  QPushButton* createButton() const { return create_; }
  QPushButton* retryButton() const { return retry_; }
  QLabel* errorLabel() const { return error_; }

private:
  QString cacheKey() const;
  core::Task<void> load();
  void applySessionList(const QList<AgentSessionBinding>& list);
  void selectGroup(int index);
  void openEntry(const AgentSessionBinding& binding);
  void bindGroup();
  core::Task<void> bindEntry(QString key, QString cwd, QString title, QString agentSessionId);
  void closeAndOpenChat(const QString& sessionId, const QString& title);
  void showError(const QString& text);
  void rebuild();
  QWidget* buildList();
  void markBusy();

  QString agentId_;
  QString clientType_;
  AgentSessionListLoader loader_;
  AgentSessionBinder binder_;
  OpenBoundChat openChat_;
  std::function<void()> closeDialog_;
  HasCachedChat hasCachedChat_;
  FormatTime formatTime_;

  State state_ = State::loading;
  QList<AgentSessionGroup> groups_;
  QString errorText_;
  int selected_ = 0;
  QString bindingKey_;

  core::IconButton* reload_;
  core::IconButton* close_;
  QVBoxLayout* body_;
  QWidget* content_ = nullptr;
  QList<QAbstractButton*> chips_;
  QList<AgentSessionEntryRow*> rows_;
  QPushButton* create_ = nullptr;
  QWidget* createSpinner_ = nullptr;
  QPushButton* retry_ = nullptr;
  QLabel* error_ = nullptr;
};

// Opens the modal dialog over `context`'s window (at most 560 x 560, never larger than the
// window); returns once it is shown.
void showAgentSessionListDialog(const QWidget* context, const QString& clientType,
                                const QString& agentId, AgentSessionBinder binder,
                                AgentSessionListLoader loader, OpenBoundChat openChat,
                                HasCachedChat hasCachedChat = {}, FormatTime formatTime = {});

} // namespace yorb::agentrun
