#pragma once

// The card part of the open chat: the action handler's host over the controller, and the sink
// that every card view of the chat reaches through its card context. The controller keeps the
// answered approvals; this part only forwards.

#include "cards/ChatCardActionSink.h"
#include "cards/ChatCardStateStore.h"
#include "chat/ChatActionHandler.h"

#include <QObject>

namespace yorb::chat {

class ChatController;

class ChatCardActions : public QObject, public ChatActionHost, public cards::ChatCardActionSink {
public:
  explicit ChatCardActions(ChatController& controller);

  ChatActionHandler& handler() { return handler_; }

  // ChatCardActionSink
  core::Task<cards::ChatMessageCardActionResult>
  performCardAction(cards::ChatMessageCardAction action) override;
  core::Task<void> openCard(cards::ChatMessageCard card) override;
  bool isApprovalSubmitted(const QString& approvalId) const override;
  bool cardActsFor(const QString& messageId) const override;
  bool cardFromChatAgent(const QString& messageId) const override;
  cards::ChatCardStateStore* cardStates() override { return &states_; }
  std::optional<cards::ChatCardManagedInput> managedInputFor(const QString& messageId) override;

  // ChatActionHost
  QString sessionId() const override;
  im::ImService* chatService() const override;
  bool beginApprovalSubmit(const cards::ChatExecApprovalCard& card) override;
  void releaseApprovalSubmit(const cards::ChatExecApprovalCard& card) override;
  std::optional<json::Json> applyAuditExtra(const QString& sessionId,
                                            std::optional<json::Json> extra) override;
  void requestAgentVoiceCall() override;
  // The direct call of a voice agent peer (the voice call entry of its chat).
  void startVoiceCall();
  void rememberBoundDirectory(const QString& path) override;
  void openChatPage(const QString& sessionId, const QString& title, const QString& type) override;
  void openUserProfile(const cards::ChatUserProfileCard& card) override;
  std::optional<im::MessageModel> shownMessage(const QString& messageId) const override;

private:
  ChatController& c_;
  ChatActionHandler handler_;
  cards::ChatCardStateStore states_{this};
};

} // namespace yorb::chat
