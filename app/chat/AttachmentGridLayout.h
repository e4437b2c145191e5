#pragma once

// The grid of a message's attachments: how many tiles it shows, in how many columns, how high,
// and where each image or video stands in the gallery that a tap opens.

#include "chat/composer/ChatAttachment.h"

#include <QHash>
#include <QList>
#include <QRectF>

#include <optional>

namespace yorb::chat {

inline constexpr int kMaxAttachmentTiles = 9;
inline constexpr qreal kAttachmentGridGap = 6;

struct AttachmentGridLayout {
  int shown = 0;       // tiles drawn
  int hiddenCount = 0; // attachments behind the last tile's "+N"
  int columns = 1;
  qreal tileWidth = 0;
  qreal tileHeight = 0;
  qreal height = 0; // of the whole grid
  // Every image and video of the whole list (hidden ones included), in order, and the position
  // of each such attachment (by its index in the list) in it.
  QList<ChatAttachment> media;
  QHash<int, int> mediaIndex;

  // `width` unbounded (infinite or not a number): 0.8 x the screen width.
  static AttachmentGridLayout compute(const QList<ChatAttachment>& attachments, bool collapse,
                                      qreal width, qreal screenWidth);
  std::optional<int> mediaIndexOf(int index) const;
  bool isOverflowTile(int index) const { return hiddenCount >= 1 && index == shown - 1; }
  // The tile's rectangle inside the grid.
  QRectF tileRect(int index) const;
};

// The label of a tile: the trimmed file name, else the attachment type.
QString attachmentLabel(const ChatAttachment& attachment);

} // namespace yorb::chat
