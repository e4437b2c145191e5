/*
 * Finds where a chat video plays from and plays it full screen. The page shows a ring while it
 * resolves the source, then deletes the ring and puts the player in its place. The player keeps
 * little of its own: buttons, seek bar and taps call into its ChatVideoViewState, and the state's
 * `changed` signal leads to refresh(), which sets the child widgets to match. New frames skip that
 * path and just repaint the picture, and the seek bar listens to the media controller itself. The
 * widgets take no part in deciding when the controls hide; they only fade to what the state
 * reports.
 */
#include "chat/composer/ui/ChatVideoView.h"

#include "chat/composer/ChatMediaCache.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/views/ImagePainting.h"
#include "media/MediaPlaybackText.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace yorb::chat {

namespace {

constexpr int kFadeMs = 200;
constexpr int kPlayButton = 64;
constexpr int kBarEdge = 8;
constexpr qreal kErrorIconOpacity = 0.7;

// A round button on black at 45%, for the top bar.
class DarkCircleButton : public core::IconButton {
public:
  DarkCircleButton(theme::AppIcon icon, const QString& tooltip, QWidget* parent = nullptr)
      : IconButton(icon, tooltip, parent) {
    setIconColor(Qt::white);
    // ChatVideoView::placeChildren() counts on this size: the top bar is 40 high, the close button
    // sits 40 from its right end and the title starts at 48.
    setFixedSize(40, 40);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The block ends this painter before the base class paints. Two painters cannot be active on
      // one widget at the same time, and the icon has to land on top of the disc.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, int(std::lround(0.45 * 255))));
      p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
    IconButton::paintEvent(event);
  }
};

// The centre play mark: a black circle at 55% with a white play glyph.
class CentrePlayButton : public QAbstractButton {
public:
  explicit CentrePlayButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kPlayButton, kPlayButton);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("chat_video_play_button"));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // 0.55 * 255 is 140.25, so the alpha is 140.
    p.setBrush(QColor(0, 0, 0, int(std::lround(0.55 * 255))));
    p.drawEllipse(QRectF(rect()));
    core::paintIcon(p, QRectF(rect()), theme::AppIcon::playArrow, 40, Qt::white);
  }
};

// The speed label ("1x"), white on the bottom bar.
class SpeedButton : public QAbstractButton {
public:
  explicit SpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("chat_video_speed"));
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    setFont(f);
  }
  QSize sizeHint() const override {
    // The width comes from a fixed sample and not from text(), so cycling the speed does not shift
    // the seek bar beside it.
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("0.5x")) + 16, 32};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The bottom bar's gradient from clear to black at 60%; touches stop here.
class BottomBar : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0, 0, 0, 0));
    g.setColorAt(1, QColor(0, 0, 0, int(std::lround(0.6 * 255))));
    p.fillRect(rect(), g);
  }
  // An ignored mouse event would travel on to ChatVideoView, where a release counts as a tap on
  // the video. Accepting both keeps a near miss beside the seek bar from doing that.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// A one-line label that ends in an ellipsis at whatever width its row gives it.
class ElidingLabel : public QLabel {
public:
  using QLabel::QLabel;
  // The text is kept here and not in QLabel, so text() does not return it and a long title does
  // not widen the label's size hint.
  void setFullText(const QString& text) {
    full_ = text;
    update();
  }
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    // The cut is worked out at each paint from the current width, so a resize needs no extra step.
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font()).elidedText(full_, Qt::ElideRight, width()));
  }

private:
  QString full_;
};

// With `eliding` the result is an ElidingLabel behind a QLabel pointer; its text must be set
// through setFullText(), because its paintEvent does not look at QLabel's text.
QLabel* whiteLabel(int pixelSize, QFont::Weight weight, QWidget* parent, bool eliding = false) {
  QLabel* label = eliding ? new ElidingLabel(parent) : new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(pal);
  // A press on the label goes to the widget under it, so text does not block the bar it lies on.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

} // namespace

