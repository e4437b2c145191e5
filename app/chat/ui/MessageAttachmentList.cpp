/*
 * Lays out a message's attachments as tiles, loads their thumbnails and opens what is tapped. The
 * list makes its tiles once and afterwards only moves them, while AttachmentGridLayout decides how
 * many there are and where they go. An image tile starts with a placeholder and asks for its
 * picture when it is shown or resized, because the decode width depends on its size and screen. A
 * tap goes through activate, either to the dialog with the full list or to openChatAttachment,
 * which picks the gallery, the text viewer or the link opener. The image source and the gallery
 * builder are hooks shared by all tiles.
 */
#include "chat/ui/MessageAttachmentList.h"

#include "chat/composer/ui/ChatVideoPoster.h"
#include "chat/composer/ui/ImageGalleryView.h"
#include "chat/ui/MessageContentViews.h"
#include "core/i18n/Translations.h"
#include "core/images/NetworkImageLoader.h"
#include "core/links/LinkOpener.h"
#include "core/net/AllowedLinkUri.h"
#include "core/textdoc/ui/TextDocumentPages.h"
#include "core/toast/SnackbarSink.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/views/ImagePainting.h"
#include "media/MediaUrls.h"
#include "media/UserImageCacheManager.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::chat {

namespace {

const QColor kTileBorder(0xE2, 0xE5, 0xE9);
const QColor kTileFill(0xF2, 0xF3, 0xF5);
const QColor kVideoFill(0x20, 0x24, 0x2C);
constexpr qreal kTileRadius = 10;

// One source for all tiles, made on first use. While it is empty, loadTileImage falls back to the
// user's image cache.
ChatAttachmentTile::ImageSource& imageSource() {
  static ChatAttachmentTile::ImageSource source;
  return source;
}

ChatAttachmentGalleryBuilder& galleryBuilderHook() {
  static ChatAttachmentGalleryBuilder builder;
  return builder;
}

core::Task<QImage> loadFromUserCache(QUrl url, QSize size) {
  core::ImageDecodeSize decode;
  decode.width = size.width();
  decode.height = size.height();
  core::Task<core::ImageLoadResult> load = UserImageCacheManager::current()->load(url, decode);
  const core::ImageLoadResult result = co_await load;
  co_return result.image;
}

core::Task<QImage> loadTileImage(QUrl url, QSize size) {
  if (imageSource()) return imageSource()(std::move(url), size);
  return loadFromUserCache(std::move(url), size);
}

} // namespace

// ---- MessageAttachmentList ----

