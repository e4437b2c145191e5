// Where the message list stands: pinned to its end while the user reads the newest messages, at
// the message being read while rows above it change, loading pages at its edges one at a time.
// Frames are steps of the chat's clock; every step that outlives an event carries a generation,
// so that a later event drops it without timers.
#include "chat/ChatViewportDelegate.h"

#include "chat/ChatController.h"
#include "core/async/Awaiters.h"
#include "core/log/Log.h"
#include "im/ImService.h"
#include "records/MessageIdentityKey.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace yorb::chat {

namespace {

// Turns wheel, drag and extent events into the pinned flag, a remembered anchor and page loads,
// and moves the list through surface_. User events update the pin and record the anchor; a later
// extent change then restores that anchor or asks for a scroll to the end. Deferred work goes
// through postFrame and afterNextFrame, which share one timer, and checks the state again when its
// frame comes. The page coroutines note the position before rows go in and correct it a frame
// after the load.
constexpr double kPinnedWithin = 4.0;
// Pixels from the end within which a newer page is loaded, and the least distance from the top for
// an older one.
constexpr double kPagingEdge = 200.0;
constexpr double kOlderPagingScreens = 2.0;
constexpr qint64 kScrollThrottleMs = 33;
// In microseconds, to match nowMicros: 2.5 seconds.
constexpr qint64 kAnchorMaxAgeMicros = 2500000;
// How far from the old end a sticking list may stand and still follow growth to the new end.
constexpr double kStickGrowthWithin = 120.0;
constexpr int kScrollAnimationMs = 180;
constexpr qint64 kLongDragSettleMs = 2000;
constexpr qint64 kShortDragSettleMs = 400;
// Measured from the list's end where the drag stopped, not along the way the finger went.
constexpr double kLongDragDistance = 300.0;

// An older page is asked for this far from the top: two screens of rows still to read give the
// store (or the service) the time to answer before the wheel reaches the top.
double olderPagingEdge(const ChatScrollSurface& surface) {
  // A viewport of 800 gives 1600; one of 60 gives 200 rather than 120.
  return std::max(kPagingEdge, kOlderPagingScreens * surface.viewportHeight());
}

// With lo above hi the result is lo, a case std::clamp leaves undefined.
double clampTo(double value, double lo, double hi) {
  return std::max(lo, std::min(value, hi));
}

// A gate a frame step opens; a coroutine waits for it with awaitSignal.
std::shared_ptr<QObject> openOnNextFrame(ChatViewportDelegate& viewport) {
  auto gate = std::make_shared<QObject>();
  // The queued frame end does not keep the gate alive: if the waiting coroutine is gone, the lock
  // fails and nothing happens.
  std::weak_ptr<QObject> weak = gate;
  viewport.afterNextFrame([weak] {
    // The name goes from empty to set, which emits objectNameChanged. Setting the same name again
    // would emit nothing, so each wait needs a gate of its own.
    if (auto open = weak.lock()) open->setObjectName(QStringLiteral("passed"));
  });
  return gate;
}

} // namespace

double remainingScrollExtent(const ChatScrollSurface& surface) {
  // A position past the end, such as 1030 with a maximum of 1000, counts as 0 and so as being at
  // the end; so does an extent that is not finite.
  const double remaining = surface.maxScrollExtent() - surface.pixels();
  return std::isfinite(remaining) && remaining > 0 ? remaining : 0.0;
}

// The timer binds to the controller's scheduler here, so scheduler_ must be set before this
// delegate is constructed.
ChatViewportDelegate::ChatViewportDelegate(ChatController& controller)
    : c_(controller), frameTimer_(*controller.scheduler_) {}

// ---- Frames
// ------------------------------------------------------------------------------------

void ChatViewportDelegate::postFrame(std::function<void(qint64)> step) {
  frameSteps_.push_back(std::move(step));
  // One timer serves both queues. The first entry starts it and later ones join the same frame
  // without pushing it back.
  if (!frameTimer_.isPending()) frameTimer_.startOnce(kFrameMs, [this] { runFrame(); });
}

