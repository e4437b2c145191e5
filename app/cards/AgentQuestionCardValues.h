#pragma once

#include "cards/AgentQuestionReply.h"
#include "records/cards/ChatMessageCards.h"

#include <QMap>
#include <QString>

#include <optional>

namespace yorb::cards {

// What a question card shows as its answer: the answer, or the accept or cancel text of a url
// card. At most one is non-empty when it comes from a reply.
struct AgentQuestionAnswerSummary {
  QString answer;
  QString acceptText;
  QString cancelText;

  bool operator==(const AgentQuestionAnswerSummary&) const = default;
};

// The summary of a reply found in the chat; without one, the card's own submitted texts.
AgentQuestionAnswerSummary
agentQuestionAnswerSummary(const ChatAgentQuestionCard& card,
                           const std::optional<AgentQuestionReply>& reply);

// The answer kept locally after a form submit: one question's answer alone, else one
// "header: answer" line per answered question.
QString agentQuestionLocalAnswer(const ChatAgentQuestionCard& card,
                                 const QMap<qint64, QString>& answersByIndex);

// What a question card's view holds besides the card.
struct AgentQuestionCardLocalState {
  bool submitting = false;
  bool submittedLocally = false;
  std::optional<AgentQuestionAnswerSummary> localResult;
};

// The values the question card's view is drawn from, recomputed on every build.
struct AgentQuestionCardValues {
  bool isExpired = false;
  QString answerText;
  QString acceptText;
  QString cancelText;
  bool hasAnswer = false;
  QString answerSummary;
  std::optional<ChatAgentStatusCard> linkedStatus;
  bool isInteractive = true;
  bool isLocked = false;
  bool showPending = false;
  qint64 remainingMs = 0;
  bool supportsQuickReply = false;

  static AgentQuestionCardValues of(const ChatAgentQuestionCard& card,
                                    const AgentQuestionCardLocalState& local, qint64 nowMs);
};

// "mm:ss" below an hour, "h:mm:ss" from an hour on; whole seconds.
QString agentQuestionCountdownText(qint64 remainingMs);
// The countdown turns to the error colour in its last minute.
inline bool isAgentQuestionCountdownUrgent(qint64 remainingMs) {
  return remainingMs / 1000 <= 60;
}

} // namespace yorb::cards
