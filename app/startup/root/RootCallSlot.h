#pragma once

// Where the voice calls meet the root overlay: the call state that the overlay places its call
// views by (the call controller feeds it), and the builders of those views. The overlay reads it
// only while a CallController is registered; without builders it shows empty panels of the right
// size.

#include <QObject>
#include <QProperty>

#include <functional>

class QWidget;

namespace yorb::calls {
class CallController;
}

namespace yorb::startup {

class RootCallSlot : public QObject {
  Q_OBJECT
public:
  static RootCallSlot& instance();

  // A call is under way (connecting, queued, active, delegated to an agent or taken over).
  QProperty<bool> showsCallOverlay{false};
  // The call screen was minimised: the bar instead of the panel.
  QProperty<bool> isCallMinimized{false};
  // The call is shown as the agent call card, which dims the whole window.
  QProperty<bool> showsCallCard{false};

  // The call panel and the minimised call bar; each builds a fresh view for `parent`.
  std::function<QWidget*(QWidget* parent)> buildCallPanel;
  std::function<QWidget*(QWidget* parent)> buildCallBar;

private:
  RootCallSlot() = default;
};

// From now on the slot's call state follows `controller` (until the controller goes).
void feedRootCallSlot(calls::CallController& controller);

} // namespace yorb::startup
