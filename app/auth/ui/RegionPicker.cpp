/*
 * Shows the current region as a hand-painted chip and lets the user pick another from a bottom
 * sheet. The region is read from a bindable owned elsewhere: the chip does not store a choice
 * itself but hands it to a callback, and it changes when the bindable does. A click leads to
 * openSheet(), a row click pops the sheet's route with the region as result, and that result
 * reaches the callback. sizeHint() and paintEvent() add up the same widths, so they must be
 * changed together.
 */
#include "auth/ui/RegionPicker.h"

#include "auth/AuthMethods.h"
#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/RootDialog.h"
#include "core/ui/SheetChoiceRow.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::auth {

using http::AppRegion;

namespace {

constexpr int kChipHeight = 32;
constexpr int kChipPadding = 12;
constexpr int kMarkSize = 20;

// Used both for measuring and for painting the name; with two different fonts the name would no
// longer fit the chip.
QFont chipFont(const theme::Theme& t) {
  return t.font(t.text.labelLarge.withWeight(600));
}

} // namespace

QWidget* buildRegionSheetContent(AppRegion current, std::function<void(AppRegion)> onRow) {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("regionSheet"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  auto* title = new core::ThemedLabel(
      i18n::tr(u"region_select_title"), [](const theme::Theme& t) { return t.text.titleMedium; },
      body);
  title->setContentsMargins(20, 0, 20, 8);
  column->addWidget(title);
  for (AppRegion region : {AppRegion::cn, AppRegion::global}) {
    const RegionDisplay display = regionDisplay(region);
    auto* flag = new core::ThemedLabel(
        display.flag, [](const theme::Theme& t) { return t.text.titleLarge.withSize(24); });
    auto* row = new core::SheetChoiceRow(flag, i18n::tr(display.nameKey),
                                         i18n::tr(display.descriptionKey), region == current, body);
    row->setObjectName(QStringLiteral("regionRow_") + core::enumName(region));
    // Each row holds its own copy of the callback and its region, so the caller's function object
    // need not live on. An empty callback makes the rows do nothing.
    QObject::connect(row, &QAbstractButton::clicked, body, [onRow, region] {
      if (onRow) onRow(region);
    });
    column->addWidget(row);
  }
  return body;
}

RegionPicker::RegionPicker(QBindable<AppRegion> region, std::function<void(AppRegion)> onChosen,
                           QWidget* parent)
    : QAbstractButton(parent), region_(region), onChosen_(std::move(onChosen)) {
  setObjectName(QStringLiteral("regionPicker"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Region names differ in width, so a change needs a new layout pass as well as a repaint.
  follow_ = region_.addNotifier([this] {
    updateGeometry();
    update();
  });
  connect(this, &QAbstractButton::clicked, this, &RegionPicker::openSheet);
}

QString RegionPicker::label() const {
  return i18n::tr(regionDisplay(region_.value()).nameKey);
}

QSize RegionPicker::sizeHint() const {
  const theme::Theme& t = core::themeOf(this);
  const QFontMetrics flag(t.font(t.text.labelLarge));
  const QFontMetrics name(chipFont(t));
  // The gaps are 6 after the flag and 2 before the mark, and the trailing padding is 4 less than
  // the leading one. A flag of 20 and a name of 50 give 12 + 20 + 6 + 50 + 2 + 20 + 8 = 118.
  const int w = kChipPadding + flag.horizontalAdvance(regionDisplay(region_.value()).flag) + 6 +
                name.horizontalAdvance(label()) + 2 + kMarkSize + kChipPadding - 4;
  return {w, kChipHeight};
}

void RegionPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(t.palette.divider, 1));
  p.setBrush(hovered_ || isDown() ? t.palette.inputFill : t.palette.surface);
  // A radius of half the height makes the ends full half circles: the 32 px chip is inset to 31,
  // so the radius is 15.5.
  p.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
  // Flag, name and mark from the leading side.
  const core::Mirror m(this);
  // x counts from the leading edge, and m.rect() turns each finished rectangle into widget
  // coordinates, so the sums stay the same for right-to-left layouts.
  qreal x = kChipPadding;
  const QString flag = regionDisplay(region_.value()).flag;
  p.setFont(t.font(t.text.labelLarge));
  p.setPen(t.palette.text);
  const qreal flagWidth = QFontMetricsF(p.font()).horizontalAdvance(flag);
  // The extra pixel leaves room for rounding of the fractional text width; x moves on by the
  // measured width without it.
  p.drawText(m.rect(QRectF(x, 0, flagWidth + 1, height())), Qt::AlignVCenter | Qt::AlignLeft, flag);
  x += flagWidth + 6;
  p.setFont(chipFont(t));
  const qreal nameWidth = QFontMetricsF(p.font()).horizontalAdvance(label());
  p.drawText(m.rect(QRectF(x, 0, nameWidth + 1, height())), Qt::AlignVCenter | Qt::AlignLeft,
             label());
  x += nameWidth + 2;
  core::paintIcon(p, m.rect(QRectF(x, (height() - kMarkSize) / 2.0, kMarkSize, kMarkSize)),
                  theme::AppIcon::arrowDropDown, kMarkSize, t.palette.secondaryText);
}

void RegionPicker::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void RegionPicker::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void RegionPicker::openSheet() {
  // The region is read once at opening, so the check mark stays on that row even if the bindable
  // changes while the sheet is up.
  const AppRegion current = region_.value();
  core::DialogBuilder builder = [current](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    // The row callback closes the route and passes the region as its result. The std::any must
    // hold an AppRegion, the type that showRootSheet is asked for below.
    return core::buildHandledBottomSheet(
        route, buildRegionSheetContent(
                   current, [route](AppRegion region) { route->pop(std::any(region)); }));
  };
  // The picker may be destroyed while the sheet is open, so the continuation checks this pointer.
  // A sheet closed without a choice gives an empty optional and calls nobody.
  QPointer<RegionPicker> self = this;
  core::showRootSheet<AppRegion>(this, builder).then(this, [self](std::optional<AppRegion> chosen) {
    // The sheet has closed; only now does the screen hear of the choice.
    if (self && chosen && self->onChosen_) self->onChosen_(*chosen);
  });
}

} // namespace yorb::auth
