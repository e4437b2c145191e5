#pragma once

// ChatForwardDelegate: the multi-select and forwarding part of ChatController. It keeps the chat's
// selection mode and selected messages (the state lives in the controller), forwards messages of
// the open chat to another session (separate copies or one merged transcript) and the open
// conversation as a card, and adds the turn audit mark to the extra data of these messages.

#include "chat/ChatMessageActionUi.h"
#include "chat/MessageForwardRules.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "records/MessageModel.h"
#include "records/SessionModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::chat {

class ChatController;

class ChatForwardDelegate {
public:
  explicit ChatForwardDelegate(ChatController& controller) : c_(controller) {}

  // canForwardMessage with the chat service's streaming state.
  bool canForward(const im::MessageModel& message) const;
  // The forwardable messages of the open list whose identity key is selected, oldest first.
  QList<im::MessageModel> selectedMessages() const;
  // Selection: entering starts with the message alone (closing the mention suggestions, the
  // reply and the composer's focus); toggling off the last one, or pruning away every selected
  // message, ends it.
  void enterSelectionMode(const im::MessageModel& message);
  void exitSelectionMode();
  void toggleSelection(const im::MessageModel& message);
  void pruneSelection();
  // One message of a merged transcript: its sender as the chat names it, its text with mentions
  // neutralised, its time.
  ForwardTranscriptEntry transcriptItem(const im::MessageModel& message) const;
  static bool compareByTime(const im::MessageModel& a, const im::MessageModel& b) {
    return a.createdAt < b.createdAt;
  }
  // The number of messages forwarded to the target: 0 for an empty target or nothing to forward.
  core::Task<int> forward(QList<im::MessageModel> messages, ChatForwardMode mode,
                          QString targetSessionId);
  // The selection bar's forward buttons: the selected messages to a chosen target, the selection
  // ended afterwards; a hint when nothing is selected.
  core::Task<void> forwardSelectedMessages(ChatMessageActionUi ui, ChatForwardMode mode);
  // 1 when the open conversation's card was sent to the target, else 0.
  core::Task<int> forwardConversationCard(QString targetSessionId);
  // extra with the turn audit mark when the feature is on and the user audits the target's agent.
  core::Task<std::optional<json::Json>> applyAuditExtra(QString targetSessionId,
                                                        std::optional<json::Json> extra);
  // The same at once: the switches load synchronously, so nothing is waited for (for callers
  // that cannot wait, as the card actions' host).
  std::optional<json::Json> auditExtraNow(const QString& targetSessionId,
                                          std::optional<json::Json> extra) const;
  // The agent the audit switch of a session belongs to: the open chat's target agent, else the
  // peer of a private agent session, else empty.
  QString auditAgentIdFor(const QString& sessionId) const;

private:
  void setSelectedKeys(QSet<QString> keys);
  // The text a forwarded copy carries.
  QString forwardText(const im::MessageModel& message) const;
  // Forwarded copies are not announced, except in the open session, where they must show at once.
  bool announceIn(const QString& targetSessionId) const;

  ChatController& c_;
};

// The feature flag "conversation_audit" (off without a flag service).
bool isConversationAuditFeatureOn(core::ServiceRegistry& registry);

} // namespace yorb::chat
