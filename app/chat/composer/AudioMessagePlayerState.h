#pragma once

// What the audio row of a message does, apart from drawing it: nothing is loaded until the first
// press; then it plays the cached copy when there is one, else the network (through the tailnet
// proxy for tailnet hosts) while the copy is fetched for next time. Presses pause and play, a
// press at the end starts again from 0, and a failed load shows as failed until a press retries.

#include "media/MediaPlayerController.h"

#include <QObject>
#include <QUrl>

namespace yorb::chat {

class ChatMediaCache;

class AudioMessagePlayerState : public QObject {
  Q_OBJECT
public:
  // `cache` null: the chat media cache.
  AudioMessagePlayerState(QUrl url, QString title, ChatMediaCache* cache = nullptr,
                          QObject* parent = nullptr);
  // Stops listening to the controller and disposes it.
  ~AudioMessagePlayerState() override;

  MediaPlayerController* controller() const { return controller_.get(); }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  bool initialized() const { return controller_ && controller_->isInitialized(); }
  bool playing() const { return initialized() && controller_->isPlaying(); }
  // "加载失败", "m:ss / m:ss" once loaded, else the trimmed title or "音频".
  QString text() const;
  // The slider: 0 .. the duration in ms (0 .. 1 without one), enabled with a loaded duration.
  qint64 sliderMaximum() const;
  qint64 sliderValue() const;
  bool sliderEnabled() const;
  void seekTo(qint64 ms);

  // The press of the play button.
  core::Task<void> togglePlayback();

Q_SIGNALS:
  void changed();

private:
  void onControllerChanged();

  QUrl url_;
  QString title_;
  ChatMediaCache* cache_;
  MediaControllerPtr controller_;
  bool loading_ = false;
  bool failed_ = false;
};

} // namespace yorb::chat
