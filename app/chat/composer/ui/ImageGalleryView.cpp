/*
 * Shows images and videos as full-size pages in a row, placed by a fractional page offset. Pages
 * are built for the current index and its neighbours and then kept. Keys and drags both end in
 * changePage, which moves the index at once, while an animation brings the offset after it. Drags
 * are read by an application-wide event filter that passes every event on. A zoomed image or a
 * scrubbing video reports a lock under its page index, and while swiping is locked neither keys
 * nor a new drag turn the page.
 */
#include "chat/composer/ui/ImageGalleryView.h"

#include "core/i18n/Translations.h"
#include "core/net/AllowedLinkUri.h"
#include "core/ui/IconButton.h"
#include "media/MediaUrls.h"
#include "media/UserImageCacheManager.h"
#include "richtext/ui/ChatImageView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

namespace {

constexpr int kSettleMs = 220;

GalleryVideoPageFactory& videoPageFactory() {
  static GalleryVideoPageFactory factory;
  return factory;
}

// The page of a video until the video player is there: black, with a close button. Without a
// seek bar it never scrubs, so it never locks paging; a player page made by the factory reports
// its scrubbing through the same callback.
class GalleryVideoStandIn : public QWidget, public GalleryActivePage {
public:
  explicit GalleryVideoStandIn(std::function<void()> close) {
    setObjectName(QStringLiteral("chat_gallery_video_page"));
    auto* button = new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_close"), this);
    button->setObjectName(QStringLiteral("chat_gallery_video_close"));
    button->setIconColor(Qt::white);
    connect(button, &QAbstractButton::clicked, this, [close] {
      if (close) close();
    });
    close_ = button;
  }
  void setActive(bool active) override { active_ = active; }
  bool isActive() const { return active_; }

protected:
  void resizeEvent(QResizeEvent*) override { close_->move(width() - 12 - close_->width(), 8); }
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }

private:
  QWidget* close_;
  bool active_ = false;
};

// A page for what cannot be shown.
class BlackPage : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
};

} // namespace

void setGalleryVideoPageFactory(GalleryVideoPageFactory factory) {
  // Counts for pages built from now on; those that exist already stay as they are.
  videoPageFactory() = std::move(factory);
}

ImageGalleryView::ImageGalleryView(QList<ChatAttachment> items, int initialIndex,
                                   std::function<void()> close, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), state_(int(items_.size()), initialIndex),
      close_(std::move(close)) {
  setObjectName(QStringLiteral("chat_message_media_swipe_viewer"));
  setFocusPolicy(Qt::StrongFocus);
  pagesArea_ = new QWidget(this);
  pagesArea_->setObjectName(QStringLiteral("chat_message_media_swipe_viewer_pages"));
  pill_ = new QLabel(this);
  pill_->setObjectName(QStringLiteral("chat_message_media_swipe_viewer_index"));
  pill_->setAlignment(Qt::AlignCenter);
  // The pill lies over the pages, so presses on it must fall through to them for a drag to start
  // there.
  pill_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pill_->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 115); color: white;"
                                      " border-radius: 11px; padding: 2px 10px;"
                                      " font-size: 12px; font-weight: 600; }"));
  // Set before the first pages are built, since building them also places them by this offset.
  offset_ = state_.currentIndex();
  settle_.setDuration(kSettleMs);
  settle_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&settle_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setPageOffset(value.toDouble()); });
  ensurePagesNear(state_.currentIndex());
  updatePill();
  // Drags anywhere on the pages page the gallery; the pages' own widgets still see them.
  qApp->installEventFilter(this);
}

ImageGalleryView::~ImageGalleryView() {
  qApp->removeEventFilter(this);
}

// The page comes back without a parent; ensurePagesNear adopts it. Its callbacks carry the index,
// so a lock is booked to the page that reported it.
QWidget* ImageGalleryView::buildPage(int index) {
  const ChatAttachment& item = items_.at(index);
  const std::function<void()> close = [this] { closeGallery(); };
  if (item.isImage()) {
    const std::optional<QUrl> url = parseHttpUrl(item.mediaUrl);
    if (!url) return new BlackPage;
    auto* view =
        new richtext::ChatImageView(*url, item.fileName, UserImageCacheManager::current(), close);
    view->setOnTransformChanged([this, index](bool atRest) { lockFromPage(index, !atRest); });
    return view;
  }
  const std::optional<QUrl> url = core::parseAllowedLinkUri(item.mediaUrl);
  if (!url) return new BlackPage;
  // Neighbours are built ahead of time and must start inactive; changePage activates them when
  // they are reached.
  const bool active = index == state_.currentIndex();
  auto onScrub = [this, index](bool scrubbing) { lockFromPage(index, scrubbing); };
  if (videoPageFactory()) return videoPageFactory()(*url, item.fileName, active, onScrub, close);
  auto* page = new GalleryVideoStandIn(close);
  page->setActive(active);
  return page;
}

void ImageGalleryView::ensurePagesNear(int index) {
  // With five items, index 0 builds pages 0 and 1, and index 2 builds 1 to 3. An empty list gives
  // an upper bound of -1, so nothing is built.
  for (int i = std::max(0, index - 1); i <= std::min(count() - 1, index + 1); ++i) {
    if (pages_.contains(i)) continue;
    QWidget* page = buildPage(i);
    page->setParent(pagesArea_);
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("chat_gallery_page_%1").arg(i)
                                                     : page->objectName());
    page->setProperty("galleryIndex", i);
    pages_.insert(i, page);
    // A child added to a parent that is already visible stays hidden until it is shown.
    page->show();
  }
  placePages();
}

