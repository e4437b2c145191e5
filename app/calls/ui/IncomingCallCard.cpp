/*
 * Draws the incoming call screen and the picker that hands the call to an AI agent. The card's
 * buttons call the controller and close the card's modal route. Answering with AI closes the card
 * first and then opens the picker in a route of its own. The picker pops its route with a value
 * when the user makes a choice, and the code that opened it reads a missing value as a cancel and
 * asks the controller to bring the card back. Both widgets keep a notifier on observable data and
 * rebuild from the current value when it changes.
 */
#include "calls/ui/IncomingCallCard.h"

#include "calls/CallController.h"
#include "calls/CallPresentation.h"
#include "calls/ui/CallControls.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/NetworkImageViews.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::calls {

namespace {

constexpr int kPickerListMaxHeight = 320;

theme::TextStyle styleOf(qreal px, int weight, const QColor& color) {
  theme::TextStyle style;
  style.size = px;
  style.weight = weight;
  style.color = color;
  return style;
}

// The weight also decides how strong the white is: 600 and above gives alpha 255, anything lighter
// gives 190. So the caller's name (600) is opaque and the line under it (400) is dimmer.
QLabel* whiteLabel(const QString& text, qreal px, int weight, QWidget* parent) {
  auto* label = core::plainLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(theme::fontFor(styleOf(px, weight, callcolors::kText)));
  label->setStyleSheet(
      QStringLiteral("color: rgba(255,255,255,%1);").arg(weight >= 600 ? 255 : 190));
  return label;
}

// A picker row: avatar, name, one line of introduction and a chevron; a click chooses it.
class AgentRow : public QWidget {
public:
  AgentRow(const agents::Agent& agent, std::function<void()> pick, QWidget* parent)
      : QWidget(parent), pick_(std::move(pick)) {
    setObjectName(QStringLiteral("call_pick_agent_") + agent.id);
    setCursor(Qt::PointingHandCursor);
    // With this attribute Qt repaints the row when the pointer enters or leaves, which paintEvent
    // relies on to draw and clear the hover tint.
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    auto* fallback = new core::IconView(theme::AppIcon::smartToy, 24);
    auto* avatar =
        new core::UserNetworkImage(agent.profile.avatarUrl, fallback, 40, 40, nullptr, this);
    // Half of the 40 pixel side, so the square avatar is drawn as a circle.
    avatar->setCornerRadius(20);
    row->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new core::ElidedLabel(
        agent.agentName, [](const theme::Theme& th) { return th.text.titleSmall.withWeight(600); },
        this);
    texts->addWidget(name);
    // An agent without an introduction gets no second label, so its name stands alone in the row.
    if (!agent.introduction.isEmpty()) {
      auto* intro = new core::ElidedLabel(
          agent.introduction,
          [](const theme::Theme& th) {
            return th.text.bodySmall.withColor(th.palette.secondaryText);
          },
          this);
      texts->addWidget(intro);
    }
    row->addLayout(texts, 1);
    row->addWidget(new core::IconView(theme::AppIcon::chevronRight, 20, this));
  }

protected:
  // Acts on the release, and only inside the row, so a press can be abandoned by dragging off it.
  // An empty callback is skipped.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && pick_)
      pick_();
  }
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter p(this);
    QColor hover = core::themeOf(this).colors.onSurface;
    hover.setAlpha(18);
    p.fillRect(rect(), hover);
  }

private:
  std::function<void()> pick_;
};

} // namespace

// ---- IncomingCallCard --------------------------------------------------------------------------

