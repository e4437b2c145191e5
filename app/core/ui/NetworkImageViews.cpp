#include "core/ui/NetworkImageViews.h"

#include "core/text/TextTrim.h"
#include "core/views/SharedViewMath.h"

#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace yorb::core {

namespace {

// Draws `image` into `box` scaled to cover it (cropping) or to fit inside it.
void paintImage(QPainter& p, const QImage& image, const QRectF& box, bool cover, qreal radius) {
  if (image.isNull() || box.isEmpty()) return;
  const QSizeF size =
      QSizeF(image.size())
          .scaled(box.size(), cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  QRectF target(QPointF(0, 0), size);
  target.moveCenter(box.center());
  p.save();
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  if (radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(cover ? box : target, radius, radius);
    p.setClipPath(clip);
  } else {
    p.setClipRect(box);
  }
  p.drawImage(target, image);
  p.restore();
}

void fill(QWidget* parent, QWidget* child) {
  if (child) child->setGeometry(parent->rect());
}

} // namespace

UserNetworkImage::UserNetworkImage(const QString& url, QWidget* fallback,
                                   std::optional<qreal> width, std::optional<qreal> height,
                                   NetworkImageLoader* loader, QWidget* parent)
    : QWidget(parent), fallback_(fallback), width_(width), height_(height), loader_(loader) {
  if (fallback_) fallback_->setParent(this);
  if (width_ && *width_ > 0) setFixedWidth(qMax(1, qRound(*width_)));
  if (height_ && *height_ > 0) setFixedHeight(qMax(1, qRound(*height_)));
  setUrl(url);
}

void UserNetworkImage::setLoader(NetworkImageLoader* loader) {
  loader_ = loader;
  reload();
}

void UserNetworkImage::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void UserNetworkImage::setUrl(const QString& url) {
  const QString trimmed = text::trimmed(url);
  if (trimmed == url_ && !url_.isEmpty()) return;
  url_ = trimmed;
  reload();
}

ImageDecodeSize UserNetworkImage::decodeSize() const {
  const QWindow* window = this->window() ? this->window()->windowHandle() : nullptr;
  const qreal ratio = window ? window->devicePixelRatio() : devicePixelRatioF();
  return {imageDecodeExtent(width_, ratio), imageDecodeExtent(height_, ratio)};
}

bool UserNetworkImage::isShowingFallback() const {
  return image_.isNull();
}

void UserNetworkImage::reload() {
  const quint64 generation = ++generation_;
  if (url_.isEmpty()) {
    image_ = QImage();
    if (fallback_) fallback_->show();
    update();
    return;
  }
  NetworkImageLoader* loader = loader_ ? loader_.data() : NetworkImageLoader::current();
  const QUrl url(url_);
  const ImageDecodeSize size = decodeSize();
  if (std::optional<QImage> cached = loader->cachedImage(url, size)) {
    image_ = *cached;
    if (fallback_) fallback_->hide();
    update();
    return;
  }
  // The old picture stays on screen while a changed URL loads.
  if (image_.isNull() && fallback_) fallback_->show();
  loader->load(url, size).then(this, [this, generation](const ImageLoadResult& result) {
    if (generation != generation_) return;
    image_ = result.image;
    if (fallback_) fallback_->setVisible(image_.isNull());
    update();
  });
}

void UserNetworkImage::resizeEvent(QResizeEvent*) {
  fill(this, fallback_);
}

void UserNetworkImage::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter p(this);
  paintImage(p, image_, rect(), true, radius_);
}

AspectRatioNetworkImage::AspectRatioNetworkImage(const QUrl& source, ViewBuilder loading,
                                                 ViewBuilder failed, qreal radius,
                                                 NetworkImageLoader* loader, QWidget* parent)
    : QWidget(parent), source_(source), loadingBuilder_(std::move(loading)),
      failedBuilder_(std::move(failed)), radius_(radius), loader_(loader) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  listen();
}

void AspectRatioNetworkImage::setLoader(NetworkImageLoader* loader) {
  loader_ = loader;
  listening_.clear();
  listen();
}

void AspectRatioNetworkImage::setSource(const QUrl& source) {
  if (source == source_) return;
  source_ = source;
  ratio_.reset();
  failed_ = false;
  image_ = QImage();
  listen();
}

void AspectRatioNetworkImage::listen() {
  if (listening_ == source_ && !listening_.isEmpty()) return;
  listening_ = source_;
  const quint64 generation = ++generation_;
  showState();
  NetworkImageLoader* loader = loader_ ? loader_.data() : NetworkImageLoader::current();
  loader->load(source_).then(this, [this, generation](const ImageLoadResult& result) {
    if (generation != generation_) return;
    if (result.ok())
      onImage(result.image);
    else
      onError();
  });
}

void AspectRatioNetworkImage::onImage(const QImage& image) {
  image_ = image;
  const qreal ratio = frameAspectRatio(image.width(), image.height());
  if (!ratio_ || *ratio_ != ratio) {
    ratio_ = ratio;
    updateGeometry();
  }
  showState();
}

void AspectRatioNetworkImage::onError() {
  failed_ = true;
  showState();
}

void AspectRatioNetworkImage::showState() {
  delete stateView_.data();
  stateView_ = nullptr;
  QWidget* view = nullptr;
  if (failed_ && failedBuilder_)
    view = failedBuilder_();
  else if (!failed_ && image_.isNull() && loadingBuilder_)
    view = loadingBuilder_();
  if (view) {
    view->setParent(this);
    fill(this, view);
    view->show();
    stateView_ = view;
  }
  update();
}

int AspectRatioNetworkImage::heightForWidth(int width) const {
  if (!ratio_ || *ratio_ <= 0) return QWidget::heightForWidth(width);
  return qMax(1, qRound(width / *ratio_));
}

QSize AspectRatioNetworkImage::sizeHint() const {
  if (ratio_ && !image_.isNull()) return image_.size();
  return stateView_ ? stateView_->sizeHint() : QSize(36, 36);
}

void AspectRatioNetworkImage::resizeEvent(QResizeEvent*) {
  fill(this, stateView_);
}

void AspectRatioNetworkImage::paintEvent(QPaintEvent*) {
  if (image_.isNull() || failed_) return;
  QPainter p(this);
  paintImage(p, image_, rect(), false, radius_);
}

} // namespace yorb::core
