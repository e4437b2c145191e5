#pragma once

// The card host: turns one typed card into the single view of its kind and binds the card's
// actions to the chat. The message bubble builds one for a message whose text is a card (with
// the message's own flag and the chat text scale); the rich-text renderer builds one for each
// card link inside a longer text (never own, scale 1.0; inside a table cell with no callbacks).
// Actions, the managed input and the browse callback are bound only for a card an agent posted:
// from anyone else the acting kinds show read-only. The host keeps no state of its own.

#include "cards/ChatCardManagedInput.h"
#include "cards/ChatCardStateStore.h"
#include "cards/OpenSessionCardState.h"
#include "core/async/Task.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardAction.h"
#include "richtext/ChatMarkdownRenderMode.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace yorb::cards {

class ChatAgentOpenSessionCardView;
class ChatAgentPairingCardView;
class ChatAgentQuestionCardView;
class ChatCallOwnerCardView;
class ChatExecApprovalCardView;

struct ChatMessageCardViewInputs {
  using ActionCallback =
      std::function<core::Task<ChatMessageCardActionResult>(ChatMessageCardAction)>;

  std::optional<ChatMessageCard> card;
  QString messageId;
  bool own = false;
  qreal textScale = 1.0;
  std::function<void()> open;
  ActionCallback action;
  std::optional<ChatCardManagedInput> managedInput;
  std::function<bool(const QString& approvalId)> approvalQuery;
  // Lets the user pick a directory for an open-session card; null: no browse button.
  OpenSessionCardState::Browse browse;
  // Whether an agent sent the card's message (sender type 2): only then are actions bound.
  bool postedByAgent = false;
  // Whether the chat's own agent peer sent it: only then does a call card accept by itself.
  bool fromChatAgent = false;
  // Where the chat keeps its card states; without one the view keeps its own.
  QPointer<ChatCardStateStore> states;
  // The card stands on a light surface (a card link in a message's white bubble): its colours are
  // the light theme's whatever the application shows.
  bool lightSurface = false;

  // The inputs the chat's card sink behind a card context gives: none of the callbacks without a
  // sink or a message id (a table cell, a text outside a chat).
  static ChatMessageCardViewInputs fromContext(ChatMessageCard card,
                                               const richtext::ChatMarkdownCardContext& context,
                                               bool own, qreal textScale);
};

class ChatMessageCardView : public QWidget {
  Q_OBJECT
public:
  explicit ChatMessageCardView(ChatMessageCardViewInputs inputs, QWidget* parent = nullptr);
  // A card inside rich text: not own, scale 1.0, the callbacks of the context's chat.
  ChatMessageCardView(ChatMessageCard card, const richtext::ChatMarkdownCardContext& context,
                      QWidget* parent = nullptr);

  const ChatMessageCard& card() const { return *in_.card; }
  bool own() const { return in_.own; }
  qreal textScale() const { return in_.textScale; }
  // The one view of the card's kind.
  QWidget* view() const { return view_; }

  // Whether the host bound an action (and an accept) for its view.
  bool hasBoundAction() const { return bool(boundAction_); }
  // The already-submitted flag an exec approval view gets.
  bool alreadySubmitted() const { return alreadySubmitted_; }
  // The state behind an acting card that can act, or null.
  ChatCardState* state() const { return state_; }

  // The acting kinds: whether the view shows controls, or shows an acting card read-only.
  bool actionable() const;
  bool readOnly() const;
  QList<QPushButton*> actionButtons() const;
  // The directory field of an open-session card.
  QPlainTextEdit* directoryField() const;

  // The bound action: the card, the text and the message id handed to the action callback, and
  // its result unchanged; ignored when no action is bound.
  core::Task<ChatMessageCardActionResult> runAction(QString value);
  // The bound accept: the same with "accept".
  core::Task<ChatMessageCardActionResult> acceptAction();

  // Makes every card link inside a message text a host of this kind.
  static void install();

  // Sized as its one view is: a text flow and a bubble measure the host.
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void build();
  void placeView();
  ChatCardState* attachState();
  int viewWidth(int width) const;

  ChatMessageCardViewInputs in_;
  std::function<core::Task<ChatMessageCardActionResult>(QString)> boundAction_;
  bool alreadySubmitted_ = false;
  QWidget* view_ = nullptr;
  ChatExecApprovalCardView* execApproval_ = nullptr;
  ChatAgentPairingCardView* pairing_ = nullptr;
  ChatCallOwnerCardView* callOwner_ = nullptr;
  ChatAgentQuestionCardView* question_ = nullptr;
  ChatAgentOpenSessionCardView* openSession_ = nullptr;
  QPointer<ChatCardState> state_;
};

} // namespace yorb::cards
