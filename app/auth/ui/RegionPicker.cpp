#include "auth/ui/RegionPicker.h"

#include "auth/AuthMethods.h"
#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/RootDialog.h"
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

QFont chipFont(const theme::Theme& t) {
  return t.font(t.text.labelLarge.withWeight(600));
}

// One entry of the sheet: flag, name over description, a check mark on the current region.
class RegionRow : public QAbstractButton {
public:
  RegionRow(AppRegion region, bool current, QWidget* parent)
      : QAbstractButton(parent), current_(current) {
    const RegionDisplay display = regionDisplay(region);
    setObjectName(QStringLiteral("regionRow_") + core::enumName(region));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(16);
    auto* flag = new core::ThemedLabel(
        display.flag, [](const theme::Theme& t) { return t.text.titleLarge.withSize(24); }, this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new core::ThemedLabel(
        i18n::tr(display.nameKey), [](const theme::Theme& t) { return t.text.titleMedium; }, this));
    texts->addWidget(new core::ThemedLabel(
        i18n::tr(display.descriptionKey),
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        this));
    row->addWidget(flag);
    row->addLayout(texts, 1);
    auto* mark = new core::IconView(theme::AppIcon::check, 22, this);
    mark->setObjectName(QStringLiteral("regionCheck"));
    mark->setColor(core::themeOf(this).colors.primary);
    mark->setVisible(current);
    row->addWidget(mark);
    for (QWidget* child : findChildren<QWidget*>())
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  void paintEvent(QPaintEvent*) override {
    if (!hovered_ && !isDown()) return;
    QPainter p(this);
    p.fillRect(rect(), theme::withOpacity(core::themeOf(this).colors.primary, 0.06));
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }

private:
  bool current_;
  bool hovered_ = false;
};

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
    auto* row = new RegionRow(region, region == current, body);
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
  p.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
  // Flag, name and mark from the leading side.
  const core::Mirror m(this);
  qreal x = kChipPadding;
  const QString flag = regionDisplay(region_.value()).flag;
  p.setFont(t.font(t.text.labelLarge));
  p.setPen(t.palette.text);
  const qreal flagWidth = QFontMetricsF(p.font()).horizontalAdvance(flag);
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
  const AppRegion current = region_.value();
  core::DialogBuilder builder = [current](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    QWidget* list = buildRegionSheetContent(
        current, [route](AppRegion region) { route->pop(std::any(region)); });
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));
    column->addWidget(list);
    auto* panel = new core::BottomSheetPanel(body, nullptr);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(core::buildBottomSheetFrame(route, body, 1.0));
    return panel;
  };
  core::ModalRoute* route =
      core::openRootRoute(this, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) return;
  QPointer<RegionPicker> self = this;
  core::awaitRouteResult(route).then(this, [self](std::optional<std::any> result) {
    const std::optional<AppRegion> chosen = core::routeResultAs<AppRegion>(result);
    // The sheet has closed; only now does the screen hear of the choice.
    if (self && chosen && self->onChosen_) self->onChosen_(*chosen);
  });
}

} // namespace yorb::auth
