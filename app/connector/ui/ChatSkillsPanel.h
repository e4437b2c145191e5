#pragma once

// The agent skills panel of a chat: a bottom sheet (at most 400 wide and 0.7 of the window high)
// with the enabled tab (the command list item's commands and their sync states) and the library
// tab (the host's library skills and their scopes), one search over both, and refresh (the
// refresh button or F5, the desktop's pull-to-refresh). What it does is ChatSkillsPanelState's.

#include "connector/skills/ChatSkillsPanelState.h"
#include "core/ui/ActionSheet.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QTabBar;

namespace yorb::core {
class IconButton;
class ModalRoute;
} // namespace yorb::core

namespace yorb::connector {

inline constexpr int kSkillsPanelMaxWidth = 400;
inline constexpr qreal kSkillsPanelHeightFraction = 0.7;

class ChatSkillsPanel : public core::BottomSheetPanel {
  Q_OBJECT
public:
  explicit ChatSkillsPanel(ChatSkillsPanelInputs inputs, QWidget* parent = nullptr);

  ChatSkillsPanelState& state() const { return *state_; }
  QTabBar* tabs() const { return tabs_; }
  QLineEdit* searchField() const { return search_; }
  core::IconButton* refreshButton() const { return refresh_; }
  // The list of the tab shown.
  QWidget* list() const { return list_; }

  void fitWindow(QSize window) override;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  ChatSkillsPanel(QWidget* body, QScrollArea* scroll, ChatSkillsPanelInputs inputs,
                  QWidget* parent);
  ChatSkillsPanelHooks hooks();
  void rebuild();
  void scheduleRebuild();
  QWidget* buildEnabledList();
  QWidget* buildLibraryList();
  void startRefresh();

  QWidget* body_;
  QScrollArea* scroll_;
  ChatSkillsPanelState* state_ = nullptr;
  QLabel* title_ = nullptr;
  core::IconButton* refresh_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QLineEdit* search_ = nullptr;
  QWidget* list_ = nullptr;
  std::optional<QSize> window_;
  bool rebuildPending_ = false;
};

// Opens the panel over `context`'s window. Choosing a command closes the panel before the
// inputs' command-chosen callback runs. Null when the window has no overlay.
ChatSkillsPanel* showChatSkillsPanel(const QWidget* context, ChatSkillsPanelInputs inputs);

} // namespace yorb::connector