MessageAttachmentList::MessageAttachmentList(QList<ChatAttachment> attachments, bool collapse,
                                             QWidget* parent)
    : QWidget(parent), attachments_(std::move(attachments)), collapse_(collapse) {
  setObjectName(QStringLiteral("chat_message_attachment_grid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The width isn't known yet, so this layout serves only to choose the tiles and their overflow
  // count. Their places come from placeTiles once the list has a size.
  const AttachmentGridLayout grid = layoutAt(0);
  for (int i = 0; i < grid.shown; ++i)
    tiles_.append(buildTile(i, grid));
}

AttachmentGridLayout MessageAttachmentList::layoutAt(qreal width) const {
  const QWidget* top = window();
  // A list without a parent is its own window, and its width says nothing about the screen, so 800
  // stands in until it is placed in a window.
  const qreal screen = top && top != this ? top->width() : 800;
  // A width of 0 or less means not laid out yet and counts as unbounded.
  return AttachmentGridLayout::compute(attachments_, collapse_, width > 0 ? width : qInf(), screen);
}

AttachmentGridLayout MessageAttachmentList::layoutGrid() const {
  return layoutAt(width());
}

ChatAttachmentTile* MessageAttachmentList::buildTile(int index, const AttachmentGridLayout& grid) {
  const bool overflow = grid.isOverflowTile(index);
  std::function<void()> openAll;
  // The callback may hold `this` because the tile that keeps it is a child of this list.
  if (overflow) openAll = [this] { openAllAttachments(); };
  auto* tile = new ChatAttachmentTile(attachments_[index], grid.media, grid.mediaIndexOf(index),
                                      overflow ? grid.hiddenCount : 0, std::move(openAll), this);
  tile->setObjectName(QStringLiteral("chat_message_attachment_tile_") + QString::number(index));
  return tile;
}

int MessageAttachmentList::heightForWidth(int width) const {
  // Rounded up so that the last row isn't cut: a grid 200.3 high gets 201.
  return int(std::ceil(layoutAt(width).height));
}

QSize MessageAttachmentList::sizeHint() const {
  const QWidget* top = window();
  // Asks for four fifths of the window's width, so 640 in a window of 800, with the height that
  // belongs to that width.
  const int w = int(0.8 * (top && top != this ? top->width() : 800));
  return {w, heightForWidth(w)};
}

void MessageAttachmentList::resizeEvent(QResizeEvent*) {
  placeTiles();
}

void MessageAttachmentList::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A change of direction need not change the size, so no resize would come to move the tiles to
  // the other side.
  if (event->type() == QEvent::LayoutDirectionChange) placeTiles();
}

void MessageAttachmentList::placeTiles() {
  // The grid fills from the leading side.
  const AttachmentGridLayout grid = layoutGrid();
  const core::Mirror m(this);
  for (int i = 0; i < tiles_.size(); ++i)
    tiles_[i]->setGeometry(m.rect(grid.tileRect(i).toRect()));
}

core::Task<void> MessageAttachmentList::openAllAttachments() {
  // The builder works on its own copy of the attachments and so doesn't depend on this list when
  // it runs.
  const QList<ChatAttachment> all = attachments_;
  core::DialogBuilder builder = [all](core::DialogContext& ctx) -> QWidget* {
    const theme::Theme& t = core::currentDialogTheme();
    auto* content = new QWidget;
    const QSize window = ctx.windowSize();
    // Capped at 560 by 720, and smaller when the window is: a window of 400 by 600 gives 376 by
    // 552.
    content->setFixedSize(std::min(560, window.width() - 24), std::min(720, window.height() - 48));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 8, 8, 8);
    auto* title = new QLabel(i18n::tr(u"chat_all_attachments_title"));
    core::applyTextStyle(title, t.dialog.title);
    header->addWidget(title, 1);
    auto* close =
        new core::IconButton(theme::AppIcon::close, i18n::tr(u"chat_all_attachments_close"));
    close->setObjectName(QStringLiteral("chat_all_attachments_close"));
    core::ModalRoute* route = ctx.route();
    // With the route as its context, the connection ends when the route is destroyed, so the
    // captured pointer isn't used after that.
    QObject::connect(close, &QAbstractButton::clicked, route, [route] { route->dismiss(); });
    header->addWidget(close);
    column->addLayout(header);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    // Without this the plain frame would not paint the window colour set below, and the line would
    // not show.
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, t.colors.outlineVariant);
    divider->setPalette(dp);
    column->addWidget(divider);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    // The same widget with collapsing off. The stretch after it takes the spare height, so a short
    // grid stays at the top.
    bodyLayout->addWidget(new MessageAttachmentList(all, false));
    bodyLayout->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::plain);
    panel->setObjectName(QStringLiteral("chat_all_attachments_dialog"));
    panel->setContent(content, false);
    return core::dialogKeyboardShortcuts(panel, [route] { route->dismiss(); });
  };
  core::Task<std::optional<bool>> shown = core::showRootDialog<bool>(this, std::move(builder));
  co_await shown;
}

// ---- ChatAttachmentTile ----

void ChatAttachmentTile::setImageSource(ImageSource source) {
  // Read at each load, so a new source serves later requests, while pictures already decoded stay
  // as they are. An empty function brings back the cache.
  imageSource() = std::move(source);
}

ChatAttachmentTile::ChatAttachmentTile(ChatAttachment attachment, QList<ChatAttachment> media,
                                       std::optional<int> mediaIndex, int hiddenCount,
                                       std::function<void()> openAll, QWidget* parent)
    : QWidget(parent), attachment_(std::move(attachment)), media_(std::move(media)),
      mediaIndex_(mediaIndex), hiddenCount_(hiddenCount), openAll_(std::move(openAll)) {
  setCursor(Qt::PointingHandCursor);
  // Only an image with a usable address gets imageUrl_, and without it requestImage does nothing.
  // Videos leave their picture to the poster widget, and other files keep their placeholder for
  // good.
  if (attachment_.isImage()) {
    const std::optional<QUrl> url = parseHttpUrl(attachment_.mediaUrl);
    if (!url) {
      showContent(placeholder(theme::AppIcon::brokenImage, false));
    } else {
      showContent(placeholder(theme::AppIcon::image, false));
      // Decoded once the tile is laid out, at the size it is shown at.
      imageUrl_ = *url;
    }
  } else if (attachment_.isVideo()) {
    // The video's first frame under the play mark; its placeholder until the frame is there.
    auto* poster = new ChatVideoPoster(core::parseAllowedLinkUri(attachment_.mediaUrl),
                                       placeholder(theme::AppIcon::videocam, true), kTileRadius);
    showContent(new VideoPlayOverlay(poster));
  } else {
    showContent(placeholder(theme::AppIcon::description, false));
  }
}

