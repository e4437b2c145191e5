#pragma once

// A media player controller that plays nothing: a test decides when it loads (or fails), moves
// its position, and reads back what the views asked of it. Tests install it with
// FakeMediaControllers; everywhere else a test's players fail to load at once, so no test
// decodes media unless it asks the platform player for it.

#include "core/async/Awaiters.h"
#include "media/MediaPlayerController.h"

#include <QList>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace yorb::test {

class FakeMediaController : public chat::MediaPlayerController {
  Q_OBJECT
public:
  FakeMediaController(chat::MediaSource source, chat::MediaControllerUse use)
      : source(std::move(source)), use(use) {}

  chat::MediaSource source;
  chat::MediaControllerUse use;
  qint64 duration = 6000;
  qint64 position = 0;
  std::optional<qint64> bufferedEnd;
  bool playing = false;
  double rate = 1.0;
  double volume = 1.0;
  QImage frame;
  QString error;
  int plays = 0;
  int pauses = 0;
  QList<qint64> seeks;

  // Ends the load: loaded, or failed with `why`.
  void settle(bool ok, const QString& why = QStringLiteral("cannot load")) {
    outcome_ = ok;
    if (!ok) error = why;
    Q_EMIT settled();
    Q_EMIT changed();
  }
  void setPosition(qint64 ms) {
    position = ms;
    Q_EMIT changed();
  }
  // Plays to the end and stops there, as a player does.
  void finish() {
    position = duration;
    playing = false;
    Q_EMIT changed();
  }
  void setFrame(QImage image) {
    frame = std::move(image);
    Q_EMIT frameChanged();
  }
  void fail(const QString& why) {
    error = why;
    Q_EMIT changed();
  }

  core::Task<bool> initialize() override {
    co_await core::bindTo(this);
    while (!outcome_) {
      co_await core::awaitSignal(this, &FakeMediaController::settled);
    }
    co_return *outcome_;
  }
  bool isInitialized() const override { return outcome_.value_or(false) && error.isEmpty(); }
  bool isPlaying() const override { return playing; }
  qint64 durationMs() const override { return duration; }
  qint64 positionMs() const override { return position; }
  std::optional<qint64> bufferedEndMs() const override { return bufferedEnd; }
  QString errorDescription() const override { return error; }
  QSize videoSize() const override { return frame.size(); }
  QImage currentFrame() const override { return frame; }
  double playbackRate() const override { return rate; }
  void play() override {
    ++plays;
    playing = true;
    Q_EMIT changed();
  }
  void pause() override {
    ++pauses;
    playing = false;
    Q_EMIT changed();
  }
  void seekTo(qint64 ms) override {
    seeks.append(ms);
    position = std::clamp<qint64>(ms, 0, duration);
    Q_EMIT changed();
  }
  void setPlaybackRate(double r) override {
    rate = r;
    Q_EMIT changed();
  }
  void setVolume(double v) override { volume = v; }

Q_SIGNALS:
  void settled();

private:
  std::optional<bool> outcome_;
};

// What every test's players are unless a test installs its own: they fail to load at once.
inline void installFailingMediaControllers() {
  chat::setMediaControllerFactory(
      [](const chat::MediaSource& source, chat::MediaControllerUse use) {
        auto* controller = new FakeMediaController(source, use);
        controller->settle(false, QStringLiteral("no media player in tests"));
        return controller;
      });
}

// Installs fake controllers for its lifetime; `made` lists every controller made meanwhile
// (null once disposed). `loadAtOnce`: they load as soon as they are made.
struct FakeMediaControllers {
  QList<QPointer<FakeMediaController>> made;
  bool loadAtOnce = false;

  explicit FakeMediaControllers(bool loadAtOnce = false) : loadAtOnce(loadAtOnce) {
    chat::setMediaControllerFactory(
        [this](const chat::MediaSource& source, chat::MediaControllerUse use) {
          auto* controller = new FakeMediaController(source, use);
          made.append(controller);
          if (this->loadAtOnce) controller->settle(true);
          return controller;
        });
  }
  ~FakeMediaControllers() { installFailingMediaControllers(); }
  FakeMediaControllers(const FakeMediaControllers&) = delete;
  FakeMediaControllers& operator=(const FakeMediaControllers&) = delete;

  FakeMediaController* last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};

} // namespace yorb::test