void ChatViewportDelegate::afterNextFrame(std::function<void()> fn) {
  frameEnds_.push_back(std::move(fn));
  if (!frameTimer_.isPending()) frameTimer_.startOnce(kFrameMs, [this] { runFrame(); });
}

void ChatViewportDelegate::runFrame() {
  std::vector<std::function<void(qint64)>> steps;
  std::vector<std::function<void()>> ends;
  // Both queues are emptied before anything runs, so whatever a step posts lands in the next frame
  // and the loops never walk a vector that is growing.
  steps.swap(frameSteps_);
  ends.swap(frameEnds_);
  // Taken once, so that the steps of a frame all see the same time.
  const qint64 now = c_.scheduler_->monotonicMs();
  for (const auto& step : steps)
    step(now);
  for (const auto& end : ends)
    end();
}

void ChatViewportDelegate::attachSurface(ChatScrollSurface* surface) {
  surface_ = surface;
  // A new list measures its extent afresh.
  c_.extentSeen_ = false;
}

void ChatViewportDelegate::detachSurface(ChatScrollSurface* surface) {
  // A new list may attach before the old one is destroyed; the old one's late detach must not
  // clear the new surface.
  if (surface_ == surface) surface_ = nullptr;
}

bool ChatViewportDelegate::isPinnedToBottom() const {
  return c_.pinnedToBottom_;
}

bool ChatViewportDelegate::isInitialStick() const {
  return c_.initialStick_;
}

// The initial stick holds until the list has landed at its end or the user moves it; after that
// the pin decides.
bool ChatViewportDelegate::stickWanted() const {
  return c_.initialStick_ || c_.pinnedToBottom_;
}

// ---- Anchors
// -----------------------------------------------------------------------------------

std::optional<ChatScrollAnchor> ChatViewportDelegate::captureScrollAnchor() const {
  if (!surface_ || !surface_->hasPosition()) return std::nullopt;
  const double height = surface_->viewportHeight();
  // Written as a negation so that a height that is not a number is refused as well.
  if (!(height > 0)) return std::nullopt;
  std::optional<ChatScrollAnchor> best;
  for (const im::MessageModel& m : c_.messageView().messages) {
    const QString key = im::messageIdentityKey(m);
    if (key.isEmpty()) continue;
    const std::optional<ChatViewportBox> box = surface_->rowBox(key);
    // A row the surface reports no box for cannot serve as an anchor.
    if (!box) continue;
    const double bottom = box->top + box->height;
    if (bottom <= 0 || box->top >= height) continue;
    // The topmost row that is at least partly visible wins: of rows at -30 and 70, each 100 high,
    // the first is kept with offset -30.
    if (best && box->top >= best->offset) continue;
    best = ChatScrollAnchor{key, box->top};
  }
  return best;
}

bool ChatViewportDelegate::restoreAnchor(const ChatScrollAnchor& anchor) {
  if (!surface_ || !surface_->hasPosition() || !(surface_->viewportHeight() > 0)) return false;
  const std::optional<ChatViewportBox> box = surface_->rowBox(anchor.key.trimmed());
  // False tells the caller that the row could not be found, so that it can try another way; a row
  // already in place returns true below.
  if (!box) return false;
  // An anchor noted at 40 whose row now stands at 190 gives 150, so the list moves from 500 to 650
  // and the row is back at 40.
  const double delta = box->top - anchor.offset;
  if (std::abs(delta) < 0.5) return true;
  const double pixels = surface_->pixels();
  const double target =
      clampTo(pixels + delta, surface_->minScrollExtent(), surface_->maxScrollExtent());
  if (std::abs(target - pixels) >= 0.5) surface_->jumpTo(target, nullptr);
  return true;
}

bool ChatViewportDelegate::isBusy() const {
  return c_.userDragging_ || c_.wheelScrolling_ || dragEndedRecently();
}

bool ChatViewportDelegate::dragEndedRecently() const {
  if (!c_.lastDragEndAtMs_) return false;
  const qint64 since = c_.scheduler_->monotonicMs() - *c_.lastDragEndAtMs_;
  // A drag that ended more than 300 pixels from the end keeps the list quiet for 2000 ms, a nearer
  // one for 400 ms.
  return since < (distanceAtDragEnd_ > kLongDragDistance ? kLongDragSettleMs : kShortDragSettleMs);
}

