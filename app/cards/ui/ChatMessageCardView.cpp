/*
 * Builds the widget for one typed chat card and carries its actions back to the chat.
 * fromContext() collects the card and the chat's callbacks, build() creates the child view for the
 * card type, and attachState() finds or creates the state object behind the kinds that act. An
 * action travels from the state through a guarded pointer to the host, then through runAction() to
 * the chat's callback. The bound action has to be set before the switch in build(), because views
 * and states depend on it. The size methods measure that one child view, which the host places by
 * hand.
 */
#include "cards/ui/ChatMessageCardView.h"

#include "cards/AgentPairingCardState.h"
#include "cards/AgentQuestionCardState.h"
#include "cards/ChatCardActionSink.h"
#include "cards/ExecApprovalCardState.h"
#include "cards/OpenSessionCardState.h"
#include "cards/ui/ChatAgentOpenSessionCardView.h"
#include "cards/ui/ChatAgentPairingCardView.h"
#include "cards/ui/ChatAgentQuestionCardView.h"
#include "cards/ui/ChatCallOwnerCardView.h"
#include "cards/ui/ChatCardPieces.h"
#include "cards/ui/ChatExecApprovalCardView.h"
#include "cards/ui/ChatShareCardViews.h"
#include "cards/ui/ChatStatusCardViews.h"
#include "cards/ui/ChatThinkingCardView.h"
#include "cards/ui/ChatToolExecutionCardView.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"
#include "core/text/TextTrim.h"
#include "core/ui/StandardDialogs.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QTimer>

namespace yorb::cards {

namespace {

// The directory picker an open-session card browses with: the local file dialog stands in for
// the agent host's own file browser.
core::Task<OpenSessionCardState::BrowseResult> browseLocalDirectory() {
  // The dialog deletes itself on close, so it is held by a QPointer that reads null once it is
  // gone.
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setWindowTitle(i18n::tr(u"chat_message_card_agent_open_session_browse"));
  dialog->open();
  const std::optional<int> answer = co_await core::awaitSignal(dialog.data(), &QDialog::finished);
  // An empty answer counts as a rejection, and the dialog is tested first because it may have been
  // destroyed during the wait. Either way the result carries an empty path.
  if (!dialog || answer.value_or(QDialog::Rejected) != QDialog::Accepted)
    co_return OpenSessionCardState::BrowseResult{true, {}};
  // value(0) gives an empty string for an empty selection, where indexing would read out of range.
  co_return OpenSessionCardState::BrowseResult{true, dialog->selectedFiles().value(0)};
}

} // namespace

// Fills the inputs in two stages: the card, id, ownership and scale are set for every card, the
// rest only when a sink and a message id exist. The callbacks are filled in whoever posted the
// card. build() applies postedByAgent later, and readOnly() relies on finding an action here that
// was not bound.
ChatMessageCardViewInputs
ChatMessageCardViewInputs::fromContext(ChatMessageCard card,
                                       const richtext::ChatMarkdownCardContext& context, bool own,
                                       qreal textScale) {
  ChatMessageCardViewInputs in;
  in.card = std::move(card);
  in.messageId = text::trimmed(context.messageId);
  in.own = own;
  in.textScale = textScale;
  // The sink is a plain pointer taken from this object, so the callbacks below keep both and test
  // the QPointer before they touch the sink.
  QPointer<QObject> sinkObject = context.actionHandler;
  ChatCardActionSink* sink = cardActionSinkOf(sinkObject.data());
  if (!sink || in.messageId.isEmpty()) return in;
  in.postedByAgent = sink->cardActsFor(in.messageId);
  // The second question is put to the sink only for a card an agent posted, so fromChatAgent
  // implies postedByAgent.
  in.fromChatAgent = in.postedByAgent && sink->cardFromChatAgent(in.messageId);
  in.states = sink->cardStates();
  in.managedInput = sink->managedInputFor(in.messageId);
  // The open callback gets its own copy of the card, since the inputs are returned and moved on
  // while the callback lives.
  const ChatMessageCard shown = *in.card;
  in.open = [sinkObject, sink, shown] {
    if (sinkObject) sink->openCard(shown);
  };
  in.action = [sinkObject,
               sink](ChatMessageCardAction action) -> core::Task<ChatMessageCardActionResult> {
    // The action handler may be destroyed while a card is still on screen; the action then ends as
    // ignored.
    if (!sinkObject) co_return ChatMessageCardActionResult::ignored();
    auto perform = sink->performCardAction(std::move(action));
    co_return co_await std::move(perform);
  };
  in.browse = [] { return browseLocalDirectory(); };
  // A blank id, or a handler that is gone, answers false, meaning not submitted.
  in.approvalQuery = [sinkObject, sink](const QString& approvalId) {
    const QString id = text::trimmed(approvalId);
    return sinkObject && !id.isEmpty() && sink->isApprovalSubmitted(id);
  };
  return in;
}

namespace {

// Free coroutines with their arguments by value: a state keeps these callbacks across views, so
// nothing they wait on may live in a lambda that a newer view replaces.
core::Task<ChatMessageCardActionResult> runThroughHost(QPointer<ChatMessageCardView> view,
                                                       QString value) {
  // The state can outlive the view that gave it this callback, so a press may arrive when no host
  // is left.
  if (!view) co_return ChatMessageCardActionResult::ignored();
  auto run = view->runAction(std::move(value));
  co_return co_await std::move(run);
}

// Asks the user over the card's widget. With that widget gone there is nothing to ask over, and
// the answer is false, so the request counts as not confirmed.
core::Task<bool> confirmOver(QPointer<QWidget> context, ExecApprovalConfirmRequest request) {
  if (!context) co_return false;
  core::ConfirmDialogOptions options;
  options.destructive = request.destructive;
  options.confirmText = request.confirmText;
  options.cancelText = request.cancelText;
  auto ask = core::showConfirmDialog(context.data(), request.message, request.title, options);
  co_return co_await std::move(ask);
}

// Accepts through the view if it still exists. Both the accept button's callback and the call
// state's automatic accept come through here.
core::Task<ChatMessageCardActionResult> acceptThrough(QPointer<ChatMessageCardView> view) {
  if (!view) co_return ChatMessageCardActionResult::ignored();
  auto accept = view->acceptAction();
  co_return co_await std::move(accept);
}

} // namespace

// The inputs must hold a card: build() and card() dereference the optional without testing it.
ChatMessageCardView::ChatMessageCardView(ChatMessageCardViewInputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)) {
  build();
}

