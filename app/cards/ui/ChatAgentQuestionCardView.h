#pragma once

// The agent question card: in form mode the questions with their option chips mirrored in the
// answer fields, quick replies and submit; in url mode the page to open with Done and Cancel; the
// countdown to the deadline, the answer given and the agent's status. Drawn from the card's state;
// typing and chip taps update the shown fields in place, anything that changes what the card
// offers builds it anew.

#include "cards/AgentQuestionCardState.h"
#include "cards/ui/ChatCardPieces.h"
#include "records/cards/ChatMessageCards.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace yorb::cards {

class ChatAgentQuestionCardView : public ChatCardStatusFrame {
  Q_OBJECT
public:
  // Without a state the card only shows: no fields, chips as labels, no buttons.
  ChatAgentQuestionCardView(const ChatAgentQuestionCard& card, bool own, qreal textScale,
                            QPointer<AgentQuestionCardState> state, QWidget* parent = nullptr);

  // The multi-select answer for a set of chosen options: in the card's option order, ", " apart.
  static QString joinSelected(const QStringList& options, const QStringList& selected);
  // The options a typed multi-select answer names: its ","-separated parts that equal an option.
  static QStringList selectedFromTyped(const QStringList& options, const QString& typed);
  // The key of a question's option chip.
  static QString chipKey(qint64 index, const QString& option);

  QPlainTextEdit* answerInput(qint64 index) const { return inputs_.value(index); }
  QList<QPushButton*> buttons() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Shown;
  void follow();
  void rebuild();
  void clearContent();
  void tapChip(const ChatAgentQuestion& question, const QString& option);
  void typed(const ChatAgentQuestion& question);
  void syncChips();
  void fitInput(QPlainTextEdit* input);
  QString phase() const;
  AgentQuestionCardValues values() const;

  ChatAgentQuestionCard card_;
  qreal scale_;
  QPointer<AgentQuestionCardState> state_;
  QString shownPhase_;
  QHash<qint64, QPlainTextEdit*> inputs_;
  QHash<QString, QPushButton*> chips_; // by key
  QList<QPushButton*> buttons_;
  QLabel* countdown_ = nullptr;
  bool writing_ = false;
};

} // namespace yorb::cards
