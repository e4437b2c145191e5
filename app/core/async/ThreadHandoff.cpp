#include "core/async/ThreadHandoff.h"

namespace yorb::core::detail {

QEvent::Type HandoffReceiver::eventType() {
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

bool HandoffReceiver::event(QEvent* e) {
  if (e->type() != eventType()) return QObject::event(e);
  // The resumed coroutine deletes this receiver (its awaiter owns it): nothing of it is touched
  // after the resume, as with a deferred delete.
  std::exchange(waiter_, {}).resume();
  return true;
}

} // namespace yorb::core::detail