// lightSurface stays false on this path. A caller that needs it set fills in the inputs and uses
// the other constructor, as install() does.
ChatMessageCardView::ChatMessageCardView(ChatMessageCard card,
                                         const richtext::ChatMarkdownCardContext& context,
                                         QWidget* parent)
    : ChatMessageCardView(
          ChatMessageCardViewInputs::fromContext(std::move(card), context, false, 1.0), parent) {}

void ChatMessageCardView::build() {
  setObjectName(QStringLiteral("chat_message_card_host"));
  setAttribute(Qt::WA_TranslucentBackground);
  // Marked before any child is created, because views such as the share cards read their theme
  // from this widget inside their constructors.
  if (in_.lightSurface) setCardLightSurface(this);
  const ChatMessageCard& card = *in_.card;
  const bool own = in_.own;
  const qreal scale = in_.textScale;
  // Only an agent's card acts; the one check for every view.
  if (in_.action && in_.postedByAgent) {
    // The bound action owns copies of the callback, card and message id, so calling it does not
    // reach back into this widget.
    const ChatMessageCardViewInputs::ActionCallback action = in_.action;
    const ChatMessageCard bound = card;
    const QString messageId = in_.messageId;
    boundAction_ = [action, bound, messageId](QString value) {
      return action(ChatMessageCardAction{bound, std::move(value), messageId});
    };
  }
  std::function<void()> open = in_.open;
  // Each case has to set view_. The line after the switch and the size methods use it without a
  // null test, so a new card type needs a case here.
  switch (card.type()) {
  case ChatMessageCardType::userProfile:
    view_ = new ChatUserProfileCardView(*card.as<ChatUserProfileCard>(), own, scale, open, this);
    break;
  case ChatMessageCardType::conversation:
    view_ = new ChatConversationCardView(*card.as<ChatConversationCard>(), own, scale, open, this);
    break;
  case ChatMessageCardType::execApproval: {
    const auto* approval = card.as<ChatExecApprovalCard>();
    // Asked before attachState(), which passes this flag on to the state.
    alreadySubmitted_ = in_.approvalQuery && in_.approvalQuery(approval->approvalId);
    ChatExecApprovalCardView::Inputs v{*approval, own, scale, {}, nullptr};
    if (in_.approvalQuery) {
      // The view gets the query itself as well as the flag's effect through the state, so it can
      // ask again later and see a submission made since the build.
      const auto query = in_.approvalQuery;
      const QString id = approval->approvalId;
      v.submitting = [query, id] { return query(id); };
    }
    // Without a bound action the state stays null and the view is built without one. state_ is
    // assigned first, then cast to the type the view expects.
    if (boundAction_) v.state = qobject_cast<ExecApprovalCardState*>(state_ = attachState());
    view_ = execApproval_ = new ChatExecApprovalCardView(std::move(v), this);
    break;
  }
  case ChatMessageCardType::execStatus:
    view_ = new ChatExecStatusCardView(*card.as<ChatExecStatusCard>(), own, scale, this);
    break;
  case ChatMessageCardType::toolExecution:
    view_ = new ChatToolExecutionCardView(*card.as<ChatToolExecutionCard>(), own, scale, this);
    break;
  case ChatMessageCardType::toolExecutionGroup:
    view_ = new ChatToolExecutionGroupCardView(*card.as<ChatToolExecutionGroupCard>(), own, scale,
                                               this);
    break;
  case ChatMessageCardType::eggInstallStatus:
    view_ =
        new ChatEggInstallStatusCardView(*card.as<ChatEggInstallStatusCard>(), own, scale, this);
    break;
  case ChatMessageCardType::agentStatus:
    view_ = new ChatAgentStatusCardView(*card.as<ChatAgentStatusCard>(), own, scale, this);
    break;
  case ChatMessageCardType::agentQuestion:
    // For a card that may not act, state_ is still null here, and qobject_cast turns null into
    // null, so the view receives no state.
    if (boundAction_) state_ = attachState();
    view_ = question_ =
        new ChatAgentQuestionCardView(*card.as<ChatAgentQuestionCard>(), own, scale,
                                      qobject_cast<AgentQuestionCardState*>(state_), this);
    break;
  case ChatMessageCardType::agentOpenSession:
    if (boundAction_) state_ = attachState();
    view_ = openSession_ =
        new ChatAgentOpenSessionCardView(*card.as<ChatAgentOpenSessionCard>(), own, scale,
                                         qobject_cast<OpenSessionCardState*>(state_), this);
    break;
  case ChatMessageCardType::agentPairing: {
    // Copying the code needs no action of the chat: every pairing card can copy.
    state_ = attachState();
    pairing_ = new ChatAgentPairingCardView(*card.as<ChatAgentPairingCard>(), own, scale,
                                            qobject_cast<AgentPairingCardState*>(state_), this);
    view_ = pairing_;
    break;
  }
  case ChatMessageCardType::callOwner: {
    // This view takes a plain callback instead of a state; an empty one means it has nothing to
    // accept with. The state is still created, because it drives the automatic accept.
    std::function<void()> accept;
    if (boundAction_) {
      state_ = attachState();
      QPointer<ChatMessageCardView> self(this);
      accept = [self] { acceptThrough(self); };
    }
    view_ = callOwner_ =
        new ChatCallOwnerCardView(*card.as<ChatCallOwnerCard>(), own, scale, accept, this);
    break;
  }
  case ChatMessageCardType::thinking:
    view_ = new ChatThinkingCardView(*card.as<ChatThinkingCard>(), scale, this);
    break;
  case ChatMessageCardType::progress:
    view_ = new ChatProgressCardView(*card.as<ChatProgressCard>(), own, scale, this);
    break;
  }
  // The host takes over its child's policy, so a surrounding layout stretches or limits it as it
  // would the view itself.
  setSizePolicy(view_->sizePolicy());
}

