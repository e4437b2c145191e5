#pragma once

// The staged attachments at the top of the input area: one 72 x 72 tile each, in staging order,
// with a remove badge; a tap on an image opens its full-size preview, from which the image editor
// can be opened. The strip holds no state: it is rebuilt from a copy of the staged list.

#include "chat/composer/ChatPendingAttachment.h"

#include <QList>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace yorb::chat {

class StagedAttachmentTile : public QWidget {
  Q_OBJECT
public:
  StagedAttachmentTile(const ChatPendingAttachment& attachment, std::function<void()> onTap,
                       std::function<void()> onRemove, QWidget* parent = nullptr);

  // The tile's box within the widget (the badge reaches 6 px beyond its top right corner).
  QRect tileRect() const;
  QRect removeBadgeRect() const;
  bool showsImage() const { return !image_.isNull(); }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  ChatPendingAttachment attachment_;
  std::function<void()> onTap_;
  std::function<void()> onRemove_;
  QImage image_;
  bool imageFailed_ = false;
};

class StagedAttachmentStrip : public QScrollArea {
  Q_OBJECT
public:
  using PositionAction = std::function<void(int position)>;

  StagedAttachmentStrip(PositionAction onRemove, PositionAction onEdit, QWidget* parent = nullptr);

  // Rebuilds the tiles; the strip hides itself when the list is empty.
  void setAttachments(const QList<ChatPendingAttachment>& attachments);
  int tileCount() const { return tiles_.size(); }
  StagedAttachmentTile* tileAt(int position) const { return tiles_.value(position); }

private:
  PositionAction onRemove_;
  PositionAction onEdit_;
  QWidget* row_;
  QHBoxLayout* layout_;
  QList<StagedAttachmentTile*> tiles_;
  QList<ChatPendingAttachment> attachments_;
};

// The full-size preview of a staged image (black, zoomable 0.5 to 4 by the wheel, a double click or
// a pinch, closed only by its buttons); `onEdit` runs after it closed through its edit button.
// Nothing happens without bytes.
void showStagedImagePreview(QWidget* context, const ChatPendingAttachment& attachment,
                            std::function<void()> onEdit);

} // namespace yorb::chat
