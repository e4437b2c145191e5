#pragma once

// The user's actions on the cards of the open chat: an exec decision, a question reply, an
// open-session link or a voice call, each turned into a chat message of the open session (or a
// call request); opening the chat a conversation card points to; and the open-session link for a
// directory chosen outside a card. It keeps no state: what it needs of the chat comes from its
// host (the chat's controller).

#include "cards/ChatMessageCardAction.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace yorb::im {
class ImService;
}

namespace yorb::chat {

class ChatActionHost {
public:
  virtual ~ChatActionHost() = default;
  virtual QString sessionId() const = 0;
  virtual im::ImService* chatService() const = 0;
  // Claims the approval before anything is sent: false for an empty id, or (with the normal
  // toast) for one already answered in this chat.
  virtual bool beginApprovalSubmit(const cards::ChatExecApprovalCard& card) = 0;
  virtual void releaseApprovalSubmit(const cards::ChatExecApprovalCard& card) = 0;
  // The extra data of an outgoing message with the turn audit mark when audit applies.
  virtual std::optional<json::Json> applyAuditExtra(const QString& sessionId,
                                                    std::optional<json::Json> extra) = 0;
  // Returns at once; the call starts asynchronously, or not at all.
  virtual void requestAgentVoiceCall() = 0;
  virtual void rememberBoundDirectory(const QString& path) = 0;
  virtual void openChatPage(const QString& sessionId, const QString& title,
                            const QString& type) = 0;
  // The user's profile, or the chat with that user.
  virtual void openUserProfile(const cards::ChatUserProfileCard& card) = 0;
};

class ChatActionHandler : public QObject {
public:
  explicit ChatActionHandler(ChatActionHost& host, QObject* parent = nullptr);

  core::Task<cards::ChatMessageCardActionResult> perform(cards::ChatMessageCardAction action);
  core::Task<cards::ChatMessageCardActionResult>
  submitExecDecision(cards::ChatExecApprovalCard card, QString decision);
  core::Task<cards::ChatMessageCardActionResult> submitQuestionReply(QString link);
  core::Task<cards::ChatMessageCardActionResult>
  submitOpenSession(cards::ChatMessageCardAction action);
  core::Task<void> openConversationCard(cards::ChatConversationCard card);
  // A user profile card opens that user, a conversation card its chat; other cards nothing.
  core::Task<void> openCard(cards::ChatMessageCard card);
  // Whether the message that carries an actionable card was posted by an agent.
  bool postedByAgent(const QString& messageId) const;
  // True when the link was handed to the send path.
  core::Task<bool> sendOpenSessionLink(QString path);

private:
  // Sends the text to the open session with the audit extra and no local announcement; false
  // when there is no chat service to send through.
  core::Task<bool> sendToOpenSession(QString text, std::optional<QString> quotedMessageId);

  ChatActionHost& host_;
};

} // namespace yorb::chat