void ChatViewportDelegate::recordPendingAnchor() {
  // A list that sticks to its end needs no anchor. One recorded earlier stays as it is, also when
  // the capture below finds no row.
  if (!surface_ || !surface_->hasPosition() || stickWanted()) return;
  const std::optional<ChatScrollAnchor> anchor = captureScrollAnchor();
  if (!anchor) return;
  pendingAnchor_ = anchor;
  anchorCaptureMicros_ = c_.scheduler_->nowMicros();
  ++anchorCaptureGeneration_;
}

bool ChatViewportDelegate::restorePendingAnchor() {
  if (!surface_ || !surface_->hasPosition() || isBusy() || stickWanted()) return false;
  if (!pendingAnchor_ || !anchorCaptureMicros_) return false;
  if (c_.scheduler_->nowMicros() - *anchorCaptureMicros_ > kAnchorMaxAgeMicros) return false;
  const qint64 capture = anchorCaptureGeneration_;
  // The posted step is dropped when a newer anchor was captured, another restore was asked for or
  // the user began to scroll, since each of these raises one of the two counters.
  const qint64 restore = ++anchorRestoreGeneration_;
  postFrame([this, capture, restore](qint64) {
    if (c_.closed_ || !surface_ || !surface_->hasPosition()) return;
    if (capture != anchorCaptureGeneration_ || restore != anchorRestoreGeneration_) return;
    if (isBusy() || stickWanted() || !pendingAnchor_) return;
    // Recording again renews the anchor's age and takes the offset really reached, which a clamped
    // jump may have changed.
    if (restoreAnchor(*pendingAnchor_)) recordPendingAnchor();
  });
  // True means that a restore was posted, not that the row is already back.
  return true;
}

std::optional<double> ChatViewportDelegate::offsetBeforeMessage(const QString& identityKey) const {
  if (!surface_) return std::nullopt;
  double sum = 0.0;
  for (const im::MessageModel& m : c_.messageView().messages) {
    const QString key = im::messageIdentityKey(m);
    if (key == identityKey) return sum;
    // One earlier row without a box makes the sum unknown, so no partial offset is returned. With
    // earlier rows of 60 and 40 the result is 100; for the first message it is 0.
    const std::optional<ChatViewportBox> box = key.isEmpty() ? std::nullopt : surface_->rowBox(key);
    if (!box) return std::nullopt;
    sum += box->height;
  }
  return std::nullopt;
}

// ---- Pinning and user scrolls
// ------------------------------------------------------------------

void ChatViewportDelegate::updatePinned(bool userDriven, double remaining) {
  if (c_.initialStick_) return;
  // Reaching the end pins the list whoever moved it, but only the user's own movement releases it;
  // rows growing below the reader must not.
  if (remaining <= kPinnedWithin)
    c_.pinnedToBottom_ = true;
  else if (userDriven)
    c_.pinnedToBottom_ = false;
}

void ChatViewportDelegate::beginUserScroll() {
  // Drops an anchor restore that is still waiting for its frame, which would otherwise pull
  // against the user.
  ++anchorRestoreGeneration_;
  // loadOlderPage compares this count to tell whether the reader moved while it waited.
  ++userScrollGeneration_;
  intent_.noteUserScroll();
}

// Told before the list moves, so that nothing holding the list at its end (a row measured, a bar
// shown above the list) pulls it back while the wheel's own handling is still queued.
void ChatViewportDelegate::onWheelIntent() {
  if (!surface_ || !surface_->hasPosition()) return;
  c_.wheelScrolling_ = true;
  c_.initialStick_ = false;
}

void ChatViewportDelegate::onWheelScroll() {
  if (surface_ && surface_->hasPosition()) {
    c_.wheelScrolling_ = true;
    c_.initialStick_ = false;
    beginUserScroll();
    updatePinned(true, remainingScrollExtent(*surface_));
    recordPendingAnchor();
  }
  // Wheel events come in bursts: the step of the newest one ends the wheel state, and those of
  // earlier events see an older generation and return.
  const qint64 generation = ++wheelScrollGeneration_;
  postFrame([this, generation](qint64) {
    if (c_.closed_ || generation != wheelScrollGeneration_) return;
    c_.wheelScrolling_ = false;
    if (!surface_ || !surface_->hasPosition()) return;
    c_.initialStick_ = false;
    // The list may have moved between the event and this frame, so the pin and the anchor are
    // taken again from where it stands now.
    updatePinned(true, remainingScrollExtent(*surface_));
    recordPendingAnchor();
  });
}

