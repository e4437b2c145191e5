/*
 * Switches labels to Qt::PlainText, so markup in their text appears as literal characters.
 */
#include "core/ui/PlainLabel.h"

#include <QLabel>

namespace yorb::core {

QLabel* plainLabel(const QString& text, QWidget* parent) {
  return makePlain(new QLabel(text, parent));
}

QLabel* makePlain(QLabel* label) {
  label->setTextFormat(Qt::PlainText);
  return label;
}

} // namespace yorb::core
