/*
 * Lays out staged attachments as a row of painted tiles and opens an image among them full size. A
 * call to setAttachments copies the list and builds new tiles, whose callbacks carry the position
 * they were built with. A tap runs from the tile through the strip to showStagedImagePreview,
 * which opens a root dialog; its edit button closes it with true, and only then does the strip's
 * edit action run with the tapped position. A removal is merely reported: the tiles change when
 * setAttachments is called again.
 */
#include "chat/composer/ui/StagedAttachmentStrip.h"

#include "core/i18n/Translations.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "media/ui/ImageZoomPreview.h"
#include "media/ui/ZoomableImageViewer.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace yorb::chat {

namespace {

constexpr int kTile = 72;
constexpr int kBadge = 20;
constexpr int kBadgeOverhang = 6;
constexpr qreal kTileRadius = 8;

// The result of loadFromData is not looked at: bytes that don't decode leave a null image, which
// both callers test with isNull().
QImage decoded(const QByteArray& bytes) {
  QImage image;
  image.loadFromData(bytes);
  return image;
}

// The staged image full size on black, between scale 0.5 and 4: the wheel, a double click or a
// pinch zooms, a drag pans the zoomed image; only its buttons close it.
class StagedImagePreview : public QWidget {
public:
  StagedImagePreview(const QByteArray& bytes, core::DialogContext& context)
      : transformation_(new TransformationController(this)), zoomState_(new ImageZoomState(this)) {
    setObjectName(QStringLiteral("chat_staged_image_preview"));
    ImageZoomLimits limits;
    limits.minScale = 0.5;
    limits.maxScale = 4.0;
    auto* viewer = new ZoomableImageViewer(transformation_, zoomState_, {}, limits, this);
    const QImage image = decoded(bytes);
    // Undecodable bytes still get a viewer, with an icon as its face. The dialog opens as usual
    // and its buttons can close it.
    if (image.isNull()) {
      auto* broken = new core::IconView(theme::AppIcon::brokenImage, 48);
      broken->setColor(Qt::white);
      auto* face = new QWidget;
      auto* row = new QHBoxLayout(face);
      row->addWidget(broken, 0, Qt::AlignCenter);
      viewer->setFace(face);
    } else {
      viewer->setImage(image);
    }
    viewer_ = viewer;
    core::ModalRoute* route = context.route();
    auto* edit = new ImagePreviewOverlayButton(theme::AppIcon::edit,
                                               i18n::tr(u"chat_staged_image_edit"), 22, this);
    edit->setObjectName(QStringLiteral("chat_staged_image_edit"));
    // This is the one place that closes the route with true, the value showStagedImagePreview
    // waits for before it runs onEdit. The bool in the std::any matches its showRootDialog<bool>.
    connect(edit, &QAbstractButton::clicked, route, [route] { route->pop(std::any(true)); });
    auto* close = new ImagePreviewOverlayButton(theme::AppIcon::close,
                                                i18n::tr(u"chat_staged_image_close"), 22, this);
    close->setObjectName(QStringLiteral("chat_staged_image_close"));
    connect(close, &QAbstractButton::clicked, route, [route] { route->dismiss(); });
    edit_ = edit;
    close_ = close;
    // An invalid window size falls back to 800 x 600. The resize comes after viewer_, edit_ and
    // close_ are set because resizeEvent dereferences all three.
    const QSize window = context.windowSize();
    resize(window.isValid() ? window : QSize(800, 600));
  }
  // This body runs before QWidget's destructor deletes the child objects, so zoomState_ still
  // exists when it is disposed.
  ~StagedImagePreview() override { zoomState_->dispose(); }

  // The whole window: the route gives a centred dialog at most its hint.
  QSize sizeHint() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
  // The 60 px above the viewer hold the two buttons. In an 800 x 600 window the viewer sits at
  // (12, 60) and is 776 x 524.
  void resizeEvent(QResizeEvent*) override {
    viewer_->setGeometry(rect().adjusted(12, 60, -12, -16));
    edit_->move(12, 8);
    close_->move(width() - 12 - close_->width(), 8);
    edit_->raise();
    close_->raise();
  }

private:
  TransformationController* transformation_;
  ImageZoomState* zoomState_;
  QWidget* viewer_;
  QWidget* edit_;
  QWidget* close_;
};

} // namespace

// ---- Tile
// ---------------------------------------------------------------------------------

