// The send of the composer: whether what was typed and staged may go, in a fixed order of checks,
// and then one text message through the chat service, or the staged attachments through their
// upload, followed by the clearing of the composer, the refocus and the scroll to the new message.
#include "chat/ChatAgentDelegate.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/ChatMentionDelegate.h"
#include "chat/ChatSendRules.h"
#include "chat/ChatSessionLink.h"
#include "chat/ChatViewportDelegate.h"
#include "chat/composer/ChatComposerState.h"
#include "core/i18n/Translations.h"
#include "core/text/CodePoints.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"

#include <QPointer>

namespace yorb::chat {

namespace {

constexpr qint64 kScrollAfterSendMs = 100;
constexpr qint64 kFocusRestoreMs = 300;

} // namespace

std::optional<QString> sendRateLimitText(const QString& text, std::optional<qint64> lastSendMicros,
                                         qint64 nowMicros) {
  if (text.isEmpty() || !lastSendMicros) return std::nullopt;
  // A clock set back since the last send does not hold every send back until it catches up.
  const qint64 elapsed = nowMicros - *lastSendMicros;
  if (elapsed < 0 || elapsed >= kSendIntervalMicros) return std::nullopt;
  return i18n::tr(u"chat_send_too_fast");
}

// ---- The controller's side
// ---------------------------------------------------------------------

bool ChatController::submitComposer() {
  if (isEditingQueuedEvent()) {
    if (text::trimmedView(composerText_->text()).isEmpty()) return false;
    submitQueueEdit();
    return true;
  }
  return composer().send();
}

bool ChatController::isImeComposing() const {
  return isComposingRangeOpen(composerText_->value());
}

core::Observable<bool>& ChatController::visibleToChosen(const QString& memberId) {
  const QString id = text::trimmed(memberId);
  auto it = visibleToChosen_.find(id);
  if (it == visibleToChosen_.end()) {
    bool chosen = false;
    for (const QString& listed : visibleToSelection_.value())
      chosen = chosen || text::trimmed(listed) == id;
    it = visibleToChosen_.insert(id, std::make_shared<core::Observable<bool>>(chosen));
  }
  return **it;
}

void ChatController::clearVisibleToSelection() {
  for (const QString& listed : visibleToSelection_.value()) {
    const QString id = text::trimmed(listed);
    if (!id.isEmpty()) visibleToChosen(id) = false;
  }
  visibleToSelection_ = QStringList();
  visibleToPickerOpen_ = false;
}

ChatManagedInputBinding ChatController::managedInputBinding(const QString& messageId) {
  return viewport().managedInputBinding(messageId);
}

// ---- The send
// ---------------------------------------------------------------------------------

bool ChatComposerDelegate::checkCanSpeak() {
  const QString reason = c_.speakBlockReason();
  if (reason.isEmpty()) return true;
  core::requestToast(reason, true);
  return false;
}

std::optional<QString> ChatComposerDelegate::sendRateLimitText(const QString& text) const {
  return chat::sendRateLimitText(text, c_.lastTextSendAtMicros_, c_.scheduler_->nowMicros());
}

bool ChatComposerDelegate::send() {
  flushDeferredEdits();
  if (c_.sessionId_.isEmpty()) return false;
  if (c_.isImeComposing()) return false;
  if (c_.isUploadingAttachments()) return false;
  const QString text = text::trimmed(c_.composerText_->text());
  const bool staged = c_.hasStagedAttachments();
  if (text.isEmpty() && !staged) return false;
  if (!text.isEmpty()) {
    if (!checkCanSpeak()) return false;
    if (const std::optional<QString> refusal = sendRateLimitText(text)) {
      core::requestToast(*refusal, true);
      return false;
    }
  }
  c_.closeAttachmentMenu();

  std::optional<QString> replyId;
  if (const auto& target = c_.replyTarget_.value(); target && !target->msgId.isEmpty())
    replyId = target->msgId;
  std::optional<QStringList> visibleTo;
  if (!c_.visibleToSelection_.value().isEmpty()) visibleTo = c_.visibleToSelection_.value();
  // In a group, a message that mentions exactly one agent the user knows goes to that agent.
  if (c_.isGroup() && !text.isEmpty()) {
    c_.agent().applyMentionedTarget(c_.mentions().mentionedMemberIds(text));
  }
  const bool audit = c_.isTurnAuditOn();
  const std::optional<nlohmann::json> payload = text.isEmpty() ? std::nullopt : c_.mentionPayload();
  const QString wireText = text.isEmpty() ? QString() : c_.encodeMentions(text);

  if (staged) {
    ChatAttachmentSend upload{
        c_.stagedAttachments_.value(), wireText, payload, replyId, visibleTo, audit};
    c_.clearVisibleToSelection();
    cancelReply();
    c_.uploadAndSendAttachments(std::move(upload));
  } else {
    if (text::codePointCount(wireText) > kMaxSendCodePoints) {
      core::requestToast(i18n::tr(u"chat_send_too_long"), true);
      return false;
    }
    // Before the composer empties: its change saves the empty draft.
    const QString held = holdDraftForSend();
    markSent();
    runAfterComposition([](const TextEditingValue&) {
      TextEditingValue empty;
      empty.selectionBase = -1;
      empty.selectionExtent = -1;
      return empty;
    });
    clearDraft();
    c_.resetMentions();
    c_.clearVisibleToSelection();
    cancelReply();
    // Only now: the storing may end before sendMessage returns (a fast store thread), and a text
    // that failed goes back only into the emptied composer.
    core::Task<bool> stored;
    if (im::ImService* im = c_.im_) {
      im::SendMessageOptions options;
      options.extra = withTurnAudit(payload, audit);
      options.quotedMessageId = replyId;
      options.visibleTo = visibleTo;
      stored = im->sendMessage(wireText, c_.sessionId_, std::move(options));
    }
    keepStoredDraftUntil(std::move(stored), held, wireText);
  }

  if (c_.keyboardConfig_.refocusAfterSend && !c_.composerFocus_->hasFocus())
    c_.composerFocus_->requestFocus();
  // The scroll to the new message is a one-shot that nobody cancels; it only needs the chat.
  QPointer<ChatController> self = &c_;
  c_.scheduler_->start(kScrollAfterSendMs, false, [self] {
    if (self && !self->isClosed()) self->requestScrollToBottom(true, true, true);
  });
  return true;
}

// ---- What the inline composer does around a send
// ----------------------------------------------

void ChatComposerDelegate::holdInsetForSend() {
  const double inset = c_.effectiveKeyboardInset();
  if (!c_.composerFocus_->hasFocus() || inset <= 0) return;
  if (text::isBlank(c_.composerText_->text()) || c_.isImeComposing()) return;
  c_.lastNonZeroInset_ = inset;
  c_.holdInset_ = true;
  c_.insetHoldTimer_.startOnce(c_.keyboardConfig_.insetHoldMs, [this] {
    c_.holdInset_ = false;
    updateKeyboardInset();
  });
}

void ChatComposerDelegate::refocusAfterSend() {
  if (c_.closed_ || !c_.composerFocus_->canRequestFocus() || !c_.keyboardConfig_.refocusAfterSend)
    return;
  c_.focusRestorePending_ = true;
  const qint64 generation = ++c_.focusGeneration_;
  QPointer<ChatController> self = &c_;
  const auto request = [self, generation] {
    if (!self || self->closed_ || self->focusGeneration_ != generation) return;
    self->composerFocus_->requestFocus();
  };
  request();
  c_.viewport().postFrame([request](qint64) { request(); });
  c_.focusRestoreTimer_.startOnce(kFocusRestoreMs, [this, request] {
    c_.focusRestorePending_ = false;
    request();
  });
}

} // namespace yorb::chat
