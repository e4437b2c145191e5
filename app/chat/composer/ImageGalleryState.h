#pragma once

// The state of the swipe gallery over a message's media: the page on screen, the swipe lock that
// the current page holds while its picture is zoomed or its video is scrubbed, the index pill and
// where a drag of the pages comes to rest.

#include <QString>

#include <optional>

namespace yorb::chat {

class ImageGalleryState {
public:
  // `initialIndex` is kept inside the pages.
  ImageGalleryState(int count, int initialIndex);

  int count() const { return count_; }
  int currentIndex() const { return current_; }
  bool swipeLocked() const { return locked_; }
  // "2/3" from two pages on; none for a single page.
  std::optional<QString> indexPillText() const;

  // The page on screen changed: the lock goes with the old page. False when it was that page.
  bool setCurrentIndex(int index);
  // A page reports whether it holds the lock; only the current page counts, and only a change.
  // True when the lock changed.
  bool reportLock(int page, bool locked);
  // The page a step to the next (+1) or previous (-1) page reaches, or none at either end or
  // while locked.
  std::optional<int> stepped(int direction) const;
  // Where a drag of `dx` (positive: towards the previous page) over pages `width` wide comes to
  // rest: the next page once it moved past a fifth of the width, else the current one.
  int pageAfterDrag(double dx, double width) const;

private:
  int count_;
  int current_;
  bool locked_ = false;
};

} // namespace yorb::chat
