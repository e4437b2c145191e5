// The input half of the composer part: the text listener, the focus, the inset kept free for a
// keyboard, and the edits that wait for an input method's composition to end.
#include "chat/ChatComposerDelegate.h"

#include "chat/ChatController.h"
#include "chat/composer/ComposerRules.h"
#include "core/text/CodePoints.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

namespace yorb::chat {

namespace {

// The wait, in milliseconds, before the composing state is reported once more after an edit.
constexpr qint64 kComposingRefreshMs = 500;

} // namespace

void ChatComposerDelegate::attachComposerListeners() {
  QObject::connect(c_.composerText_, &ComposerTextController::valueChanged, &c_,
                   [this] { onInputChanged(); });
  // Focus gained before the connection below raises no signal here, so the current state is read
  // once.
  c_.composerFocused_ = c_.composerFocus_->hasFocus();
  QObject::connect(c_.composerFocus_, &ComposerFocusNode::focusChanged, &c_,
                   [this] { onFocusChange(); });
}

void ChatComposerDelegate::onInputChanged() {
  const QString& text = c_.composerText_->text();
  // Blank text counts as no text: typing only spaces does not report the user as composing.
  const bool hasText = !text::trimmedView(text).isEmpty();
  c_.tooLong_ = isComposerTextTooLong(text);
  c_.composerExpanded_ = isComposerTextMultiLine(text);

  im::ImService* im = c_.im_;
  const QString id = c_.sessionId_;
  // A change between empty and filled is reported at once and drops the pending refresh. Going
  // from "" to "h" reports true; from "h" to "hi" reports true again and starts the refresh; back
  // to "" cancels it and reports false.
  if (c_.lastComposingState_ != hasText) {
    c_.lastComposingState_ = hasText;
    c_.composingRefreshTimer_.cancel();
    if (im) im->setComposing(id, hasText);
  } else if (hasText) {
    if (im) im->setComposing(id, true);
    // The timer may fire after the service is gone, so it holds a weak pointer, and its own copy
    // of the session id.
    QPointer<im::ImService> service = im;
    c_.composingRefreshTimer_.startOnce(kComposingRefreshMs, [service, id] {
      if (service) service->setComposing(id, true);
    });
  }
  c_.updateMentionSuggestions();
  c_.syncMentionedAgentTarget();
  saveDraft();
  // This change may be the one that ended a composition, so waiting edits get their chance here.
  scheduleDeferredFlush();
}

// The flush runs from a zero-delay timer, so the text is not replaced while its change is still
// being delivered. `flushScheduled_` folds several changes into one timer, and `flushing_` keeps
// the flush's own change from scheduling another.
void ChatComposerDelegate::scheduleDeferredFlush() {
  if (c_.deferredEdits_.empty() || c_.flushScheduled_ || c_.flushing_ ||
      isComposingRangeOpen(c_.composerText_->value()))
    return;
  c_.flushScheduled_ = true;
  c_.deferredFlushTimer_.startOnce(0, [this] {
    // Cleared first: if a composition has opened again, the flush does nothing and the next change
    // must be able to schedule a new one.
    c_.flushScheduled_ = false;
    flushDeferredEdits();
  });
}

void ChatComposerDelegate::onFocusChange() {
  const bool focused = c_.composerFocus_->hasFocus();
  c_.composerFocused_ = focused;
  if (focused) {
    c_.registerActiveInput(QStringLiteral("composer"), QStringLiteral("main"));
  } else {
    c_.unregisterActiveInput(QStringLiteral("composer"), QStringLiteral("main"));
    cancelPendingFocusRestore();
    if (!c_.keepAttachmentMenuOnBlur_) c_.closeAttachmentMenu();
    // The request to keep the menu open covers a single loss of focus.
    c_.keepAttachmentMenuOnBlur_ = false;
  }
  std::optional<double> explicitInset;
  // On a loss of focus the last measured inset is passed on while it is above zero, so the
  // composer does not drop before the keyboard does.
  if (!focused && c_.keyboardConfig_.focusRevealDelayMs > 0 && c_.measuredInset_ > 0)
    explicitInset = c_.measuredInset_;
  updateKeyboardInset(explicitInset);
  c_.scheduleViewportIntent();
}

// Chooses the space below the composer in order: a real inset, a held one, the last known one
// while the keyboard is awaited, else zero. With a reveal delay of 200, a last inset of 300 and
// focus but no inset yet, the composer goes to 300 at once.
void ChatComposerDelegate::updateKeyboardInset(std::optional<double> explicitInset) {
  const double inset = explicitInset ? *explicitInset : c_.effectiveKeyboardInset();
  if (inset > 0) {
    // A real inset ends every hold, so a late timer cannot overwrite it.
    c_.holdInset_ = false;
    c_.insetHoldTimer_.cancel();
    c_.focusDelayTimer_.cancel();
    c_.composerBottomInset_ = inset;
    return;
  }
  if (c_.holdInset_ && c_.lastNonZeroInset_ > 0) {
    c_.composerBottomInset_ = c_.lastNonZeroInset_;
    return;
  }
  if (c_.keyboardConfig_.focusRevealDelayMs > 0 && c_.composerFocus_->hasFocus() &&
      c_.lastNonZeroInset_ > 0) {
    c_.composerBottomInset_ = c_.lastNonZeroInset_;
    c_.focusDelayTimer_.startOnce(c_.keyboardConfig_.focusRevealDelayMs, [this] {
      // Checked again when the delay ends: the space is given up only if there is neither a
      // keyboard nor focus by then.
      if (c_.measuredInset_ <= 0 && !c_.composerFocus_->hasFocus()) {
        c_.holdInset_ = false;
        c_.composerBottomInset_ = 0.0;
      }
    });
    return;
  }
  c_.holdInset_ = false;
  c_.insetHoldTimer_.cancel();
  c_.composerBottomInset_ = 0.0;
}

void ChatComposerDelegate::cancelPendingFocusRestore() {
  ++c_.focusGeneration_;
  c_.focusRestoreTimer_.cancel();
  c_.focusRestorePending_ = false;
}

void ChatComposerDelegate::dismissComposerFocus() {
  cancelPendingFocusRestore();
  // The hold ends before the focus is dropped; otherwise the update that follows would keep the
  // last inset in place.
  c_.holdInset_ = false;
  c_.insetHoldTimer_.cancel();
  c_.focusDelayTimer_.cancel();
  c_.closeAttachmentMenu();
  // Headless, the primary focus is one of the composer's own nodes.
  c_.composerFocus_->unfocus();
  if (c_.expandedFocus_) c_.expandedFocus_->unfocus();
  updateKeyboardInset();
}

// ---- Deferred edits
// ---------------------------------------------------------------------------

void ChatComposerDelegate::runAfterComposition(
    std::function<TextEditingValue(const TextEditingValue&)> edit, bool refocus) {
  // Replacing the text while an input method composes would disturb its composition, so the edit
  // is queued.
  if (isComposingRangeOpen(c_.composerText_->value())) {
    c_.deferredEdits_.push_back({std::move(edit), refocus});
    return;
  }
  // Older edits are still waiting, so this one joins the end of the queue and all are applied in
  // the order they were asked for.
  if (!c_.deferredEdits_.empty()) {
    c_.deferredEdits_.push_back({std::move(edit), refocus});
    flushDeferredEdits();
    return;
  }
  applyEdit(edit, refocus);
}

void ChatComposerDelegate::refocusTarget() {
  ComposerFocusNode* target =
      c_.expandedComposerOpen_ && c_.expandedFocus_ ? c_.expandedFocus_.data() : c_.composerFocus_;
  if (target->canRequestFocus() && !target->hasFocus()) target->requestFocus();
}

void ChatComposerDelegate::applyEdit(
    const std::function<TextEditingValue(const TextEditingValue&)>& edit, bool refocus) {
  const TextEditingValue current = c_.composerText_->value();
  const TextEditingValue next = normalizeComposerValue(edit(normalizeComposerValue(current)));
  // An edit that changes nothing sets nothing, so no change is announced and no draft is saved.
  if (next != current) c_.composerText_->setValue(next);
  if (refocus) refocusTarget();
}

void ChatComposerDelegate::flushDeferredEdits() {
  if (c_.deferredEdits_.empty() || c_.flushing_ || isComposingRangeOpen(c_.composerText_->value()))
    return;
  std::vector<DeferredComposerEdit> edits;
  // The queue is emptied by the swap, so an edit queued while these run goes into a fresh list and
  // does not disturb the loop.
  edits.swap(c_.deferredEdits_);
  c_.flushing_ = true;
  // The destructor clears the flag on every way out, also when an edit throws; a flag left set
  // would block all later flushes.
  struct ClearFlushing {
    bool& flag;
    ~ClearFlushing() { flag = false; }
  } clear{c_.flushing_};
  const TextEditingValue current = c_.composerText_->value();
  TextEditingValue value = normalizeComposerValue(current);
  bool refocus = false;
  // Each edit works on the result of the one before, and the text is set once at the end: three
  // waiting edits cause one change. One edit asking for focus is enough to give it.
  for (const DeferredComposerEdit& e : edits) {
    value = normalizeComposerValue(e.edit(value));
    refocus = refocus || e.refocus;
  }
  if (value != current) c_.composerText_->setValue(value);
  if (refocus) refocusTarget();
}

// ---- Close
// ------------------------------------------------------------------------------------

void ChatComposerDelegate::onClose() {
  // The draft is saved first, while the text can still be read; the edits still waiting for a
  // composition are dropped after it.
  saveDraft(true);
  cancelPendingFocusRestore();
  c_.deferredEdits_.clear();
  c_.flushScheduled_ = false;
  c_.flushing_ = false;
  c_.deferredFlushTimer_.cancel();
  // Disconnected before releaseComposer, so dropping the focus there does not run onFocusChange on
  // a closing chat.
  QObject::disconnect(c_.composerText_, nullptr, &c_, nullptr);
  QObject::disconnect(c_.composerFocus_, &ComposerFocusNode::focusChanged, &c_, nullptr);
  c_.insetSettleTimer_.cancel();
  c_.insetHoldTimer_.cancel();
  c_.focusDelayTimer_.cancel();
  c_.focusRestoreTimer_.cancel();
  c_.resumeRefocusTimer_.cancel();
  c_.composingRefreshTimer_.cancel();
  c_.draftSaveTimer_.cancel();
  // Still uses the focus node, so it must come before the node is disposed.
  releaseComposer();
  c_.composerText_->dispose();
  c_.composerFocus_->dispose();
}

void ChatComposerDelegate::releaseComposer() {
  c_.holdInset_ = false;
  c_.composerBottomInset_ = 0.0;
  c_.composerFocused_ = false;
  // Done by hand, since on close the focus signal that would do it is already disconnected.
  c_.unregisterActiveInput(QStringLiteral("composer"), QStringLiteral("main"));
  c_.closeAttachmentMenu();
  if (c_.composerFocus_->hasFocus()) c_.composerFocus_->unfocus();
}

} // namespace yorb::chat