void ImageGalleryView::placePages() {
  const int w = pagesArea_->width();
  const int h = pagesArea_->height();
  // At offset 1.25 and a width of 800, page 1 sits at -200 and page 2 at 600.
  for (auto it = pages_.constBegin(); it != pages_.constEnd(); ++it)
    it.value()->setGeometry(int(std::lround((it.key() - offset_) * w)), 0, w, h);
}

void ImageGalleryView::setPageOffset(double offset) {
  // The ends hold, so a drag beyond the first or last page moves nothing. The inner max keeps the
  // upper bound at 0 for an empty list, as clamp needs bounds in order.
  offset_ = std::clamp(offset, 0.0, std::max(0.0, double(count() - 1)));
  placePages();
}

void ImageGalleryView::changePage(int index) {
  if (!state_.setCurrentIndex(index)) return;
  // The new page must exist before the loop below can activate it. Pages without the active
  // interface are passed over.
  ensurePagesNear(index);
  for (auto it = pages_.constBegin(); it != pages_.constEnd(); ++it)
    if (auto* active = dynamic_cast<GalleryActivePage*>(it.value()))
      active->setActive(it.key() == index);
  updatePill();
  Q_EMIT currentIndexChanged(index);
}

void ImageGalleryView::goToPage(int index) {
  if (state_.swipeLocked() || count() == 0) return;
  const int target = std::clamp(index, 0, count() - 1);
  changePage(target);
  settle_.stop();
  // Starts from where the pages are now, so a key pressed during an earlier slide continues it
  // without a jump.
  settle_.setStartValue(offset_);
  settle_.setEndValue(double(target));
  settle_.start();
}

void ImageGalleryView::lockFromPage(int index, bool locked) {
  state_.reportLock(index, locked);
}

void ImageGalleryView::updatePill() {
  const std::optional<QString> text = state_.indexPillText();
  pill_->setVisible(bool(text));
  if (!text) return;
  pill_->setText(*text);
  pill_->adjustSize();
  // Twice the style sheet's corner radius of 11, which makes the ends half circles.
  pill_->setFixedHeight(22);
  pill_->move((width() - pill_->width()) / 2, 8);
  pill_->raise();
}

void ImageGalleryView::closeGallery() {
  if (close_) close_();
}

void ImageGalleryView::fitWindow(QSize window) {
  window_ = window;
  updateGeometry();
}

void ImageGalleryView::resizeEvent(QResizeEvent*) {
  pagesArea_->setGeometry(rect());
  placePages();
  updatePill();
}

void ImageGalleryView::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Qt::black);
}

bool ImageGalleryView::handleKey(int key) {
  switch (key) {
  // An arrow counts as handled even when there is no page to step to, so it does not travel on to
  // the parent.
  case Qt::Key_Left:
    if (const std::optional<int> to = state_.stepped(-1)) goToPage(*to);
    return true;
  case Qt::Key_Right:
    if (const std::optional<int> to = state_.stepped(1)) goToPage(*to);
    return true;
  case Qt::Key_Escape:
    closeGallery();
    return true;
  default:
    return false;
  }
}

void ImageGalleryView::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event->key())) QWidget::keyPressEvent(event);
}

bool ImageGalleryView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !(widget == pagesArea_ || pagesArea_->isAncestorOf(widget))) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  // Global, because the pages move under the pointer during a drag and local positions would move
  // with them. Qt offers an ignored mouse event to the parent widgets too, so one event can pass
  // here several times; measuring from the press point gives the same result each time.
  const QPointF at = mouse->globalPosition();
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() == Qt::LeftButton) {
      pressed_ = true;
      claimed_ = false;
      pressGlobal_ = at;
      dragDx_ = 0;
    }
    return false;
  }
  if (!pressed_) return false;
  const double width = std::max(1, pagesArea_->width());
  if (type == QEvent::MouseMove) {
    const QPointF moved = at - pressGlobal_;
    // A drag is claimed once it has gone far enough and more sideways than up or down. With a drag
    // distance of 10, a move of (12, 5) claims it and (12, 15) does not. The lock is asked only
    // until then.
    if (!claimed_ && !state_.swipeLocked() &&
        std::abs(moved.x()) >= QGuiApplication::styleHints()->startDragDistance() &&
        std::abs(moved.x()) > std::abs(moved.y())) {
      claimed_ = true;
      // A slide still running would go on writing the offset against the pointer.
      settle_.stop();
    }
    if (claimed_) {
      dragDx_ = moved.x();
      // Dragging right goes back: from page 2, 200 of 800 pixels give offset 1.75.
      setPageOffset(state_.currentIndex() - dragDx_ / width);
    }
    return false;
  }
  if (mouse->button() != Qt::LeftButton) return false;
  pressed_ = false;
  // An unclaimed release was a plain click and is left to the page.
  if (claimed_) {
    claimed_ = false;
    const int target = state_.pageAfterDrag(dragDx_, width);
    // Does nothing when the target is the current page, and the animation then slides back to it.
    // goToPage would refuse if a lock arrived during the drag and leave the pages between two
    // places.
    changePage(target);
    settle_.stop();
    settle_.setStartValue(offset_);
    settle_.setEndValue(double(target));
    settle_.start();
  }
  return false;
}

} // namespace yorb::chat
