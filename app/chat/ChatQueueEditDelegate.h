#pragma once

// The part of the chat controller that turns the composer into the editor of a queued agent
// event: the event is held on the service with the reason "editing" (renewed every 120 s), its
// text replaces the composer's, and the send action sends the new text as the event's content.
// The user's draft is put aside while the edit lasts and comes back when it ends (not after a
// failed submit, which leaves the edited text in the composer).

#include "core/async/Task.h"
#include "core/state/Observable.h"
#include "im/connection/ImScheduler.h"
#include "records/agentrun/AgentQueueEvent.h"

#include <QObject>
#include <QString>

namespace yorb::chat {

class ChatController;

class ChatQueueEditDelegate : public QObject {
public:
  static constexpr qint64 kHoldRenewalMs = 120000;
  static inline const QString kEditingReason = QStringLiteral("editing");

  explicit ChatQueueEditDelegate(ChatController& controller);

  QString editingQueueEventId() const { return editingQueueEventId_.value(); }
  core::Observable<QString>& editingQueueEventIdProperty() { return editingQueueEventId_; }
  const QString& queueEditSavedDraft() const { return queueEditSavedDraft_; }
  bool isRenewalRunning() const { return holdTimer_.isPending(); }

  core::Task<bool> startEdit(agentrun::AgentQueueEvent event);
  core::Task<void> submit(QString text);
  void endQueueEdit(bool restoreDraft);
  void releaseEditingQueueHold();
  void renewQueueEditHold();

private:
  // Replaces the whole composer text and puts a collapsed caret after it.
  void putIntoComposer(const QString& text);

  ChatController& c_;
  core::Observable<QString> editingQueueEventId_;
  QString queueEditSavedDraft_;
  im::ImTimer holdTimer_;
};

} // namespace yorb::chat
