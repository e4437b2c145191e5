#include "chat/composer/ui/ComposerFieldLook.h"

#include "core/ui/ThemeScope.h"

#include <QPlainTextEdit>

namespace yorb::chat {

void applyComposerFieldLook(QPlainTextEdit* field, qreal pixelSize) {
  const theme::Theme& t = core::themeOf(field);
  const QFont f = t.font(theme::TextStyle{}.withSize(pixelSize));
  field->setFont(f);
  field->document()->setDefaultFont(f);
  field->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0; "
                     "color: %1; }")
          .arg(t.colors.onSurface.name(QColor::HexArgb)));
  QPalette p = field->palette();
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Text, t.colors.onSurface);
  p.setColor(QPalette::PlaceholderText, theme::withOpacity(t.colors.onSurfaceVariant, 0.7));
  field->setPalette(p);
  field->viewport()->setAutoFillBackground(false);
}

} // namespace yorb::chat
