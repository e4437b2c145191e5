#pragma once

// The selection frame of a bubble row (SelectableMessageRow), drawn by the painted message list:
// in selection mode a selected message gets a highlight behind its body (the accent colour at
// 8 %, radius 12) and every selectable one a round check mark of 20 logical pixels overlapping
// the frame's top edge by 8, 6 in from the sender's side. The marks are drawn by a layer above
// the bodies, which lets every pointer through.

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <QtNumeric>

#include <functional>

class QPainter;

namespace yorb::chat {

void paintSelectableMessageRowBackground(QPainter& p, const QRectF& frame, bool selected,
                                         const QColor& accent);
// The check mark's square for a bubble's box: over its top edge, on the sender's side (`own`
// puts it at the right), and never above `rowTop`, where the bubble above ends.
QRectF selectableMessageRowCheckRect(const QRectF& box, bool own, qreal rowTop = -qInf());
// Paints the mark in its square.
void paintSelectableMessageRowCheck(QPainter& p, const QRectF& r, bool selected,
                                    const QColor& accent);

class SelectionMarksLayer : public QWidget {
public:
  SelectionMarksLayer(QWidget* parent, std::function<void(QPainter&)> paint);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  std::function<void(QPainter&)> paint_;
};

} // namespace yorb::chat
