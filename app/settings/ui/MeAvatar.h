#pragma once

// The signed-in user's avatar on the me page and in its preview: the picture at a URL scaled to
// cover, else the letter tile of a name, rounded; a camera badge at its lower right corner when
// asked for; while busy a dimming layer with a spinner that takes no taps.

#include <QColor>
#include <QWidget>

namespace yorb::core {
class CircularProgressIndicator;
class UserNetworkImage;
} // namespace yorb::core

namespace yorb::settings {

class MeLetterTile;

class MeAvatar : public QWidget {
  Q_OBJECT
public:
  MeAvatar(int side, qreal radius, bool badge, QWidget* parent = nullptr);

  // `url` is the display URL (empty: the letter of `name`). The letter tile takes the colour of
  // `colorKey`, the user id, as every avatar of the user does (of the name while it is empty).
  void setContent(const QString& url, const QString& name, const QString& colorKey);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  QString url() const;
  QString letterName() const;
  QColor letterColor() const;
  bool showsLetter() const;

  QSize sizeHint() const override { return {side_, side_}; }

Q_SIGNALS:
  void tapped();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent*) override;

private:
  int side_;
  bool busy_ = false;
  core::UserNetworkImage* image_;
  MeLetterTile* letter_;
  QWidget* dimmer_;
  core::CircularProgressIndicator* spinner_;
  QWidget* badge_ = nullptr;
};

} // namespace yorb::settings
