#pragma once

// What the full-screen video player does, apart from drawing it: it loads its controller and
// plays when it is the page on screen, shows its controls and hides them 3 s after the last touch
// while the video plays, cycles the speed, pauses while the seek bar is dragged, and saves the
// video into the downloads folder. Its view draws this state and forwards the user's touches.

#include "chat/composer/VideoFileSaver.h"
#include "core/async/TimerSource.h"
#include "core/http/CancelToken.h"
#include "media/MediaPlayerController.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace yorb::chat {

class ChatMediaCache;

struct ChatVideoViewInputs {
  QUrl playbackUri; // what the player opens (a cached file, the proxy or the URL itself)
  QUrl mediaUri;    // the message's URL: saved and named from
  std::optional<QString> localPath;
  QString title;
  bool active = true;
  std::function<void(bool scrubbing)> onScrubChanged;
};

class ChatVideoViewState : public QObject {
  Q_OBJECT
public:
  static constexpr int kHideControlsMs = 3000;
  enum class Load { running, failed, done };

  // Starts loading at once; plays once loaded when active. `cache` null: the chat media cache.
  explicit ChatVideoViewState(ChatVideoViewInputs inputs,
                              core::TimerSource& timers = core::TimerSource::system(),
                              ChatMediaCache* cache = nullptr, QObject* parent = nullptr);
  // Cancels the hide and a running save ("dialog disposed"), and disposes the controller.
  ~ChatVideoViewState() override;

  const ChatVideoViewInputs& inputs() const { return inputs_; }
  MediaPlayerController* controller() const { return controller_.get(); }
  Load load() const { return load_; }
  bool initialized() const { return controller_ && controller_->isInitialized(); }
  bool controlsVisible() const { return controlsVisible_; }
  double speed() const { return speed_; }
  bool downloading() const { return downloading_; }
  bool hidePending() const { return hidePending_; }
  bool active() const { return inputs_.active; }

  // A tap on the picture: play or pause while the controls show, else show them a while.
  void tapVideo();
  void togglePlayPause();
  void showControlsBriefly();
  void scheduleControlsHide();
  void cancelControlsHide();
  void cycleSpeed();
  // A press on the seek bar: paging holds from here, so a drag stays on the bar.
  void pressSeekBar();
  void beginScrub();
  void endScrub();
  void setActive(bool active);
  // Saves the video; nothing while a save runs. Reports with a toast.
  core::Task<void> downloadVideo();

Q_SIGNALS:
  // The load, the controls, the speed or the saving mark changed.
  void changed();

private:
  core::Task<void> initialize();
  void setControlsVisible(bool visible);

  ChatVideoViewInputs inputs_;
  core::TimerSource& timers_;
  ChatMediaCache* cache_;
  MediaControllerPtr controller_;
  Load load_ = Load::running;
  bool controlsVisible_ = true;
  double speed_ = 1.0;
  bool downloading_ = false;
  bool hidePending_ = false;
  quint64 hideGeneration_ = 0;
  http::CancelToken downloadToken_;
  bool scrubbing_ = false;
  bool disposing_ = false;
};

} // namespace yorb::chat
