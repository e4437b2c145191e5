/*
 * Runs the one-second tick of a card state and reports the focus of a card's text field to the
 * chat. Ticks are chained single shots, each tied to a generation number, so stopping or
 * restarting makes older shots harmless without cancelling them. The focus reporter is separate:
 * it remembers what it last sent and calls the binding only on a change.
 */
#include "cards/ChatCardState.h"

#include "core/async/TimerSource.h"

#include <QDateTime>
#include <QPointer>

namespace yorb::cards {

namespace {

constexpr int kTickMs = 1000;

bool sameBinding(const std::optional<ChatCardManagedInput>& a,
                 const std::optional<ChatCardManagedInput>& b) {
  // Two absent bindings count as the same, one absent and one present as different.
  if (!a || !b) return !a && !b;
  return a->sameBinding(*b);
}

} // namespace

CardStateClock CardStateClock::system() {
  return {[] { return QDateTime::currentMSecsSinceEpoch(); }, &core::TimerSource::system()};
}

ChatCardState::ChatCardState(CardStateClock clock, QObject* parent)
    : QObject(parent), clock_(std::move(clock)) {
  // The two halves are filled in separately, so a caller may supply just one.
  if (!clock_.nowMs) clock_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
  if (!clock_.timers) clock_.timers = &core::TimerSource::system();
}

void ChatCardState::end() {
  stopTicking();
  shown_ = false;
}

std::function<void()> ChatCardState::disposer() {
  // The QPointer turns null when the state is destroyed, which makes a late call do nothing.
  QPointer<ChatCardState> self(this);
  return [self] {
    if (self) self->end();
  };
}

qint64 ChatCardState::nowMs() const {
  return clock_.nowMs();
}

void ChatCardState::startTicking(std::function<void()> tick) {
  // Ends a running chain first; otherwise two chains would tick side by side.
  stopTicking();
  if (!shown_) return;
  tick_ = std::move(tick);
  ticking_ = true;
  scheduleTick(tickGeneration_);
}

void ChatCardState::stopTicking() {
  // A tick already scheduled sees a newer generation and does nothing.
  ++tickGeneration_;
  ticking_ = false;
  tick_ = {};
}

void ChatCardState::scheduleTick(quint64 generation) {
  clock_.timers->singleShot(kTickMs, this, [this, generation] {
    if (generation != tickGeneration_ || !ticking_) return;
    if (!shown_) {
      stopTicking();
      return;
    }
    // Runs a copy, because the callback may stop or restart the ticking and so replace `tick_`
    // while it runs.
    const std::function<void()> tick = tick_;
    tick();
    // If the callback restarted the ticking, the new chain has already scheduled its own shot.
    if (generation == tickGeneration_ && ticking_) scheduleTick(generation);
  });
}

QString ChatCardFocusReporter::elementKey(const QString& label) const {
  return binding_ ? label + u'#' + binding_->id : label;
}

void ChatCardFocusReporter::start(std::optional<ChatCardManagedInput> binding) {
  binding_ = std::move(binding);
  if (binding_ && binding_->registerAnchor) binding_->registerAnchor(elementKey(rootKey_));
}

bool ChatCardFocusReporter::rebind(std::optional<ChatCardManagedInput> binding) {
  if (sameBinding(binding_, binding)) {
    // Same id: the newer callbacks, nothing to report.
    if (binding) binding_ = std::move(binding);
    return false;
  }
  // Must come before the assignment, as it says goodbye to the old binding. It also clears the
  // last target, so the next report reaches the new one.
  release();
  binding_ = std::move(binding);
  if (binding_ && binding_->registerAnchor) binding_->registerAnchor(elementKey(rootKey_));
  return true;
}

void ChatCardFocusReporter::report(bool focused, const QString& target) {
  if (!binding_) return;
  const QString shown = elementKey(focused ? target : rootKey_);
  if (lastTarget_ != shown) {
    lastTarget_ = shown;
    if (binding_->setRevealTarget) binding_->setRevealTarget(shown);
  }
  if (lastFocused_ != focused) {
    lastFocused_ = focused;
    if (binding_->setFocused) binding_->setFocused(focused);
  }
}

void ChatCardFocusReporter::release() {
  if (binding_) {
    if (binding_->setFocused) binding_->setFocused(false);
    if (binding_->unregister) binding_->unregister();
  }
  lastFocused_ = false;
  lastTarget_.reset();
}

} // namespace yorb::cards