// --- VideoProgressBar -------------------------------------------------------------------------

VideoProgressBar::VideoProgressBar(MediaPlayerController* controller, QColor accent,
                                   std::function<void()> onStart, std::function<void()> onEnd,
                                   std::function<void()> onPress, QWidget* parent)
    : QWidget(parent), controller_(controller), accent_(std::move(accent)),
      onStart_(std::move(onStart)), onEnd_(std::move(onEnd)), onPress_(std::move(onPress)) {
  // `controller_` is a QPointer and may be null from the start or become so later. The bar then
  // paints an empty track, and a press moves the thumb without seeking.
  setObjectName(QStringLiteral("chat_video_progress"));
  setFixedHeight(28);
  setCursor(Qt::PointingHandCursor);
  if (controller_)
    connect(controller_, &MediaPlayerController::changed, this, qOverload<>(&QWidget::update));
}

double VideoProgressBar::played() const {
  if (!controller_) return dragFraction_.value_or(0);
  return video_progress::played(controller_->positionMs(), controller_->durationMs(),
                                dragFraction_);
}

double VideoProgressBar::thumbLeft() const {
  // These two diameters are the ones paintEvent() draws with; change them together, or the thumb
  // no longer fits the position computed for it.
  return video_progress::thumbLeft(played(), width(), dragging_ ? 16 : 12);
}

void VideoProgressBar::seekToFraction(double f) {
  // Before the player knows its media there is nothing to seek in. The same goes for a target that
  // cannot be computed, which leaves the position alone.
  if (!controller_ || !controller_->isInitialized()) return;
  if (const std::optional<qint64> target = video_progress::seekTarget(controller_->durationMs(), f))
    controller_->seekTo(*target);
}

void VideoProgressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  // All parts are centred on the same line: at a height of 28 that is 14, so the resting thumb
  // spans 8 to 20 and the dragged one 6 to 22.
  const double h = dragging_ ? 6 : 4;
  const double d = dragging_ ? 16 : 12;
  const double cy = height() / 2.0;
  const qint64 duration = controller_ ? controller_->durationMs() : 0;
  const double buffered =
      video_progress::buffered(controller_ ? controller_->bufferedEndMs() : std::nullopt, duration);
  const double playedPart = played();
  const auto bar = [&](double width, const QColor& color) {
    if (width <= 0) return;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0, cy - h / 2, width, h), h / 2, h / 2);
  };
  // Painted from back to front: the whole track, the buffered part over it, then the played part.
  // With a width of 200 and half the video played, the accent covers 100.
  bar(w, QColor(255, 255, 255, 61));
  bar(buffered * w, QColor(255, 255, 255, 98));
  bar(playedPart * w, accent_);
  const QRectF thumb(thumbLeft(), cy - d / 2, d, d);
  // A soft shadow under the thumb.
  p.setPen(Qt::NoPen);
  // Two ellipses, the larger and fainter first: grown by 2 at alpha 138 / 6 = 23, then by 1 at 138
  // / 3 = 46. Both sit 1 lower than the thumb, so the shadow shows mostly beneath it.
  for (int i = 2; i >= 1; --i) {
    p.setBrush(QColor(0, 0, 0, 138 / (i * 3)));
    p.drawEllipse(thumb.adjusted(-i, -i + 1, i, i + 1));
  }
  p.setBrush(Qt::white);
  p.drawEllipse(thumb);
}

void VideoProgressBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  event->accept();
  // A press already sets the drag fraction, so it seeks even if the pointer never moves.
  // `dragging_` stays false until mouseMoveEvent() sees real movement, and with it the thumb keeps
  // its small size.
  pressed_ = true;
  pressX_ = event->position().x();
  if (onPress_) onPress_();
  dragFraction_ = video_progress::fractionAt(pressX_, width());
  seekToFraction(*dragFraction_);
  update();
}

