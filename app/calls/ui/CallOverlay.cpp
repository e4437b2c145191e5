/*
 * Builds the two call screens, the overlay and the minimised bar, as throwaway content that is
 * replaced whole. A change in one of the watched controller properties reaches CallScreenBase,
 * which waits for the next event-loop turn and then runs the subclass's rebuild. That asks
 * freshContent for an empty widget, reads the current call and fills the widget with pieces laid
 * out for it. Buttons only write to the controller; the screen changes because the controller's
 * notifiers fire in return.
 */
#include "calls/ui/CallOverlay.h"

#include "calls/CallController.h"
#include "calls/CallPresentation.h"
#include "calls/ui/CallControls.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PlainLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::calls {

namespace {

// Used both as the limit in the card's sizeHint and as its maximum width in the overlay.
constexpr int kAgentCardMaxWidth = 340;
constexpr int kAgentCardControlDiameter = 48;

theme::TextStyle textStyle(qreal px, int weight, const QColor& color) {
  theme::TextStyle style;
  style.size = px;
  style.weight = weight;
  style.color = color;
  return style;
}

// Only sets the controller's flag. The screens learn of it through their notifiers, so nothing is
// hidden from here.
core::IconButton* minimiseButton(CallController& controller, QWidget* parent) {
  auto* button =
      new core::IconButton(theme::AppIcon::closeFullscreen, i18n::tr(u"call_minimize"), parent);
  button->setObjectName(QStringLiteral("call_minimize"));
  button->setIconColor(callcolors::kText);
  QPointer<CallController> c(&controller);
  QObject::connect(button, &QAbstractButton::clicked, parent, [c] {
    if (c) c->minimized = true;
  });
  return button;
}

// A round person icon over a faint disc.
class PersonDisc : public QWidget {
public:
  // The fixed square size is what makes the ellipse drawn over rect() a circle.
  PersonDisc(int size, QWidget* parent) : QWidget(parent), size_(size) { setFixedSize(size, size); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 36));
    p.drawEllipse(rect());
    // The icon scales with the disc: 64 gives 35.2 px, 96 gives 52.8 px.
    core::paintIcon(p, rect(), theme::AppIcon::person, size_ * 0.55, callcolors::kText);
  }

private:
  int size_;
};

QLabel* peerNameLabel(const CallSession& call, qreal px, QWidget* parent) {
  auto* name = core::plainLabel(callPeerName(call), parent);
  name->setObjectName(QStringLiteral("call_peer_name"));
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  name->setFont(theme::fontFor(textStyle(px, 600, callcolors::kText)));
  // A QFont carries no colour, so the one in the text style is lost above and has to be set
  // separately.
  name->setStyleSheet(QStringLiteral("color: white;"));
  return name;
}

// The status line and the badge under it, centred.
void addStatusBlock(QVBoxLayout* column, CallController& controller, const CallSession& call,
                    QWidget* parent) {
  auto* status = new CallStatusLabel(controller, false, parent);
  status->setCall(call);
  column->addWidget(status);
  auto* badge = new CallStatusBadge(parent);
  // The badge depends on the mode as well as on the call, and both are taken once; a change of
  // either shows only after a rebuild.
  badge->setBadge(callStatusBadge(call, controller.currentMode()));
  column->addWidget(badge);
}

} // namespace

// ---- CallScreenBase ----------------------------------------------------------------------------

CallScreenBase::CallScreenBase(CallController& controller, CallFrameSender send, QWidget* parent)
    : QWidget(parent), controller_(&controller), send_(std::move(send)) {
  // The first build cannot be started here, because rebuild is pure virtual until the subclass is
  // constructed. Each subclass therefore calls it at the end of its own constructor.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  const auto later = [this] { scheduleRebuild(); };
  // A notifier unsubscribes when it is destroyed, so they must be stored for as long as the screen
  // is to follow the controller.
  notifiers_.push_back(controller.currentCall.addNotifier(later));
  notifiers_.push_back(controller.muted.addNotifier(later));
  notifiers_.push_back(controller.speakerOn.addNotifier(later));
  notifiers_.push_back(controller.standby.addNotifier(later));
  notifiers_.push_back(controller.minimized.addNotifier(later));
  // The controller may go first at shutdown: then nothing is rebuilt any more.
  connect(&controller, &QObject::destroyed, this, [this] { notifiers_.clear(); });
}

// Joins several changes into one build. If muted and speakerOn change in the same turn, the first
// starts the timer, the second returns at once, and builds_ rises by 1. Waiting also means that
// rebuild sees the state after the running code has finished its changes.
void CallScreenBase::scheduleRebuild() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before rebuild, so that a change made during the build schedules another one instead
    // of being dropped.
    pending_ = false;
    // Counts scheduled builds only: the first build, called directly by a subclass constructor,
    // leaves this at 0.
    ++builds_;
    rebuild();
  });
}

