#pragma once

// What letter avatars and group mosaics show, as plain functions: the initial, the content key
// that decides when an avatar is rebuilt, the colour key of a member and the mosaic's grid.

#include "core/views/SessionMember.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

namespace yorb::core {

// The trimmed text's first code point (a surrogate pair stays whole), upper-cased; "?" for a
// blank text.
QString initialLetterOf(QStringView text);

// What an avatar shows, as one text: equal keys draw the same picture. Only the first nine
// members count, because a mosaic shows no more.
QString letterAvatarContentKey(bool isGroup, QStringView name, const QColor& color,
                               QStringView imageUrl, qreal size,
                               const QList<SessionMember>& members);

// The key of a member's letter colour: its type, ":" and its id ("1:42").
QString memberAvatarColorKey(const SessionMember& member);

// A mosaic shows at most this many members.
inline constexpr int kMosaicMaxMembers = 9;

// The grid of a group mosaic of side `size` for `memberCount` members: 1 column for none or one,
// 2 for two to four, 3 for five and more; padding 0.08 x size with three columns, else 0.1 x size;
// cells one logical pixel apart.
struct GroupMosaicGrid {
  int columns = 1;
  qreal padding = 0;
  qreal cell = 0;
  // The cell of the member at `index` (row by row from the top-left).
  QRectF cellRect(int index) const;
};
GroupMosaicGrid groupMosaicGrid(int memberCount, qreal size);

} // namespace yorb::core
