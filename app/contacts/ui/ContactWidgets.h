#pragma once

// Small painted pieces of the contacts screens: the initial-letter avatar on a gradient, the red
// count badge and the rounded status chip. Each paints from the theme at paint time, so a theme
// change needs only a repaint.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace yorb::contacts {

class InitialAvatar : public QWidget {
  Q_OBJECT
public:
  // A diagonal gradient runs top-left to bottom-right, else left to right; the letter is the
  // first character of `name` in upper case, "?" for an empty name. An invalid colour takes the
  // theme's primary colour.
  InitialAvatar(const QString& name, const QColor& color, int size, bool diagonal,
                qreal endAlpha = 0.7, QWidget* parent = nullptr);
  QString letter() const { return letter_; }
  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString letter_;
  QColor color_;
  int size_;
  bool diagonal_;
  qreal endAlpha_;
};

// The red pill with a decimal count; hidden at 0. With a ring, it is outlined in `ringColor`.
class CountBadge : public QWidget {
  Q_OBJECT
public:
  explicit CountBadge(int fontPx, QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  void setRing(qreal width) { ring_ = width; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  int count_ = 0;
  int fontPx_;
  qreal ring_ = 0;
};

// A small rounded chip with semibold text.
class StatusChip : public QLabel {
  Q_OBJECT
public:
  StatusChip(const QString& text, const QColor& foreground, const QColor& background,
             QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QColor background_;
};

// A rounded card of the surface colour, the contacts pages' panel.
class SurfaceCard : public QWidget {
public:
  explicit SurfaceCard(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent*) override;
};

inline const QColor kContactsGreen = QColor(0x1F, 0x9D, 0x63);
inline const QColor kContactsRed = QColor(0xE6, 0x39, 0x46);
inline const QColor kContactsGold = QColor(0xD4, 0xA1, 0x1E);
// The badges' red, also the colour of destructive menu items.
inline const QColor kContactsBadgeRed = QColor(0xD6, 0x49, 0x49);

} // namespace yorb::contacts
