#pragma once

// The attachments of a message as a grid of tiles (images as thumbnails, videos as a poster
// under a play mark, other files as an icon with their name), at most nine in a message with
// "+N" on the ninth, every one in the all-attachments dialog. A tap opens the attachment.

#include "chat/AttachmentGridLayout.h"
#include "chat/composer/ChatAttachment.h"
#include "core/async/Task.h"
#include "core/theme/AppIcons.h"

#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace yorb::core {
class DialogContext;
}

namespace yorb::chat {

class ChatAttachmentTile;

class MessageAttachmentList : public QWidget {
  Q_OBJECT
public:
  MessageAttachmentList(QList<ChatAttachment> attachments, bool collapse,
                        QWidget* parent = nullptr);

  const QList<ChatAttachment>& attachments() const { return attachments_; }
  bool collapses() const { return collapse_; }
  // The layout at the current width.
  AttachmentGridLayout layoutGrid() const;
  QList<ChatAttachmentTile*> tiles() const { return tiles_; }
  // Opens the dialog with every attachment; resolves when it closes.
  core::Task<void> openAllAttachments();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent* event) override;

private:
  void placeTiles();
  ChatAttachmentTile* buildTile(int index, const AttachmentGridLayout& grid);
  AttachmentGridLayout layoutAt(qreal width) const;

  QList<ChatAttachment> attachments_;
  bool collapse_;
  QList<ChatAttachmentTile*> tiles_;
};

// One tile of the grid.
class ChatAttachmentTile : public QWidget {
  Q_OBJECT
public:
  ChatAttachmentTile(ChatAttachment attachment, QList<ChatAttachment> media,
                     std::optional<int> mediaIndex, int hiddenCount, std::function<void()> openAll,
                     QWidget* parent = nullptr);

  const ChatAttachment& attachment() const { return attachment_; }
  const QList<ChatAttachment>& media() const { return media_; }
  std::optional<int> mediaIndex() const { return mediaIndex_; }
  int hiddenCount() const { return hiddenCount_; }
  // What a tap does: the overflow tile opens the dialog, every other one the attachment.
  void activate();
  // The gallery over the message's media at this tile's position.
  QWidget* galleryBuilder(core::DialogContext& context) const;
  // The placeholder now shown (none once an image is shown).
  std::optional<theme::AppIcon> placeholderIcon() const { return placeholderIcon_; }
  // The image now shown, as decoded (null while none is).
  const QImage& shownImage() const { return image_; }
  // The device pixels the tile covers at its size and screen.
  QSize wantedPixels() const;

  // Where tile images come from; by default the signed-in user's image cache.
  using ImageSource = std::function<core::Task<QImage>(QUrl url, QSize size)>;
  static void setImageSource(ImageSource source);

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent*) override;

private:
  QWidget* placeholder(theme::AppIcon icon, bool dark);
  void showContent(QWidget* content);
  // Decodes the image anew when the tile covers more device pixels than the last decode.
  void requestImage();
  core::Task<void> loadImage(QUrl url, int pixelWidth);

  ChatAttachment attachment_;
  QList<ChatAttachment> media_;
  std::optional<int> mediaIndex_;
  int hiddenCount_;
  std::function<void()> openAll_;
  QWidget* content_ = nullptr;
  QImage image_;
  std::optional<QUrl> imageUrl_;
  int decodedWidth_ = 0;
  bool loading_ = false;
  std::optional<theme::AppIcon> placeholderIcon_;
};

// Opens a tapped attachment: media in the full-screen gallery, text documents in the text
// viewer, anything else through the link opener with its safety check.
core::Task<void> openChatAttachment(const ChatAttachmentTile* tile);

// The full-screen gallery of a message's media; the media viewers plug theirs in here.
using ChatAttachmentGalleryBuilder = std::function<QWidget*(
    const QList<ChatAttachment>& media, int index, core::DialogContext& context)>;
void setChatAttachmentGalleryBuilder(ChatAttachmentGalleryBuilder builder);

} // namespace yorb::chat
