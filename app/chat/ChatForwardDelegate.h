#pragma once

// ChatForwardDelegate: the forwarding part of ChatController. It forwards messages of the open
// chat to another session (separate copies or one merged transcript) and the open conversation as
// a card, lists the forward targets, picks the selected messages and adds the turn audit mark to
// the extra data of these messages. It keeps no state of its own.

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
  // Every listed session with an id (the open one included), newest activity first.
  QList<ChatForwardTarget> forwardTargets() const;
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
  QString forwardTargetTitle(const im::SessionModel& session) const;
  QString forwardTargetAvatarUrl(const im::SessionModel& session) const;
  QString forwardTargetAvatarKey(const im::SessionModel& session) const;
  // The text a forwarded copy carries.
  QString forwardText(const im::MessageModel& message) const;
  // Forwarded copies are not announced, except in the open session, where they must show at once.
  bool announceIn(const QString& targetSessionId) const;

  ChatController& c_;
};

// The feature flag "conversation_audit" (off without a flag service).
bool isConversationAuditFeatureOn(core::ServiceRegistry& registry);

} // namespace yorb::chat