// Returns the state for this card, reusing the one the chat's store holds under the message id and
// card type. A reused state is updated with this host's inputs, so its callbacks point to the
// newest view. A new state starts as a child of this host.
ChatCardState* ChatMessageCardView::attachState() {
  const ChatMessageCard& card = *in_.card;
  ChatCardStateStore* store = in_.states.data();
  const QString key = store && !in_.messageId.isEmpty()
                          ? ChatCardStateStore::keyFor(in_.messageId, int(card.type()))
                          : QString();
  // Without a message id there is no key to share under, so the store is ignored: a new state is
  // made on the system clock and is not handed to the store.
  if (key.isEmpty()) store = nullptr;
  const CardStateClock clock = store ? store->clock() : CardStateClock::system();
  // The host runs the bound action; the state shows its outcome.
  QPointer<ChatMessageCardView> self(this);
  const ChatCardState::BoundAction action = [self](QString value) {
    return runThroughHost(self, std::move(value));
  };
  ChatCardState* state = nullptr;
  bool fresh = false;
  // Either updates the found state or makes a new one, and records which happened in fresh. Only
  // the make functions call start(), so a reused state is not started a second time when its view
  // is rebuilt.
  const auto take = [&]<class S>(S* found, auto inputs, auto make) {
    if (found) {
      found->update(std::move(inputs));
      state = found;
    } else {
      state = make(std::move(inputs));
      fresh = true;
    }
  };
  switch (card.type()) {
  case ChatMessageCardType::execApproval: {
    ExecApprovalCardState::Inputs inputs{*card.as<ChatExecApprovalCard>(), alreadySubmitted_,
                                         action, [self](ExecApprovalConfirmRequest request) {
                                           // The confirmation opens over whichever host last
                                           // updated the state, as update() replaces this callback
                                           // too.
                                           return confirmOver(QPointer<QWidget>(self.data()),
                                                              std::move(request));
                                         }};
    take(store ? store->find<ExecApprovalCardState>(key) : nullptr, std::move(inputs),
         [&](ExecApprovalCardState::Inputs in) {
           auto* s = new ExecApprovalCardState(std::move(in), clock, this);
           s->start();
           return s;
         });
    break;
  }
  case ChatMessageCardType::agentQuestion: {
    AgentQuestionCardState::Inputs inputs{
        *card.as<ChatAgentQuestionCard>(), action, in_.managedInput,
        [](QString url) { return core::openLinkWithSafetyCheck(std::move(url)); }};
    take(store ? store->find<AgentQuestionCardState>(key) : nullptr, std::move(inputs),
         [&](AgentQuestionCardState::Inputs in) {
           auto* s = new AgentQuestionCardState(std::move(in), clock, this);
           s->start();
           return s;
         });
    break;
  }
  case ChatMessageCardType::agentOpenSession: {
    OpenSessionCardState::Inputs inputs{*card.as<ChatAgentOpenSessionCard>(), action,
                                        in_.managedInput, in_.browse};
    take(store ? store->find<OpenSessionCardState>(key) : nullptr, std::move(inputs),
         [&](OpenSessionCardState::Inputs in) {
           auto* s = new OpenSessionCardState(std::move(in), clock, this);
           s->start();
           return s;
         });
    break;
  }
  case ChatMessageCardType::agentPairing: {
    // The card alone is the input here. No bound action is passed, which is why this state can
    // also be made for a card that may not act.
    take(store ? store->find<AgentPairingCardState>(key) : nullptr,
         *card.as<ChatAgentPairingCard>(), [&](ChatAgentPairingCard in) {
           return new AgentPairingCardState(std::move(in), {}, clock, this);
         });
    break;
  }
  case ChatMessageCardType::callOwner: {
    CallOwnerCardState::Inputs inputs{*card.as<ChatCallOwnerCard>(), in_.own, in_.fromChatAgent,
                                      [self] { return acceptThrough(self); }};
    take(store ? store->find<CallOwnerCardState>(key) : nullptr, std::move(inputs),
         [&](CallOwnerCardState::Inputs in) {
           return new CallOwnerCardState(std::move(in), clock, this);
         });
    // Only a new state schedules the automatic accept, so rebuilding the view around a stored
    // state does not schedule it again.
    if (fresh) {
      // Once the card has been on screen for a frame.
      auto* call = static_cast<CallOwnerCardState*>(state);
      // The state is also the timer's context object: if it is destroyed before the timer fires,
      // the call is dropped and the captured pointer is not used.
      QTimer::singleShot(0, call, [call] { call->autoAcceptRecent(); });
    }
    break;
  }
  default:
    return nullptr;
  }
  // Reused states are held again too, so the store learns of the host that now shows them.
  if (store) store->hold(key, state, this);
  return state;
}

