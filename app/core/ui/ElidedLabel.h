#pragma once

#include "core/theme/Theme.h"

#include <QWidget>

#include <functional>

namespace yorb::core {

// One line of text in a text style that ends in an ellipsis where it does not fit; it never asks
// for more width than it has. With a style picker it follows theme changes, as ThemedLabel does.
class ElidedLabel : public QWidget {
  Q_OBJECT
public:
  using StylePicker = std::function<theme::TextStyle(const theme::Theme&)>;
  explicit ElidedLabel(const QString& text = {}, StylePicker style = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  // A fixed style, or one picked from the theme it is shown in.
  void setStyle(const theme::TextStyle& style);
  void setStylePicker(StylePicker style);
  void setAlignment(Qt::Alignment alignment);
  // The text as painted at the current width.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  void restyle();

  StylePicker picker_;
  QString text_;
  QFont font_;
  QColor color_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace yorb::core