IncomingCallCard::IncomingCallCard(core::DialogContext& dialog, CallController& controller,
                                   CallDialogEnvironment environment, QWidget* parent)
    : QWidget(parent), route_(dialog.route()), controller_(&controller),
      env_(std::move(environment)) {
  setObjectName(QStringLiteral("incoming_call_card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 12, 48);
  column->setSpacing(12);
  auto* top = new QHBoxLayout;
  top->addStretch();
  auto* close = new core::IconButton(theme::AppIcon::close, i18n::tr(u"common_close"), this);
  close->setObjectName(QStringLiteral("incoming_call_close"));
  close->setIconColor(callcolors::kText);
  top->addWidget(close);
  column->addLayout(top);
  // The spare height is shared 2 to 3 between this stretch and the one under the labels, which
  // puts the caller above the middle: of 500 spare pixels, 200 go above and 300 below.
  column->addStretch(2);
  auto* disc = new core::IconView(theme::AppIcon::person, 72, this);
  disc->setColor(callcolors::kText);
  column->addWidget(disc, 0, Qt::AlignHCenter);
  name_ = whiteLabel({}, 26, 600, this);
  name_->setObjectName(QStringLiteral("call_peer_name"));
  column->addWidget(name_);
  column->addWidget(whiteLabel(i18n::tr(u"call_incoming_voice"), 15, 400, this));
  column->addStretch(3);

  auto* answers = new QHBoxLayout;
  answers->setSpacing(12);
  auto* reject = new IncomingCallButton(theme::AppIcon::callEnd, i18n::tr(u"call_reject"),
                                        callcolors::kHangUp, this, 64);
  reject->setObjectName(QStringLiteral("incoming_call_reject"));
  auto* answer = new IncomingCallButton(theme::AppIcon::call, i18n::tr(u"call_answer"),
                                        callcolors::kAnswer, this, 64);
  answer->setObjectName(QStringLiteral("incoming_call_answer"));
  auto* withAi = new IncomingCallButton(theme::AppIcon::smartToy, i18n::tr(u"call_answer_with_ai"),
                                        callcolors::kAnswerWithAi, this, 64);
  withAi->setObjectName(QStringLiteral("incoming_call_answer_with_ai"));
  // A stretch goes before each button and one more after the last, so three buttons sit between
  // four equal gaps.
  for (QWidget* b : {static_cast<QWidget*>(reject), static_cast<QWidget*>(answer),
                     static_cast<QWidget*>(withAi)}) {
    answers->addStretch();
    answers->addWidget(b);
  }
  answers->addStretch();
  column->addLayout(answers);

  // The member is a raw pointer, so the handlers carry this guarded copy, which turns null if the
  // route is destroyed before a click or before the answer completes.
  QPointer<core::ModalRoute> route(route_);
  connect(reject, &QAbstractButton::clicked, this, [this, route] {
    if (controller_) controller_->reject(env_.send);
    if (route) route->dismiss();
  });
  connect(answer, &QAbstractButton::clicked, this, [this, route] {
    if (!controller_) return;
    // The continuation below runs when the answer completes, so it holds the controller through a
    // guarded pointer and checks it again there.
    QPointer<CallController> c = controller_;
    controller_->answer(env_.send).then(this, [c, route] {
      // Closed only once the call goes on; a call that had stopped ringing leaves it to the
      // controller.
      if (!c || !route) return;
      const std::optional<CallSession>& call = c->currentCall.value();
      if (call && (call->state == CallState::connecting || call->state == CallState::active))
        route->dismiss();
    });
  });
  connect(withAi, &QAbstractButton::clicked, this, [this, route] {
    // The controller and the environment are copied out first, because dismissing the route may
    // take this card with it; after the dismiss no member is read.
    QPointer<CallController> c = controller_;
    CallDialogEnvironment env = env_;
    if (route) route->dismiss();
    if (c) openAiAnswerAgentPicker(*c, std::move(env));
  });
  // Closing ends the call only while it rings. In any other state just the dialog goes and the
  // call is left as it is.
  connect(close, &QAbstractButton::clicked, this, [this, route] {
    if (controller_) {
      const std::optional<CallSession>& call = controller_->currentCall.value();
      if (call && call->state == CallState::ringing) controller_->endCall();
    }
    if (route) route->dismiss();
  });

  // The subscription lasts as long as the stored notifier, so it has to be kept in a member. It
  // reports later changes only, hence the direct call that fills in the first name.
  callNotifier_ = controller.currentCall.addNotifier([this] { rebuildName(); });
  rebuildName();
}

// Without a controller or a current call the name is blanked, so an old caller's name does not
// stay on screen.
void IncomingCallCard::rebuildName() {
  const std::optional<CallSession> call =
      controller_ ? controller_->currentCall.value() : std::nullopt;
  name_->setText(call ? callPeerName(*call) : QString());
}

// The size given here is what sizeHint returns, so updateGeometry must follow for the parent
// layout to ask again. An unchanged size returns early and causes no new layout pass.
void IncomingCallCard::fitWindow(QSize window) {
  if (window_ == window) return;
  window_ = window;
  updateGeometry();
}

void IncomingCallCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), callcolors::kBackdrop);
}

