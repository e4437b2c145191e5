#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace yorb::core {

// An indeterminate circular progress indicator: an arc turning over a faint track while the
// widget is shown. Without a colour it takes the theme's primary colour.
class CircularProgressIndicator : public QWidget {
  Q_OBJECT
public:
  explicit CircularProgressIndicator(int diameter = 24, qreal strokeWidth = 2.5,
                                     QWidget* parent = nullptr);

  void setColor(const QColor& color);
  bool isSpinning() const { return spin_.state() == QAbstractAnimation::Running; }
  QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  int diameter_;
  qreal strokeWidth_;
  QColor color_;
  QVariantAnimation spin_;
};

} // namespace yorb::core
