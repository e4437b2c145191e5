#pragma once

#include <functional>

class QWidget;

namespace yorb::core {

// On the next turn of the event loop (once the dialog or page around `field` is on screen and its
// keyboard layer has taken the focus), gives `field` the focus and then runs `then`, e.g. a
// select-all. It leaves the focus alone when the field is gone, hidden, disabled or takes no
// focus, or when another control inside `scope` already has it: the user reached that one first,
// and a push button that loses the focus while held down drops its click. A container around the
// field holding the focus (a route, a keyboard layer) does not count as such a control. Without
// a scope, only the field itself is looked at.
void focusOnceShown(QWidget* field, QWidget* scope, std::function<void()> then = {});

} // namespace yorb::core
