/*
 * Draws the token usage of the spans as bars in a horizontally scrolling view, under a header with
 * input and output toggles and zoom buttons. The model holds the flags and the geometry, while the
 * scroll bar alone holds the offset. A zoom or fit changes the model first, then calls relayout()
 * for the new scroll range, and only then sets the offset, which would otherwise be clamped to the
 * old range. The model is a plain pointer used without checks, so it has to outlive these widgets.
 */
#include "agentrun/ui/AuditTokenChart.h"

#include "agentrun/ui/AuditReportViews.h"
#include "core/i18n/Translations.h"
#include "core/ui/IconButton.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::agentrun {

// ---- AuditTokenChartView

AuditTokenChartView::AuditTokenChartView(AuditTokenChartModel* model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
  setObjectName(QStringLiteral("audit-token-timeline-chart"));
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  viewport()->setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(int(kAuditChartHeight));
}

QSize AuditTokenChartView::sizeHint() const {
  return {400, height()};
}

// A width of 1 lets the surrounding layout shrink the chart freely; the content scrolls or is
// fitted instead of forcing the page wider.
QSize AuditTokenChartView::minimumSizeHint() const {
  return {1, height()};
}

void AuditTokenChartView::setUsages(QList<AuditSpanUsage> usages) {
  usages_ = std::move(usages);
  relayout();
}

// Has to run after every change of width, usages or zoom, since the scroll range, steps and widget
// height all come from the model's layout. That layout takes only the width and the count, so
// setting the height here does not feed back into it when called from resizeEvent().
void AuditTokenChartView::relayout() {
  model_->layout(width() + 2 * kAuditChartMargin, int(usages_.size()));
  const double content = model_->contentWidth();
  // Rounded up so that the last fraction of a pixel can be reached: a content of 900.4 in a
  // viewport of 600 gives a range of 301. Content that fits gives 0.
  const int range = int(std::ceil(std::max(content - model_->viewport(), 0.0)));
  const bool bar = !model_->fitAll && range > 0;
  setHorizontalScrollBarPolicy(bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int barHeight = bar ? horizontalScrollBar()->sizeHint().height() : 0;
  // The scroll bar's height is added to the widget, so the plot keeps its full height whether or
  // not the bar is there.
  setFixedHeight(int(kAuditChartHeight) + barHeight);
  horizontalScrollBar()->setRange(0, range);
  horizontalScrollBar()->setPageStep(int(model_->viewport()));
  // At least 8 px a step, so that scrolling stays usable when zoomed far out: a slot of 3 px steps
  // by 8, one of 20 px by 20.
  horizontalScrollBar()->setSingleStep(int(std::max(model_->slot(), 8.0)));
  viewport()->update();
}

double AuditTokenChartView::scrollOffset() const {
  return horizontalScrollBar()->value();
}

// Rounded to whole pixels, and the scroll bar clamps the value to its range, so callers need no
// check of their own.
void AuditTokenChartView::scrollToOffset(double offset) {
  horizontalScrollBar()->setValue(int(std::lround(offset)));
}

double AuditTokenChartView::maxScrollOffset() const {
  return horizontalScrollBar()->maximum();
}

void AuditTokenChartView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

// The whole viewport is repainted, because the bars are picked for the current offset and the grid
// lines are drawn just across the visible part.
void AuditTokenChartView::scrollContentsBy(int, int) {
  viewport()->update();
}

void AuditTokenChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The model works in content coordinates: a release at 120 with the view scrolled by 300 asks
  // for the slot at 420. A point that belongs to no slot emits nothing.
  const double x = event->position().x() + scrollOffset();
  if (const std::optional<int> index = model_->slotAt(x)) Q_EMIT slotTapped(*index);
}

void AuditTokenChartView::drawLabel(QPainter& p, const QString& text, QPointF at,
                                    bool rightAligned) const {
  // `at` is the top left corner of the text, or the top right one when right-aligned. drawText()
  // wants the baseline, hence the ascent; a 30 px text right-aligned at 200 starts at 170.
  const QFontMetricsF metrics(p.font());
  const double w = metrics.horizontalAdvance(text);
  const QPointF origin(rightAligned ? at.x() - w : at.x(), at.y() + metrics.ascent());
  p.drawText(origin, text);
}

