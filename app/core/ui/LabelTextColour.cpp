#include "core/ui/LabelTextColour.h"

#include "core/theme/AppStyleSheet.h"

#include <QLabel>
#include <QVariant>

namespace yorb::core {

namespace {
constexpr const char* kColourProperty = "yorbLabelTextColour";
} // namespace

void setLabelTextColour(QLabel* label, const QColor& colour) {
  if (!label) return;
  const QVariant shown = label->property(kColourProperty);
  // Each new style sheet polishes the label again: only a new colour is worth one.
  if (shown.isValid() && shown.value<QRgb>() == colour.rgba()) return;
  label->setProperty(kColourProperty, QVariant::fromValue<QRgb>(colour.rgba()));
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(theme::cssColor(colour)));
}

} // namespace yorb::core
