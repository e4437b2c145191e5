#include "chat/composer/ImageGalleryState.h"

#include <algorithm>
#include <cmath>

namespace yorb::chat {

namespace {
constexpr double kPageTurnFraction = 0.2;
} // namespace

ImageGalleryState::ImageGalleryState(int count, int initialIndex)
    : count_(std::max(0, count)), current_(std::clamp(initialIndex, 0, std::max(0, count - 1))) {}

std::optional<QString> ImageGalleryState::indexPillText() const {
  if (count_ < 2) return std::nullopt;
  return QStringLiteral("%1/%2").arg(current_ + 1).arg(count_);
}

bool ImageGalleryState::setCurrentIndex(int index) {
  if (index < 0 || index >= count_ || index == current_) return false;
  current_ = index;
  locked_ = false;
  return true;
}

bool ImageGalleryState::reportLock(int page, bool locked) {
  if (page != current_ || locked == locked_) return false;
  locked_ = locked;
  return true;
}

std::optional<int> ImageGalleryState::stepped(int direction) const {
  if (locked_ || direction == 0) return std::nullopt;
  const int next = current_ + (direction > 0 ? 1 : -1);
  if (next < 0 || next >= count_) return std::nullopt;
  return next;
}

int ImageGalleryState::pageAfterDrag(double dx, double width) const {
  if (locked_ || width <= 0 || !std::isfinite(dx)) return current_;
  if (std::abs(dx) < width * kPageTurnFraction) return current_;
  return std::clamp(current_ + (dx < 0 ? 1 : -1), 0, std::max(0, count_ - 1));
}

} // namespace yorb::chat
