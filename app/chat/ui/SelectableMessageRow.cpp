#include "chat/ui/SelectableMessageRow.h"

#include "core/theme/AppIcons.h"
#include "core/ui/IconView.h"

#include <QPainter>

#include <algorithm>

namespace yorb::chat {

namespace {

constexpr qreal kCheckSize = 20;
constexpr qreal kCheckOverlap = 8;
constexpr qreal kCheckSideInset = 6;
// How far the mark may reach over its row's top: the row above keeps 4 below its bubble.
constexpr qreal kCheckAboveRow = 2;

QColor faded(QColor c, qreal opacity) {
  c.setAlphaF(c.alphaF() * opacity);
  return c;
}

} // namespace

void paintSelectableMessageRowBackground(QPainter& p, const QRectF& frame, bool selected,
                                         const QColor& accent) {
  if (!selected) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(faded(accent, 0.08));
  p.drawRoundedRect(frame, 12, 12);
  p.restore();
}

QRectF selectableMessageRowCheckRect(const QRectF& box, bool own, qreal rowTop) {
  const qreal x = own ? box.right() - kCheckSideInset - kCheckSize : box.left() + kCheckSideInset;
  // Rows without a header stand close together: the mark and its shadow keep off the bubble
  // above, which ends a few pixels over the row.
  const qreal top = std::max(box.top() - kCheckOverlap, rowTop - kCheckAboveRow);
  return QRectF(x, top, kCheckSize, kCheckSize);
}

void paintSelectableMessageRowCheck(QPainter& p, const QRectF& r, bool selected,
                                    const QColor& accent) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The soft shadow: black at 8 %, one pixel down.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 20));
  p.drawEllipse(r.translated(0, 1).adjusted(-1, -1, 1, 1));
  p.setPen(QPen(selected ? accent : faded(accent, 0.55), 1.5));
  p.setBrush(selected ? accent : QColor(Qt::white));
  p.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
  if (selected) {
    const QRectF icon(r.center().x() - 7, r.center().y() - 7, 14, 14);
    core::paintIcon(p, icon, theme::AppIcon::check, 14, Qt::white);
  }
  p.restore();
}

SelectionMarksLayer::SelectionMarksLayer(QWidget* parent, std::function<void(QPainter&)> paint)
    : QWidget(parent), paint_(std::move(paint)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(parent->rect());
  hide();
}

void SelectionMarksLayer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (paint_) paint_(p);
}

} // namespace yorb::chat