void ChatViewportDelegate::onUserDragUpdate() {
  c_.userDragging_ = true;
  c_.initialStick_ = false;
  // Comes before the surface check, so waiting restores are dropped even when there is no list
  // position.
  beginUserScroll();
  if (!surface_ || !surface_->hasPosition()) return;
  updatePinned(true, remainingScrollExtent(*surface_));
  recordPendingAnchor();
}

void ChatViewportDelegate::onUserDragEnd() {
  c_.userDragging_ = false;
  c_.initialStick_ = false;
  // Starts the quiet time that dragEndedRecently measures; the distance noted below decides how
  // long it lasts.
  c_.lastDragEndAtMs_ = c_.scheduler_->monotonicMs();
  if (!surface_ || !surface_->hasPosition()) return;
  distanceAtDragEnd_ = remainingScrollExtent(*surface_);
  updatePinned(true, distanceAtDragEnd_);
  recordPendingAnchor();
}

void ChatViewportDelegate::onUserScrollIdle() {
  c_.userDragging_ = false;
  c_.wheelScrolling_ = false;
}

void ChatViewportDelegate::onScrollMetricsChanged(double max, double pixels) {
  // Returns before lastMaxExtent_ is updated, so the next change after the inset has settled is
  // compared with the extent from before it.
  if (insetChangePending_) {
    scheduleViewportIntent();
    return;
  }
  // The first measurement of a new list is only the baseline; taken as growth, it would trigger a
  // correction.
  if (!c_.extentSeen_) {
    c_.extentSeen_ = true;
    c_.lastMaxExtent_ = max;
    return;
  }
  const double previous = c_.lastMaxExtent_;
  c_.lastMaxExtent_ = max;
  const bool scrolling = c_.userDragging_ || c_.wheelScrolling_;
  if (max > previous + 1) {
    // Distance from the old end, since the new one has already moved away. A pinned list at 950
    // with the extent going from 1000 to 1200 is 50 away and follows; at 800 it is 200 away and
    // does not.
    const double distance = std::abs(previous - pixels);
    if (!c_.initialStick_ && (!c_.pinnedToBottom_ || distance > kStickGrowthWithin)) {
      restorePendingAnchor();
      return;
    }
    // restorePendingAnchor turns the call down while a drag or wheel is running, so the list stays
    // where the user moves it.
    if (scrolling)
      restorePendingAnchor();
    else
      requestScrollToBottom();
    return;
  }
  if (max < previous - 1 && !stickWanted()) {
    if (scrolling) {
      restorePendingAnchor();
      return;
    }
    if (!restorePendingAnchor() && pixels > 0 && surface_) {
      // Without a usable anchor the list moves up by what was lost: at 600, with the extent going
      // from 1000 to 900, it goes to 500 and stays 400 from the end.
      const double target = clampTo(pixels - (previous - max), 0.0, max);
      if (std::abs(target - pixels) > 0.5) surface_->jumpTo(target, nullptr);
    }
  }
}

