/*
 * Paints a video's first frame and shows an optional placeholder until there is one. The
 * constructor starts loadFirstFrame(), which resolves the URL, initializes a controller and stores
 * it only once it has loaded. showsFrame() then decides both whether the placeholder is visible
 * and whether anything is painted, so a failure leaves the placeholder up.
 */
#include "chat/composer/ui/ChatVideoPoster.h"

#include "core/views/ImagePainting.h"

#include <QPainter>

namespace yorb::chat {

ChatVideoPoster::ChatVideoPoster(std::optional<QUrl> url, QWidget* placeholder, qreal radius,
                                 QWidget* parent)
    : QWidget(parent), url_(std::move(url)), placeholder_(placeholder), radius_(radius) {
  setObjectName(QStringLiteral("chat_video_poster"));
  if (placeholder_) placeholder_->setParent(this);
  loadFirstFrame();
}

ChatVideoPoster::~ChatVideoPoster() = default;

bool ChatVideoPoster::showsFrame() const {
  // A loaded controller may not have a frame yet, so ready_ alone is not enough.
  return ready_ && !failed_ && controller_ && !controller_->currentFrame().isNull();
}

core::Task<void> ChatVideoPoster::loadFirstFrame() {
  co_await core::bindTo(this);
  if (!url_) {
    failed_ = true;
    co_return;
  }
  core::Task<core::Outcome<QUrl>> rewriting = rewriteTailnetMediaUrl(*url_);
  const core::Outcome<QUrl> source = co_await rewriting;
  if (!source.ok()) {
    failed_ = true;
    co_return;
  }
  // A controller made here goes with this frame when the poster goes first.
  MediaControllerPtr controller =
      createMediaController(videoSourceFor(source.value()), MediaControllerUse::poster);
  core::Task<bool> loading = controller->initialize();
  const bool loaded = co_await loading;
  if (!loaded) {
    failed_ = true;
    refresh();
    co_return;
  }
  controller->setVolume(0);
  controller->seekTo(0);
  // Connected before the move below, which leaves the local pointer empty.
  connect(controller.get(), &MediaPlayerController::frameChanged, this, &ChatVideoPoster::refresh);
  controller_ = std::move(controller);
  ready_ = true;
  // Covers a frame that came before ready_ was set, when showsFrame() still said no.
  refresh();
}

void ChatVideoPoster::refresh() {
  if (placeholder_) placeholder_->setVisible(!showsFrame());
  update();
}

void ChatVideoPoster::resizeEvent(QResizeEvent*) {
  if (placeholder_) placeholder_->setGeometry(rect());
}

void ChatVideoPoster::paintEvent(QPaintEvent*) {
  if (!showsFrame()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  core::paintFittedImage(p, controller_->currentFrame(), QRectF(rect()), core::ImageFit::cover,
                         core::ImageFilterQuality::medium, radius_);
}

} // namespace yorb::chat