QWidget* CallScreenBase::freshContent() {
  if (content_) {
    // The old content lives on until the event loop deletes it. Hiding it takes it out of view and
    // out of the layout's space at once, so old and new are never shown together.
    content_->hide();
    // Deferred, because a button inside the old content may still be handling its click.
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  layout()->addWidget(content_);
  return content_;
}

// ---- AgentCallCard -----------------------------------------------------------------------------

AgentCallCard::AgentCallCard(CallController& controller, const CallFrameSender& send,
                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("agent_call_card"));
  // Requires a current call: the optional is read unchecked, so the card may be built only while
  // the controller has one.
  const CallSession call = *controller.currentCall.value();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 12, 20);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  top->addStretch();
  top->addWidget(minimiseButton(controller, this));
  column->addLayout(top);
  auto* disc = new PersonDisc(64, this);
  column->addWidget(disc, 0, Qt::AlignHCenter);
  column->addWidget(peerNameLabel(call, 18, this));
  addStatusBlock(column, controller, call, this);
  column->addSpacing(8);
  QWidget* controls =
      buildCallControlRow(controller, callControlsFor(call, controller.currentMode()), send, this,
                          kAgentCardControlDiameter);
  // Replaces the row's own spacing of 20 to fit the narrow card. Three buttons of 56 px then take
  // 168 + 24 = 192 px instead of 208. This relies on the row having its layout already.
  controls->layout()->setSpacing(12);
  column->addWidget(controls);
}

// Keeps the wished width between 300 and 340: 250 becomes 300, 320 stays, 400 becomes 340.
QSize AgentCallCard::sizeHint() const {
  const QSize hint = QWidget::sizeHint();
  return {std::min(std::max(hint.width(), 300), kAgentCardMaxWidth), hint.height()};
}

void AgentCallCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(callcolors::kCard);
  p.drawRoundedRect(QRectF(rect()), 18, 18);
}

// ---- CallOverlay -------------------------------------------------------------------------------

CallOverlay::CallOverlay(CallController& controller, CallFrameSender send, QWidget* parent)
    : CallScreenBase(controller, std::move(send), parent) {
  setObjectName(QStringLiteral("call_overlay"));
  setAttribute(Qt::WA_StyledBackground, false);
  // Called directly, not scheduled, so the overlay has its content as soon as it is constructed.
  rebuild();
}

// The old content is dropped first, so a kind with neither overlay nor card leaves an empty
// widget. Both branches read controller_ and its call unchecked, which relies on
// callPresentationFor choosing those kinds only when a call is present.
void CallOverlay::rebuild() {
  QWidget* content = freshContent();
  const std::optional<CallSession> call =
      controller_ ? controller_->currentCall.value() : std::nullopt;
  const CallPresentationKind kind = callPresentationFor(call);
  dimmed_ = kind == CallPresentationKind::agentCard;
  if (kind == CallPresentationKind::overlay) buildFullOverlay(content);
  if (kind == CallPresentationKind::agentCard) {
    auto* center = new QVBoxLayout(content);
    center->setContentsMargins(16, 16, 16, 16);
    center->addStretch();
    auto* card = new AgentCallCard(*controller_, send_, content);
    // The size hint is only a wish; this makes the limit binding on the layout.
    card->setMaximumWidth(kAgentCardMaxWidth);
    center->addWidget(card, 0, Qt::AlignHCenter);
    center->addStretch();
  }
  content->show();
  // The backdrop depends on dimmed_, which may have changed even where the content looks the same.
  update();
}

void CallOverlay::buildFullOverlay(QWidget* content) {
  const CallSession call = *controller_->currentCall.value();
  // Read once, so that the chips and the controls below are built for the same mode.
  const CallMode mode = controller_->currentMode();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 12, 12, 28);
  column->setSpacing(12);
  auto* top = new QHBoxLayout;
  top->addStretch();
  top->addWidget(minimiseButton(*controller_, content));
  column->addLayout(top);
  column->addSpacing(24);
  column->addWidget(new PersonDisc(96, content), 0, Qt::AlignHCenter);
  column->addSpacing(8);
  column->addWidget(peerNameLabel(call, 24, content));
  addStatusBlock(column, *controller_, call, content);
  // Takes up the spare height, which pushes the chips and controls to the bottom edge.
  column->addStretch();
  // A queued call gets no chip panel at all. For other states the panel is created, and its
  // setCall still decides whether it is visible.
  if (call.state != CallState::queued) {
    auto* modes = new CallModePanel(*controller_, send_, content);
    modes->setCall(call, mode);
    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(8, 0, 8, 0);
    modeRow->addWidget(modes);
    column->addLayout(modeRow);
    column->addSpacing(16);
  }
  column->addWidget(buildCallControlRow(*controller_, callControlsFor(call, mode), send_, content));
}

