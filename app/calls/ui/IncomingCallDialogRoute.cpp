/*
 * Puts a modal root route behind the IncomingCallDialog interface. The opener shows the builder's
 * widget in a new route and returns a handle that can tell whether the dialog is open and close
 * it, or null when no route opened.
 */
#include "calls/ui/IncomingCallDialogRoute.h"

#include <QPointer>

namespace yorb::calls {

namespace {

class IncomingCallDialogRoute final : public IncomingCallDialog {
public:
  explicit IncomingCallDialogRoute(core::ModalRoute* route) : route_(route) {}
  bool isOpen() const override { return route_ && !route_->isClosed(); }
  void close() override {
    if (isOpen()) route_->dismiss();
  }

private:
  // Turns null when the route is destroyed; isOpen is then false and close does nothing.
  QPointer<core::ModalRoute> route_;
};

} // namespace

IncomingCallDialogOpener incomingCallDialogOpener(IncomingCallContentBuilder content) {
  return [content = std::move(content)](
             CallController& controller) -> std::unique_ptr<IncomingCallDialog> {
    core::RootDialogOptions options;
    options.barrierColor = QColor(0, 0, 0, 221);
    options.barrierDismissible = false;
    const core::DialogBuilder builder = [&content, &controller](core::DialogContext& dialog) {
      return content(dialog, controller);
    };
    core::ModalRoute* route =
        core::openRootRoute(nullptr, builder, options, core::ModalRoute::Placement::center);
    if (!route) return nullptr;
    return std::make_unique<IncomingCallDialogRoute>(route);
  };
}

} // namespace yorb::calls