QWidget* ChatAttachmentTile::placeholder(theme::AppIcon icon, bool dark) {
  // Also records the icon, which paintEvent reads to decide on the background, so making a
  // placeholder changes the tile's state even before it is shown.
  placeholderIcon_ = icon;
  // The tile paints the background inside its rounded frame.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(8);
  column->addStretch(1);
  // Under the play mark a video's icon would be covered: its label alone, at the bottom.
  if (!dark) {
    auto* glyph = new core::IconView(icon, 30);
    glyph->setColor(QColor(0x5A, 0x64, 0x72));
    column->addWidget(glyph, 0, Qt::AlignHCenter);
  }
  auto* label = new QLabel(attachmentLabel(attachment_));
  label->setObjectName(QStringLiteral("chat_attachment_tile_label"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont f = label->font();
  f.setPixelSize(12);
  label->setFont(f);
  // At most four lines of 1.3 x 12.
  label->setMaximumHeight(int(std::ceil(4 * 12 * 1.3)));
  QPalette lp = label->palette();
  lp.setColor(QPalette::WindowText, dark ? QColor(Qt::white) : QColor(0x2C, 0x34, 0x40));
  label->setPalette(lp);
  column->addWidget(label);
  if (!dark) column->addStretch(1);
  return box;
}

// Takes ownership of `content` and deletes what was there before. Null leaves the tile with no
// child, so that only its own painting shows.
void ChatAttachmentTile::showContent(QWidget* content) {
  delete content_;
  content_ = content;
  if (!content_) return;
  content_->setParent(this);
  // Lets the release reach the tile itself, whose mouseReleaseEvent handles the tap.
  content_->setAttribute(Qt::WA_TransparentForMouseEvents);
  content_->setGeometry(rect());
  // A child added to a parent that is already visible stays hidden until it is shown.
  content_->show();
  content_->lower();
}

QSize ChatAttachmentTile::wantedPixels() const {
  const qreal dpr = devicePixelRatioF();
  // Rounded up to whole device pixels: 101 units at a ratio of 1.25 are 126.25, so 127.
  return {int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))};
}

void ChatAttachmentTile::requestImage() {
  // One load runs at a time, and a hidden or empty tile starts none. Calls turned away here are
  // made up for by the next show or resize, or by the end of the running load.
  if (!imageUrl_ || loading_ || !isVisible() || width() <= 0 || height() <= 0) return;
  // The loader keeps the aspect and fits the width, so the width alone decides the sharpness.
  const int wanted = wantedPixels().width();
  // Decodes only grow: a tile that shrinks keeps its larger picture.
  if (decodedWidth_ >= wanted) return;
  loadImage(*imageUrl_, wanted);
}

// Loads one decode and then checks again. If 200 pixels were asked for and the tile grew to 300
// meanwhile, the resize was turned away by loading_, and the requestImage at the end asks for 300.
core::Task<void> ChatAttachmentTile::loadImage(QUrl url, int pixelWidth) {
  // The lines after the wait write to the tile's members, so the coroutine is bound to the tile
  // before it first waits.
  co_await core::bindTo(this);
  loading_ = true;
  core::Task<QImage> load = loadTileImage(url, QSize(pixelWidth, 0));
  QImage image = co_await load;
  loading_ = false;
  if (image.isNull()) {
    // A sharper copy that failed keeps the one already shown, and is not asked for again.
    decodedWidth_ = pixelWidth;
    if (image_.isNull()) {
      // With the address gone requestImage returns at once, so a first load that fails isn't tried
      // again by this tile.
      imageUrl_.reset();
      showContent(placeholder(theme::AppIcon::brokenImage, false));
    }
    co_return;
  }
  decodedWidth_ = pixelWidth;
  image_ = std::move(image);
  // Cleared along with the placeholder widget, so that paintEvent stops filling the background
  // behind the picture.
  placeholderIcon_.reset();
  showContent(nullptr);
  update();
  // The tile may have grown (or moved to a denser screen) while this one was decoded.
  requestImage();
}