StagedAttachmentTile::StagedAttachmentTile(const ChatPendingAttachment& attachment,
                                           std::function<void()> onTap,
                                           std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), attachment_(attachment), onTap_(std::move(onTap)),
      onRemove_(std::move(onRemove)) {
  // Decoding happens once here, so a repaint only draws. imageFailed_ stays false for an image
  // without bytes, which is then painted with the file icon and its name, not with the broken
  // image.
  if (attachment_.type == ChatAttachmentType::image && !attachment_.bytes.isEmpty()) {
    image_ = decoded(attachment_.bytes);
    imageFailed_ = image_.isNull();
  }
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

// The widget is 78 x 78: the 72 px tile plus 6 px above and to the right, into which the badge
// reaches.
QSize StagedAttachmentTile::sizeHint() const {
  return {kTile + kBadgeOverhang, kTile + kBadgeOverhang};
}

QRect StagedAttachmentTile::tileRect() const {
  return {0, kBadgeOverhang, kTile, kTile};
}

// The badge starts at x = 72 + 6 - 20 = 58 and covers 58 to 78 across and 0 to 20 down, so it
// overlaps the tile's top right corner by 14 px each way.
QRect StagedAttachmentTile::removeBadgeRect() const {
  return {kTile + kBadgeOverhang - kBadge, 0, kBadge, kBadge};
}

void StagedAttachmentTile::paintEvent(QPaintEvent*) {
  const theme::Theme& theme = core::themeOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1 px pen is centred on its path, so half a pixel inward puts the border on whole pixels
  // inside the tile. The box becomes 71 x 71.
  const QRectF box = QRectF(tileRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath clip;
  clip.addRoundedRect(box, kTileRadius, kTileRadius);
  p.fillPath(clip, theme.isDark() ? QColor(0x2A, 0x2D, 0x33) : QColor(0xF2, 0xF3, 0xF5));
  const bool isImageTile =
      attachment_.type == ChatAttachmentType::image && !attachment_.bytes.isEmpty();
  // The clip rounds the content's corners. The matching restore() lifts it before the border and
  // the badge are drawn, as the badge reaches outside the tile and would be cut.
  p.save();
  p.setClipPath(clip);
  if (!image_.isNull()) {
    // Covers the box, centred.
    const QSizeF cover = QSizeF(image_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    // A 200 x 100 image scales to 142 x 71 here; centring it leaves 35.5 px on the left and on the
    // right to be clipped away.
    QRectF target(QPointF(0, 0), cover);
    target.moveCenter(box.center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image_);
  } else if (isImageTile && imageFailed_) {
    core::paintIcon(p, box, theme::AppIcon::brokenImage, 28, theme.palette.secondaryText);
  } else {
    const QRectF icon(box.left(), box.top() + 8, box.width(), 28);
    core::paintIcon(p, icon,
                    attachment_.type == ChatAttachmentType::video ? theme::AppIcon::videocam
                                                                  : theme::AppIcon::description,
                    28, theme.palette.secondaryText);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(theme.palette.text);
    const QRectF text(box.left() + 4, icon.bottom() + 4, box.width() - 8,
                      box.bottom() - icon.bottom() - 6);
    // Two lines at most, the rest elided.
    const QFontMetricsF metrics(font);
    const QString name = attachment_.fileName;
    // The first line takes the longest prefix that fits, broken at a character and not at a word.
    // With 63 px of width and characters 6 px wide, ten fit; a name of 25 leaves 15 for the second
    // line, which is elided. A name that fits whole leaves the second line empty.
    int fit = 0;
    while (fit < name.size() && metrics.horizontalAdvance(name.left(fit + 1)) <= text.width())
      ++fit;
    const QString line1 = name.left(fit);
    const QString line2 = metrics.elidedText(name.mid(fit), Qt::ElideRight, text.width());
    p.drawText(QRectF(text.left(), text.top(), text.width(), metrics.height()),
               Qt::AlignHCenter | Qt::AlignTop, line1);
    if (!line2.isEmpty())
      p.drawText(QRectF(text.left(), text.top() + metrics.height(), text.width(), metrics.height()),
                 Qt::AlignHCenter | Qt::AlignTop, line2);
  }
  p.restore();
  p.setPen(QPen(theme.isDark() ? QColor(0x3A, 0x3E, 0x46) : QColor(0xE2, 0xE5, 0xE9), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, kTileRadius, kTileRadius);
  // The remove badge.
  const QRectF badge = removeBadgeRect();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 150));
  p.drawEllipse(badge);
  core::paintIcon(p, badge, theme::AppIcon::close, 12, Qt::white);
}

// Where the button is released decides the action. The badge is tested first because it overlaps
// the tile: (65, 10) lies in both and must remove, not open. The free strip beside the badge, such
// as (10, 2), does nothing.
void StagedAttachmentTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  if (removeBadgeRect().contains(at)) {
    if (onRemove_) onRemove_();
  } else if (tileRect().contains(at)) {
    if (onTap_) onTap_();
  }
}

// ---- Strip
// ---------------------------------------------------------------------------------

StagedAttachmentStrip::StagedAttachmentStrip(PositionAction onRemove, PositionAction onEdit,
                                             QWidget* parent)
    : QScrollArea(parent), onRemove_(std::move(onRemove)), onEdit_(std::move(onEdit)),
      row_(new QWidget), layout_(new QHBoxLayout(row_)) {
  setObjectName(QStringLiteral("chat_staged_attachment_strip"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  // A tile needs 3 px above, its own 78 px and 6 px below, 87 in all, which fits the 88.
  setMaximumHeight(88);
  viewport()->setAutoFillBackground(false);
  row_->setAutoFillBackground(false);
  // The badge's overhang sits inside the 6 px of vertical padding.
  layout_->setContentsMargins(12, 6 - kBadgeOverhang + kBadgeOverhang / 2, 12, 6);
  // The 6 px overhang at a tile's right already separates it from the next, so 2 px more give a
  // visible gap of 8.
  layout_->setSpacing(8 - kBadgeOverhang);
  // The stretch stays last and keeps a few tiles at the left; setAttachments inserts its tiles
  // before it.
  layout_->addStretch(1);
  setWidget(row_);
  setVisible(false);
}

void StagedAttachmentStrip::setAttachments(const QList<ChatPendingAttachment>& attachments) {
  attachments_ = attachments;
  for (StagedAttachmentTile* tile : tiles_) {
    layout_->removeWidget(tile);
    // The call may come out of a tile's own onRemove, with its mouseReleaseEvent still running, so
    // deletion has to wait for the event loop. Taking the tile out of the layout first frees its
    // place for the new ones.
    tile->deleteLater();
  }
  tiles_.clear();
  for (int i = 0; i < attachments.size(); ++i) {
    const ChatPendingAttachment& a = attachments.at(i);
    const bool previewable = a.type == ChatAttachmentType::image && !a.bytes.isEmpty();
    auto onTap = [this, i, previewable] {
      // Files, videos and images without bytes have no preview. The range check covers a tap that
      // arrives when attachments_ is shorter than at the time the tile was built.
      if (!previewable || i >= attachments_.size()) return;
      // The callback gets its own copy of the action and needs no access to the strip when it
      // runs.
      PositionAction edit = onEdit_;
      showStagedImagePreview(this, attachments_.at(i), [edit, i] {
        if (edit) edit(i);
      });
    };
    auto onRemove = [this, i] {
      if (onRemove_) onRemove_(i);
    };
    auto* tile = new StagedAttachmentTile(a, onTap, onRemove, row_);
    tile->setObjectName(QStringLiteral("chat_staged_tile_%1").arg(i));
    layout_->insertWidget(i, tile);
    tiles_.append(tile);
  }
  setVisible(!attachments.isEmpty());
  setFixedHeight(attachments.isEmpty() ? 0 : 88);
}

void showStagedImagePreview(QWidget* context, const ChatPendingAttachment& attachment,
                            std::function<void()> onEdit) {
  if (attachment.bytes.isEmpty()) return;
  // The dialog's builder captures this copy, so it doesn't depend on the caller's attachment
  // reference.
  const QByteArray bytes = attachment.bytes;
  core::RootDialogOptions options;
  options.barrierColor = QColor(0, 0, 0, int(0.92 * 255));
  options.barrierDismissible = false;
  core::Task<std::optional<bool>> shown = core::showRootDialog<bool>(
      context,
      [bytes](core::DialogContext& dialog) -> QWidget* {
        return new StagedImagePreview(bytes, dialog);
      },
      options);
  // A dialog closed without a value gives an empty optional, and onEdit is skipped.
  shown.then(context, [onEdit](const std::optional<bool>& edit) {
    if (edit && *edit && onEdit) onEdit();
  });
}

} // namespace yorb::chat