bool ChatMessageCardView::event(QEvent* event) {
  // The view's size changed (a fold, a rebuild): its geometry update asks this host, which has no
  // layout to pass it on, so it is handed to whoever measures the host and the view is placed
  // again.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    placeView();
  }
  return QWidget::event(event);
}

// The view gets its preferred width, less if the host is narrower, but not below its minimum. With
// a minimum of 220, a hint of 280 and a maximum of 320, a host of 500 gives 280, one of 250 gives
// 250 and one of 100 gives 220.
int ChatMessageCardView::viewWidth(int width) const {
  return qBound(view_->minimumWidth(), qMin(width, view_->sizeHint().width()),
                view_->maximumWidth());
}

bool ChatMessageCardView::hasHeightForWidth() const {
  return true;
}

// Measures at the width the view will really get, not at the width asked for; otherwise text that
// wraps earlier would be cut off.
int ChatMessageCardView::heightForWidth(int width) const {
  const int w = viewWidth(width);
  return view_->hasHeightForWidth() ? view_->heightForWidth(w) : view_->sizeHint().height();
}

QSize ChatMessageCardView::sizeHint() const {
  const int w = view_->sizeHint().width();
  return {w, heightForWidth(w)};
}

// The minimum height is left at zero, since the real height depends on the width and comes from
// heightForWidth().
QSize ChatMessageCardView::minimumSizeHint() const {
  return {view_->minimumWidth(), 0};
}

