/*
 * Paints group avatars in layers. paintGroupAvatarMosaic lays down shadow and tint, asks
 * groupMosaicGrid for the cells and hands them one by one to the member tile, which falls back to
 * the letter tile, which draws its letter through paintAvatarInitial. The painting functions keep
 * no state; pictures come from the NetworkImageSet passed in. The widget stores the inputs, and
 * its own set asks for a repaint through the callback given in the constructor.
 */
#include "core/ui/GroupAvatarMosaic.h"

#include "core/text/TextTrim.h"
#include "core/theme/TextStyles.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/SoftShadow.h"
#include "core/views/AvatarColor.h"
#include "core/views/AvatarLayout.h"
#include "core/views/ImagePainting.h"
#include "core/views/SharedViewMath.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace yorb::core {

void paintAvatarInitial(QPainter& painter, const QRectF& box, const QString& initial,
                        qreal fontSize, const QColor& fill) {
  // Written as a negated test so that a NaN size is turned away too, along with zero and negative
  // ones.
  if (!(fontSize > 0) || box.isEmpty()) return;
  theme::TextStyle style;
  style.size = fontSize;
  style.weight = 700;
  const QFont font = theme::fontFor(style);
  const QFontMetricsF metrics(font);
  // A line exactly one font size high: ascent and descent shrink in proportion, so the glyph
  // sits where a line height of 1.0 puts it.
  const qreal extent = metrics.ascent() + metrics.descent();
  // With an ascent of 15, a descent of 5 and a font size of 16, the ascent becomes 15 * 16 / 20 =
  // 12, so the baseline lies 12 below the top of the line. A font that reports no height gets 0.8
  // of the size instead of a division by zero.
  const qreal ascent = extent > 0 ? metrics.ascent() * fontSize / extent : fontSize * 0.8;
  const qreal baseline = box.center().y() - fontSize / 2 + ascent;
  const qreal x = box.center().x() - metrics.horizontalAdvance(initial) / 2;
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(avatarInitialColorOn(fill));
  painter.drawText(QPointF(x, baseline), initial);
  painter.restore();
}

void paintMemberLetterTile(QPainter& painter, const QRectF& tile, const SessionMember& member,
                           qreal fontSize) {
  const QColor fill = avatarColorFor(memberAvatarColorKey(member));
  painter.fillRect(tile, theme::withOpacity(fill, 0.9));
  // The letter's colour is chosen for the opaque fill, not for the 90 % blend just painted.
  paintAvatarInitial(painter, tile, initialLetterOf(member.displayName), fontSize, fill);
}

void paintMemberAvatarTile(QPainter& painter, const QRectF& tile, const SessionMember& member,
                           qreal fontSize, NetworkImageSet* pictures, qreal devicePixelRatio) {
  const QString url = text::trimmed(member.avatarUrl);
  if (url.isEmpty()) {
    paintMemberLetterTile(painter, tile, member, fontSize);
    return;
  }
  painter.fillRect(tile, theme::avatar::kImageBacking);
  const std::optional<int> extent = imageDecodeExtent(tile.width(), devicePixelRatio);
  const QImage* picture = pictures ? pictures->image(url, {extent, extent}) : nullptr;
  if (picture)
    paintFittedImage(painter, *picture, tile, ImageFit::cover, ImageFilterQuality::low);
  else
    paintMemberLetterTile(painter, tile, member, fontSize);
}

void paintGroupAvatarMosaic(QPainter& painter, const QList<SessionMember>& members,
                            const QColor& base, qreal size, NetworkImageSet* pictures,
                            qreal devicePixelRatio) {
  if (!(size > 0)) return;
  const QRectF box(0, 0, size, size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  paintSoftShadow(painter, box, 0, theme::withOpacity(base, 0.16), 0.08 * size, 0.16 * size);
  QLinearGradient tint(box.topLeft(), box.bottomRight());
  tint.setColorAt(0, theme::withOpacity(base, 0.18));
  tint.setColorAt(1, theme::withOpacity(base, 0.10));
  painter.fillRect(box, tint);
  // Members past kMosaicMaxMembers are left out, and the grid is laid out for the number shown,
  // not for the full list.
  const int shown = int(qMin<qsizetype>(members.size(), kMosaicMaxMembers));
  const GroupMosaicGrid grid = groupMosaicGrid(shown, size);
  for (int i = 0; i < shown; ++i)
    paintMemberAvatarTile(painter, grid.cellRect(i), members[i], 0.48 * grid.cell, pictures,
                          devicePixelRatio);
  painter.restore();
}

GroupAvatarMosaic::GroupAvatarMosaic(QList<SessionMember> members, QColor base, qreal size,
                                     QWidget* parent)
    : QWidget(parent), members_(std::move(members)), base_(base), size_(size),
      pictures_(this, [this] { update(); }) {
  // Rounded up so that a fractional size is not cut off: 40.5 gives a side of 41. The minimum of 1
  // keeps a zero size from making an empty widget.
  const int side = qMax(1, int(std::ceil(size_)));
  setFixedSize(side, side);
}

void GroupAvatarMosaic::setMembers(QList<SessionMember> members) {
  if (members == members_) return;
  members_ = std::move(members);
  update();
}

QSize GroupAvatarMosaic::sizeHint() const {
  const int side = qMax(1, int(std::ceil(size_)));
  return {side, side};
}

void GroupAvatarMosaic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintGroupAvatarMosaic(p, members_, base_, size_, &pictures_, devicePixelRatioF());
}

} // namespace yorb::core
