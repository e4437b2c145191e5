#pragma once

// The user's actions on the cards of the open chat: an exec decision, a question reply, an
// open-session link or a voice call, each turned into a chat message of the open session (or a
// call request); opening the chat a conversation card points to; and the open-session link for a
// directory chosen outside a card. It keeps no state: what it needs of the chat comes from its
// host (the chat's controller).

#include "chat/ChatMessageActionUi.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "records/MessageModel.h"
#include "records/SessionModel.h"
#include "records/cards/ChatMessageCardAction.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace yorb::im {
class ImService;
struct MessageModel;
} // namespace yorb::im

namespace yorb::chat {

class ChatController;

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
  // The message of the open chat with that id, as the chat shows it; by default the chat
  // service's live copy.
  virtual std::optional<im::MessageModel> shownMessage(const QString& messageId) const;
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

  // The actions on single messages of the open chat (ChatMessageActions.cpp). Each flow ends
  // when the chat closes meanwhile; messages sent by then stay sent.
  // The four entries a bubble's menu offers, from the bubble's flags: copy with text, forward as
  // ChatController::canForwardMessage, reply unless sending or failed, revoke as
  // ChatController::canRevokeMessage.
  static ChatMessageMenuFlags menuFlagsFor(const ChatController& chat,
                                           const im::MessageModel& message, bool sending,
                                           bool failed, bool streaming, bool self);
  // The message menu (one at a time, key "chat_message_menu") and what its choice does.
  static core::Task<void> showMessageMenu(ChatMessageActionUi ui, ChatMessageMenuFlags flags,
                                          ChatController& chat, im::MessageModel message);
  // Asks first; a confirmed revoke goes to ChatController::revokeMessage with the re-edit text.
  static core::Task<void> confirmRevoke(ChatMessageActionUi ui, ChatController& chat,
                                        im::MessageModel message);
  // The revoke request, then the local removal once accepted; `chat_revoke_failed` otherwise.
  static core::Task<void> revokeMessage(ChatController& chat, QString msgId);
  static core::Task<void> copyText(ChatMessageActionUi ui, QString text);
  static core::Task<void> forwardOne(ChatMessageActionUi ui, ChatController& chat,
                                     im::MessageModel message);
  // Target choice, forward and feedback (the selection ends first when asked).
  static core::Task<void> forwardMessages(bool exitSelectionAfter, ChatMessageActionUi ui,
                                          ChatController& chat, QList<im::MessageModel> messages,
                                          ChatForwardMode mode);
  // None (after `chat_forward_no_target` when there is no target) or the chosen target.
  static core::Task<std::optional<ChatForwardTarget>> pickForwardTarget(ChatController& chat,
                                                                        ChatMessageActionUi ui);
  // The side menu's share entry: the open conversation as a card to a chosen target.
  static core::Task<void> shareConversation(ChatMessageActionUi ui, ChatController& chat);

  // The account and group info pages from the open chat (ChatProfileNavigation.cpp). Their
  // arguments carry what the chat knows of the person, so the page shows it before loading.
  struct AccountInfoArguments {
    QString groupKey; // "private:<peer type>:<peer id>", or "session:<session id>"
    QString sessionId;
    QString peerId;
    qint64 peerType = 1; // 1 a person, 2 an agent
    QString nickname;
    QString username;
    QString avatarUrl;
    QString title;
  };
  // "/account-info" with group_key, session_id, peer_id and peer_type as its query and, with
  // them, nickname, username, avatar_url and title as its arguments.
  static void openAccountInfo(ChatController& chat, const AccountInfoArguments& info);
  // The header's avatar: the group's info page, else the peer's account info.
  static void openChatInfo(ChatController& chat);
  // A message's sender: an agent's page, the peer's (as the header) in a private chat, else the
  // person's account info within the group (or one's own).
  static void openSenderProfile(ChatController& chat, bool isSelf, const QString& avatarUrl,
                                const QString& senderId, const QString& senderName,
                                qint64 senderType);
  static void openAgentProfile(ChatController& chat, const QString& avatarUrl,
                               const QString& agentId, const QString& name);
  static void openUserProfileCard(ChatController& chat, const cards::ChatUserProfileCard& card);
  // openSenderProfile with the name and avatar the message's row shows.
  static void openMessageSender(ChatController& chat, const im::MessageModel& message);
  // The avatar of one of my own agents; empty when none.
  static QString agentAvatarUrl(const ChatController& chat, const QString& agentId);
  // The first of my own agents whose session is this one; empty when none.
  static QString agentIdForSession(const ChatController& chat, const QString& sessionId);
  // The peer of a private chat: the user of a person's chat, the agent of an agent's.
  static QString privatePeerId(const ChatController& chat,
                               const std::optional<im::SessionModel>& session, qint64 peerType,
                               const QString& sessionId);

private:
  // Sends the text to the open session with the audit extra and no local announcement; false
  // when there is no chat service to send through.
  core::Task<bool> sendToOpenSession(QString text, std::optional<QString> quotedMessageId);

  ChatActionHost& host_;
};

} // namespace yorb::chat
