#pragma once

// The id picker: a bottom sheet (at most 70 % of the window's height) listing the user's friends
// and agents under a search field; tapping a row closes it with that friend or agent. It follows
// the friends list and the agent lists while it is open.

#include "agents/AgentFriendSource.h"
#include "agents/AgentMentions.h"
#include "core/async/Task.h"
#include "core/ui/ActionSheet.h"

#include <QPointer>
#include <QProperty>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace yorb::agents {

class AgentEditController;
class AgentService;

inline constexpr qreal kIdPickerMaxHeightFraction = 0.7;

class IdPickerSheet : public core::BottomSheetPanel {
  Q_OBJECT
public:
  IdPickerSheet(AgentService* agents, AgentFriendSource friends,
                std::function<void(IdPickTarget)> onPick, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  const QString& query() const { return query_; }
  void fitWindow(QSize window) override;

private:
  IdPickerSheet(QWidget* body, QScrollArea* scroll, AgentService* agents, AgentFriendSource friends,
                std::function<void(IdPickTarget)> onPick, QWidget* parent);
  void rebuild();
  void scheduleRebuild();

  QPointer<AgentService> agents_;
  AgentFriendSource friends_;
  std::function<void(IdPickTarget)> onPick_;
  QWidget* body_;
  QScrollArea* scroll_;
  QLineEdit* search_ = nullptr;
  QWidget* list_ = nullptr;
  QString query_;
  bool rebuildPending_ = false;
  QPropertyNotifier agentsNotifier_;
  QPropertyNotifier sharedNotifier_;
};

// Starts the agent and friend refreshes without waiting for them, then shows the sheet over
// `context`'s window; the chosen friend or agent, none when the sheet was dismissed.
core::Task<std::optional<IdPickTarget>>
openInsertIdPicker(const QWidget* context, AgentService* agents, AgentFriendSource friends);

// The picker over `context`, and the chosen mention inserted into the controller's introduction;
// `field` (the introduction's editor) takes the focus back afterwards, so typing goes on there.
core::Task<void> insertIdFromPicker(AgentEditController& controller, const QWidget* context,
                                    QWidget* field = nullptr);

} // namespace yorb::agents
