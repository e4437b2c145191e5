#include "core/ui/ThemedLabel.h"

#include "core/ui/ThemeScope.h"

#include <QEvent>
#include <QTextDocument>

namespace yorb::core {

ThemedLabel::ThemedLabel(const QString& text, StylePicker style, QWidget* parent)
    : QLabel(text, parent), style_(std::move(style)) {
  // Labels mostly show names and texts from the service; a rich one asks for it.
  setTextFormat(Qt::PlainText);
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

void ThemedLabel::paintEvent(QPaintEvent* event) {
  // A plain label is aligned by its text's direction; it is also laid out in it, so that a Latin
  // text in an Arabic interface keeps its punctuation at its end.
  if (textFormat() != Qt::RichText &&
      !(textFormat() == Qt::AutoText && Qt::mightBeRichText(text()))) {
    const Qt::LayoutDirection own = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    if (layoutDirection() != own) setLayoutDirection(own);
  }
  QLabel::paintEvent(event);
}

void ThemedLabel::restyle() {
  if (style_) applyTextStyle(this, style_(themeOf(this)));
}

} // namespace yorb::core