void CallOverlay::paintEvent(QPaintEvent*) {
  // Asks the controller at paint time and not the last build, so a repaint between the end of the
  // call and the rebuild already draws no backdrop.
  const bool shows = controller_ && controller_->currentCall.value().has_value();
  if (!shows) return;
  QPainter p(this);
  p.fillRect(rect(), dimmed_ ? QColor(0, 0, 0, 150) : callcolors::kBackdrop);
}

// ---- MinimizedCallBar --------------------------------------------------------------------------

namespace {

// The dot that pulses while the call goes on; its scale comes from the bar.
class PulseDot : public QWidget {
public:
  explicit PulseDot(const MinimizedCallBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    // Leaves room for the largest dot: 5 * 1.15 = 5.75 px radius, or 11.5 px across.
    setFixedSize(20, 20);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = 5 * bar_->pulse();
    p.setPen(Qt::NoPen);
    p.setBrush(callcolors::kAnswer);
    p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), r, r);
  }

private:
  const MinimizedCallBar* bar_;
};

} // namespace

MinimizedCallBar::MinimizedCallBar(CallController& controller, CallFrameSender send,
                                   QWidget* parent)
    : CallScreenBase(controller, std::move(send), parent) {
  setObjectName(QStringLiteral("minimized_call_bar"));
  // The animation belongs to the bar and not to the dot, so the pulse runs on unbroken when a
  // rebuild replaces the dot. The name must match the Q_PROPERTY.
  auto* pulse = new QPropertyAnimation(this, "pulse", this);
  // 1.2 s up and 1.2 s back, without end.
  pulse->setDuration(2400);
  pulse->setKeyValueAt(0, 1.0);
  pulse->setKeyValueAt(0.5, 1.15);
  pulse->setKeyValueAt(1, 1.0);
  pulse->setEasingCurve(QEasingCurve::InOutSine);
  pulse->setLoopCount(-1);
  pulse->start();
  rebuild();
}

void MinimizedCallBar::setPulse(qreal scale) {
  pulse_ = scale;
  // There is no dot before the first build or without a call. Only the dot is repainted, not the
  // whole bar, as this runs at every animation step.
  if (dot_) dot_->update();
}

void MinimizedCallBar::rebuild() {
  QWidget* content = freshContent();
  // The old dot goes with the old content. Without this reset, a build with no call would leave
  // setPulse with a pointer to a deleted widget.
  dot_ = nullptr;
  const std::optional<CallSession> call =
      controller_ ? controller_->currentCall.value() : std::nullopt;
  if (call) {
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 6, 10, 6);
    row->setSpacing(10);
    dot_ = new PulseDot(this, content);
    row->addWidget(dot_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new core::ElidedLabel(callPeerName(*call), {}, content);
    name->setObjectName(QStringLiteral("call_peer_name"));
    name->setStyle(textStyle(14, 600, callcolors::kText));
    texts->addWidget(name);
    auto* status = new CallStatusLabelCompact(*controller_, content);
    status->setCall(*call);
    texts->addWidget(status);
    // The stretch gives the texts the spare width and keeps both buttons at the right end.
    row->addLayout(texts, 1);
    auto* restore =
        new core::IconButton(theme::AppIcon::openInFull, i18n::tr(u"call_restore"), content);
    restore->setObjectName(QStringLiteral("call_restore"));
    restore->setIconColor(callcolors::kText);
    QPointer<CallController> c = controller_;
    connect(restore, &QAbstractButton::clicked, this, [c] {
      if (c) c->minimized = false;
    });
    row->addWidget(restore);
    auto* hangUp = new CallControlButton(theme::AppIcon::callEnd, i18n::tr(u"call_hangup"),
                                         callcolors::kHangUp, content, 36);
    hangUp->setObjectName(QStringLiteral("call_control_hangUp"));
    // Shrinks the button to its 36 px circle and moves its label to the tooltip.
    hangUp->setLabelShown(false);
    connect(hangUp, &QAbstractButton::clicked, this, [c, send = send_] {
      if (c) c->hangUp(send);
    });
    row->addWidget(hangUp);
  }
  content->show();
  update();
}

void MinimizedCallBar::paintEvent(QPaintEvent*) {
  if (!controller_ || !controller_->currentCall.value()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(callcolors::kCard);
  p.drawRoundedRect(QRectF(rect()), 14, 14);
}

} // namespace yorb::calls