void ChatViewportDelegate::onScroll() {
  if (!surface_ || !surface_->hasPosition() || c_.initialStick_) return;
  const qint64 now = c_.scheduler_->monotonicMs();
  // Only the pin is throttled; the paging checks below run on each call, so an edge passed quickly
  // is not missed.
  if (!lastScrollHandlingMs_ || now - *lastScrollHandlingMs_ > kScrollThrottleMs) {
    lastScrollHandlingMs_ = now;
    updatePinned(c_.userDragging_, remainingScrollExtent(*surface_));
  }
  // One flag covers both edges, so an older and a newer page started here never load at the same
  // time.
  if (pageLoadRunning_) return;
  // The service learns of older history also without a change of the list (the first window's
  // reconcile): the edge reads its flag as it stands now.
  syncHasMoreOlder();
  QPointer<ChatController> self = &c_;
  if (surface_->pixels() <= olderPagingEdge(*surface_) && c_.hasMoreOlder_.value()) {
    pageLoadRunning_ = true;
    c_.loadingOlder_ = true;
    // The lambda captures nothing and takes its values as parameters, because a coroutine copies
    // parameters into its frame while captures would end with the temporary lambda.
    [](ChatViewportDelegate* viewport, QPointer<ChatController> self) -> core::Task<void> {
      co_await core::bindTo(self.data());
      core::Task<void> load = viewport->loadOlderPage();
      co_await load;
      // The controller can go away during the wait, so it is checked before the viewport is
      // touched again.
      if (!self) co_return;
      self->loadingOlder_ = false;
      viewport->syncHasMoreOlder();
      viewport->pageLoadRunning_ = false;
    }(this, self);
    return;
  }
  im::ImService* im = c_.im_;
  if (!im || !im->hasMoreNewer()) return;
  if (surface_->maxScrollExtent() - surface_->pixels() > kPagingEdge) return;
  pageLoadRunning_ = true;
  [](ChatViewportDelegate* viewport, QPointer<ChatController> self) -> core::Task<void> {
    co_await core::bindTo(self.data());
    core::Task<void> load = viewport->loadNewerPage();
    co_await load;
    if (!self) co_return;
    viewport->syncHasMoreOlder();
    viewport->pageLoadRunning_ = false;
  }(this, self);
}

// ---- Scrolling to the ends
// ---------------------------------------------------------------------

void ChatViewportDelegate::requestScrollToBottom(bool force, bool animated, bool markUserIntent) {
  // Set before the checks below, so the pin holds even when a running drag or wheel refuses the
  // scroll itself.
  if (markUserIntent) c_.pinnedToBottom_ = true;
  if (c_.userDragging_ || c_.wheelScrolling_) return;
  if (!force && !stickWanted()) return;
  // One scroll waits per frame, and it keeps the animated and force values of the request that
  // posted it.
  if (bottomScrollScheduled_) return;
  bottomScrollScheduled_ = true;
  postFrame([this, animated, force](qint64) {
    bottomScrollScheduled_ = false;
    if (c_.closed_) return;
    scrollToBottom(animated, force);
  });
}

void ChatViewportDelegate::endInitialStick() {
  // While the list is still empty the chat keeps sticking, so the first window lands at the end.
  if (c_.initialStick_ && !c_.messageView().isEmpty()) c_.initialStick_ = false;
}

void ChatViewportDelegate::scrollToBottom(bool animated, bool force) {
  if (!surface_ || !surface_->hasPosition()) return;
  // Checked here again, as the user may have taken hold of the list since the request was posted.
  if (c_.userDragging_ || c_.wheelScrolling_) return;
  if (!force && !stickWanted()) return;
  const double max = surface_->maxScrollExtent();
  if (std::abs(max - surface_->pixels()) < 1) {
    endInitialStick();
    return;
  }
  QString error;
  const bool moved = animated ? surface_->animateTo(max, kScrollAnimationMs, nullptr, &error)
                              : surface_->jumpTo(max, &error);
  // On failure the initial stick stays, so a later request can still bring the first window to its
  // end.
  if (!moved) {
    core::writeLog(QStringLiteral("⚠️ scrollToBottom ignored: ScrollPosition is not ready. ") +
                   error);
    return;
  }
  endInitialStick();
}

void ChatViewportDelegate::scrollToLoadedTop() {
  if (!surface_ || !surface_->hasPosition()) return;
  // Both are released first, or the next growth of the list would bring it back down.
  c_.initialStick_ = false;
  c_.pinnedToBottom_ = false;
  const double min = surface_->minScrollExtent();
  if (std::abs(surface_->pixels() - min) < 1) return;
  // Also read by loadOlderPage, which takes a changed number as a sign that the user asked for the
  // top during the load.
  const qint64 generation = ++loadedTopGeneration_;
  loadedTopScrollRunning_ = true;
  QPointer<ChatController> self = &c_;
  QString error;
  const bool started = surface_->animateTo(
      min, kScrollAnimationMs,
      [this, self, generation](bool completed) {
        if (!self) return;
        if (!completed)
          core::writeLog(
              QStringLiteral("⚠️ scrollToLoadedTop animation ignored: ScrollPosition "
                             "is not ready. interrupted"));
        // An animation replaced by a newer one reports late and must not clear the flag for its
        // successor.
        if (generation == loadedTopGeneration_) loadedTopScrollRunning_ = false;
      },
      &error);
  if (!started) {
    loadedTopScrollRunning_ = false;
    core::writeLog(
        QStringLiteral("⚠️ scrollToLoadedTop ignored: ScrollPosition is not ready. ") + error);
  }
}

