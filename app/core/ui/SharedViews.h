#pragma once

// Small views many screens share: a tinted SVG icon, the application's version text, a box that
// reports its child's size, and the digits-only behaviour of a text field.

#include "core/theme/TextStyles.h"
#include "core/views/SharedViewMath.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace yorb::core {

// An SVG asset drawn at `size` (24 by default) and tinted with `color`; without a colour it takes
// the ambient icon colour (the "iconColor" property of the nearest ancestor that has one), else
// #E63946.
class SvgAssetIcon : public QWidget {
  Q_OBJECT
public:
  SvgAssetIcon(const QString& assetPath, std::optional<QColor> color = {}, int size = 24,
               QWidget* parent = nullptr);

  QColor effectiveColor() const;
  QImage render() const;
  QSize sizeHint() const override { return {size_, size_}; }

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString path_;
  std::optional<QColor> color_;
  int size_;
};

// The version text of the running application in a text style: "--" until it is known.
class AppVersionText : public QLabel {
  Q_OBJECT
public:
  explicit AppVersionText(const theme::TextStyle& style, QWidget* parent = nullptr);
};

// Calls back with its child's size after a layout that changed it (one frame later); the same
// size twice is reported once.
class SizeReportingBox : public QWidget {
  Q_OBJECT
public:
  using Callback = std::function<void(QSizeF)>;
  SizeReportingBox(QWidget* child, Callback onSize, QWidget* parent = nullptr);

  // Replaces the callback without reporting again.
  void setCallback(Callback onSize) { callback_ = std::move(onSize); }
  QWidget* child() const { return child_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void childLaidOut();

  QWidget* child_;
  Callback callback_;
  SizeReportLatch latch_;
};

// Keeps only the digits of what is typed or pasted into `field`, with the cursor at the end.
void attachDigitsOnlyInputFormatter(QLineEdit* field);

} // namespace yorb::core
