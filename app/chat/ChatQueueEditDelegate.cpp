/*
 * Runs one edit of a queued event at a time, in step with the chat service. An edit opens only
 * after the service grants a hold, closes after a submit or a release, and is under way exactly
 * while editingQueueEventId_ is not empty. Since the chat can close while an answer is awaited,
 * the coroutines check again after the wait before they touch the composer. ChatController's own
 * methods at the end forward to this delegate, which is created on first use.
 */
#include "chat/ChatQueueEditDelegate.h"

#include "chat/ChatController.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"

namespace yorb::chat {

ChatQueueEditDelegate::ChatQueueEditDelegate(ChatController& controller)
    : c_(controller), holdTimer_(controller.scheduler()) {}

void ChatQueueEditDelegate::putIntoComposer(const QString& text) {
  c_.composerText().setValue(caretAtEnd(text));
}

core::Task<bool> ChatQueueEditDelegate::startEdit(agentrun::AgentQueueEvent event) {
  co_await core::bindTo(this);
  // Starting the event that is already being edited reports success at once: a second pass would
  // overwrite what the user has typed so far and save that as the draft.
  if (!event.eventId.isEmpty() && editingQueueEventId_.value() == event.eventId) co_return true;
  im::ImService* im = c_.chatService();
  if (!im) co_return false;
  // The hold is asked for before anything changes here, so a refusal leaves the composer, the
  // draft and an edit of another event as they were.
  auto holding = im->setEventHold(c_.sessionId(), event.eventId, true, kEditingReason);
  const agentrun::QueueOpResult held = co_await std::move(holding);
  if (c_.isClosed()) co_return false;
  if (!held.ok) {
    core::requestToast(held.timedOut ? i18n::tr(u"chat_queue_edit_unsupported")
                                     : i18n::tr(u"chat_queue_edit_failed_started"),
                       true);
    co_return false;
  }
  // A switch from another event gives the user's draft back first, so it is the one saved.
  if (!editingQueueEventId_.value().isEmpty()) releaseEditingQueueHold();
  // The draft has to be read before putIntoComposer replaces the text.
  queueEditSavedDraft_ = c_.composerText().text();
  editingQueueEventId_ = event.eventId;
  putIntoComposer(event.effectiveContent());
  // The user edits at once: the caret waits in the composer.
  c_.composerFocus().requestFocus();
  holdTimer_.cancel();
  holdTimer_.startPeriodic(kHoldRenewalMs, [this] { renewQueueEditHold(); });
  co_return true;
}

void ChatQueueEditDelegate::renewQueueEditHold() {
  const QString id = editingQueueEventId_.value();
  im::ImService* im = c_.chatService();
  if (id.isEmpty() || !im) return;
  // The answer is not awaited: a refused renewal leaves the edit open, and the periodic timer asks
  // again.
  auto renewal = im->setEventHold(c_.sessionId(), id, true, kEditingReason);
  Q_UNUSED(renewal);
}

core::Task<void> ChatQueueEditDelegate::submit(QString text) {
  co_await core::bindTo(this);
  const QString id = editingQueueEventId_.value();
  if (id.isEmpty()) co_return;
  const QString content = text::trimmed(text);
  im::ImService* im = c_.chatService();
  // Blank text is not sent and the edit stays open, with its hold timer still running.
  if (content.isEmpty() || !im) co_return;
  auto editing = im->editQueuedEvent(c_.sessionId(), id, content);
  const agentrun::QueueOpResult result = co_await std::move(editing);
  // A late answer touches neither a closed chat nor a newer edit.
  if (c_.isClosed() || editingQueueEventId_.value() != id) co_return;
  if (result.ok) {
    endQueueEdit(true);
    co_return;
  }
  core::requestToast(i18n::tr(u"chat_queue_edit_failed_gone"), true);
  endQueueEdit(false);
}

// Closes the edit on this side only; nothing is sent to the service. Pass true only while an edit
// runs: otherwise the saved draft is empty and restoring it blanks the composer.
void ChatQueueEditDelegate::endQueueEdit(bool restoreDraft) {
  editingQueueEventId_ = QString();
  holdTimer_.cancel();
  if (restoreDraft) putIntoComposer(queueEditSavedDraft_);
  queueEditSavedDraft_.clear();
}

void ChatQueueEditDelegate::releaseEditingQueueHold() {
  // A copy of the id, because endQueueEdit clears the property. Without a service the edit still
  // ends and the draft still comes back.
  const QString id = editingQueueEventId_.value();
  if (id.isEmpty()) return;
  if (im::ImService* im = c_.chatService()) {
    auto release = im->setEventHold(c_.sessionId(), id, false, kEditingReason);
    Q_UNUSED(release);
  }
  endQueueEdit(true);
}

// ---- The controller's operations ---------------------------------------------------------------

ChatQueueEditDelegate& ChatController::queueEdit() const {
  // Const getters can be the first to need the delegate, hence the creation in a const method and
  // the const_cast.
  if (!queueEdit_)
    queueEdit_ = std::make_unique<ChatQueueEditDelegate>(const_cast<ChatController&>(*this));
  return *queueEdit_;
}
QString ChatController::editingQueueEventId() const {
  return queueEdit().editingQueueEventId();
}
QBindable<QString> ChatController::bindableEditingQueueEventId() {
  return &queueEdit().editingQueueEventIdProperty();
}
bool ChatController::isEditingQueuedEvent() const {
  return !queueEdit().editingQueueEventId().isEmpty();
}
core::Task<bool> ChatController::startQueueEdit(agentrun::AgentQueueEvent event) {
  return queueEdit().startEdit(std::move(event));
}
core::Task<void> ChatController::submitQueueEdit() {
  return queueEdit().submit(composerText().text());
}
core::Task<void> ChatController::submitQueuedEdit(QString text) {
  return queueEdit().submit(std::move(text));
}
void ChatController::endQueueEdit(bool restoreDraft) {
  queueEdit().endQueueEdit(restoreDraft);
}
void ChatController::releaseEditingQueueHold() {
  // Nothing to release before an edit ever started.
  if (queueEdit_) queueEdit_->releaseEditingQueueHold();
}
void ChatController::renewQueueEditHold() {
  queueEdit().renewQueueEditHold();
}

} // namespace yorb::chat
