#pragma once

// What the states behind the acting card views share: the clock they read and tick by, whether
// their view is still on screen, and the chat's hold on a text field inside the card. A state
// lives while some view of its card does; everything that must outlast it (typed directories,
// automatic accepts, answered approvals) is kept elsewhere.

#include "cards/ChatCardManagedInput.h"
#include "core/async/Task.h"
#include "records/cards/ChatMessageCardAction.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::core {
class TimerSource;
} // namespace yorb::core

namespace yorb::cards {

// The time a card state reads and the timers it ticks with; tests hand in a fake of both.
struct CardStateClock {
  std::function<qint64()> nowMs; // milliseconds since the epoch
  core::TimerSource* timers = nullptr;

  static CardStateClock system();
};

class ChatCardState : public QObject {
  Q_OBJECT
public:
  // The card action the host bound: the action text in, the outcome out.
  using BoundAction = std::function<core::Task<ChatMessageCardActionResult>(QString)>;

  explicit ChatCardState(CardStateClock clock, QObject* parent = nullptr);

  // False once the view has left the screen: nothing that arrives later changes the state.
  bool isShown() const { return shown_; }
  // Leaves the screen: stops the timers and drops what still runs.
  virtual void end();
  // end() as a function value, safe to call after the state is gone.
  std::function<void()> disposer();

  qint64 nowMs() const;

Q_SIGNALS:
  // Anything the view draws changed, or a second passed on a countdown.
  void changed();

protected:
  // Calls `tick` every second until stopTicking() or end().
  void startTicking(std::function<void()> tick);
  void stopTicking();
  bool isTicking() const { return ticking_; }

private:
  void scheduleTick(quint64 generation);

  CardStateClock clock_;
  bool shown_ = true;
  bool ticking_ = false;
  quint64 tickGeneration_ = 0;
  std::function<void()> tick_;
};

// The reports a card with a text field makes to the chat's hold on it: which part of the card to
// keep in view and whether its field has the focus, each only when it changed.
class ChatCardFocusReporter {
public:
  explicit ChatCardFocusReporter(QString rootKey) : rootKey_(std::move(rootKey)) {}

  const QString& rootKey() const { return rootKey_; }
  const std::optional<ChatCardManagedInput>& binding() const { return binding_; }
  // The key the chat finds a part of the card by: its label, "#" and the binding's message id,
  // so the same part of two cards never shares a key.
  QString elementKey(const QString& label) const;

  // On start: registers the root key with the binding, if any.
  void start(std::optional<ChatCardManagedInput> binding);
  // New inputs: when the binding's id changed, the old one loses the focus and is unregistered,
  // the new one registered. True when it changed (the caller then reports again).
  bool rebind(std::optional<ChatCardManagedInput> binding);
  // The field with the focus shows `target`; without the focus the card shows its root.
  void report(bool focused, const QString& target);
  // Disposal: the binding loses the focus and is unregistered.
  void release();

private:
  QString rootKey_;
  std::optional<ChatCardManagedInput> binding_;
  bool lastFocused_ = false;
  std::optional<QString> lastTarget_;
};

} // namespace yorb::cards