void ChatMessageCardView::resizeEvent(QResizeEvent*) {
  placeView();
}

// The height comes from the view's own width and not from the host's current height. A host wider
// than the view leaves the remainder empty on the right. heightForWidth() clamps w once more,
// which does not change it.
void ChatMessageCardView::placeView() {
  const int w = viewWidth(width());
  view_->setGeometry(0, 0, w, heightForWidth(w));
}

bool ChatMessageCardView::actionable() const {
  // A pairing card without a bound action reports false here even though its copy button works.
  if (pairing_) return pairing_->copyButton() && bool(boundAction_);
  return (execApproval_ || callOwner_ || question_ || openSession_) && bool(boundAction_);
}

// An action that was supplied but not bound means the poster was not an agent. A card with no
// callbacks at all, as in a table cell, is neither actionable nor read-only.
bool ChatMessageCardView::readOnly() const {
  if (execApproval_ || callOwner_ || pairing_ || question_ || openSession_)
    return !boundAction_ && bool(in_.action) && !in_.messageId.isEmpty();
  return false;
}

QList<QPushButton*> ChatMessageCardView::actionButtons() const {
  if (execApproval_) return execApproval_->decisionButtons();
  if (question_) return question_->buttons();
  if (openSession_) {
    // Submit comes before browse, and a button the view did not create is left out, so the list
    // holds no null entries.
    QList<QPushButton*> buttons;
    if (openSession_->submitButton()) buttons.append(openSession_->submitButton());
    if (openSession_->browseButton()) buttons.append(openSession_->browseButton());
    return buttons;
  }
  if (callOwner_)
    return callOwner_->acceptButton() ? QList<QPushButton*>{callOwner_->acceptButton()}
                                      : QList<QPushButton*>{};
  if (pairing_)
    return pairing_->copyButton() ? QList<QPushButton*>{pairing_->copyButton()}
                                  : QList<QPushButton*>{};
  return {};
}

QPlainTextEdit* ChatMessageCardView::directoryField() const {
  return openSession_ ? openSession_->directoryInput() : nullptr;
}

core::Task<ChatMessageCardActionResult> ChatMessageCardView::runAction(QString value) {
  co_await core::bindTo(this);
  // Tested here once, so that runThroughHost() and acceptAction() can call without checking for a
  // bound action themselves.
  if (!boundAction_) co_return ChatMessageCardActionResult::ignored();
  auto run = boundAction_(std::move(value));
  co_return co_await std::move(run);
}

core::Task<ChatMessageCardActionResult> ChatMessageCardView::acceptAction() {
  auto run = runAction(QStringLiteral("accept"));
  co_return co_await std::move(run);
}

void ChatMessageCardView::install() {
  richtext::ChatMarkdownEmbedFactory::shared().card =
      [](const ChatMessageCard& card, const richtext::ChatMarkdownCardContext& context,
         const richtext::ChatMarkdownStyleSheet& sheet) -> QWidget* {
    // The inputs are built here instead of through the context constructor because lightSurface
    // has to be set before build() creates the view.
    ChatMessageCardViewInputs in =
        ChatMessageCardViewInputs::fromContext(card, context, false, 1.0);
    // The text's own colour tells the surface: dark text stands on a light bubble.
    in.lightSurface = sheet.textColor.isValid() && sheet.textColor.lightnessF() < 0.5;
    // The host is returned without a parent, so the caller has to place it in a widget or delete
    // it.
    return new ChatMessageCardView(std::move(in));
  };
}

} // namespace yorb::cards
