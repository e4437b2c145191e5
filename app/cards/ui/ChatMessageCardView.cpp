#include "cards/ui/ChatMessageCardView.h"

#include "cards/AgentPairingCardState.h"
#include "cards/AgentQuestionCardState.h"
#include "cards/ChatCardActionSink.h"
#include "cards/ExecApprovalCardState.h"
#include "cards/OpenSessionCardState.h"
#include "cards/ui/ChatCardPieces.h"
#include "cards/ui/ChatInteractiveCardPanel.h"
#include "cards/ui/ChatShareCardViews.h"
#include "cards/ui/ChatStatusCardViews.h"
#include "cards/ui/ChatThinkingCardView.h"
#include "cards/ui/ChatToolExecutionCardView.h"
#include "core/links/LinkOpener.h"
#include "core/text/TextTrim.h"
#include "core/ui/StandardDialogs.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include <QEvent>
#include <QTimer>

namespace yorb::cards {

ChatMessageCardViewInputs
ChatMessageCardViewInputs::fromContext(ChatMessageCard card,
                                       const richtext::ChatMarkdownCardContext& context, bool own,
                                       qreal textScale) {
  ChatMessageCardViewInputs in;
  in.card = std::move(card);
  in.messageId = text::trimmed(context.messageId);
  in.own = own;
  in.textScale = textScale;
  QPointer<QObject> sinkObject = context.actionHandler;
  ChatCardActionSink* sink = cardActionSinkOf(sinkObject.data());
  if (!sink || in.messageId.isEmpty()) return in;
  in.postedByAgent = sink->cardActsFor(in.messageId);
  in.fromChatAgent = in.postedByAgent && sink->cardFromChatAgent(in.messageId);
  in.states = sink->cardStates();
  in.managedInput = sink->managedInputFor(in.messageId);
  const ChatMessageCard shown = *in.card;
  in.open = [sinkObject, sink, shown] {
    if (sinkObject) sink->openCard(shown);
  };
  in.action = [sinkObject,
               sink](ChatMessageCardAction action) -> core::Task<ChatMessageCardActionResult> {
    if (!sinkObject) co_return ChatMessageCardActionResult::ignored();
    auto perform = sink->performCardAction(std::move(action));
    co_return co_await std::move(perform);
  };
  in.approvalQuery = [sinkObject, sink](const QString& approvalId) {
    const QString id = text::trimmed(approvalId);
    return sinkObject && !id.isEmpty() && sink->isApprovalSubmitted(id);
  };
  return in;
}

namespace {

// Free coroutines with their arguments by value: a state keeps these callbacks across views, so
// nothing they wait on may live in a lambda that a newer view replaces.
core::Task<ChatMessageCardActionResult> runThroughPanel(QPointer<ChatInteractiveCardPanel> panel,
                                                        QString value) {
  if (!panel) co_return ChatMessageCardActionResult::ignored();
  auto submit = panel->submit(std::move(value));
  co_return co_await std::move(submit);
}

core::Task<bool> confirmOver(QPointer<QWidget> context, ExecApprovalConfirmRequest request) {
  if (!context) co_return false;
  core::ConfirmDialogOptions options;
  options.destructive = request.destructive;
  options.confirmText = request.confirmText;
  options.cancelText = request.cancelText;
  auto ask = core::showConfirmDialog(context.data(), request.message, request.title, options);
  co_return co_await std::move(ask);
}

core::Task<ChatMessageCardActionResult> acceptThrough(QPointer<ChatMessageCardView> view) {
  if (!view) co_return ChatMessageCardActionResult::ignored();
  auto accept = view->acceptAction();
  co_return co_await std::move(accept);
}

} // namespace

ChatMessageCardView::ChatMessageCardView(ChatMessageCardViewInputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)) {
  build();
}

ChatMessageCardView::ChatMessageCardView(ChatMessageCard card,
                                         const richtext::ChatMarkdownCardContext& context,
                                         QWidget* parent)
    : ChatMessageCardView(
          ChatMessageCardViewInputs::fromContext(std::move(card), context, false, 1.0), parent) {}