// The environment is captured by value and copied into each card, so the builder can run more than
// once.
IncomingCallContentBuilder incomingCallCardBuilder(CallDialogEnvironment environment) {
  return [environment](core::DialogContext& dialog, CallController& controller) -> QWidget* {
    // No current call: an empty box, as the controller closes the dialog soon.
    if (!controller.currentCall.value()) return new QWidget;
    return new IncomingCallCard(dialog, controller, environment);
  };
}

// ---- AiAnswerAgentPicker -----------------------------------------------------------------------

AiAnswerAgentPicker::AiAnswerAgentPicker(core::DialogContext& dialog, CallController& controller,
                                         CallDialogEnvironment environment, QWidget* parent)
    : QWidget(parent), route_(dialog.route()), controller_(&controller),
      env_(std::move(environment)) {
  setObjectName(QStringLiteral("ai_answer_agent_picker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* hint = new QLabel(i18n::tr(u"call_pick_ai_agent_hint"), this);
  hint->setWordWrap(true);
  column->addWidget(hint);
  // A fixed container whose contents rebuildAgents replaces, so the hint above it stays in place.
  area_ = new QWidget(this);
  area_->setLayout(new QVBoxLayout);
  area_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(area_);
  if (env_.agents.agents)
    agentsNotifier_ = env_.agents.agents->addNotifier([this] { rebuildAgents(); });
  // The agent list is a plain pointer that is valid only as long as its owner. When the owner is
  // destroyed, the picker drops its subscription and closes.
  if (env_.agents.owner) {
    QPointer<core::ModalRoute> route(route_);
    connect(env_.agents.owner, &QObject::destroyed, this, [this, route] {
      agentsNotifier_ = {};
      if (route) route->dismiss();
    });
  }
  rebuildAgents();
}

// Empties the area and fills it again from the current list, either with one row per candidate or
// with a note and a button to create an agent. It runs once at construction and again on each
// change of the list.
void AiAnswerAgentPicker::rebuildAgents() {
  QLayout* layout = area_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Taking an item out of a layout leaves its widget alive, so the widget is deleted separately.
    // The deletion is deferred, as a rebuild could be started from a handler of that same widget.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The list is read only while its owner is alive; otherwise the picker acts as if there were no
  // agents.
  const QList<agents::Agent> candidates =
      voiceAnswerCandidates(env_.agents.agents && env_.agents.owner ? env_.agents.agents->value()
                                                                    : QList<agents::Agent>());
  // Cleared before the empty case returns, so offeredAgentIds never reports agents from an earlier
  // list.
  offered_.clear();
  if (candidates.isEmpty()) {
    auto* none = new QLabel(i18n::tr(u"call_no_voice_agent"), area_);
    none->setWordWrap(true);
    none->setObjectName(QStringLiteral("call_no_voice_agent"));
    layout->addWidget(none);
    auto* create = new QPushButton(
        core::glyphIcon(theme::AppIcon::add, 18, core::themeOf(this).colors.primary),
        i18n::tr(u"call_create_voice_agent"), area_);
    create->setObjectName(QStringLiteral("call_create_voice_agent"));
    create->setFlat(true);
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { createVoiceAgent(); });
    layout->addWidget(create);
    return;
  }
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (int i = 0; i < candidates.size(); ++i) {
    // Dividers go between rows only: three candidates get two.
    if (i > 0) {
      auto* divider = new QFrame(list);
      divider->setFrameShape(QFrame::HLine);
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("color: %1;")
                                 .arg(core::themeOf(this).palette.divider.name(QColor::HexArgb)));
      rows->addWidget(divider);
    }
    // Each row's callback holds its own copy, since the candidate list is local to this function.
    const agents::Agent agent = candidates[i];
    offered_ << agent.id;
    rows->addWidget(new AgentRow(
        agent, [this, agent] { choose(agent); }, list));
  }
  auto* scroll = new QScrollArea(area_);
  scroll->setObjectName(QStringLiteral("call_pick_agent_list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  scroll->setMaximumHeight(kPickerListMaxHeight);
  // The minimum follows the content up to the cap, so a short list is shown whole. A list 150 high
  // gets a minimum of 150; one 700 high gets 320 for both limits and scrolls.
  scroll->setMinimumHeight(std::min(kPickerListMaxHeight, list->sizeHint().height()));
  layout->addWidget(scroll);
}

void AiAnswerAgentPicker::choose(const agents::Agent& agent) {
  QPointer<CallController> c = controller_;
  const CallFrameSender send = env_.send;
  // The value marks the picker as closed by a choice, so openAiAnswerAgentPicker does not bring
  // the incoming call card back.
  if (route_) route_->pop(true);
  // Acts only while the call still rings; otherwise closing the picker was all.
  if (c) c->answerWithAi(agent.id, agent.agentName, send);
}

// Going off to create an agent also pops with a value, so it counts as a choice and the incoming
// call card does not return over the new page. The opener is copied before the pop so that it is
// not read from the picker afterwards.
void AiAnswerAgentPicker::createVoiceAgent() {
  const auto open = env_.openRoute;
  if (route_) route_->pop(true);
  if (open)
    open(QStringLiteral("/agent/create"), QVariantMap{{QStringLiteral("preset_provider_type"), 4}});
}

// The dialog's builders and the continuation hold the controller through a guarded pointer; if it
// has gone by the time the content is built, the dialog gets an empty widget.
void openAiAnswerAgentPicker(CallController& controller, CallDialogEnvironment environment) {
  QPointer<CallController> c(&controller);
  const core::DialogActionsBuilder actions = [](core::DialogContext& dialog) {
    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"cancel"), dialog.isCompact());
    cancel->setObjectName(QStringLiteral("call_pick_agent_cancel"));
    core::ModalRoute* route = dialog.route();
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    return QList<QPushButton*>{cancel};
  };
  const core::DialogContentBuilder content =
      [c, environment](core::DialogContext& dialog) -> QWidget* {
    if (!c) return new QWidget;
    return new AiAnswerAgentPicker(dialog, *c, environment);
  };
  const core::DialogBuilder builder = core::appDialogBuilder(
      actions, content, i18n::tr(u"call_pick_ai_agent"), core::AppDialogSize::compact);
  core::RootDialogOptions options;
  options.barrierDismissible = true;
  core::ModalRoute* route =
      core::openRootRoute(nullptr, builder, options, core::ModalRoute::Placement::center);
  // Without a route there is no result to wait for, so nothing is reopened either.
  if (!route) return;
  // Cancelled while the call still rings: the card comes back, so the call can still be answered.
  core::awaitRouteResult(route).then(&controller, [c](std::optional<std::any> result) {
    // Only the presence of a value counts, not what it is. Both ways of choosing pop with true,
    // while a result that is missing or empty means the picker was cancelled.
    const bool chosen = result && result->has_value();
    if (!chosen && c) c->reopenIncomingCallDialog();
  });
}

} // namespace yorb::calls
