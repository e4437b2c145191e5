#pragma once

// The state behind an agent question card: one answer field and one set of chosen options per
// question, kept in step when the agent's questions change; the submit of answers, of a quick
// option or of a web step's end; the tick that keeps the expiry countdown current; and the chat's
// hold on the focused answer field.

#include "cards/AgentQuestionCardValues.h"
#include "cards/ChatCardState.h"
#include "records/cards/ChatMessageCards.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::cards {

class AgentQuestionCardState : public ChatCardState {
  Q_OBJECT
public:
  // Opens a link with the link safety check; false when it was not opened.
  using OpenLink = std::function<core::Task<bool>(QString)>;

  struct Inputs {
    ChatAgentQuestionCard card;
    BoundAction action; // null: the card cannot submit
    std::optional<ChatCardManagedInput> managedInput;
    OpenLink openLink;
  };

  AgentQuestionCardState(Inputs inputs, CardStateClock clock, QObject* parent = nullptr);

  static QString rootKey() { return QStringLiteral("chat_agent_question_card_root"); }
  static QString inputKeyFor(qint64 index) {
    return QStringLiteral("chat_agent_question_input_target_") + QString::number(index);
  }

  const ChatAgentQuestionCard& card() const { return in_.card; }
  bool submitting() const { return local_.submitting; }
  bool submittedLocally() const { return local_.submittedLocally; }
  const std::optional<AgentQuestionAnswerSummary>& localSubmission() const {
    return local_.localResult;
  }
  const QString& errorText() const { return errorText_; }
  AgentQuestionCardValues values() const;
  bool isLocked() const { return values().isLocked; }
  bool isCountdownRunning() const { return isTicking(); }

  // The question indexes that have an answer field, in the order the fields were made.
  QList<qint64> inputIndexes() const;
  QString answer(qint64 index) const { return answers_.value(index); }
  void setAnswer(qint64 index, const QString& text);
  QStringList selectedOptions(qint64 index) const { return selected_.value(index); }
  void setSelectedOptions(qint64 index, const QStringList& options);
  void setInputFocused(qint64 index, bool focused);

  void start();
  void update(Inputs inputs);
  void end() override;

  // Drops the fields of questions that are gone, adds empty ones for new questions, and forgets
  // the local submission.
  void resetAnswers();
  // Runs the one-second tick while the card has a time limit that has not passed and no answer
  // is shown; stops it otherwise.
  void syncCountdownTimer();
  // Tells the chat which field to keep in view.
  void syncFocus();

  core::Task<void> submitAnswers();
  core::Task<void> submitQuickReply(QString option);
  core::Task<void> acceptUrl();
  core::Task<void> cancelUrl();
  core::Task<void> submitUrlAction(QString link, bool accepted);
  core::Task<void> openUrl();

private:
  core::Task<void> send(QString link, AgentQuestionAnswerSummary onSuccess);
  void showInvalid();
  static bool sameContent(const ChatAgentQuestionCard& a, const ChatAgentQuestionCard& b);

  Inputs in_;
  ChatCardFocusReporter focus_{rootKey()};
  AgentQuestionCardLocalState local_;
  QString errorText_;
  QList<qint64> order_;
  QMap<qint64, QString> answers_;
  QMap<qint64, QStringList> selected_;
  QMap<qint64, bool> focused_;
  bool started_ = false;
};

} // namespace yorb::cards
