/*
 * Copies the state of a call controller into the process-wide slot that the root overlay reads.
 * feedRootCallSlot attaches a feed to the controller, and the feed rewrites the three slot values
 * at the start and whenever the current call or the minimised flag changes. Once the controller is
 * gone, the slot keeps its last values.
 */
#include "startup/root/RootCallSlot.h"

#include "calls/CallController.h"
#include "calls/CallPresentation.h"

#include <vector>

namespace yorb::startup {

RootCallSlot& RootCallSlot::instance() {
  static auto* slot = new RootCallSlot; // lives for the process, like the overlay reading it
  return *slot;
}

namespace {

// Lives as the controller's child, so its notifiers go with the controller.
class RootCallSlotFeed : public QObject {
public:
  explicit RootCallSlotFeed(calls::CallController& controller)
      : QObject(&controller), controller_(controller) {
    const auto sync = [this] { apply(); };
    notifiers_.push_back(controller.currentCall.addNotifier(sync));
    notifiers_.push_back(controller.minimized.addNotifier(sync));
    apply();
  }

private:
  void apply() {
    RootCallSlot& slot = RootCallSlot::instance();
    slot.showsCallOverlay = controller_.showsCallOverlay();
    slot.isCallMinimized = controller_.minimized.value();
    slot.showsCallCard = calls::callPresentationFor(controller_.currentCall.value()) ==
                         calls::CallPresentationKind::agentCard;
  }

  calls::CallController& controller_;
  // A notifier unsubscribes when it is destroyed, so both must be kept here.
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace

void feedRootCallSlot(calls::CallController& controller) {
  if (controller.findChild<RootCallSlotFeed*>(QString(), Qt::FindDirectChildrenOnly)) return;
  new RootCallSlotFeed(controller);
}

} // namespace yorb::startup
