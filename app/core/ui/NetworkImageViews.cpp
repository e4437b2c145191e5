/*
 * Shows pictures fetched through a NetworkImageLoader in two widgets, one that falls back to a
 * given child and one that takes its shape from the picture. UserNetworkImage leaves loading to
 * slot_, and its reload ends in showImageOrFallback, which reads the slot. AspectRatioNetworkImage
 * asks the loader itself: listen starts a load, onImage or onError records the outcome in ratio_,
 * image_ and failed_, and showState rebuilds the children from those fields, so they must be set
 * before it runs. In both, a null loader means NetworkImageLoader::current(), looked up when a
 * load starts.
 */
#include "core/ui/NetworkImageViews.h"

#include "core/text/TextTrim.h"
#include "core/ui/CheckerboardBackdrop.h"
#include "core/views/SharedViewMath.h"

#include <QPainter>
#include <QWindow>

namespace yorb::core {

namespace {

// A null child is allowed, because a fallback or state view may be absent or already destroyed.
void fill(QWidget* parent, QWidget* child) {
  if (child) child->setGeometry(parent->rect());
}

} // namespace

UserNetworkImage::UserNetworkImage(const QString& url, QWidget* fallback,
                                   std::optional<qreal> width, std::optional<qreal> height,
                                   NetworkImageLoader* loader, QWidget* parent)
    : QWidget(parent), fallback_(fallback), width_(width), height_(height), loader_(loader) {
  // The fallback is adopted before setUrl, whose reload already shows or hides it.
  if (fallback_) fallback_->setParent(this);
  // A positive size never rounds down to nothing: 0.3 gives 1 pixel. Zero or a negative value
  // leaves that side to the layout.
  if (width_ && *width_ > 0) setFixedWidth(qMax(1, qRound(*width_)));
  if (height_ && *height_ > 0) setFixedHeight(qMax(1, qRound(*height_)));
  setUrl(url);
}

void UserNetworkImage::setLoader(NetworkImageLoader* loader) {
  loader_ = loader;
  reload();
}

void UserNetworkImage::setFit(ImageFit fit) {
  fit_ = fit;
  update();
}

void UserNetworkImage::setFilterQuality(ImageFilterQuality quality) {
  quality_ = quality;
  update();
}

void UserNetworkImage::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void UserNetworkImage::setUrl(const QString& url) {
  const QString trimmed = text::trimmed(url);
  // Only a repeated non-empty URL is skipped. An empty one goes on to reload, so a view built
  // without a URL still brings up its fallback.
  if (trimmed == url_ && !url_.isEmpty()) return;
  url_ = trimmed;
  reload();
}

ImageDecodeSize UserNetworkImage::decodeSize() const {
  // windowHandle() is null until the top-level widget has a native window; until then the widget's
  // own pixel ratio is used.
  const QWindow* window = this->window() ? this->window()->windowHandle() : nullptr;
  const qreal ratio = window ? window->devicePixelRatio() : devicePixelRatioF();
  return {imageDecodeExtent(width_, ratio), imageDecodeExtent(height_, ratio)};
}

bool UserNetworkImage::isShowingFallback() const {
  return slot_.image().isNull();
}

void UserNetworkImage::reload() {
  if (url_.isEmpty()) {
    slot_.clear();
  } else {
    // The old picture stays on screen while a changed URL loads.
    NetworkImageLoader* loader = loader_ ? loader_.data() : NetworkImageLoader::current();
    slot_.request(loader, QUrl(url_), decodeSize(), this, [this] { showImageOrFallback(); });
  }
  // Runs at once as well as from the callback, so a cleared slot shows the fallback without
  // waiting for a load.
  showImageOrFallback();
}

void UserNetworkImage::showImageOrFallback() {
  if (fallback_) fallback_->setVisible(slot_.image().isNull());
  update();
}

void UserNetworkImage::resizeEvent(QResizeEvent*) {
  fill(this, fallback_);
}

void UserNetworkImage::paintEvent(QPaintEvent*) {
  if (slot_.image().isNull()) return;
  QPainter p(this);
  paintFittedImage(p, slot_.image(), rect(), fit_, quality_, radius_);
}

// The picture above the backdrop: contained in its box, sampled with medium quality.
class AspectRatioNetworkImage::PictureLayer : public QWidget {
public:
  explicit PictureLayer(QWidget* parent) : QWidget(parent) {}
  QImage image;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintFittedImage(p, image, rect(), ImageFit::contain, ImageFilterQuality::medium);
  }
};