// ---- Pages
// -------------------------------------------------------------------------------------

core::Task<void> ChatViewportDelegate::loadOlderPage() {
  co_await core::bindTo(&c_);
  im::ImService* im = c_.im_;
  if (!im) co_return;
  const bool had = surface_ && surface_->hasPosition();
  // Where the reader stands, noted again as the page's rows are about to go in: the wheel goes on
  // while the page loads, and the position to keep is the one the rows land under, not the one
  // the load started from.
  struct Noted {
    double pixels = 0, max = 0;
    QString firstKey;
    std::optional<ChatScrollAnchor> anchor;
  };
  const auto note = [this](bool withAnchor) {
    Noted n;
    if (surface_ && surface_->hasPosition()) {
      n.pixels = surface_->pixels();
      n.max = surface_->maxScrollExtent();
    }
    const QList<im::MessageModel>& shown = c_.messageView().messages;
    n.firstKey = shown.isEmpty() ? QString() : im::messageIdentityKey(shown.first());
    // A reader at the very top gets no anchor: the list goes to the new top instead.
    if (withAnchor) n.anchor = captureScrollAnchor();
    return n;
  };
  const qint64 topGeneration = loadedTopGeneration_;
  const bool topRunning = loadedTopScrollRunning_;
  const bool atStart = had && surface_->pixels() <= surface_->minScrollExtent() + 1;
  auto noted = std::make_shared<Noted>(note(!atStart));
  auto landed = std::make_shared<bool>(false);
  const QMetaObject::Connection landing =
      onRowsAboutToLandAtTop(*im, [this, noted, landed, atStart, note] {
        // Rows may go in at the top in several batches. Only the first is noted, since after it
        // the list no longer shows what the reader saw.
        if (*landed || !surface_ || !surface_->hasPosition()) return;
        *noted = note(!atStart);
        *landed = true;
      });

  core::Task<void> load = im->requestOlderMessages();
  co_await load;
  QObject::disconnect(landing);
  // Nothing landed (the store ran short): the position the wheel reached meanwhile is kept.
  if (!*landed && had && surface_ && surface_->hasPosition()) *noted = note(!atStart);
  // The list needs a frame to lay out the new rows before their boxes and the new extent can be
  // read.
  const std::shared_ptr<QObject> gate = openOnNextFrame(*this);
  co_await core::awaitSignal(gate.get(), &QObject::objectNameChanged);

  const double pixels = noted->pixels;
  const double max = noted->max;
  const QString& firstKey = noted->firstKey;
  const std::optional<ChatScrollAnchor>& anchor = noted->anchor;
  if (!had || !surface_ || !surface_->hasPosition()) co_return;
  // The top is the goal if the reader stood there, if a scroll to it was running, or if one was
  // started while the page loaded.
  const bool toTop = atStart || topRunning || topGeneration != loadedTopGeneration_;
  [&] {
    const double nowMin = surface_->minScrollExtent();
    const double nowMax = surface_->maxScrollExtent();
    const double nowPixels = surface_->pixels();
    if (toTop) {
      if (std::abs(nowPixels - nowMin) > 1) surface_->jumpTo(nowMin, nullptr);
      return;
    }
    // Three ways, the most exact first: the reader's row itself, then the height of the rows now
    // above the old first message, then the growth of the extent.
    if (anchor && restoreAnchor(*anchor)) return;
    if (!firstKey.isEmpty()) {
      const std::optional<double> offset = offsetBeforeMessage(firstKey);
      if (offset && *offset > 0) {
        // A noted position of 120 with 900 pixels of new rows above the old first message gives
        // 1020.
        const double target = clampTo(pixels + *offset, nowMin, nowMax);
        if (std::abs(target - nowPixels) >= 0.5) surface_->jumpTo(target, nullptr);
        return;
      }
    }
    // With the extent going from 3000 to 3900, a position of 120 also becomes 1020. This assumes
    // that all the growth lies above the reader.
    const double growth = nowMax - max;
    if (growth > 0) surface_->jumpTo(clampTo(pixels + growth, nowMin, nowMax), nullptr);
  }();
  // An anchor noted between the page's insert and this correction (a wheel is told late) points
  // into moved rows; the reader's row is the one to keep from here on.
  recordPendingAnchor();
  if (toTop || !c_.im_) co_return;

  // The service's older rows can land after this frame, however late: the reader stays on its
  // row until they are in, unless the reader moves meanwhile.
  core::Task<void> backfill = c_.im_->runningOlderBackfill();
  if (!backfill.isValid() || backfill.isFinished()) co_return;
  struct Held {
    std::optional<ChatScrollAnchor> anchor;
    qint64 scrolls = 0;
  };
  // Taken now as well, in case the backfill ends without inserting a row at the top; the count of
  // user scrolls goes with it.
  auto held = std::make_shared<Held>(Held{captureScrollAnchor(), userScrollGeneration_});
  // The reader may go on wheeling until the rows come: the row to keep is the one shown as the
  // first of them goes in.
  auto arrived = std::make_shared<bool>(false);
  const QMetaObject::Connection backfilling =
      onRowsAboutToLandAtTop(*c_.im_, [this, held, arrived] {
        if (*arrived || !surface_ || !surface_->hasPosition()) return;
        *arrived = true;
        *held = Held{captureScrollAnchor(), userScrollGeneration_};
      });
  co_await backfill;
  QObject::disconnect(backfilling);
  const std::shared_ptr<QObject> settled = openOnNextFrame(*this);
  co_await core::awaitSignal(settled.get(), &QObject::objectNameChanged);
  // A changed count means the reader scrolled after the anchor was taken, so the new place is
  // kept.
  if (!held->anchor || held->scrolls != userScrollGeneration_ || !surface_ ||
      !surface_->hasPosition())
    co_return;
  if (restoreAnchor(*held->anchor)) recordPendingAnchor();
}