void ChatAttachmentTile::resizeEvent(QResizeEvent*) {
  if (content_) content_->setGeometry(rect());
  requestImage();
}

void ChatAttachmentTile::showEvent(QShowEvent*) {
  // Resizes before the first show are refused by the visibility check, so this is where the first
  // load can start.
  requestImage();
}

void ChatAttachmentTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Moved in by half a unit so that the border, one unit wide and centred on this path, stays
  // inside the widget: a width of 100 runs from 0.5 to 99.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, kTileRadius, kTileRadius);
  if (placeholderIcon_)
    p.fillPath(clip, attachment_.isVideo() ? kVideoFill : kTileFill);
  else if (!attachment_.isImage())
    p.fillPath(clip, kTileFill);
  if (!image_.isNull()) {
    // Moved to a denser screen: a sharper copy after this paint.
    if (imageUrl_ && !loading_ && decodedWidth_ < wantedPixels().width())
      QTimer::singleShot(0, this, [this] { requestImage(); });
    // The clip must not outlast the picture, or it would cut off the outer half of the border
    // drawn along the same path.
    p.save();
    p.setClipPath(clip);
    core::paintFittedImage(p, image_, box, core::ImageFit::contain);
    p.restore();
  }
  if (hiddenCount_ >= 1) {
    p.fillPath(clip, QColor(0, 0, 0, 128));
    QFont f = font();
    f.setPixelSize(24);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("+") + QString::number(hiddenCount_));
  }
  // The border comes last so that neither the picture nor the dark layer covers it.
  p.setPen(QPen(kTileBorder, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
}

void ChatAttachmentTile::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the tile does nothing, so dragging off it cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void ChatAttachmentTile::activate() {
  if (hiddenCount_ >= 1 && openAll_) {
    openAll_();
    return;
  }
  openChatAttachment(this);
}

QWidget* ChatAttachmentTile::galleryBuilder(core::DialogContext& context) const {
  const int index = mediaIndex_.value_or(0);
  // A builder set from outside wins. Otherwise the gallery made here closes itself through the
  // route and gets the keyboard focus.
  if (galleryBuilderHook()) return galleryBuilderHook()(media_, index, context);
  core::ModalRoute* route = context.route();
  auto* gallery = new ImageGalleryView(media_, index, [route] { route->dismiss(); });
  gallery->fitWindow(context.windowSize());
  route->setInitialFocus(gallery);
  return gallery;
}

void setChatAttachmentGalleryBuilder(ChatAttachmentGalleryBuilder builder) {
  galleryBuilderHook() = std::move(builder);
}

core::Task<void> openChatAttachment(const ChatAttachmentTile* tile) {
  // The tile may be deleted while a dialog or a load is awaited. The attachment is therefore
  // copied first, and the tile is used later only after a check of this pointer.
  QPointer<const ChatAttachmentTile> alive(tile);
  const ChatAttachment attachment = tile->attachment();
  if (tile->mediaIndex()) {
    core::RootDialogOptions options;
    // 0.92 * 255 is 234.6, so the alpha is 235.
    options.barrierColor = QColor(0, 0, 0, int(std::lround(0.92 * 255)));
    options.barrierDismissible = false;
    core::DialogBuilder builder = [alive](core::DialogContext& ctx) -> QWidget* {
      // A builder has to return a widget, so a tile that is gone gives an empty one.
      if (!alive) return new QWidget;
      return alive->galleryBuilder(ctx);
    };
    core::Task<std::optional<bool>> shown =
        core::showRootDialog<bool>(tile, std::move(builder), options);
    co_await shown;
    co_return;
  }
  const std::optional<QUrl> url = core::parseAllowedLinkUri(attachment.mediaUrl);
  // An address that the parser turns down ends the tap here, without a message.
  if (!url) co_return;
  if (attachment.isTextDocument()) {
    core::Task<core::Outcome<void>> open =
        core::openRemoteTextDocument(attachment.fileName, attachment.mediaUrl, url->toString());
    const core::Outcome<void> opened = co_await open;
    // The failure is reported only while the tile still exists.
    if (!opened.ok() && alive) {
      core::SnackbarRequest bar;
      bar.message = QStringLiteral("Unable to open this text file");
      bar.atBottom = true;
      bar.durationMs = 4000;
      core::requestSnackbar(bar);
    }
    co_return;
  }
  core::Task<bool> opened = core::openLinkWithSafetyCheck(url->toString());
  co_await opened;
}

} // namespace yorb::chat
