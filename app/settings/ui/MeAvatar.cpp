/*
 * Stacks the avatar from child widgets: the network image with the letter tile as its fallback,
 * above it the dimmer holding the spinner, and on top the optional badge. setContent() feeds the
 * tile and the image, setBusy() shows the dimmer, and the mouse and key handlers turn input into
 * tapped() unless busy_ is set. No layout is used; resizeEvent() places the children.
 */
#include "settings/ui/MeAvatar.h"

#include "core/theme/ThemePalette.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/NetworkImageViews.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace yorb::settings {

// The letter tile clipped to the avatar's rounded square.
class MeLetterTile : public QWidget {
public:
  MeLetterTile(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setName(const QString& name, const QString& colorKey) {
    // Header refreshes pass the same values often; returning here spares the repaint.
    if (name == name_ && colorKey == colorKey_) return;
    name_ = name;
    colorKey_ = colorKey;
    update();
  }
  const QString& name() const { return name_; }
  QColor color() const { return core::avatarColorFor(colorKey_.isEmpty() ? name_ : colorKey_); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    core::paintLetterAvatarTile(p, width(), color(), name_);
  }

private:
  qreal radius_;
  QString name_;
  QString colorKey_;
};

namespace {

// Black at 45 % over the rounded square.
class Dimmer : public QWidget {
public:
  Dimmer(qreal radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // An alpha of 115 out of 255 is about 45 %.
    p.setBrush(QColor(0, 0, 0, 115));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

private:
  qreal radius_;
};

// A round badge with a camera glyph, ringed in the page's colour so it stands off the picture.
class CameraBadge : public QWidget {
public:
  explicit CameraBadge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(22, 22);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const theme::Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.palette.surface, 2));
    p.setBrush(t.colors.primary);
    // The 2 px pen is centred on the outline, so pulling the circle in by 1 px keeps the whole
    // ring inside the 22 px widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    core::paintIcon(p, QRectF(rect()), theme::AppIcon::camera, 12, t.colors.onPrimary);
  }
};

} // namespace

MeAvatar::MeAvatar(int side, qreal radius, bool badge, QWidget* parent)
    : QWidget(parent), side_(side) {
  // The children do not exist yet. Qt holds back the resize event of a widget that is not shown,
  // so resizeEvent() first runs when they do.
  setFixedSize(side, side);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  letter_ = new MeLetterTile(radius, nullptr);
  image_ = new core::UserNetworkImage(QString(), letter_, side, side, nullptr, this);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  image_->setCornerRadius(radius);
  dimmer_ = new Dimmer(radius, this);
  // A third of the side, but at least 20 px: a side of 68 gives 22, a side of 48 gives 20. As a
  // child of the dimmer the spinner shows and hides with it.
  spinner_ = new core::CircularProgressIndicator(qMax(20, side / 3), 2.5, dimmer_);
  spinner_->setColor(Qt::white);
  dimmer_->hide();
  if (badge) badge_ = new CameraBadge(this);
}

void MeAvatar::setContent(const QString& url, const QString& name, const QString& colorKey) {
  letter_->setName(name, colorKey);
  // An unchanged URL is not set again, so a new name or busy state does not touch the picture.
  if (url != image_->url()) image_->setUrl(url);
}

void MeAvatar::setBusy(bool busy) {
  busy_ = busy;
  dimmer_->setVisible(busy);
  setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

QString MeAvatar::url() const {
  return image_->url();
}

QString MeAvatar::letterName() const {
  return letter_->name();
}

QColor MeAvatar::letterColor() const {
  return letter_->color();
}

bool MeAvatar::showsLetter() const {
  return image_->isShowingFallback();
}

// The widget that took the press also gets the release, even outside its area; the rect() test
// lets the user cancel by dragging off before letting go.
void MeAvatar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !busy_)
    emit tapped();
  QWidget::mouseReleaseEvent(event);
}

void MeAvatar::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
       event->key() == Qt::Key_Space) &&
      !busy_) {
    emit tapped();
    // Returning without the base call leaves the event accepted, so the key does not travel on to
    // the parent. While busy it goes to the base class instead.
    return;
  }
  QWidget::keyPressEvent(event);
}

void MeAvatar::resizeEvent(QResizeEvent*) {
  image_->setGeometry(rect());
  dimmer_->setGeometry(rect());
  const QSize ring = spinner_->sizeHint();
  spinner_->setGeometry(
      QRect(QPoint((width() - ring.width()) / 2, (height() - ring.height()) / 2), ring));
  if (badge_) {
    badge_->move(width() - badge_->width(), height() - badge_->height());
    // Above the dimmer too, so the badge stays undimmed while busy. At a side of 68 it sits at 46,
    // 46.
    badge_->raise();
  }
}

} // namespace yorb::settings
