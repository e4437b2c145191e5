#include "auth/ui/QrLoginPanel.h"

#include "auth/QrLoginController.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconView.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace yorb::auth {

namespace {

constexpr int kSquare = 220;

// The white square the code stands on, in both themes.
class QrSquare : public QWidget {
public:
  explicit QrSquare(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("qrSquare"));
    setFixedSize(kSquare, kSquare);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect(), 8, 8);
    core::paintIcon(p, QRectF(rect()), theme::AppIcon::qrCode, 96, QColor(0x9E, 0x9E, 0x9E));
  }
};

} // namespace

QrLoginPanel::QrLoginPanel(QrLoginController*, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qrLoginPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  auto* title = new core::ThemedLabel(
      i18n::tr(u"login_qr_title"),
      [](const theme::Theme& t) { return t.text.titleMedium.withWeight(600); }, this);
  title->setAlignment(Qt::AlignHCenter);
  auto* hint = new core::ThemedLabel(
      i18n::tr(u"login_qr_hint"),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      this);
  hint->setAlignment(Qt::AlignHCenter);
  hint->setWordWrap(true);
  column->addWidget(title);
  column->addWidget(hint);
  column->addSpacing(4);
  column->addWidget(new QrSquare(this), 0, Qt::AlignHCenter);
}

void QrLoginPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  p.setPen(QPen(t.palette.divider, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radii.card, t.radii.card);
}

} // namespace yorb::auth
