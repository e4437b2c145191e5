#pragma once

// The part of the chat controller that decides which agent the open chat targets (the agent
// toolbar, the queue and the turn audit key on it): in a group the one agent member the input
// mentions, otherwise the private chat's agent peer or the agent the session is bound to. It also
// mirrors the session's delegation settings into the delegation panel and reads the turn audit
// switch of the targeted agent. Its state lives in the controller.

#include "core/state/Observable.h"

#include <QString>
#include <QStringList>

namespace yorb::chat {

class ChatController;

// The number of consecutive agent replies a delegation allows when the service names none.
inline constexpr qint64 kDefaultMaxConsecutiveReplies = 10;
// The range of the banner's count.
inline constexpr qint64 kMinDelegateRounds = 1;
inline constexpr qint64 kMaxDelegateRounds = 50;

class ChatAgentDelegate {
public:
  explicit ChatAgentDelegate(ChatController& controller) : c_(controller) {}

  // The group's target for the mentioned member ids: the one id when it is the only one, an agent
  // member of the group and an agent the agent service knows; empty otherwise.
  QString targetFromMentions(const QStringList& mentionedIds) const;
  // Sets the target from the mentioned ids (outside a group: none) and tells the chat service.
  void applyMentionedTarget(const QStringList& mentionedIds);

  QString targetAgentId() const;
  // The trimmed agent id of the session's delegate entry; empty when there is none.
  QString boundAgentId() const;
  qint64 maxConsecutiveReplies() const;
  void syncDelegationSettings();
  // The banner's count moved by the step within 1 to 50; dirty while it differs from the saved
  // one.
  void adjustDelegateRounds(int step);
  // Asks the service for the shown count; while the socket is down the edit stays dirty and the
  // user is told.
  void saveDelegateRounds();
  // Starts with the default count (any edit dropped) or stops the session's delegate.
  void startDelegate(const QString& agentId);
  void stopDelegate();

  // The audit switch of (signed-in user, target agent); the fallback switch without a pair.
  core::Observable<bool>& auditSwitch() const;
  bool isTurnAuditOn() const;

private:
  ChatController& c_;
};

} // namespace yorb::chat
