/*
 * Renders an avatar off screen and draws the resulting image, which widgets with the same content
 * share. Configuration and theme changes pass through rebuildIfChanged(), which compares content
 * keys and, on a difference, drops the loaded pictures, resizes the widget and requests a paint.
 * The paint event looks up that key together with the pixel ratio, and renders on a miss or when
 * an incomplete entry is due again. needsRender_ links the two halves: a new key, a new loader or
 * the picture set's callback raises it, and rendering lowers it.
 */
#include "core/ui/LetterAvatar.h"

#include "core/text/TextTrim.h"
#include "core/theme/Theme.h"
#include "core/ui/GroupAvatarMosaic.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarLayout.h"
#include "core/views/ImagePainting.h"
#include "core/views/SharedViewMath.h"

#include <QCache>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace yorb::core {

namespace {

struct CachedAvatar {
  QImage picture;
  bool complete = false; // every network picture it needed was there
};

// Enough for a few screens of list rows at a device pixel ratio of 2.
constexpr int kCacheKiB = 48 * 1024;

QCache<QString, CachedAvatar>& pixmapCache() {
  static QCache<QString, CachedAvatar> cache(kCacheKiB);
  return cache;
}

// Rounds up so that a fractional size is not cut off: 40.2 gives 41. Zero, negative, infinite and
// NaN sizes give 1.
int sideOf(qreal size) {
  return size > 0 && std::isfinite(size) ? qMax(1, int(std::ceil(size))) : 1;
}

} // namespace

void paintLetterAvatarTile(QPainter& painter, qreal size, const QColor& color,
                           const QString& name) {
  const QRectF box(0, 0, size, size);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  paintSoftShadow(painter, box, 0, theme::withOpacity(color, 0.2), 0.08 * size, 0.16 * size);
  QLinearGradient fill(box.topLeft(), box.bottomRight());
  fill.setColorAt(0, color);
  fill.setColorAt(1, theme::withOpacity(color, 0.8));
  painter.fillRect(box, fill);
  painter.restore();
  paintAvatarInitial(painter, box, initialLetterOf(name), 0.36 * size, color);
}

LetterAvatar::LetterAvatar(LetterAvatarConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), pictures_(this, [this] {
        needsRender_ = true;
        update();
      }) {
  rebuildIfChanged();
  // The fallback colour follows the theme.
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          [this] { rebuildIfChanged(); });
}

void LetterAvatar::setConfig(LetterAvatarConfig config) {
  config_ = std::move(config);
  rebuildIfChanged();
}

void LetterAvatar::setLoader(NetworkImageLoader* loader) {
  pictures_.setLoader(loader);
  // The content key does not cover the loader, so rebuildIfChanged() would return early here; the
  // flag is raised directly instead.
  needsRender_ = true;
  update();
}

QColor LetterAvatar::effectiveColor() const {
  return config_.color.isValid() ? config_.color : themeOf(this).colors.primary;
}

void LetterAvatar::rebuildIfChanged() {
  // The key holds the resolved colour, so a theme change rebuilds an avatar without a colour of
  // its own and leaves one with a fixed colour alone.
  const QString key = letterAvatarContentKey(config_.isGroup, config_.name, effectiveColor(),
                                             config_.imageUrl, config_.size, config_.members);
  // The count check makes the first call build whatever the key is.
  if (builds_ > 0 && key == key_) return;
  key_ = key;
  ++builds_;
  pictures_.clear();
  needsRender_ = true;
  const int side = sideOf(config_.size);
  setFixedSize(side, side);
  update();
}

QSize LetterAvatar::sizeHint() const {
  const int side = sideOf(config_.size);
  return {side, side};
}

QImage LetterAvatar::paintPicture(qreal dpr) {
  const qreal size = config_.size > 0 && std::isfinite(config_.size) ? config_.size : 1;
  // Rounded up again in device pixels so the image covers the whole widget: size 40.2 gives side
  // 41, and at a ratio of 1.5 that is 61.5, so 62 pixels.
  const int pixels = qMax(1, int(std::ceil(sideOf(size) * dpr)));
  QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = effectiveColor();
  if (config_.isGroup && !config_.members.isEmpty()) {
    paintGroupAvatarMosaic(p, config_.members, color, size, &pictures_, dpr);
    return picture;
  }
  const QRectF box(0, 0, size, size);
  p.setClipRect(box);
  const QString url = text::trimmed(config_.imageUrl);
  const std::optional<int> extent = imageDecodeExtent(size, dpr);
  const QImage* image = url.isEmpty() ? nullptr : pictures_.image(url, {extent, extent});
  if (image)
    paintFittedImage(p, *image, box, ImageFit::cover, ImageFilterQuality::low);
  else
    paintLetterAvatarTile(p, size, color, config_.name);
  return picture;
}

void LetterAvatar::paintEvent(QPaintEvent*) {
  const qreal dpr = devicePixelRatioF();
  const QString cacheKey = key_ + QStringLiteral("@") + QString::number(dpr);
  QCache<QString, CachedAvatar>& cache = pixmapCache();
  QImage picture;
  const CachedAvatar* cached = cache.object(cacheKey);
  // A complete entry serves any widget. An incomplete one serves only a widget with nothing new to
  // render; a fresh widget paints for itself, because only paintPicture() asks its own pictures_
  // for the image.
  if (cached && (cached->complete || !needsRender_)) {
    picture = cached->picture;
  } else {
    // Cleared first: a load that ends while this one paints asks for another paint.
    needsRender_ = false;
    picture = paintPicture(dpr);
    auto* entry = new CachedAvatar{picture, pictures_.complete()};
    // The cost is in KiB, like the limit: 80 by 80 pixels at 4 bytes are 25 KiB. The cache owns
    // the entry and may delete it at once, so the drawing below uses the local image.
    cache.insert(cacheKey, entry, qMax<qsizetype>(1, picture.sizeInBytes() / 1024));
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), picture);
}

void LetterAvatar::clearPixmapCache() {
  pixmapCache().clear();
}

int LetterAvatar::cachedPixmapCount() {
  return int(pixmapCache().count());
}

} // namespace yorb::core
