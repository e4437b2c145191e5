// The keyboard half of the composer part: text inserted at the caret, and the inset and the focus
// around a send from the keyboard, so that the input area neither jumps nor loses the focus while
// the sent text leaves the field.
#include "chat/ChatComposerDelegate.h"

#include "chat/ChatController.h"
#include "chat/composer/ComposerRules.h"
#include "core/text/TextTrim.h"

#include <QPointer>
#include <QTimer>

namespace yorb::chat {

namespace {

constexpr qint64 kRefocusWindowMs = 300;

} // namespace

void ChatComposerDelegate::insertText(const QString& text) {
  runAfterComposition([text](const TextEditingValue& value) { return insertTextEdit(value, text); },
                      true);
}

void ChatComposerDelegate::sendFromKeyboard(const std::function<bool()>& send) {
  holdInsetForSend();
  if (send && send()) restoreFocusAfterSend();
}

void ChatComposerDelegate::holdInsetForSend() {
  const double inset = c_.effectiveKeyboardInset();
  if (!c_.composerFocus_->hasFocus() || !(inset > 0) || text::isBlank(c_.composerText_->text()) ||
      isComposingRangeOpen(c_.composerText_->value()))
    return;
  c_.lastNonZeroInset_ = inset;
  c_.holdInset_ = true;
  c_.insetHoldTimer_.cancel();
  c_.insetHoldTimer_.startOnce(c_.keyboardConfig_.insetHoldMs, [this] {
    c_.holdInset_ = false;
    updateKeyboardInset();
  });
}

void ChatComposerDelegate::restoreFocusAfterSend() {
  if (c_.closed_ || !c_.composerFocus_->canRequestFocus() || !c_.keyboardConfig_.refocusAfterSend)
    return;
  c_.focusRestorePending_ = true;
  const qint64 generation = ++c_.focusGeneration_;
  QPointer<ChatController> controller = &c_;
  const auto request = [controller, generation] {
    if (!controller || controller->closed_ || controller->focusGeneration_ != generation) return;
    ComposerFocusNode* node = controller->composerFocus_;
    if (node->canRequestFocus() && !node->hasFocus()) node->requestFocus();
  };
  request();
  QTimer::singleShot(0, &c_, request);
  c_.focusRestoreTimer_.cancel();
  c_.focusRestoreTimer_.startOnce(kRefocusWindowMs, [this, request] {
    c_.focusRestorePending_ = false;
    request();
  });
}

} // namespace yorb::chat
