#pragma once

// The group avatar mosaic: up to nine member tiles (a member's picture, else its initial on its
// colour) in a square grid over a tint of the group's colour. The painting routines serve the
// mosaic view and the letter avatar's cached picture alike.

#include "core/images/NetworkImageSet.h"
#include "core/views/SessionMember.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace yorb::core {

// `initial` centred in `box` in the initial colour for `fill`, weight 700, at `fontSize` logical
// pixels on a line exactly `fontSize` high.
void paintAvatarInitial(QPainter& painter, const QRectF& box, const QString& initial,
                        qreal fontSize, const QColor& fill);

// A member without a picture: its initial on its palette colour (at 90 %).
void paintMemberLetterTile(QPainter& painter, const QRectF& tile, const SessionMember& member,
                           qreal fontSize);
// A member tile: its picture, cropped to cover the tile, on white at 90 %, with the letter tile
// while the picture loads and when it fails; the letter tile alone without an avatar URL.
// `pictures` may be null (letters only); `devicePixelRatio` sets the decode size.
void paintMemberAvatarTile(QPainter& painter, const QRectF& tile, const SessionMember& member,
                           qreal fontSize, NetworkImageSet* pictures, qreal devicePixelRatio);
// The whole mosaic of side `size` at the painter's origin.
void paintGroupAvatarMosaic(QPainter& painter, const QList<SessionMember>& members,
                            const QColor& base, qreal size, NetworkImageSet* pictures,
                            qreal devicePixelRatio);

class GroupAvatarMosaic : public QWidget {
  Q_OBJECT
public:
  GroupAvatarMosaic(QList<SessionMember> members, QColor base, qreal size,
                    QWidget* parent = nullptr);

  void setMembers(QList<SessionMember> members);
  void setLoader(NetworkImageLoader* loader) { pictures_.setLoader(loader); }
  const QList<SessionMember>& members() const { return members_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QList<SessionMember> members_;
  QColor base_;
  qreal size_;
  NetworkImageSet pictures_;
};

} // namespace yorb::core
