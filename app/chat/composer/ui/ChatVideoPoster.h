#pragma once

// The first frame of a chat video, muted and paused, scaled to cover its tile; the placeholder
// stands in until the frame is there, and stays when the video cannot be loaded.

#include "media/MediaPlayerController.h"

#include <QUrl>
#include <QWidget>

#include <optional>

namespace yorb::chat {

class ChatVideoPoster : public QWidget {
  Q_OBJECT
public:
  // `placeholder` becomes a child of the poster. `radius` rounds the frame's corners.
  ChatVideoPoster(std::optional<QUrl> url, QWidget* placeholder, qreal radius = 0,
                  QWidget* parent = nullptr);
  ~ChatVideoPoster() override;

  bool ready() const { return ready_; }
  bool failed() const { return failed_; }
  bool showsFrame() const;
  QWidget* placeholder() const { return placeholder_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  core::Task<void> loadFirstFrame();
  void refresh();

  std::optional<QUrl> url_;
  QWidget* placeholder_;
  qreal radius_;
  MediaControllerPtr controller_;
  bool ready_ = false;
  bool failed_ = false;
};

} // namespace yorb::chat
