#pragma once

#include "core/theme/AppIcons.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace yorb::core {

// A round icon button of a title bar: the icon's glyph in the theme's text colour, a soft circle
// while the pointer is over it or it is pressed, its text as the tooltip. While busy it is
// disabled and shows a small spinning ring (20 x 20, stroke 2) instead of the glyph.
class IconButton : public QAbstractButton {
  Q_OBJECT
public:
  IconButton(theme::AppIcon icon, const QString& tooltip, QWidget* parent = nullptr);

  void setIcon(theme::AppIcon icon, const QString& tooltip);
  theme::AppIcon icon() const { return icon_; }
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  // The glyph's colour; invalid (the default): the theme's text colour.
  void setIconColor(const QColor& color);
  QColor iconColor() const { return iconColor_; }

  QSize sizeHint() const override { return {40, 40}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

private:
  theme::AppIcon icon_;
  bool busy_ = false;
  bool hovered_ = false;
  QColor iconColor_;
  QVariantAnimation* spin_ = nullptr;
};

} // namespace yorb::core
