/*
 * Turns an attachment list and an available width into tile counts, tile size and total height,
 * and indexes the images and videos for the gallery. compute fills the struct that tileRect and
 * mediaIndexOf then read.
 */
#include "chat/AttachmentGridLayout.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

AttachmentGridLayout AttachmentGridLayout::compute(const QList<ChatAttachment>& attachments,
                                                   bool collapse, qreal width, qreal screenWidth) {
  AttachmentGridLayout g;
  const int total = int(attachments.size());
  g.hiddenCount = collapse ? std::max(0, total - kMaxAttachmentTiles) : 0;
  g.shown = g.hiddenCount >= 1 ? kMaxAttachmentTiles : total;
  // Runs over the whole list and before the empty return, so gallery positions do not depend on
  // collapsing. For file, image, video the index maps 1 to 0 and 2 to 1.
  for (int i = 0; i < total; ++i)
    if (attachments[i].isImage() || attachments[i].isVideo()) {
      g.mediaIndex.insert(i, int(g.media.size()));
      g.media.append(attachments[i]);
    }
  if (g.shown == 0) return g;
  g.columns = g.shown == 1 ? 1 : g.shown == 2 ? 2 : 3;
  const qreal w = std::isfinite(width) ? width : 0.8 * screenWidth;
  const qreal cell = std::max<qreal>(0, (w - (g.columns - 1) * kAttachmentGridGap) / g.columns);
  g.tileWidth = cell;
  if (g.shown == 1 && !attachments[0].isImage() && !attachments[0].isVideo())
    g.tileHeight = 80;
  else if (g.shown == 1)
    g.tileHeight = std::min<qreal>(cell / 1.35, 220);
  else
    g.tileHeight = std::min<qreal>(cell, 120);
  // Rounds up, so a partly filled last row counts in full: 5 tiles at width 312 give 3 columns of
  // 100, 2 rows and a height of 206.
  const int rows = (g.shown + g.columns - 1) / g.columns;
  g.height = rows * g.tileHeight + (rows - 1) * kAttachmentGridGap;
  return g;
}

std::optional<int> AttachmentGridLayout::mediaIndexOf(int index) const {
  const auto it = mediaIndex.constFind(index);
  if (it == mediaIndex.cend()) return std::nullopt;
  return *it;
}

QRectF AttachmentGridLayout::tileRect(int index) const {
  const int row = index / columns;
  const int col = index % columns;
  return {col * (tileWidth + kAttachmentGridGap), row * (tileHeight + kAttachmentGridGap),
          tileWidth, tileHeight};
}

QString attachmentLabel(const ChatAttachment& attachment) {
  const QString name = attachment.fileName.trimmed();
  return name.isEmpty() ? attachment.attachmentType : name;
}

} // namespace yorb::chat