void VideoProgressBar::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  event->accept();
  const double x = event->position().x();
  // Small jitter is not a drag: after a press at 100, a move to 102 is dropped and one to 103
  // starts dragging. Once started, the drag follows the pointer even back to 101.
  if (!dragging_ && std::abs(x - pressX_) < 3) return;
  dragging_ = true;
  dragFraction_ = video_progress::fractionAt(x, width());
  // Runs at each move of the drag and not just at the first, so the callback must bear being
  // called again.
  if (onStart_) onStart_();
  seekToFraction(*dragFraction_);
  update();
}

void VideoProgressBar::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return;
  event->accept();
  // The drag state is cleared before the callback, which therefore sees a bar that is no longer
  // dragged. `onEnd_` also runs after a plain press, without an `onStart_` before it. There is no
  // seek here: the one from the last press or move stands.
  pressed_ = false;
  dragging_ = false;
  dragFraction_.reset();
  if (onEnd_) onEnd_();
  update();
}

// --- ChatVideoView ----------------------------------------------------------------------------

ChatVideoView::ChatVideoView(ChatVideoViewInputs inputs, std::function<void()> close,
                             core::TimerSource& timers, QWidget* parent)
    : QWidget(parent), closeView_(std::move(close)) {
  setObjectName(QStringLiteral("chat_video_view"));
  // Tells Qt not to erase the background first. This holds because paintEvent() starts by filling
  // the whole widget with black; a paint that left a part out would show old pixels.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Made before the children, since the seek bar and the frame connection below take their
  // controller from it. It is a child of the view and goes with it.
  state_ = new ChatVideoViewState(std::move(inputs), timers, nullptr, this);

  spinner_ = new core::CircularProgressIndicator(36, 3, this);
  spinner_->setColor(Qt::white);
  spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);

  playButton_ = new CentrePlayButton(this);
  // Window opacity works on top-level windows only, so a child widget fades through a graphics
  // effect. The animation supplies the values and the effect applies them; the button owns the
  // effect.
  playFade_ = new QGraphicsOpacityEffect(playButton_);
  playButton_->setGraphicsEffect(playFade_);
  connect(static_cast<QAbstractButton*>(playButton_), &QAbstractButton::clicked, this,
          [this] { state_->togglePlayPause(); });
  playAnim_.setDuration(kFadeMs);
  connect(&playAnim_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { playFade_->setOpacity(v.toDouble()); });

  // The top bar has no opacity effect and refresh() does not hide it, so closing stays possible
  // while the video loads, after a failure and when the bottom controls are gone.
  top_ = new QWidget(this);
  top_->setObjectName(QStringLiteral("chat_video_top_bar"));
  download_ = new DarkCircleButton(theme::AppIcon::download,
                                   i18n::tr(u"chat_video_download_tooltip"), top_);
  download_->setObjectName(QStringLiteral("chat_video_download"));
  connect(download_, &QAbstractButton::clicked, this, [this] { state_->downloadVideo(); });
  downloadRing_ = new core::CircularProgressIndicator(18, 2, download_);
  downloadRing_->setColor(Qt::white);
  downloadRing_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Centres the ring of 18 in the button of 40: (40 - 18) / 2 = 11.
  downloadRing_->move(11, 11);
  downloadRing_->hide();
  title_ = whiteLabel(14, QFont::DemiBold, top_, true);
  title_->setObjectName(QStringLiteral("chat_video_title"));
  close_ = new DarkCircleButton(theme::AppIcon::close, i18n::tr(u"chat_video_close_tooltip"), top_);
  close_->setObjectName(QStringLiteral("chat_video_close"));
  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (closeView_) closeView_();
  });

  bottom_ = new BottomBar(this);
  bottom_->setObjectName(QStringLiteral("chat_video_bottom_bar"));
  bottomFade_ = new QGraphicsOpacityEffect(bottom_);
  bottom_->setGraphicsEffect(bottomFade_);
  bottomAnim_.setDuration(kFadeMs);
  connect(&bottomAnim_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { bottomFade_->setOpacity(v.toDouble()); });
  auto* row = new QHBoxLayout(bottom_);
  // The bar is 64 high, so 64 - 16 - 12 leaves 36 for the row, enough for the seek bar's 28 and
  // the speed button's 32. The larger top margin lets the gradient start above the controls.
  row->setContentsMargins(16, 16, 12, 12);
  row->setSpacing(0);
  position_ = whiteLabel(12, QFont::Normal, bottom_);
  position_->setObjectName(QStringLiteral("chat_video_position"));
  duration_ = whiteLabel(12, QFont::Normal, bottom_);
  duration_->setObjectName(QStringLiteral("chat_video_duration"));
  bar_ = new VideoProgressBar(
      state_->controller(), core::themeOf(this).colors.primary, [this] { state_->beginScrub(); },
      [this] { state_->endScrub(); }, [this] { state_->pressSeekBar(); }, bottom_);
  speed_ = new SpeedButton(bottom_);
  connect(speed_, &QAbstractButton::clicked, this, [this] { state_->cycleSpeed(); });
  row->addWidget(position_);
  row->addSpacing(12);
  // The stretch gives the seek bar all the width the labels and the speed button leave over.
  row->addWidget(bar_, 1);
  row->addSpacing(12);
  row->addWidget(duration_);
  row->addSpacing(8);
  row->addWidget(speed_);

  connect(state_, &ChatVideoViewState::changed, this, &ChatVideoView::refresh);
  // A new frame changes the picture alone, so it asks for a repaint and not for a full refresh().
  connect(state_->controller(), &MediaPlayerController::frameChanged, this,
          qOverload<>(&QWidget::update));
  // Must come last: refresh() touches the children and both effects, so they all have to exist by
  // now.
  refresh();
}