void AuditTokenChartView::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const double offset = scrollOffset();
  const double w = model_->contentWidth();
  const double h = kAuditChartHeight;
  // Cleared before the early return, so an empty chart does not keep reporting the slots of an
  // earlier paint.
  lastPainted_ = {};
  if (usages_.isEmpty()) return;
  // From here on x is a content coordinate. The bars and labels move with the scrolling, while
  // lines from `offset` to `offset` plus the viewport width always span the visible part.
  p.translate(-offset, 0);
  const double d = std::max(h - kAuditChartPlotTop - kAuditChartPlotBottom, 1.0);
  const double y0 = kAuditChartPlotTop + d;
  const QColor grid = t.colors.outlineVariant;
  const double left = offset, right = offset + viewport()->width();
  // Lines at 0, 1/3, 2/3 and all of the plot height. The last falls on y0, where the stronger base
  // line is then drawn over it.
  for (int j = 0; j < 4; ++j) {
    p.setPen(QPen(theme::withOpacity(grid, 0.65), 1.0));
    const double y = kAuditChartPlotTop + j * d / 3;
    p.drawLine(QPointF(left, y), QPointF(right, y));
  }
  p.setPen(QPen(grid, 1.2));
  p.drawLine(QPointF(left, y0), QPointF(right, y0));

  QFont font = theme::fontFor(t.text.labelSmall);
  font.setPixelSize(11);
  p.setFont(font);
  p.setPen(t.palette.secondaryText);
  // At least 1, so a chart whose largest value is 0 still has a scale to label.
  const qint64 m = std::max<qint64>(model_->maxVisibleValue(usages_), 1);
  drawLabel(p, formatTokenCount(m), QPointF(6, kAuditChartPlotTop), false);
  drawLabel(p, QStringLiteral("#1"), QPointF(kAuditChartMargin, y0 + 8), false);
  // The count is also the number of the last span; the label ends at the content's right margin,
  // so it may need scrolling to be seen.
  drawLabel(p, QStringLiteral("#") + QString::number(usages_.size()),
            QPointF(w - kAuditChartMargin, y0 + 8), true);

  p.setPen(Qt::NoPen);
  const QColor inputColor = t.colors.primary;
  for (const AuditChartBar& bar : model_->bars(usages_, h, offset)) {
    const QColor c = bar.input ? inputColor : kAuditOutputColor;
    // A stub is drawn paler and with a smaller radius, to tell it from a bar at full strength.
    p.setBrush(theme::withOpacity(c, bar.stub ? 0.35 : 0.82));
    const double r = bar.stub ? 1 : 2;
    p.drawRoundedRect(bar.rect, r, r);
  }
  // Records which slots this paint covered, at the same offset the bars were drawn for.
  lastPainted_ = model_->visibleSlots(offset);
}

// ---- AuditLegendToggle