// Relies on the model's signal coming before the insert, while boxes and positions still belong to
// the old rows. The controller is the context object, so the connection ends with it at the
// latest; the callers disconnect earlier, when their load is done.
QMetaObject::Connection ChatViewportDelegate::onRowsAboutToLandAtTop(im::ImService& im,
                                                                     std::function<void()> fn) {
  return QObject::connect(&im.openMessages(), &QAbstractItemModel::rowsAboutToBeInserted, &c_,
                          [fn = std::move(fn)](const QModelIndex&, int first, int) {
                            if (first == 0) fn();
                          });
}

core::Task<void> ChatViewportDelegate::loadNewerPage() {
  co_await core::bindTo(&c_);
  im::ImService* im = c_.im_;
  if (!im) co_return;
  const bool had = surface_ && surface_->hasPosition();
  // Taken before the request, because the answer changes the extent that this distance is measured
  // against.
  const double before = had ? remainingScrollExtent(*surface_) : 0.0;
  core::Task<void> load = im->requestNewerMessages();
  co_await load;
  const std::shared_ptr<QObject> gate = openOnNextFrame(*this);
  co_await core::awaitSignal(gate.get(), &QObject::objectNameChanged);
  if (!had || !surface_ || !surface_->hasPosition()) co_return;
  const double nowMax = surface_->maxScrollExtent();
  // A reader within 200 pixels of the old end goes to the new one. Otherwise the distance from the
  // end is carried over: 350 with a new maximum of 5000 gives 4650.
  const double target = before <= kPagingEdge
                            ? nowMax
                            : clampTo(nowMax - before, surface_->minScrollExtent(), nowMax);
  if (std::abs(target - surface_->pixels()) >= 0.5) surface_->jumpTo(target, nullptr);
}

} // namespace yorb::chat
