#pragma once

// When the conversations tab refreshes its list and loads the next page: the first frame, a
// return to the tab, the application's return to the foreground and a page popped above it
// refresh; scrolling near the end loads one page at a time. Also where the scroll to the first
// unread tile aims. No widgets: the page hands it the scroll figures.

#include "conversations/ConversationListItem.h"
#include "core/async/Task.h"

#include <QObject>

#include <functional>
#include <optional>

namespace yorb::conversations {

inline constexpr qreal kLoadMoreRemaining = 360;
inline constexpr qreal kUnreadScrollHeaderEstimate = 64;
inline constexpr int kTileSlideMs = 260;

class ConversationsTabTriggers : public QObject {
  Q_OBJECT
public:
  struct Actions {
    // The home shell's current tab index; unset when the tab is shown outside the shell.
    std::function<int()> currentTab;
    std::function<void()> refreshAll;
    std::function<void()> refreshAndReload;
    std::function<core::Task<void>()> loadMoreAtEnd;
  };

  explicit ConversationsTabTriggers(Actions actions, QObject* parent = nullptr);

  bool isTabCurrent() const;
  bool isLoadingMore() const { return loadingMore_; }

  void onFirstFrame(bool stillShown);
  void onApplicationResumed();
  void onCurrentTabChanged(int index);
  void onRoutePoppedAbove();
  // `attached` is false while the scroll view has no range yet.
  void onScrolled(bool attached, qreal maxExtent, qreal offset);

private:
  core::Task<void> loadMore();

  Actions actions_;
  bool loadingMore_ = false;
};

// The index of the first item with unread messages, muted sessions included.
std::optional<int> firstUnreadIndex(const ConversationItems& items);
// Where a tile that is not built yet is guessed to be: index × 82 + 64, within 0 … maxExtent.
qreal estimatedTileOffset(int index, qreal maxExtent);

} // namespace yorb::conversations
