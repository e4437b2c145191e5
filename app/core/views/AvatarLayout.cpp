/*
 * Computes what an avatar shows without drawing it: the initial, the text keys for its content and
 * colour, and the cell geometry of a group mosaic. groupMosaicGrid fixes columns, padding and cell
 * size, from which cellRect places each member.
 */
#include "core/views/AvatarLayout.h"

#include "core/json/JsonReaders.h"
#include "core/text/CodePoints.h"
#include "core/text/TextTrim.h"

namespace yorb::core {

QString initialLetterOf(QStringView text) {
  const QStringView trimmed = text::trimmedView(text);
  if (trimmed.isEmpty()) return QStringLiteral("?");
  return text::codePointLeft(trimmed, 1).toString().toUpper();
}

QString letterAvatarContentKey(bool isGroup, QStringView name, const QColor& color,
                               QStringView imageUrl, qreal size,
                               const QList<SessionMember>& members) {
  QString key;
  key += isGroup ? u'1' : u'0';
  key += u'|';
  key += text::trimmedView(name);
  key += u'|';
  key += QString::number(quint32(color.rgba()));
  key += u'|';
  key += text::trimmedView(imageUrl);
  key += u'|';
  // Always with a fractional part ("42.0"), as a JSON number is written.
  key += json::textForm(nlohmann::json(double(size)));
  // Members past the mosaic's limit are left out, so a change among them keeps the key the same.
  const qsizetype shown = qMin<qsizetype>(members.size(), kMosaicMaxMembers);
  for (qsizetype i = 0; i < shown; ++i) {
    const SessionMember& m = members[i];
    key += u'|';
    key += m.memberId;
    key += QString::number(m.memberType);
    key += m.displayName;
    if (!m.avatarUrl.isEmpty()) key += m.avatarUrl;
  }
  return key;
}

QString memberAvatarColorKey(const SessionMember& member) {
  // The type keeps equal ids of different kinds apart: type 1 with id 42 gives "1:42".
  return QString::number(member.memberType) + u':' + member.memberId;
}

QRectF GroupMosaicGrid::cellRect(int index) const {
  const int row = index / columns;
  const int column = index % columns;
  // Cells are 1 px apart. With size 100 and two columns the padding is 10 and the cell (100 - 20 -
  // 1) / 2 = 39.5, so the second column spans 50.5 to 90.
  return {padding + column * (cell + 1), padding + row * (cell + 1), cell, cell};
}

GroupMosaicGrid groupMosaicGrid(int memberCount, qreal size) {
  const int shown = qBound(0, memberCount, kMosaicMaxMembers);
  GroupMosaicGrid grid;
  grid.columns = shown <= 1 ? 1 : shown <= 4 ? 2 : 3;
  grid.padding = (grid.columns == 3 ? 0.08 : 0.1) * size;
  // At tiny sizes the padding and gaps exceed the space, and the bound keeps the cell from going
  // negative.
  grid.cell = qMax<qreal>(0, (size - 2 * grid.padding - (grid.columns - 1)) / grid.columns);
  return grid;
}

} // namespace yorb::core
