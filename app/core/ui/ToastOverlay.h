#pragma once

#include "core/ui/CustomToast.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

namespace yorb::core {

// The overlay entry of the toasts: a column of rounded boxes 20 px from the window's sides and
// 10 px below its top inset, one under another with 8 px between them, newest at the bottom.
// Transparent for the mouse.
class ToastOverlay : public QWidget {
  Q_OBJECT
public:
  static constexpr qreal kSideMargin = 20;
  static constexpr qreal kTopMargin = 10;
  static constexpr qreal kGap = 8;
  static constexpr qreal kIconSize = 20;
  static constexpr qreal kIconGap = 8;
  static constexpr int kMaxLines = 2;

  explicit ToastOverlay(QWidget* parent = nullptr);

  void setEntries(const QList<ToastEntry>& entries);
  const QList<ToastEntry>& entries() const { return entries_; }

  // Where each toast is drawn, in queue order, and the lines of its text.
  QList<QRectF> boxRects() const;
  QStringList linesOf(int index) const;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  struct Laid {
    QRectF box;
    QStringList lines;
  };
  void relayout();
  QFont textFont() const;

  QList<ToastEntry> entries_;
  QList<Laid> laid_;
};

} // namespace yorb::core
