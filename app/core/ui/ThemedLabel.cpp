#include "core/ui/ThemedLabel.h"

#include "core/ui/ThemeScope.h"

#include <QEvent>

namespace yorb::core {

ThemedLabel::ThemedLabel(const QString& text, StylePicker style, QWidget* parent)
    : QLabel(text, parent), style_(std::move(style)) {
  restyle();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, &ThemedLabel::restyle);
}

void ThemedLabel::setStylePicker(StylePicker style) {
  style_ = std::move(style);
  restyle();
}

bool ThemedLabel::event(QEvent* event) {
  // Moving into a dialog changes the theme it is shown in. A new application style sheet
  // polishes the label again, which puts back the palette it had when first polished.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange) restyle();
  return QLabel::event(event);
}

void ThemedLabel::restyle() {
  if (style_) applyTextStyle(this, style_(themeOf(this)));
}

} // namespace yorb::core
