/*
 * Calls a function at once and again at each layout direction change of a widget, by means of an
 * event filter.
 */
#include "core/ui/Mirroring.h"

#include <QEvent>

namespace yorb::core {

namespace {

class DirectionFollower : public QObject {
public:
  DirectionFollower(QWidget* widget, std::function<void()> apply)
      : QObject(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
    apply_();
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LayoutDirectionChange) apply_();
    // The event is not consumed, so the widget still handles the change itself.
    return false;
  }

private:
  std::function<void()> apply_;
};

} // namespace

void followLayoutDirection(QWidget* widget, std::function<void()> apply) {
  // The widget owns the follower as its parent, so nothing else has to delete it.
  if (widget && apply) new DirectionFollower(widget, std::move(apply));
}

} // namespace yorb::core