AspectRatioNetworkImage::AspectRatioNetworkImage(const QUrl& source, ViewBuilder loading,
                                                 ViewBuilder failed, qreal backdropCell,
                                                 NetworkImageLoader* loader, QWidget* parent)
    : QWidget(parent), source_(source), loadingBuilder_(std::move(loading)),
      failedBuilder_(std::move(failed)), loader_(loader),
      backdrop_(new CheckerboardBackdrop(backdropCell, this)), picture_(new PictureLayer(this)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  backdrop_->hide();
  picture_->hide();
  listen();
}

void AspectRatioNetworkImage::setLoader(NetworkImageLoader* loader) {
  loader_ = loader;
  // Makes the same-source check in listen fail, so the new loader is asked even though source_ has
  // not changed.
  listening_.clear();
  listen();
}

void AspectRatioNetworkImage::setSource(const QUrl& source) {
  if (source == source_) return;
  source_ = source;
  // The old ratio, failure and picture go before listen, because the showState inside it would
  // otherwise lay out the former picture for the new source.
  ratio_.reset();
  failed_ = false;
  image_ = QImage();
  listen();
}

void AspectRatioNetworkImage::listen() {
  if (listening_ == source_ && !listening_.isEmpty()) return;
  listening_ = source_;
  // Each load carries its own number, and a result counts only while that number is the latest. If
  // source A starts load 1 and B starts load 2, a late answer for A finds 2 in generation_ and is
  // dropped.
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
  updateGeometry();
  showState();
}

// Rebuilds the children from failed_ and ratio_. The builders run again on each call that needs
// them and must return a new widget each time, since the view is owned here and deleted by the
// next call.
void AspectRatioNetworkImage::showState() {
  delete stateView_.data();
  stateView_ = nullptr;
  const AspectRatioImageShows shows = aspectRatioImageShows(failed_, ratio_);
  QWidget* view = nullptr;
  if (shows == AspectRatioImageShows::error && failedBuilder_)
    view = failedBuilder_();
  else if (shows == AspectRatioImageShows::loading && loadingBuilder_)
    view = loadingBuilder_();
  if (view) {
    view->setParent(this);
    view->show();
    stateView_ = view;
  }
  const bool picture = shows == AspectRatioImageShows::image;
  picture_->image = picture ? image_ : QImage();
  backdrop_->setVisible(picture);
  picture_->setVisible(picture);
  placeChildren();
  picture_->update();
  updateGeometry();
}

// Tries the full width first and falls back to the full height. In a 300 x 100 view with ratio 2
// the first box is 300 x 150, too tall, so it becomes 200 x 100 and is centred with its left edge
// at 50.
QRect AspectRatioNetworkImage::pictureBox() const {
  if (!ratio_ || !(*ratio_ > 0) || failed_) return {};
  QSizeF box(width(), width() / *ratio_);
  if (box.height() > height()) box = QSizeF(height() * *ratio_, height());
  QRectF r(QPointF(0, 0), box);
  r.moveCenter(QRectF(rect()).center());
  // toAlignedRect rounds outwards, so the intersection keeps the box from growing past the view by
  // a pixel.
  return r.toAlignedRect().intersected(rect());
}

void AspectRatioNetworkImage::placeChildren() {
  fill(this, stateView_);
  const QRect box = pictureBox();
  backdrop_->setGeometry(box);
  picture_->setGeometry(box);
}

int AspectRatioNetworkImage::heightForWidth(int width) const {
  // hasHeightForWidth comes first because it proves that ratio_ holds a value before it is read. A
  // width of 300 at ratio 1.5 gives 200.
  if (!hasHeightForWidth() || !(*ratio_ > 0)) return QWidget::heightForWidth(width);
  return qMax(1, qRound(width / *ratio_));
}

QSize AspectRatioNetworkImage::sizeHint() const {
  switch (aspectRatioImageShows(failed_, ratio_)) {
  case AspectRatioImageShows::image:
    return image_.isNull() ? QSize(0, 0) : image_.size();
  case AspectRatioImageShows::error:
  case AspectRatioImageShows::loading:
    break;
  }
  return stateView_ ? stateView_->sizeHint() : QSize(0, 0);
}

void AspectRatioNetworkImage::resizeEvent(QResizeEvent*) {
  placeChildren();
}

} // namespace yorb::core