ChatVideoView::~ChatVideoView() = default;

QAbstractButton* ChatVideoView::speedButton() const {
  return speed_;
}

// Fits the picture to the width first and falls back to the height when that is too tall, centring
// it either way. A 1080 x 1920 video in an 800 x 600 view would need a height of 1422, so it
// becomes 337.5 x 600 with its left edge at 231.25. A size with a zero side counts as unknown.
QRectF ChatVideoView::videoRect() const {
  const QSize size = state_->controller() ? state_->controller()->videoSize() : QSize();
  const double aspect =
      size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 16.0 / 9.0;
  double w = width();
  double h = w / aspect;
  if (h > height()) {
    h = height();
    w = h * aspect;
  }
  return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

// Brings the children in line with the state. It runs on every state change and after each layout,
// so it must be harmless to repeat: plain properties are simply set again, while the fades start
// only when their target flips.
void ChatVideoView::refresh() {
  const ChatVideoViewState::Load load = state_->load();
  spinner_->setVisible(load == ChatVideoViewState::Load::running);
  const bool initialized = state_->initialized();
  MediaPlayerController* controller = state_->controller();

  const QString title = state_->inputs().title.trimmed();
  static_cast<ElidingLabel*>(title_)->setFullText(title);
  title_->setToolTip(title);
  const bool downloading = state_->downloading();
  download_->setEnabled(!downloading);
  // The icon turns fully transparent while the download runs, so that the ring can stand in its
  // place on the same dark disc.
  download_->setIconColor(downloading ? QColor(0, 0, 0, 0) : QColor(Qt::white));
  downloadRing_->setVisible(downloading);

  // The centre button shows while the video does not play.
  const bool showPlay = load == ChatVideoViewState::Load::done && !controller->isPlaying();
  // Visible through the whole loaded state, also while the video plays; hiding it when playback
  // starts would cut its fade short.
  playButton_->setVisible(load == ChatVideoViewState::Load::done);
  if (showPlay != playShown_) {
    playShown_ = showPlay;
    playAnim_.stop();
    // Starts from the opacity reached so far, so a change of mind halfway, say at 0.4, turns
    // around there without a jump.
    playAnim_.setStartValue(playFade_->opacity());
    playAnim_.setEndValue(showPlay ? 1.0 : 0.0);
    playAnim_.start();
  }
  // The faded button still lies over the middle of the picture. Letting the mouse through makes a
  // tap there reach the video.
  playButton_->setAttribute(Qt::WA_TransparentForMouseEvents, !showPlay);

  bottom_->setVisible(initialized);
  const bool controls = state_->controlsVisible();
  if (controls != controlsShown_) {
    controlsShown_ = controls;
    bottomAnim_.stop();
    bottomAnim_.setStartValue(bottomFade_->opacity());
    bottomAnim_.setEndValue(controls ? 1.0 : 0.0);
    bottomAnim_.start();
  }
  // Hidden controls let touches through to the picture, which brings them back.
  bottom_->setAttribute(Qt::WA_TransparentForMouseEvents, !controls);
  bar_->setAttribute(Qt::WA_TransparentForMouseEvents, !controls);
  speed_->setAttribute(Qt::WA_TransparentForMouseEvents, !controls);
  // Position and duration are read only once the player is initialized; until then the whole bar
  // is hidden and its labels are left as they are.
  if (initialized) {
    position_->setText(videoTimeText(controller->positionMs()));
    duration_->setText(videoTimeText(controller->durationMs()));
  }
  speed_->setText(videoSpeedLabel(state_->speed()));
  update();
}

void ChatVideoView::placeChildren() {
  const QRect area = rect();
  // Half of the ring's 36, which centres it.
  spinner_->move(area.center() - QPoint(18, 18));
  playButton_->move(area.center() - QPoint(kPlayButton / 2, kPlayButton / 2));
  // With a width of 400 the top bar is 384 wide, the close button starts at 344 and the title runs
  // from 48 to 336, which leaves 8 beside each button. The max() calls keep the sizes from going
  // negative in a very narrow view.
  const int topWidth = std::max(0, width() - 2 * kBarEdge);
  top_->setGeometry(kBarEdge, kBarEdge, topWidth, 40);
  download_->move(0, 0);
  close_->move(std::max(0, topWidth - 40), 0);
  title_->setGeometry(48, 0, std::max(0, topWidth - 96), 40);
  const int barHeight = 64;
  bottom_->setGeometry(0, height() - barHeight, width(), barHeight);
  refresh();
}

void ChatVideoView::resizeEvent(QResizeEvent*) {
  placeChildren();
}

void ChatVideoView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const ChatVideoViewState::Load load = state_->load();
  // After a failure the picture area shows just a dimmed error icon. While loading it stays black,
  // with the spinner child on top.
  if (load == ChatVideoViewState::Load::failed) {
    p.setOpacity(kErrorIconOpacity);
    core::paintIcon(p, QRectF(rect()), theme::AppIcon::error, 48, Qt::white);
    return;
  }
  if (load != ChatVideoViewState::Load::done) return;
  const QImage frame = state_->controller()->currentFrame();
  // A loaded video may not have delivered a frame yet; the black fill then remains.
  if (!frame.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(videoRect(), frame);
  }
}

