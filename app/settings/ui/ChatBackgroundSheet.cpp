/*
 * Draws the round colour swatches, runs the sheet that picks a chat background colour, and starts
 * the picture upload with its toasts. A tap on a swatch writes the colour to the service and pops
 * the sheet; it does not touch the marks itself. Those are recomputed from the service's bindable
 * style, so a change made elsewhere moves the tick as well. The callbacks hold the service and the
 * route through QPointer, since either may be gone when they run.
 */
#include "settings/ui/ChatBackgroundSheet.h"

#include "core/appearance/ChatBackgroundService.h"
#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CustomToast.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/ui/ToastOverlay.h"
#include "settings/ui/SettingsChoiceSheet.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace yorb::settings {

const QList<quint32>& chatBackgroundPalette() {
  static const QList<quint32> palette = {0xFFF2F2F2, 0xFFFFFFFF, 0xFFFFF3E0, 0xFFE8F5E9,
                                         0xFFE3F2FD, 0xFFEDE7F6, 0xFFFFEBEE, 0xFFFFFDE7,
                                         0xFFCFD8DC, 0xFFE0F2F1, 0xFFF3E5F5, 0xFFFFF8E1};
  return palette;
}

QString chatBackgroundColorLabel(quint32 argb) {
  // The alpha byte is masked off and the rest padded with zeros to six digits: 0xFFE8F5E9 gives
  // "#E8F5E9", and 0xFF00000A would give "#00000A".
  return QStringLiteral("#") +
         QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it.
ColorDot::ColorDot(quint32 argb, int size, bool selected, QWidget* parent)
    : QWidget(parent), color_(QColor::fromRgba(argb)), selected_(selected) {
  setFixedSize(size, size);
}

void ColorDot::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void ColorDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // A pen is centred on its outline, so the circle is inset by half the pen's width, 1.5 for the 3
  // px ring and 0.5 for the 1 px border. With less, the widget's edge would clip the line.
  const qreal inset = selected_ ? 1.5 : 0.5;
  p.setPen(QPen(selected_ ? t.colors.primary : theme::withOpacity(t.palette.secondaryText, 0.4),
                selected_ ? 3 : 1));
  p.setBrush(color_);
  p.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
  if (selected_) {
    // The tick must stand out from the fill: 0xFFF2F2F2 has a lightness of about 0.95 and gets the
    // dark tick, while a fill of 0.5 or less gets a white one.
    const bool light = color_.lightnessF() > 0.5;
    p.setPen(QPen(light ? QColor(0x21, 0x21, 0x21) : QColor(Qt::white), 2.4, Qt::SolidLine,
                  Qt::RoundCap, Qt::RoundJoin));
    const qreal w = width();
    // Both coordinates are fractions of the width, which works because the constructor fixes the
    // widget to a square. At 44 px the tick starts at (13.2, 22.88).
    const QPointF tick[] = {{w * 0.3, w * 0.52}, {w * 0.45, w * 0.66}, {w * 0.72, w * 0.36}};
    p.drawPolyline(tick, 3);
  }
}

namespace {

// A clickable swatch: the button supplies the click and the colour label as its text, and the
// child dot does the painting. The 44 px dot sits at (2, 2) in 48 px, which leaves an even margin
// of 2 px.
class SwatchButton : public QAbstractButton {
public:
  SwatchButton(quint32 argb, bool selected, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(48, 48);
    setText(chatBackgroundColorLabel(argb));
    dot_ = new ColorDot(argb, 44, selected, this);
    dot_->move(2, 2);
    // Mouse input passes through the dot to the button beneath it, which emits clicked.
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setSelected(bool selected) { dot_->setSelected(selected); }

protected:
  // QAbstractButton leaves paintEvent pure virtual, so it has to be defined even though there is
  // nothing to draw here.
  void paintEvent(QPaintEvent*) override {}

private:
  ColorDot* dot_;
};

} // namespace

core::Task<void> openBackgroundColorSheet(const QWidget* page, core::ChatBackgroundService* bg) {
  const quint32 current = bg->style().color;
  QPointer<core::ChatBackgroundService> service = bg;
  core::DialogBuilder builder = [current, service](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("backgroundColorSheet"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 12);
    column->setSpacing(12);
    column->addWidget(core::buildSheetDragHandle(route));
    column->addWidget(new core::ThemedLabel(
        i18n::tr(u"settings_chat_background_set_color"),
        [](const theme::Theme& t) { return t.text.titleMedium; }, body));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    int i = 0;
    QPointer<core::ModalRoute> open = route;
    QList<QPair<quint32, SwatchButton*>> swatches;
    for (quint32 argb : chatBackgroundPalette()) {
      auto* swatch = new SwatchButton(argb, argb == current, body);
      swatches << qMakePair(argb, swatch);
      swatch->setObjectName(QStringLiteral("swatch_%1").arg(i));
      QObject::connect(swatch, &QAbstractButton::clicked, body, [service, open, argb] {
        if (service) service->setColor(argb);
        // The closed check keeps a second tap, made while the sheet is already closing, from
        // popping again.
        if (open && !open->isClosed()) open->pop();
      });
      // Six to a row: swatch 7 lands in row 1, column 1.
      grid->addWidget(swatch, i / 6, i % 6);
      ++i;
    }
    column->addLayout(grid);
    if (service) {
      // The selection follows the style while the sheet is open.
      auto* follower = new SheetFollower(body);
      // A QPropertyNotifier unregisters its callback when it is destroyed, so it has to be stored
      // for as long as the marks should follow.
      follower->notifiers.push_back(service->bindableStyle().addNotifier([service, swatches] {
        // If the service is gone the colour falls back to 0, which no palette entry equals, so
        // every swatch loses its mark. A style colour outside the palette has the same effect.
        const quint32 color = service ? service->style().color : 0;
        for (const auto& [argb, swatch] : swatches)
          swatch->setSelected(argb == color);
      }));
    }
    return core::buildBottomSheet(route, body, 0.5);
  };
  core::Task<std::optional<bool>> closing = core::showRootSheet<bool>(page, builder);
  // The sheet's result is ignored, because the tap has already stored the colour.
  co_await closing;
}

void uploadChatBackground(core::ChatBackgroundService* bg) {
  bg->pickAndUploadBackgroundImage().then(bg, [](core::ChatBackgroundUploadResult result) {
    // Any result other than success or failed ends without a toast.
    if (result == core::ChatBackgroundUploadResult::success)
      core::showToast(i18n::tr(u"settings_chat_background_upload_success"), false);
    else if (result == core::ChatBackgroundUploadResult::failed)
      core::showToast(i18n::tr(u"settings_chat_background_upload_failed"), true);
  });
}

} // namespace yorb::settings
