/*
 * Paints a scene into an image on a worker thread and draws the latest finished image on the
 * caller's painter. Each paint call records its request in wanted_ and starts renderLatest if none
 * is running; that loop renders, stores the picture with its request in painted_, and emits
 * pictureReady. Until the two requests match, paint draws the old picture through a correcting
 * transform and returns false.
 */
#include "diagrams/paint/DiagramPictureRenderer.h"

#include "core/async/Awaiters.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace yorb::diagrams {

DiagramPictureRenderer::DiagramPictureRenderer(DiagramScenePtr scene, QObject* parent)
    : QObject(parent), scene_(std::move(scene)) {}

QImage DiagramPictureRenderer::render(const DiagramScene& scene,
                                      const DiagramPictureRequest& request) {
  const double ratio = request.devicePixelRatio > 0 ? request.devicePixelRatio : 1.0;
  // Rounded up so a fractional size is still covered: 101 logical pixels at ratio 1.5 need 152,
  // not 151.
  const QSize pixels(int(std::ceil(request.viewport.width() * ratio)),
                     int(std::ceil(request.viewport.height() * ratio)));
  if (pixels.isEmpty()) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  const QTransform transform = request.view.transform();
  const QRectF viewport(QPointF(0, 0), QSizeF(request.viewport));
  // The viewport mapped back into content units and cut to the scene, passed on so that a scene
  // can skip what lies outside it.
  const QRectF exposed =
      transform.inverted().mapRect(viewport).intersected(QRectF(QPointF(0, 0), scene.size()));
  if (exposed.isEmpty()) return image;
  QPainter painter(&image);
  painter.setClipRect(viewport);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setTransform(transform);
  DiagramPaintContext context;
  context.backgroundColor = request.backgroundColor;
  context.textColor = request.textColor;
  context.exposed = exposed;
  scene.paint(&painter, context);
  return image;
}

bool DiagramPictureRenderer::paint(QPainter* painter, const DiagramPictureRequest& request) {
  wanted_ = request;
  // With a loop already running, storing wanted_ is enough, since the loop reads it again after
  // each picture.
  if (!running_ && painted_ != request) {
    running_ = true;
    renderLatest();
  }
  if (!painted_ || picture_.isNull()) return false;
  const bool current = *painted_ == request;
  painter->save();
  // The picture's pixels go where the content they show now is.
  if (!current)
    painter->setTransform(painted_->view.transform().inverted() * request.view.transform(), true);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, !current);
  painter->drawImage(QPointF(0, 0), picture_);
  painter->restore();
  return current;
}

core::Task<void> DiagramPictureRenderer::renderLatest() {
  co_await core::bindTo(this);
  while (wanted_ && wanted_ != painted_) {
    const DiagramPictureRequest request = *wanted_;
    // The job holds its own scene pointer and request copy and calls a static function, so it
    // touches no member of this object.
    auto work = [scene = scene_, request] { return render(*scene, request); };
    QFuture<QImage> future = QtConcurrent::run(std::move(work));
    std::optional<QImage> image = co_await core::awaitFuture(std::move(future));
    if (!image) break;
    picture_ = std::move(*image);
    painted_ = request;
    ++renders_;
    Q_EMIT pictureReady();
  }
  running_ = false;
}

} // namespace yorb::diagrams
