#pragma once

#include "core/theme/AppIcons.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

class QPainter;

namespace yorb::core {

// Paints an icon glyph centred in `box`, at `size` logical pixels; one that points along the text
// (a chevron, a back arrow) is mirrored when the painter lays out right to left.
void paintIcon(QPainter& painter, const QRectF& box, theme::AppIcon icon, qreal size,
               const QColor& color);

// An icon glyph as a QIcon for buttons, `size` logical pixels square, drawn at twice the pixels,
// in the application's layout direction of the moment.
QIcon glyphIcon(theme::AppIcon icon, qreal size, const QColor& color);

// An icon as a widget, size x size, in a colour (default: the theme's secondary text colour).
class IconView : public QWidget {
  Q_OBJECT
public:
  IconView(theme::AppIcon icon, int size, QWidget* parent = nullptr);

  void setIcon(theme::AppIcon icon);
  void setColor(const QColor& color);
  theme::AppIcon icon() const { return icon_; }
  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  theme::AppIcon icon_;
  int size_;
  QColor color_;
};

} // namespace yorb::core