AuditLegendToggle::AuditLegendToggle(const QColor& color, const QString& text, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
  setText(text);
  setCheckable(true);
  setChecked(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize AuditLegendToggle::sizeHint() const {
  const QFont font = theme::fontFor(core::themeOf(this).text.labelMedium);
  // Has to agree with paintEvent(): 10 px margin, 10 px dot and 6 px gap put the text at 26, with
  // 12 px after it. A 40 px text makes the toggle 78 px wide.
  return {10 + 10 + 6 + QFontMetrics(font).horizontalAdvance(text()) + 12, 30};
}

void AuditLegendToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  const bool on = isChecked();
  p.setBrush(on ? theme::withOpacity(color_, 0.12) : QColor(Qt::transparent));
  p.setPen(QPen(on ? theme::withOpacity(color_, 0.45) : t.colors.outlineVariant, 1));
  // The half pixel inset puts the 1 px outline on whole pixels, and a radius of 15 rounds the ends
  // fully at the hinted height of 30.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
  p.setPen(Qt::NoPen);
  p.setBrush(on ? color_ : theme::withOpacity(color_, 0.35));
  p.drawEllipse(QRectF(10, (height() - 10) / 2.0, 10, 10));
  const QFont font = theme::fontFor(t.text.labelMedium);
  p.setFont(font);
  p.setPen(on ? t.palette.text : t.palette.secondaryText);
  p.drawText(QRect(26, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- AuditTokenChart

AuditTokenChart::AuditTokenChart(AuditTokenChartModel* model, std::function<void(int)> openSpan,
                                 QWidget* parent)
    : QWidget(parent), model_(model), openSpan_(std::move(openSpan)) {
  setObjectName(QStringLiteral("audit-token-chart"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* legendBox = new QWidget(this);
  auto* legend = new AuditWrapLayout(8, 6, legendBox);
  input_ = new AuditLegendToggle(t.colors.primary, i18n::tr(u"chat_audit_detail_timeline_input"),
                                 legendBox);
  input_->setObjectName(QStringLiteral("audit-token-chart-input-toggle"));
  output_ = new AuditLegendToggle(kAuditOutputColor, i18n::tr(u"chat_audit_detail_timeline_output"),
                                  legendBox);
  output_->setObjectName(QStringLiteral("audit-token-chart-output-toggle"));
  legend->addWidget(input_);
  legend->addWidget(output_);
  header->addWidget(legendBox, 1);
  const auto button = [&](theme::AppIcon icon, QStringView tip, const char* name) {
    auto* b = new core::IconButton(icon, i18n::tr(tip), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(32, 32);
    header->addWidget(b, 0, Qt::AlignTop);
    return b;
  };
  zoomOut_ = button(theme::AppIcon::zoomOut, u"chat_audit_detail_token_chart_zoom_out",
                    "audit-token-chart-zoom-out");
  zoomIn_ = button(theme::AppIcon::zoomIn, u"chat_audit_detail_token_chart_zoom_in",
                   "audit-token-chart-zoom-in");
  fit_ = button(theme::AppIcon::fitScreen, u"chat_audit_detail_token_chart_fit_all",
                "audit-token-chart-fit-all");
  column->addLayout(header);
  column->addSpacing(8);

  view_ = new AuditTokenChartView(model_, this);
  column->addWidget(view_);
  // The gap is a widget and not layout spacing, so that follow() can hide it together with the
  // note.
  noUsageGap_ = new QWidget(this);
  noUsageGap_->setFixedHeight(8);
  column->addWidget(noUsageGap_);
  noUsage_ = auditMutedLabel(i18n::tr(u"chat_audit_detail_token_chart_no_usage"), this);
  noUsage_->setObjectName(QStringLiteral("audit-token-chart-no-usage"));
  column->addWidget(noUsage_);

  // The button has already flipped itself when clicked() arrives, and follow() then sets it to
  // what the model decided. Connecting to clicked() and not toggled() keeps that setChecked() from
  // calling this handler again.
  connect(input_, &QAbstractButton::clicked, this, [this] {
    model_->toggleInput();
    follow();
  });
  connect(output_, &QAbstractButton::clicked, this, [this] {
    model_->toggleOutput();
    follow();
  });
  connect(zoomIn_, &QAbstractButton::clicked, this, [this] { zoom(kAuditZoomStep); });
  connect(zoomOut_, &QAbstractButton::clicked, this, [this] { zoom(1 / kAuditZoomStep); });
  connect(fit_, &QAbstractButton::clicked, this, &AuditTokenChart::fitAll);
  connect(view_, &AuditTokenChartView::slotTapped, this, [this](int index) {
    if (openSpan_) openSpan_(index);
  });
  follow();
}

// The visibility is decided before the list is moved into the view. follow() comes last because it
// reads the usages back from the view.
void AuditTokenChart::setSpans(const QList<json::Json>& spans) {
  QList<AuditSpanUsage> usages = auditSpanUsages(spans);
  setVisible(!usages.isEmpty());
  view_->setUsages(std::move(usages));
  follow();
}

// The model needs the offset from before the zoom to find its anchor. After relayout() that anchor
// is turned into a new offset within the new maximum.
void AuditTokenChart::zoom(double factor) {
  const double anchor = model_->zoom(factor, view_->scrollOffset());
  view_->relayout();
  view_->scrollToOffset(model_->scrollTargetFor(anchor, view_->maxScrollOffset()));
}

void AuditTokenChart::fitAll() {
  model_->fitAll = true;
  view_->relayout();
  view_->scrollToOffset(0);
}

// Takes the toggles and the no-usage note from the model and the view, then repaints. No relayout
// is needed, as the toggles do not change the layout's width or count.
void AuditTokenChart::follow() {
  // A toggle that was refused stays as the model has it.
  input_->setChecked(model_->showInput);
  output_->setChecked(model_->showOutput);
  const bool usage = auditUsagePresent(view_->usages());
  noUsage_->setVisible(!usage);
  noUsageGap_->setVisible(!usage);
  view_->viewport()->update();
}

// ---- The span row's connector

void paintAuditTimelineConnector(QPainter& p, QSizeF size, const QColor& color, bool first,
                                 bool last) {
  // The centre joins two half lines: at 28 by 60 it is (14, 30), and a first row draws only from
  // there down to 60. A row that is both first and last shows just the dot.
  const QPointF c(size.width() / 2, size.height() / 2);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(theme::withOpacity(color, 0.55), 1.5));
  if (!first) p.drawLine(QPointF(c.x(), 0), c);
  if (!last) p.drawLine(c, QPointF(c.x(), size.height()));
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(c, 5, 5);
  // The wider, fainter disc forms a halo around the dot. It reaches from x 6 to 22 in a 28 px
  // strip, clear of the row's badge at 36.
  p.setBrush(theme::withOpacity(color, 0.16));
  p.drawEllipse(c, 8, 8);
  p.restore();
}

} // namespace yorb::agentrun
