#pragma once

// The first tab of the home shell: the top bar (title, agent toolbar toggle, favorites, add
// menu), the search field and the animated conversation list, or the empty state. It refreshes
// the list on its first frame, on a return to the tab, on the application's return to the
// foreground and when a page above it closes; it loads the next page when scrolled near the end;
// and it scrolls to the first unread tile when the home shell asks.

#include "conversations/ConversationsShell.h"
#include "conversations/ConversationsTabTriggers.h"
#include "conversations/ui/ConversationTile.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;

namespace yorb::core {
class ServiceRegistry;
class IconButton;
} // namespace yorb::core
namespace yorb::im {
class ImService;
}
namespace yorb::conversations {

class AnimatedConversationList;
class ConversationListController;
class ConversationTileTexts;

enum class ConversationsMenuAction { addFriend, newGroup, scanUserQr };

class ConversationsTabPage : public QWidget {
  Q_OBJECT
public:
  // What the page asks of the rest of the application; unset entries do nothing.
  struct Hooks {
    std::function<void()> refreshAll;
    std::function<void()> refreshAndReload;
    std::function<core::Task<void>()> loadMoreAtEnd;
    // Run by a press of the quick agent entry (a button).
    std::function<void()> openQuickAgentSetup;
    std::function<void()> openFavorites;
    std::function<void(ConversationsMenuAction)> onMenuAction;
    // The agent toolbar flag of the home shell; the toggle shows only when both are set.
    std::function<bool()> agentToolbarVisible;
    std::function<void(bool)> setAgentToolbarVisible;
    // True when the user has no agent at all (own and shared); unset: never.
    std::function<bool()> hasNoAgents;
    // The quick agent entry under the list and in the empty state; unset: none. A button entry
    // runs openQuickAgentSetup.
    std::function<QWidget*(QWidget* parent)> buildQuickEntry;
    ConversationTileActions tileActions;
  };

  ConversationsTabPage(core::ServiceRegistry& registry, im::ImService& im,
                       ConversationListController& list, ConversationsShell* home, Hooks hooks,
                       QWidget* parent = nullptr);
  ~ConversationsTabPage() override;

  void setOpenTile(std::function<void(const ConversationItemPtr&)> open) {
    hooks_.tileActions.openTile = std::move(open);
  }
  void setShowItemMenu(std::function<void(const ConversationItemPtr&, const QPoint&)> show) {
    hooks_.tileActions.showItemMenu = std::move(show);
  }
  void setOnMenuAction(std::function<void(ConversationsMenuAction)> chosen) {
    hooks_.onMenuAction = std::move(chosen);
  }
  void setOpenProfile(std::function<void(const ConversationItemPtr&)> open) {
    hooks_.tileActions.openProfile = std::move(open);
  }
  // The home shell asked to see the first conversation with unread messages.
  void scrollToFirstUnread();
  // A page shown above this one was closed.
  void onRoutePoppedAbove();

  AnimatedConversationList* list() const { return list_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QLineEdit* searchField() const { return search_; }
  ConversationsTabTriggers& triggers() { return *triggers_; }
  ConversationTileTexts& texts() { return *texts_; }
  bool showsEmptyState() const;

  // Shows or hides the empty state and the quick agent entry; also when the agent lists change.
  void updateEmptyState();

protected:
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;

private:
  QWidget* buildTopBar();
  QWidget* buildSearchHeader();
  void runsQuickAgentSetup(QWidget* entry);
  QWidget* buildEmptyState();
  void onItemsChanged();
  void animateScrollTo(qreal target, std::function<void()> then);
  void correctScrollTo(const QString& key);

  ConversationListController& controller_;
  ConversationsShell* home_ = nullptr;
  // Null once the shell is gone.
  QPointer<QObject> homeAlive_;
  Hooks hooks_;
  std::unique_ptr<ConversationTileTexts> texts_;
  ConversationsTabTriggers* triggers_;
  QScrollArea* scroll_ = nullptr;
  QLineEdit* search_ = nullptr;
  QWidget* clear_ = nullptr;
  AnimatedConversationList* list_ = nullptr;
  QWidget* quickEntry_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QWidget* emptyIcon_ = nullptr;
  QWidget* emptyQuickEntry_ = nullptr;
  QVariantAnimation* scrollAnimation_ = nullptr;
  bool firstFrameDone_ = false;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::conversations
