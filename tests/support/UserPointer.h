#pragma once

// Presses as a user's pointer does: the press and the release go to the top-level window at a
// widget's position, and the window hands them to whatever lies under that point (an overlay, a
// catcher, a popup, a widget in the middle of an animation), not to the widget the test names.
// A control that only works when pressed directly fails here as it fails for a user. Widget tests
// only; the widget's window must be shown.

#include <QPoint>
#include <Qt>

class QWidget;

namespace yorb::test {

// Press and release at `pos` in `widget`'s coordinates (its centre when null). Fails the running
// test (returns false) when the window is not shown or the point lies outside the window.
[[nodiscard]] bool clickAsUser(QWidget* widget, QPoint pos = {},
                               Qt::MouseButton button = Qt::LeftButton);

// A right click at `pos` (the centre when null): the press and the release through the window,
// which sends the context menu event as it does for a real pointer (on the press here, on the
// release where the platform asks for it). Returns false, as clickAsUser does.
[[nodiscard]] bool rightClickAsUser(QWidget* widget, QPoint pos = {});

// A press held still at `pos` (the centre when null) for `holdMs`, then released, through the
// window; timers run meanwhile, so a long press fires before the release.
[[nodiscard]] bool longPressAsUser(QWidget* widget, QPoint pos = {}, int holdMs = 700);

// A finger's tap at `pos` (the centre when null) on a touch screen, through the window: where no
// widget takes touches, the window system's mouse events follow, marked as coming from the touch
// screen.
[[nodiscard]] bool tapAsUser(QWidget* widget, QPoint pos = {});

// A double click at `pos` (the centre when null), as the window system sends it.
[[nodiscard]] bool doubleClickAsUser(QWidget* widget, QPoint pos = {});

// Press at `from` in `widget`'s coordinates, move in steps to `to` (in `target`'s coordinates,
// `widget`'s when null) with the button held, and release there, all through the window: the
// widget that took the press gets the moves, as the window system's grab gives them.
[[nodiscard]] bool dragAsUser(QWidget* widget, QPoint from, QPoint to, QWidget* target = nullptr);

// One wheel step at `pos` (the centre when null): `angleDeltaY` in eighths of a degree, 120 for a
// notch away from the user. It goes to the widget under the pointer, as the window hands it over.
[[nodiscard]] bool wheelAsUser(QWidget* widget, int angleDeltaY, QPoint pos = {});

// The widget a pointer at `pos` in `widget`'s coordinates would reach, or null.
QWidget* widgetUnderPointer(QWidget* widget, QPoint pos = {});

// Whether that pointer reaches `widget` itself (or a child of it) rather than something over it:
// wait for it (QTRY_VERIFY) while a sheet slides in or a menu opens.
bool pointerReaches(QWidget* widget, QPoint pos = {});

} // namespace yorb::test
