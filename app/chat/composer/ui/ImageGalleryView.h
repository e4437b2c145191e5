#pragma once

// The full-screen swipe gallery over a message's media: one page per attachment (an image as a
// zoomable chat image view, a video as the gallery's video page), paged by dragging the pages or
// with the arrow keys, and from two pages on an index pill ("2/3") at the top. Paging is locked
// while the current picture is zoomed or the current video is scrubbed.

#include "chat/composer/ChatAttachment.h"
#include "chat/composer/ImageGalleryState.h"
#include "core/ui/DialogParts.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;

namespace yorb::chat {

// A page of the gallery that wants to know whether it is the one on screen (a video plays only
// there).
class GalleryActivePage {
public:
  virtual void setActive(bool active) = 0;

protected:
  ~GalleryActivePage() = default;
};

// Makes the page of a video: its URL, its title, whether it is on screen, and the callback it
// tells whether the user scrubs it (which locks paging).
using GalleryVideoPageFactory =
    std::function<QWidget*(const QUrl& url, const QString& title, bool active,
                           std::function<void(bool)> onScrub, std::function<void()> close)>;
void setGalleryVideoPageFactory(GalleryVideoPageFactory factory);

class ImageGalleryView : public QWidget, public core::WindowFitting {
  Q_OBJECT
public:
  ImageGalleryView(QList<ChatAttachment> items, int initialIndex, std::function<void()> close,
                   QWidget* parent = nullptr);
  ~ImageGalleryView() override;

  int currentIndex() const { return state_.currentIndex(); }
  bool swipeLocked() const { return state_.swipeLocked(); }
  int count() const { return int(items_.size()); }
  // The page at `index` once it was built (pages are built when they come near the screen).
  QWidget* pageAt(int index) const { return pages_.value(index); }
  QWidget* currentPage() const { return pageAt(currentIndex()); }
  QLabel* indexPill() const { return pill_; }
  QWidget* pagesArea() const { return pagesArea_; }
  // Moves to a page (kept inside the pages), animated; nothing while locked.
  void goToPage(int index);
  void closeGallery();

  void fitWindow(QSize window) override;
  QSize sizeHint() const override { return window_; }
  bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
  void currentIndexChanged(int index);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QWidget* buildPage(int index);
  void ensurePagesNear(int index);
  void placePages();
  void setPageOffset(double offset);
  void changePage(int index);
  void lockFromPage(int index, bool locked);
  void updatePill();
  bool handleKey(int key);

  QList<ChatAttachment> items_;
  ImageGalleryState state_;
  std::function<void()> close_;
  QWidget* pagesArea_;
  QLabel* pill_;
  QHash<int, QWidget*> pages_;
  double offset_ = 0; // the page at the left edge, in pages (fractions while dragging)
  QVariantAnimation settle_;
  QSize window_{800, 600};
  // A drag of the pages.
  bool pressed_ = false;
  bool claimed_ = false;
  QPointF pressGlobal_;
  double dragDx_ = 0;
};

} // namespace yorb::chat