void ChatMessageCardView::build() {
  setObjectName(QStringLiteral("chat_message_card_host"));
  setAttribute(Qt::WA_TranslucentBackground);
  if (in_.lightSurface) setCardLightSurface(this);
  const ChatMessageCard& card = *in_.card;
  const bool own = in_.own;
  const qreal scale = in_.textScale;
  // Only an agent's card acts; the one check for every view.
  if (in_.action && in_.postedByAgent) {
    const ChatMessageCardViewInputs::ActionCallback action = in_.action;
    const ChatMessageCard bound = card;
    const QString messageId = in_.messageId;
    boundAction_ = [action, bound, messageId](QString value) {
      return action(ChatMessageCardAction{bound, std::move(value), messageId});
    };
  }
  std::function<void()> open = in_.open;
  const auto panel = [&] {
    ChatInteractiveCardPanel::Inputs p{
        card, scale,  bool(in_.action) && !in_.messageId.isEmpty(), boundAction_, alreadySubmitted_,
        {},   nullptr};
    if (boundAction_) p.state = state_ = attachState();
    if (const auto* approval = card.as<ChatExecApprovalCard>(); approval && in_.approvalQuery) {
      const auto query = in_.approvalQuery;
      const QString id = approval->approvalId;
      p.answeredNow = [query, id] { return query(id); };
    }
    panel_ = new ChatInteractiveCardPanel(std::move(p), this);
    return panel_;
  };
  switch (card.type()) {
  case ChatMessageCardType::userProfile:
    view_ = new ChatUserProfileCardView(*card.as<ChatUserProfileCard>(), own, scale, open, this);
    break;
  case ChatMessageCardType::conversation:
    view_ = new ChatConversationCardView(*card.as<ChatConversationCard>(), own, scale, open, this);
    break;
  case ChatMessageCardType::execApproval:
    alreadySubmitted_ =
        in_.approvalQuery && in_.approvalQuery(card.as<ChatExecApprovalCard>()->approvalId);
    view_ = panel();
    break;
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
  case ChatMessageCardType::agentPairing:
  case ChatMessageCardType::agentOpenSession:
  case ChatMessageCardType::callOwner:
    view_ = panel();
    break;
  case ChatMessageCardType::thinking:
    view_ = new ChatThinkingCardView(*card.as<ChatThinkingCard>(), scale, this);
    break;
  case ChatMessageCardType::progress:
    view_ = new ChatProgressCardView(*card.as<ChatProgressCard>(), own, scale, this);
    break;
  }
  setSizePolicy(view_->sizePolicy());
  // The view's own size changes (a fold, a rebuild) reach whoever measures the host.
  view_->installEventFilter(this);
}

ChatCardState* ChatMessageCardView::attachState() {
  const ChatMessageCard& card = *in_.card;
  ChatCardStateStore* store = in_.states.data();
  const QString key = store && !in_.messageId.isEmpty()
                          ? ChatCardStateStore::keyFor(in_.messageId, int(card.type()))
                          : QString();
  if (key.isEmpty()) store = nullptr;
  const CardStateClock clock = store ? store->clock() : CardStateClock::system();
  // The outcome shows on the panel, which runs the bound action.
  QPointer<ChatMessageCardView> self(this);
  const ChatCardState::BoundAction action = [self](QString value) {
    return runThroughPanel(self ? QPointer(self->panel_) : nullptr, std::move(value));
  };
  ChatCardState* state = nullptr;
  bool fresh = false;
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
    OpenSessionCardState::Inputs inputs{
        *card.as<ChatAgentOpenSessionCard>(), action, in_.managedInput, {}};
    take(store ? store->find<OpenSessionCardState>(key) : nullptr, std::move(inputs),
         [&](OpenSessionCardState::Inputs in) {
           auto* s = new OpenSessionCardState(std::move(in), clock, this);
           s->start();
           return s;
         });
    break;
  }
  case ChatMessageCardType::agentPairing: {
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
    if (fresh) {
      // Once the card has been on screen for a frame.
      auto* call = static_cast<CallOwnerCardState*>(state);
      QTimer::singleShot(0, call, [call] { call->autoAcceptRecent(); });
    }
    break;
  }
  default:
    return nullptr;
  }
  if (store) store->hold(key, state, this);
  return state;
}

bool ChatMessageCardView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::eventFilter(watched, event);
}

int ChatMessageCardView::viewWidth(int width) const {
  return qBound(view_->minimumWidth(), qMin(width, view_->sizeHint().width()),
                view_->maximumWidth());
}

bool ChatMessageCardView::hasHeightForWidth() const {
  return true;
}

int ChatMessageCardView::heightForWidth(int width) const {
  const int w = viewWidth(width);
  return view_->hasHeightForWidth() ? view_->heightForWidth(w) : view_->sizeHint().height();
}

QSize ChatMessageCardView::sizeHint() const {
  const int w = view_->sizeHint().width();
  return {w, heightForWidth(w)};
}

QSize ChatMessageCardView::minimumSizeHint() const {
  return {view_->minimumWidth(), 0};
}

void ChatMessageCardView::resizeEvent(QResizeEvent*) {
  const int w = viewWidth(width());
  view_->setGeometry(0, 0, w, heightForWidth(w));
}

bool ChatMessageCardView::actionable() const {
  return panel_ && panel_->actionable();
}

bool ChatMessageCardView::readOnly() const {
  return panel_ && panel_->readOnly();
}

QList<QPushButton*> ChatMessageCardView::actionButtons() const {
  return panel_ ? panel_->actionButtons() : QList<QPushButton*>{};
}

QLineEdit* ChatMessageCardView::directoryInput() const {
  return panel_ ? panel_->directoryInput() : nullptr;
}

QLabel* ChatMessageCardView::statusLabel() const {
  return panel_ ? panel_->statusLabel() : nullptr;
}

core::Task<ChatMessageCardActionResult> ChatMessageCardView::runAction(QString value) {
  co_await core::bindTo(this);
  if (panel_) {
    auto submit = panel_->submit(std::move(value));
    co_return co_await std::move(submit);
  }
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
    ChatMessageCardViewInputs in =
        ChatMessageCardViewInputs::fromContext(card, context, false, 1.0);
    // The text's own colour tells the surface: dark text stands on a light bubble.
    in.lightSurface = sheet.textColor.isValid() && sheet.textColor.lightnessF() < 0.5;
    return new ChatMessageCardView(std::move(in));
  };
}

} // namespace yorb::cards
