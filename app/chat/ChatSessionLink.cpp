/*
 * Passes the open chat's requests on to the chat service and adds logic of its own in two places,
 * leaving a session and removing a run state. The link is handed out as a shared pointer and may
 * outlive the service, so each call checks the guarded pointer first and then does nothing or
 * returns none.
 */
#include "chat/ChatSessionLink.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

#include <QPointer>

namespace yorb::chat {

namespace {

// Entering and leaving go to the chat service, which loads the session's window; leaving a chat
// that is no longer the open one ends only that chat's viewing and composing.
class ImChatSessionLink final : public ChatSessionLink {
public:
  explicit ImChatSessionLink(im::ImService& im) : im_(&im) {}

  void enterSession(const QString& sessionId, qint64 loadDelayMs) override {
    if (im_) im_->_enterSessionImpl(sessionId, loadDelayMs);
  }
  void leaveSession(const QString& sessionId) override {
    if (!im_) return;
    if (im_->currentSessionId() == sessionId) {
      im_->_leaveSessionImpl(sessionId);
      return;
    }
    // With "B" open, leaving "A" gets here: composing and viewing stop only where they still name
    // "A", and "B" stays entered.
    const im::ImSessionState& s = im_->state().sessions;
    if (s.composingSessionId == sessionId) im_->stopComposing(sessionId);
    if (s.viewingSessionId == sessionId) im_->stopViewing(sessionId);
  }
  void updateSessionLocally(const QString& sessionId, const QString& title,
                            const QString& type) override {
    if (im_) im_->updateSessionLocally(sessionId, title, type);
  }
  std::optional<nlohmann::json> agentRunState(const QString& sessionId) const override {
    return im_ ? im_->agentOutputStateOf(sessionId) : std::nullopt;
  }
  void removeAgentRunState(const QString& sessionId) override {
    if (!im_) return;
    agentrun::AgentOutputStates states = im_->state().agentRuns.agentOutputStates.value();
    // The states were copied above, so the removal shows only once the copy is assigned back. That
    // happens only when an entry was really removed; an unknown session causes no write.
    if (states.remove(text::trimmed(sessionId)) > 0)
      im_->state().agentRuns.agentOutputStates = std::move(states);
  }
  void setGroupTargetAgent(const QString& sessionId, const QString& agentId) override {
    if (im_) im_->setGroupTargetAgent(sessionId, agentId);
  }

private:
  QPointer<im::ImService> im_;
};

} // namespace

std::shared_ptr<ChatSessionLink> makeImChatSessionLink(im::ImService& im) {
  return std::make_shared<ImChatSessionLink>(im);
}

} // namespace yorb::chat
