#include "connector/ui/RemoteFileBrowserParts.h"

#include "core/theme/Theme.h"

#include <QLayout>
#include <QPushButton>

namespace yorb::connector {

QPushButton* remoteTextButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

void styleRemoteButton(QPushButton* button, const theme::Theme& t, bool filled) {
  const QString base =
      QStringLiteral("QPushButton{border-radius:16px;padding:6px 14px;min-height:20px;");
  if (filled)
    button->setStyleSheet(base + QStringLiteral("background:%1;color:%2;border:none;}"
                                                "QPushButton:disabled{background:%3;color:%4;}")
                                     .arg(t.colors.primary.name(), t.colors.onPrimary.name(),
                                          t.palette.divider.name(),
                                          t.palette.secondaryText.name()));
  else
    button->setStyleSheet(
        base +
        QStringLiteral("background:transparent;color:%1;border:1px solid %2;}"
                       "QPushButton:disabled{color:%3;}")
            .arg(t.colors.primary.name(), t.colors.outline.name(), t.palette.secondaryText.name()));
}

void keepLabelColours(QWidget* button) {
  for (QWidget* child : button->findChildren<QWidget*>())
    child->setForegroundRole(QPalette::WindowText);
}

void clearRowsLater(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setObjectName(QString());
      w->deleteLater();
    }
    delete item;
  }
}

} // namespace yorb::connector
