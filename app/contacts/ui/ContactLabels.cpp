/*
 * Label styles are closures that hold size, weight and alpha by value, so they can be worked out
 * again for whichever Theme they are given.
 */
#include "contacts/ui/ContactLabels.h"

#include "core/theme/Theme.h"

namespace yorb::contacts {

QColor fadedColor(QColor color, qreal alpha) {
  color.setAlphaF(alpha);
  return color;
}

core::ThemedLabel* contactLabel(const QString& text, qreal size, int weight, qreal alpha) {
  auto* l = new core::ThemedLabel(text, [size, weight, alpha](const theme::Theme& t) {
    theme::TextStyle style = t.text.bodyMedium;
    style.size = size;
    style.weight = weight;
    style.color = fadedColor(t.palette.text, alpha);
    return style;
  });
  // Names that users chose are shown through these labels, so markup in them has to appear as
  // literal text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

} // namespace yorb::contacts