void ChatVideoView::mousePressEvent(QMouseEvent* event) {
  // Accepting the press keeps it from passing on to the parent widget.
  event->accept();
}

void ChatVideoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Taps count only for a loaded video; while it loads or after a failure they do nothing.
  if (state_->load() == ChatVideoViewState::Load::done) state_->tapVideo();
}

// --- ChatVideoPage ----------------------------------------------------------------------------

ChatVideoPage::ChatVideoPage(QUrl url, QString title, bool active,
                             std::function<void(bool)> onScrub, std::function<void()> close,
                             QWidget* parent)
    : QWidget(parent), url_(std::move(url)), title_(std::move(title)), active_(active),
      onScrub_(std::move(onScrub)), close_(std::move(close)) {
  // `spinner_` is set before resolvePlayback() is called, since that is what deletes it later.
  setObjectName(QStringLiteral("chat_gallery_video_page"));
  auto* ring = new core::CircularProgressIndicator(36, 3, this);
  ring->setColor(Qt::white);
  spinner_ = ring;
  resolvePlayback();
}

void ChatVideoPage::setActive(bool active) {
  // Remembered even without a view: a page can be activated or left while its source is still
  // being resolved, and resolvePlayback() hands this value to the new player.
  active_ = active;
  if (view_) view_->setActive(active);
}

