/*
 * Hosts one session's row content and replaces it with a freshly built widget when the chat
 * service or the active calls change. Notifications lead to one delayed rebuild, which asks the
 * content builder for a new widget. A rebuild due during a mouse press waits for the release, so
 * the pressed widget survives until its click is complete.
 */
#include "conversations/ui/ConversationThreadTile.h"

#include "calls/CallController.h"
#include "conversations/ConversationListController.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::conversations {

// The id must be copied before the session is moved from; the order of the members in the class
// decides this, not the order written here.
ConversationThreadTile::ConversationThreadTile(core::ServiceRegistry& registry, im::ImService& im,
                                               ConversationListController& controller,
                                               im::SessionModel session,
                                               std::function<void(const im::SessionModel&)> onTap,
                                               ContentBuilder content, QWidget* parent)
    : QWidget(parent), im_(im), controller_(controller), sessionId_(session.sessionId),
      session_(std::move(session)), onTap_(std::move(onTap)), content_(std::move(content)) {
  setObjectName(QStringLiteral("conversationThreadTile"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The list is one value: any change of any session builds every tile again.
  connect(&im_.sessionList(), &im::SessionListModel::changed, this,
          &ConversationThreadTile::rebuildLater);
  const auto later = [this] { rebuildLater(); };
  notifiers_.push_back(im_.bindableStreamPreviewTexts().addNotifier(later));
  notifiers_.push_back(im_.bindableStreamPreviewRevision().addNotifier(later));
  notifiers_.push_back(im_.bindableAgentOutputStates().addNotifier(later));
  if (registry.isRegistered<calls::CallController>())
    if (auto* calls = registry.find<calls::CallController>())
      notifiers_.push_back(calls->activeVoiceCalls.addNotifier(later));
  rebuild();
}

// Falls back to the session given at construction when the list no longer has the id.
im::SessionModel ConversationThreadTile::currentSession() const {
  for (const im::SessionModel& s : im_.sessionList().items())
    if (s.sessionId == sessionId_) return s;
  return session_;
}

void ConversationThreadTile::tap(const im::SessionModel& shown) const {
  if (onTap_) onTap_(shown);
}

void ConversationThreadTile::rebuildLater() {
  // Changes of one turn of the event loop build the content once.
  if (pending_) return;
  pending_ = true;
  // The flag is cleared before building, so a change during the build can schedule another one.
  // With the tile as context, nothing runs after its destruction.
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    rebuild();
  });
}

bool ConversationThreadTile::eventFilter(QObject* watched, QEvent* event) {
  if (watched == shown_) {
    if (event->type() == QEvent::MouseButtonPress) {
      pressed_ = true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      pressed_ = false;
      if (dueAfterRelease_) {
        dueAfterRelease_ = false;
        // The filter sees the release before the content does, so the rebuild is delayed again to
        // let the content handle it first.
        rebuildLater();
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ConversationThreadTile::rebuild() {
  if (pressed_ && shown_) {
    dueAfterRelease_ = true;
    return;
  }
  ++builds_;
  if (shown_) {
    // Hidden at once because deleteLater leaves the old widget alive until the event loop runs,
    // possibly beside its replacement.
    shown_->hide();
    shown_->deleteLater();
  }
  shown_ = content_ ? content_(*this, this) : nullptr;
  if (shown_) {
    shown_->installEventFilter(this);
    layout()->addWidget(shown_);
    // At once: the layout would show it only on a later turn, leaving the row empty for a frame.
    if (isVisible()) shown_->show();
  }
}

} // namespace yorb::conversations
