#pragma once

// Follows the status a message's selection area reports and tells its owner when a selection
// that held text has gone back to none (the bubble then turns selection off again).

#include <functional>

namespace yorb::chat {

enum class MessageSelectionStatus { none, collapsed, uncollapsed };

class MessageSelectionTracker {
public:
  explicit MessageSelectionTracker(std::function<void()> onSelectionCleared = {})
      : onCleared_(std::move(onSelectionCleared)) {}

  void setOnSelectionCleared(std::function<void()> callback) { onCleared_ = std::move(callback); }
  void statusChanged(MessageSelectionStatus status) {
    status_ = status;
    if (status == MessageSelectionStatus::uncollapsed) hadSelection_ = true;
    if (status == MessageSelectionStatus::none && hadSelection_) {
      hadSelection_ = false;
      if (onCleared_) onCleared_();
    }
  }
  MessageSelectionStatus status() const { return status_; }
  bool hadSelection() const { return hadSelection_; }

private:
  std::function<void()> onCleared_;
  MessageSelectionStatus status_ = MessageSelectionStatus::none;
  bool hadSelection_ = false;
};

} // namespace yorb::chat
