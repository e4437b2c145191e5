#pragma once

// Action lists and the frame of the application's bottom sheets. An action list opens as a bottom
// sheet on compact windows and as a dialog otherwise; a row closes the list first, then runs its
// callback.

#include "core/async/Task.h"
#include "core/theme/AppIcons.h"
#include "core/ui/DialogParts.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace yorb::core {

struct ActionSheetItem {
  QString label;
  theme::AppIcon icon = theme::AppIcon::info;
  std::function<void()> callback;
  // The icon's and the label's colour when valid (a destructive item's red); else the theme's.
  QColor color;
  // A disabled row is drawn faded and cannot be chosen.
  bool enabled = true;
};

// Completes when the list has closed (after the chosen item's callback ran).
Task<void> showActionSheet(const QWidget* context, QList<ActionSheetItem> items);

// A sheet's body: `child` padded by 8 above and 8 (plus the on-screen keyboard's inset, none on
// the desktop) below, full width, at most the window height times `maxHeightFraction`.
QWidget* buildBottomSheetFrame(const QWidget* context, QWidget* child, qreal maxHeightFraction);

// The drag handle at the top of a sheet: a 36 x 4 bar, radius 2, in a neutral colour at 30 %,
// with 12 px of space below it.
QWidget* buildSheetDragHandle(const QWidget* context);

// One row of an action list: the icon, then the label.
class ActionRow : public QAbstractButton {
  Q_OBJECT
public:
  ActionRow(theme::AppIcon icon, const QString& label, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  void setColor(const QColor& color) {
    color_ = color;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  theme::AppIcon icon_;
  QColor color_;
  bool hovered_ = false;
};

// The surface of a bottom sheet: rounded at the top, sized for its content and the window.
class BottomSheetPanel : public QWidget, public WindowFitting {
  Q_OBJECT
public:
  BottomSheetPanel(QWidget* content, QScrollArea* scroll, QWidget* parent = nullptr);

  void fitWindow(QSize window) override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QWidget* content_;
  QScrollArea* scroll_;
};

// A whole bottom sheet: the drag handle, `header` (may be null) and `scroll` below it, framed at
// most the window height times `maxHeightFraction`.
BottomSheetPanel* buildScrolledBottomSheet(const QWidget* context, QScrollArea* scroll,
                                           qreal maxHeightFraction, QWidget* header = nullptr);
// A whole bottom sheet of `body` as it is (it brings its own drag handle, if any), as tall as it
// needs up to the window height times `maxHeightFraction`.
BottomSheetPanel* buildBottomSheet(const QWidget* context, QWidget* body,
                                   qreal maxHeightFraction = 1.0);
// The same with the drag handle above `content`.
BottomSheetPanel* buildHandledBottomSheet(const QWidget* context, QWidget* content);

} // namespace yorb::core
