#include "cards/ui/ChatMessageCardView.h"

#include "cards/ChatCardActionSink.h"
#include "cards/ui/ChatCardPieces.h"
#include "cards/ui/ChatInteractiveCardPanel.h"
#include "cards/ui/ChatShareCardViews.h"
#include "cards/ui/ChatStatusCardViews.h"
#include "cards/ui/ChatThinkingCardView.h"
#include "cards/ui/ChatToolExecutionCardView.h"
#include "core/text/TextTrim.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include <QEvent>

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
        card, scale, bool(in_.action) && !in_.messageId.isEmpty(), boundAction_, alreadySubmitted_,
        {}};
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
