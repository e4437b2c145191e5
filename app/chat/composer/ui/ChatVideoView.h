#pragma once

// The full-screen video player (the video with a centre play button, a top bar with download,
// title and close, a bottom bar with position, seek bar, duration and speed; the controls fade 3 s
// after the last touch while the video plays), its seek bar, and the video page in front of it
// that finds where the video plays from: a cached copy, the tailnet proxy or the URL itself.

#include "chat/composer/ChatVideoViewState.h"
#include "chat/composer/ui/ImageGalleryView.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QGraphicsOpacityEffect;

namespace yorb::core {
class IconButton;
class CircularProgressIndicator;
} // namespace yorb::core

namespace yorb::chat {

// The seek bar: 28 high, the track, the buffered and the played part, and a thumb that grows while
// dragged. A press seeks there; a drag seeks as it goes and holds playback meanwhile.
class VideoProgressBar : public QWidget {
  Q_OBJECT
public:
  // `onPress` runs at every press, before its seek.
  VideoProgressBar(MediaPlayerController* controller, QColor accent, std::function<void()> onStart,
                   std::function<void()> onEnd, std::function<void()> onPress = {},
                   QWidget* parent = nullptr);

  bool dragging() const { return dragging_; }
  std::optional<double> dragFraction() const { return dragFraction_; }
  // Where the thumb's left edge stands now.
  double thumbLeft() const;
  QSize sizeHint() const override { return {200, 28}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void seekToFraction(double f);
  double played() const;

  QPointer<MediaPlayerController> controller_;
  QColor accent_;
  std::function<void()> onStart_;
  std::function<void()> onEnd_;
  std::function<void()> onPress_;
  bool pressed_ = false;
  bool dragging_ = false;
  double pressX_ = 0;
  std::optional<double> dragFraction_;
};

class ChatVideoView : public QWidget, public GalleryActivePage {
  Q_OBJECT
public:
  ChatVideoView(ChatVideoViewInputs inputs, std::function<void()> close,
                core::TimerSource& timers = core::TimerSource::system(), QWidget* parent = nullptr);
  ~ChatVideoView() override;

  ChatVideoViewState& state() { return *state_; }
  void setActive(bool active) override { state_->setActive(active); }

  core::IconButton* downloadButton() const { return download_; }
  core::IconButton* closeButton() const { return close_; }
  QWidget* playButton() const { return playButton_; }
  QWidget* bottomBar() const { return bottom_; }
  VideoProgressBar* progressBar() const { return bar_; }
  QAbstractButton* speedButton() const;
  QLabel* positionLabel() const { return position_; }
  QLabel* durationLabel() const { return duration_; }
  // The rectangle the picture is drawn in (its aspect ratio, 16:9 until known).
  QRectF videoRect() const;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void refresh();
  void placeChildren();

  ChatVideoViewState* state_;
  std::function<void()> closeView_;
  core::CircularProgressIndicator* spinner_;
  QWidget* top_;
  core::IconButton* download_;
  core::CircularProgressIndicator* downloadRing_;
  QLabel* title_;
  core::IconButton* close_;
  QWidget* playButton_;
  QGraphicsOpacityEffect* playFade_;
  QVariantAnimation playAnim_;
  QWidget* bottom_;
  QGraphicsOpacityEffect* bottomFade_;
  QVariantAnimation bottomAnim_;
  QLabel* position_;
  VideoProgressBar* bar_;
  QLabel* duration_;
  QAbstractButton* speed_;
  bool controlsShown_ = true;
  bool playShown_ = true;
};

// The video page: black with a ring until the source is resolved, then the player.
class ChatVideoPage : public QWidget, public GalleryActivePage, public core::WindowFitting {
  Q_OBJECT
public:
  ChatVideoPage(QUrl url, QString title, bool active, std::function<void(bool)> onScrub,
                std::function<void()> close, QWidget* parent = nullptr);

  void setActive(bool active) override;
  void fitWindow(QSize window) override;
  QSize sizeHint() const override { return window_; }
  // The player, once the source is resolved.
  ChatVideoView* view() const { return view_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  core::Task<void> resolvePlayback();

  QUrl url_;
  QString title_;
  bool active_;
  std::function<void(bool)> onScrub_;
  std::function<void()> close_;
  QWidget* spinner_;
  ChatVideoView* view_ = nullptr;
  QSize window_{800, 600};
};

// Opens the video page full screen in front of `from` (a video of rich text).
core::Task<void> openChatVideoPage(QWidget* from, QUrl url, QString title);

} // namespace yorb::chat
