#pragma once

#include "core/theme/Theme.h"

#include <QLabel>

#include <functional>

namespace yorb::core {

// A label whose font and colour are a text style of the theme it is shown in; it follows theme
// changes. `style` picks the style, e.g. [](const Theme& t) { return t.text.titleMedium; }.
class ThemedLabel : public QLabel {
  Q_OBJECT
public:
  using StylePicker = std::function<theme::TextStyle(const theme::Theme&)>;
  ThemedLabel(const QString& text, StylePicker style, QWidget* parent = nullptr);

  void setStylePicker(StylePicker style);

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void restyle();
  StylePicker style_;
};

} // namespace yorb::core
