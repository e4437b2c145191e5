/*
 * Shows a tinted hint while the controller reports dragged files: the constructor reads that state
 * once, and a notifier on the same property then shows, raises or hides the widget.
 */
#include "chat/ui/FileDropOverlay.h"

#include "chat/ChatController.h"
#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"

#include <QPainter>

namespace yorb::chat {

FileDropOverlay::FileDropOverlay(ChatController& controller, QWidget* parent)
    : QWidget(parent), c_(controller) {
  setObjectName(QStringLiteral("chat_file_drop_overlay"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setVisible(c_.filesDraggedOver());
  // The notifier runs on later changes only, hence the setVisible above. The subscription lasts as
  // long as notifier_, so it ends with the overlay.
  notifier_ = c_.bindableFilesDraggedOver().addNotifier([this] {
    setVisible(c_.filesDraggedOver());
    if (isVisible()) raise();
  });
}

void FileDropOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.fillRect(rect(), theme::withOpacity(t.colors.surface, 0.86));
  const QRectF box = QRectF(rect()).adjusted(16, 16, -16, -16);
  QPen pen(t.colors.primary, 2, Qt::DashLine);
  p.setPen(pen);
  p.setBrush(theme::withOpacity(t.colors.primary, 0.06));
  p.drawRoundedRect(box, 16, 16);
  // The icon spans 40 above to 8 below the centre, and the hint starts 12 under it, 20 below the
  // centre.
  const QRectF icon(box.center().x() - 24, box.center().y() - 40, 48, 48);
  core::paintIcon(p, icon, theme::AppIcon::description, 48, t.colors.primary);
  p.setFont(t.font(theme::TextStyle{}.withSize(15).withWeight(600)));
  p.setPen(t.colors.onSurface);
  p.drawText(QRectF(box.left() + 16, icon.bottom() + 12, box.width() - 32, 40),
             Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, i18n::tr(u"chat_drop_files_hint"));
}

} // namespace yorb::chat
