// Where the message list should end up when an input gains or loses the focus or the keyboard
// inset changes: at its end for the composer, with a card's field fully visible above the
// keyboard, or back at the message read before the field took the focus. An intent is applied
// frame after frame until the list's extent is stable or a time limit is reached.
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatViewportDelegate.h"

#include <cmath>

namespace yorb::chat {

namespace {

// Keeps track of the input that holds the focus and turns it, together with the pinning state,
// into one intent for the list. A focus change or a settled keyboard inset asks
// scheduleViewportIntent for a run; intentStep then works out the intent anew on each frame,
// applies it and posts itself again. registerActiveInput and unregisterActiveInput fill intent_,
// which currentIntent reads, so they have to come before the run is scheduled. A generation number
// retires the older run as soon as a newer one starts.
constexpr qint64 kIntentMinMs = 180;
constexpr qint64 kIntentMaxMs = 420;
constexpr int kStableFrames = 2;
constexpr qint64 kInsetSettleMs = 90;

} // namespace

// State of one run, shared by its posted steps. startMs is set by the first step rather than on
// scheduling, so the wait for that frame does not count towards the limits.
struct ChatViewportDelegate::IntentRun {
  std::optional<qint64> startMs;
  int stableFrames = 0;
  std::optional<double> lastExtent;
};

// ---- Managed inputs
// ----------------------------------------------------------------------------

ChatManagedInputBinding ChatViewportDelegate::managedInputBinding(const QString& messageId) {
  ChatManagedInputBinding binding;
  binding.id = ChatManagedInputId{ChatManagedInputKind::messageCard, messageId};
  const ChatManagedInputId id = binding.id;
  // The callbacks hold a guarded pointer and a copy of the id instead of this, so one that fires
  // after the controller is gone does nothing.
  QPointer<ChatController> self = &c_;
  binding.registered = [self, id](const QString& elementKey) {
    if (!self) return;
    self->viewport().managedInputs_.insert(
        id, ChatManagedInputEntry{id, ChatManagedInputPolicy::forCard(), elementKey});
  };
  // Updates an entry that exists and never creates one; a key change for an id that is not
  // registered is ignored.
  binding.keyChanged = [self, id](const QString& elementKey) {
    if (!self) return;
    auto& inputs = self->viewport().managedInputs_;
    const auto it = inputs.find(id);
    if (it != inputs.end() && it->elementKey != elementKey)
      *it = ChatManagedInputEntry{id, ChatManagedInputPolicy::forCard(), elementKey};
  };
  // A field destroyed while focused gets no geometry any more, and its focus state ends the way a
  // blur would end it.
  binding.disposed = [self, id] {
    if (!self) return;
    self->viewport().managedInputs_.remove(id);
    self->viewport().unregisterActiveInput(id);
  };
  binding.focusChanged = [self, id](bool focused) {
    if (self) self->viewport().onManagedInputFocusChanged(id, focused);
  };
  return binding;
}

void ChatViewportDelegate::onManagedInputFocusChanged(const ChatManagedInputId& id, bool focused) {
  const bool composer = id == ChatManagedInputId::composer();
  // Any id other than the composer's gets the card policy, even when it has no entry in
  // managedInputs_.
  const ChatManagedInputPolicy policy = managedInputs_.contains(id) || !composer
                                            ? ChatManagedInputPolicy::forCard()
                                            : ChatManagedInputPolicy::forComposer();
  if (focused) {
    c_.composer().cancelPendingFocusRestore();
    c_.closeAttachmentMenu();
    if (!composer && c_.composerFocus_->hasFocus()) c_.composerFocus_->unfocus();
    registerActiveInput(id, policy);
  } else {
    unregisterActiveInput(id);
  }
  c_.composer().updateKeyboardInset();
  scheduleViewportIntent();
}

void ChatViewportDelegate::registerActiveInput(const ChatManagedInputId& id,
                                               const ChatManagedInputPolicy& policy) {
  // Taken at the moment of focus, before this focus change's own run moves the list; this is the
  // position a later blur returns to.
  const std::optional<ChatScrollAnchor> anchor =
      policy.restore == ChatManagedInputRestoreMode::restoreAnchor ? captureScrollAnchor()
                                                                   : std::nullopt;
  intent_.activeInputId = id;
  intent_.activePolicy = policy;
  intent_.anchorAtFocus = anchor;
  intent_.stickWantedAtFocus = stickWanted();
  intent_.userScrolledSinceFocus = false;
  // Moving from one field to the next must not pull the list back in between: what the previous
  // field's blur left to restore is dropped here.
  intent_.pendingRestoreAnchor.reset();
  intent_.stickAfterBlur = false;
}

void ChatViewportDelegate::unregisterActiveInput(const ChatManagedInputId& id) {
  // When the next field reports its focus before the old one reports its blur, the old id is no
  // longer active and its late blur must not clear the new field's state.
  if (intent_.activeInputId != id) return;
  const ChatManagedInputRestoreMode mode =
      intent_.activePolicy ? intent_.activePolicy->restore : ChatManagedInputRestoreMode::none;
  // A reader who scrolled since the focus has chosen a new place, so nothing is put back.
  if (intent_.userScrolledSinceFocus || mode == ChatManagedInputRestoreMode::none) {
    intent_.stickAfterBlur = false;
    intent_.pendingRestoreAnchor.reset();
  } else if (mode == ChatManagedInputRestoreMode::restoreAnchor) {
    intent_.pendingRestoreAnchor = intent_.anchorAtFocus;
    intent_.stickAfterBlur = false;
  } else {
    // Remembers the wish at focus time, so the list returns to its end even if it lost its pin
    // while the field was focused.
    intent_.stickAfterBlur = intent_.stickWantedAtFocus;
    intent_.pendingRestoreAnchor.reset();
  }
  intent_.activeInputId.reset();
  intent_.activePolicy.reset();
  intent_.anchorAtFocus.reset();
  intent_.stickWantedAtFocus = false;
  intent_.userScrolledSinceFocus = false;
}

// ---- The intent and its run
// --------------------------------------------------------------------

ChatViewportIntent ChatViewportDelegate::currentIntent() const {
  // The order is the priority: a focused field that asks to be revealed wins over a pinned list,
  // and a pending anchor wins over sticking to the end.
  if (intent_.activeInputId && intent_.activePolicy) {
    if (intent_.activePolicy->reveal == ChatManagedInputRevealMode::revealOnly)
      return {ChatViewportIntentType::revealActiveInput, intent_.activeInputId, std::nullopt};
    if (stickWanted()) return {ChatViewportIntentType::stickBottom, std::nullopt, std::nullopt};
  }
  if (intent_.pendingRestoreAnchor)
    return {ChatViewportIntentType::restoreAnchor, std::nullopt, intent_.pendingRestoreAnchor};
  if (intent_.stickAfterBlur || stickWanted())
    return {ChatViewportIntentType::stickBottom, std::nullopt, std::nullopt};
  return {};
}

void ChatViewportDelegate::scheduleViewportIntent(std::optional<qint64> insetChange) {
  if (currentIntent().type == ChatViewportIntentType::noop) return;
  if (insetChange) {
    // An inset change that was already applied, or whose run is still going, starts no second run.
    // Calls without a number are not filtered.
    if (*insetChange == insetChangeApplied_ || *insetChange == insetChangeInFlight_) return;
    insetChangeInFlight_ = *insetChange;
  }
  // Raising the generation retires the run before: its next step sees the mismatch and returns
  // without posting another.
  const qint64 generation = ++intentGeneration_;
  intentRunning_ = true;
  auto run = std::make_shared<IntentRun>();
  postFrame([this, generation, insetChange, run](qint64 frameMs) {
    intentStep(generation, insetChange, run, frameMs);
  });
}

void ChatViewportDelegate::intentStep(qint64 generation, std::optional<qint64> insetChange,
                                      std::shared_ptr<IntentRun> run, qint64 frameMs) {
  // A retired step leaves intentRunning_ alone, since the flag now belongs to the newer run.
  if (c_.closed_ || generation != intentGeneration_) return;
  // Read again on each frame, so a run that began by revealing a field goes over to restoring the
  // anchor when the field loses the focus midway.
  const ChatViewportIntent intent = currentIntent();
  if (intent.type == ChatViewportIntentType::noop) {
    intentRunning_ = false;
    return;
  }
  if (!run->startMs) run->startMs = frameMs;
  const qint64 elapsed = frameMs - *run->startMs;
  const auto again = [this, generation, insetChange, run] {
    postFrame([this, generation, insetChange, run](qint64 next) {
      intentStep(generation, insetChange, run, next);
    });
  };
  const auto releaseInFlight = [this, insetChange] {
    intentRunning_ = false;
    // A newer inset change may have taken the slot meanwhile; only this run's own number is
    // released.
    if (insetChange && insetChangeInFlight_ == *insetChange) insetChangeInFlight_ = -1;
  };

  const bool inputActive = c_.composerFocus_->hasFocus() || intent_.activeInputId ||
                           intent_.stickAfterBlur || c_.focusRestorePending_;
  // A drag or wheel in progress holds back every intent, a recently ended drag only sticking to
  // the end. With 16 ms frames, a run scheduled as a short drag ends gets its turn at 384 ms, once
  // the 400 ms pause is over; the 2000 ms pause of a long one outlasts the run.
  const bool busy = c_.userDragging_ || c_.wheelScrolling_ ||
                    (intent.type == ChatViewportIntentType::stickBottom && dragEndedRecently() &&
                     !intent_.stickAfterBlur && !(c_.pinnedToBottom_ && inputActive));
  if (busy) {
    if (elapsed < kIntentMaxMs)
      again();
    else
      releaseInFlight();
    return;
  }

  applyIntent(intent);
  if (insetChange) insetChangeApplied_ = *insetChange;
  // Without a position there is no extent to judge, so the run tries again on the next frames,
  // which gives a list still being built the time to appear.
  if (!surface_ || !surface_->hasPosition()) {
    if (elapsed < kIntentMaxMs)
      again();
    else
      intentRunning_ = false;
    return;
  }
  const double extent = surface_->maxScrollExtent();
  // Compared with the frame before: extents of 1000, 1080, 1080.2 and 1080.3 give counts of 0, 0,
  // 1 and 2.
  if (!run->lastExtent || std::abs(extent - *run->lastExtent) >= 0.5)
    run->stableFrames = 0;
  else
    ++run->stableFrames;
  run->lastExtent = extent;
  // A steady extent does not end the run before 180 ms, so growth that comes a little late is
  // still followed; at 420 ms it ends even if the extent still changes.
  if ((elapsed >= kIntentMinMs && run->stableFrames >= kStableFrames) || elapsed >= kIntentMaxMs) {
    releaseInFlight();
    // Restoring and sticking after a blur happen once. Left set, they would move the list again in
    // the next run.
    if (intent.type == ChatViewportIntentType::restoreAnchor || intent_.stickAfterBlur) {
      intent_.stickAfterBlur = false;
      intent_.pendingRestoreAnchor.reset();
    }
    return;
  }
  again();
}

void ChatViewportDelegate::applyIntent(const ChatViewportIntent& intent) {
  switch (intent.type) {
  case ChatViewportIntentType::stickBottom:
    // Jumps, because the step repeats on each frame, and forces, because sticking after a blur is
    // wanted even when the list is not pinned.
    scrollToBottom(false, true);
    return;
  case ChatViewportIntentType::revealActiveInput:
    if (intent.inputId) revealActiveInput(*intent.inputId);
    return;
  case ChatViewportIntentType::restoreAnchor:
    if (intent.anchor) restoreAnchor(*intent.anchor);
    return;
  case ChatViewportIntentType::noop:
    return;
  }
}

void ChatViewportDelegate::revealActiveInput(const ChatManagedInputId& id) {
  if (!surface_ || !surface_->hasPosition()) return;
  const auto entry = managedInputs_.constFind(id);
  if (entry == managedInputs_.cend()) return;
  const std::optional<ChatViewportBox> box = surface_->inputBox(entry->elementKey);
  const double height = surface_->viewportHeight();
  if (!box || !(height > 0)) return;
  // With a viewport of 800 and an inset of 300 the visible part ends at 500; a field at 450 with a
  // height of 80 reaches 530 and moves the list by 30. The lower edge is tested first, so it wins
  // for a field taller than the visible part.
  const double visibleBottom = height - c_.pendingKeyboardInset();
  double delta = 0.0;
  if (box->top + box->height - visibleBottom > 0)
    delta = box->top + box->height - visibleBottom;
  else if (box->top < 0)
    delta = box->top;
  if (std::abs(delta) < 0.5) return;
  const double pixels = surface_->pixels();
  const double target =
      std::max(surface_->minScrollExtent(), std::min(pixels + delta, surface_->maxScrollExtent()));
  if (std::abs(target - pixels) >= 0.5) surface_->jumpTo(target, nullptr);
}

// ---- Keyboard insets
// ---------------------------------------------------------------------------

void ChatViewportDelegate::noteInsetChange(bool wasVisible, bool isVisible) {
  // With the keyboard hidden before and after and the composer not focused, there is nothing to
  // follow.
  if (!c_.composerFocus_->hasFocus() && !wasVisible && !isVisible) return;
  // Until the timer fires, onScrollMetricsChanged schedules an intent instead of correcting the
  // position for the changed extent.
  insetChangePending_ = true;
  c_.insetSettleTimer_.startOnce(kInsetSettleMs, [this] {
    if (c_.closed_) return;
    insetChangePending_ = false;
    // A fresh number for each settled change, so scheduleViewportIntent does not take it for one
    // it has already handled.
    ++insetChangeCounter_;
    scheduleViewportIntent(insetChangeCounter_);
  });
}

} // namespace yorb::chat
