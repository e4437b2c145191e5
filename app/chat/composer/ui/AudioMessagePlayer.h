#pragma once

// The audio row of a message: a round play button, a seek slider and one line of text, 260 wide.
// It loads nothing until the first press (the state behind it decides where from).

#include "chat/composer/AudioMessagePlayerState.h"

#include <QWidget>

class QLabel;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::chat {

// The slider of the row: track 3 high, a thumb of radius 6, a press or a drag seeks.
class AudioSeekSlider : public QWidget {
  Q_OBJECT
public:
  explicit AudioSeekSlider(QWidget* parent = nullptr);
  void setRange(qint64 maximum, qint64 value, bool enabled);
  qint64 maximum() const { return maximum_; }
  qint64 value() const { return value_; }
  QSize sizeHint() const override { return {200, 24}; }

Q_SIGNALS:
  void seekRequested(qint64 value);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  qint64 valueAt(double x) const;

  qint64 maximum_ = 1;
  qint64 value_ = 0;
  bool pressed_ = false;
};

class AudioMessagePlayer : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidth = 260;
  AudioMessagePlayer(QUrl url, QString title, bool isInline, QWidget* parent = nullptr);

  AudioMessagePlayerState& state() { return *state_; }
  QWidget* button() const { return button_; }
  AudioSeekSlider* slider() const { return slider_; }
  QLabel* textLabel() const { return text_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override { refresh(); }

private:
  void refresh();

  AudioMessagePlayerState* state_;
  bool inline_;
  QWidget* button_;
  core::CircularProgressIndicator* ring_;
  AudioSeekSlider* slider_;
  QLabel* text_;
};

// What the rich-text renderer shows for an audio element: nothing for an empty source, the bare
// text for one that is not an http(s) URL, else the player.
QWidget* makeAudioMessagePlayer(const QString& source, const QString& title, bool isInline);

} // namespace yorb::chat