void ChatVideoPage::fitWindow(QSize window) {
  // Kept besides resizing because sizeHint() answers with it.
  window_ = window;
  resize(window);
}

// Picks the source in order of preference: a copy on disk, the rewritten URL, the URL itself. No
// failure stops it: a failed cache lookup is logged and treated like a miss, and a failed rewrite
// falls back to the plain URL. `mediaUri` keeps the original URL in each case.
core::Task<void> ChatVideoPage::resolvePlayback() {
  co_await core::bindTo(this);
  ChatMediaCache& cache = ChatMediaCache::instance();
  ChatVideoViewInputs inputs;
  inputs.mediaUri = url_;
  inputs.title = title_;
  const core::Outcome<std::optional<QString>> cached = cache.cachedMediaPath(url_);
  if (!cached.ok())
    core::writeLog(QStringLiteral("cachedMediaPath lookup failed: ") + cached.error().message);
  if (cached.ok() && cached.value()) {
    inputs.localPath = cached.value();
    inputs.playbackUri = url_;
  } else {
    core::Task<core::Outcome<QUrl>> rewriting = rewriteTailnetMediaUrl(url_);
    const core::Outcome<QUrl> rewritten = co_await rewriting;
    if (rewritten.ok()) {
      inputs.playbackUri = rewritten.value();
    } else {
      core::writeLog(QStringLiteral("rewriteTailnetMediaUrl failed: ") + rewritten.error().message);
      inputs.playbackUri = url_;
    }
    // The next playback finds a copy on disk.
    cache.prefetch(url_);
  }
  // Read after the wait above and not before it, so a setActive() call made in the meantime is not
  // lost.
  inputs.active = active_;
  inputs.onScrubChanged = onScrub_;
  delete spinner_;
  // resizeEvent() tests this pointer, so it must not keep pointing to the deleted ring.
  spinner_ = nullptr;
  view_ = new ChatVideoView(std::move(inputs), close_, core::TimerSource::system(), this);
  // The page usually has its size by now and no resize event needs to follow, so the view is sized
  // here. A child added to a visible parent also stays hidden until it is shown.
  view_->setGeometry(rect());
  view_->show();
}

void ChatVideoPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), Qt::black);
}

void ChatVideoPage::resizeEvent(QResizeEvent*) {
  if (spinner_) spinner_->move(rect().center() - QPoint(18, 18));
  if (view_) view_->setGeometry(rect());
}

core::Task<void> openChatVideoPage(QWidget* from, QUrl url, QString title) {
  core::RootDialogOptions options;
  options.barrierColor = Qt::black;
  // A click on the barrier does not close the player; the close callback given to the page
  // dismisses the route.
  options.barrierDismissible = false;
  core::DialogBuilder builder = [url, title](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    // Outside a gallery the page is active from the start and nobody needs to hear about
    // scrubbing, hence the empty callback.
    auto* page = new ChatVideoPage(url, title, true, {}, [route] { route->dismiss(); });
    page->fitWindow(ctx.windowSize());
    return page;
  };
  core::Task<std::optional<bool>> shown =
      core::showRootDialog<bool>(from, std::move(builder), options);
  co_await shown;
}

} // namespace yorb::chat
