/*
 * Shows the content of one audit span as JSON in a sheet at the bottom of the window. The opening
 * function builds the view inside a modal route, and the view hands the span to its state object,
 * which resolves the content and reports progress through a change signal. Each such signal leads
 * back to one method that redraws the loading bar, error row, copy button and JSON from the state.
 * Loading begins only after the view has first been shown. The close button, a dismissed route and
 * the view's destruction all end in closing the state, so that close has to tolerate being called
 * more than once.
 */
#include "agentrun/ui/AuditSpanContentSheet.h"

#include "agentrun/ui/AuditJsonView.h"
#include "agentrun/ui/AuditReportViews.h"
#include "core/i18n/Translations.h"
#include "core/toast/SnackbarSink.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::agentrun {

namespace {

using json::Json;

constexpr int kSheetMaxWidth = 640;
constexpr qreal kSheetHeightFraction = 0.82;

// Text for the box with the inverse tint, so the choice runs against the theme: near-black on a
// dark theme, near-white on a light one.
QColor inverseText(const theme::Theme& t) {
  return t.isDark() ? QColor(0x1F, 0x21, 0x26) : QColor(0xF2, 0xF3, 0xF5);
}

// Sizes the sheet for the window: at most 640 wide (as every sheet), 82 % of its height.
class SpanSheetHolder : public QWidget, public core::WindowFitting {
public:
  explicit SpanSheetHolder(core::BottomSheetPanel* panel) : panel_(panel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(panel);
    row->addStretch();
  }

  // The size follows from the window alone. A window of 1000 x 720 gives a panel 640 wide and 590
  // high (590.4 cut to an int), while one 360 wide gives a panel of the full 360.
  void fitWindow(QSize window) override {
    panel_->setFixedWidth(qMin(window.width(), kSheetMaxWidth));
    panel_->setFixedHeight(int(window.height() * kSheetHeightFraction));
    core::invalidateLayouts(this);
  }
  // The wrapping labels inside must not drive the sheet's height, so the holder reports the fixed
  // size that fitWindow gave the panel.
  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override { return {panel_->width(), panel_->height()}; }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Beside the panel is the barrier: a press there dismisses the sheet.
    if (!panel_->geometry().contains(event->position().toPoint())) {
      // Works only while the holder is a direct child of the route. With any other parent the cast
      // gives null and the press is swallowed without closing anything.
      if (auto* route = qobject_cast<core::ModalRoute*>(parentWidget())) route->dismiss();
      return;
    }
    QWidget::mousePressEvent(event);
  }

private:
  core::BottomSheetPanel* panel_;
};

} // namespace

AuditSpanContentView::AuditSpanContentView(AuditDetailState* detail, const Json& span,
                                           QWidget* parent)
    : QWidget(parent), state_(new AuditSpanContentState(detail, this)) {
  setObjectName(QStringLiteral("audit-span-content-sheet"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 12);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  const core::ThemedLabel::StylePicker mutedText = [](const theme::Theme& t) {
    return t.text.bodySmall.withColor(t.palette.secondaryText);
  };
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  // Themed labels: a colour set once on a plain label is undone when the application style
  // sheet is applied again for a new look.
  title_ = new core::ThemedLabel(
      i18n::tr(u"chat_audit_detail_span_sheet_title"),
      [](const theme::Theme& t) {
        return t.text.titleMedium.withWeight(700).withColor(t.palette.text);
      },
      this);
  title_->setObjectName(QStringLiteral("audit-span-sheet-title"));
  titles->addWidget(title_);
  // A span with the name "search" and the kind "tool" reads "search · tool". Without a kind only
  // the name is left, and an empty name falls back to a translated title.
  QString subtitle = json::textForm(json::field(span, "name"));
  if (subtitle.isEmpty()) subtitle = i18n::tr(u"chat_audit_detail_span_fallback_title");
  const QString kind = json::textForm(json::field(span, "kind"));
  if (!kind.isEmpty()) subtitle += QStringLiteral(" · ") + kind;
  subtitle_ = new core::ThemedLabel(subtitle, mutedText, this);
  subtitle_->setWordWrap(true);
  subtitle_->setObjectName(QStringLiteral("audit-span-sheet-subtitle"));
  titles->addWidget(subtitle_);
  header->addLayout(titles, 1);
  auto* close = new core::IconButton(auditIcon(0xE16A), i18n::tr(u"common_close"), this);
  close->setObjectName(QStringLiteral("audit-span-sheet-close"));
  connect(close, &QAbstractButton::clicked, this, [this] {
    // The state is closed before the route is asked to go, and also when no closer has been set.
    state_->close();
    if (closer_) closer_();
  });
  close_ = close;
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The inner widget takes the width of the viewport, so long labels wrap there instead of needing
  // a horizontal scroll bar.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* inner = new QWidget;
  inner->setAutoFillBackground(false);
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(0, 0, 0, 0);
  innerColumn->setSpacing(10);
  auto* box = new AuditTintBox(AuditTintBox::Tint::inverse, 1, 0, 14, inner);
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(14, 12, 14, 12);
  boxColumn->setSpacing(8);
  loading_ = new QProgressBar(box);
  loading_->setObjectName(QStringLiteral("audit-span-content-loading"));
  // An empty range turns the bar into a busy indicator, as no share of progress is shown.
  loading_->setRange(0, 0);
  loading_->setTextVisible(false);
  loading_->setFixedHeight(3);
  boxColumn->addWidget(loading_);

  errorRow_ = new QWidget(box);
  errorRow_->setObjectName(QStringLiteral("audit-span-content-error"));
  auto* errorLine = new QHBoxLayout(errorRow_);
  errorLine->setContentsMargins(0, 0, 0, 0);
  errorLine->setSpacing(8);
  auto* errorIcon = new core::IconView(auditIcon(0xE238), 18, errorRow_);
  errorIcon->setColor(t.colors.error);
  errorLine->addWidget(errorIcon, 0, Qt::AlignTop);
  errorText_ = new core::ThemedLabel(
      QString(), [](const theme::Theme& t) { return t.text.bodySmall.withColor(inverseText(t)); },
      errorRow_);
  errorText_->setWordWrap(true);
  // An error message may contain angle brackets, which must appear as text and not be read as
  // markup.
  errorText_->setTextFormat(Qt::PlainText);
  // Room for three lines: with a line spacing of 16 the limit is 50 pixels.
  errorText_->setMaximumHeight(QFontMetrics(errorText_->font()).lineSpacing() * 3 + 2);
  errorLine->addWidget(errorText_, 1);
  auto* retry = new AuditTextButton(std::nullopt, i18n::tr(u"common_retry"), errorRow_);
  retry->setObjectName(QStringLiteral("audit-span-content-retry"));
  connect(retry, &QAbstractButton::clicked, this,
          [this] { core::Task<void> again = state_->retryFailed(); });
  retry_ = retry;
  errorLine->addWidget(retry, 0, Qt::AlignTop);
  boxColumn->addWidget(errorRow_);

  QFont mono = theme::monospaceFontFor(t.text.bodySmall);
  // The JSON view is given a plain font and colour rather than a style picker, so restyle has to
  // hand it new ones whenever the theme changes.
  json_ = new AuditJsonView(mono, inverseText(t), box);
  boxColumn->addWidget(json_);
  innerColumn->addWidget(box);
  note_ = new core::ThemedLabel(i18n::tr(u"chat_audit_detail_span_sheet_note"), mutedText, inner);
  note_->setWordWrap(true);
  innerColumn->addWidget(note_);
  innerColumn->addStretch(1);
  scroll_->setWidget(inner);
  column->addWidget(scroll_, 1);

  copy_ = new AuditTextButton(0xEF86, i18n::tr(u"chat_audit_detail_copy_full_json"), this);
  copy_->setObjectName(QStringLiteral("audit-span-copy-json"));
  copy_->setFilled(true);
  copy_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  copy_->setMinimumHeight(44);
  connect(copy_, &QAbstractButton::clicked, this, &AuditSpanContentView::copyFullJson);
  column->addWidget(copy_);

  // Connected before start, so that a change reported during start is not lost. The call to follow
  // at the end sets the first picture even if nothing was reported.
  connect(state_, &AuditSpanContentState::changed, this, &AuditSpanContentView::follow);
  connect(state_, &AuditSpanContentState::snackRequested, this, [](const QString& text, int ms) {
    core::requestSnackbar({QString(), text, true, ms});
  });
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &AuditSpanContentView::restyle);
  restyle();
  state_->start(span);
  follow();
}

void AuditSpanContentView::restyle() {
  const theme::Theme& t = core::themeOf(this);
  // The texts as well: the language may have changed with the look.
  title_->setText(i18n::tr(u"chat_audit_detail_span_sheet_title"));
  note_->setText(i18n::tr(u"chat_audit_detail_span_sheet_note"));
  copy_->setText(i18n::tr(u"chat_audit_detail_copy_full_json"));
  json_->setStyle(theme::monospaceFontFor(t.text.bodySmall), inverseText(t));
}

AuditSpanContentView::~AuditSpanContentView() {
  state_->close();
}

void AuditSpanContentView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown again after being hidden, but the batch is to be started once only.
  if (started_) return;
  started_ = true;
  // The batch starts after the first frame, and only when the sheet is still there then.
  QPointer<AuditSpanContentView> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self && self->state_->shown()) core::Task<void> batch = self->state_->loadPending();
  });
}

// Loading and failure are read separately, so the bar and the error row can be visible together.
void AuditSpanContentView::follow() {
  loading_->setVisible(state_->loading());
  const bool failed = !state_->errors().isEmpty();
  errorRow_->setVisible(failed);
  if (failed)
    errorText_->setText(i18n::tr(u"chat_audit_detail_content_load_failed",
                                 {{QStringLiteral("error"), state_->errorSummary()}}));
  copy_->setEnabled(state_->canCopy());
  // The lines are built again only when the resolved span changed.
  const QString text = auditSpanJsonText(state_->resolvedSpan());
  if (text != shownJson_) {
    shownJson_ = text;
    json_->setValue(state_->resolvedSpan());
  }
}

void AuditSpanContentView::copyFullJson() {
  // The button's enabled state is only as fresh as the last follow, so the state is asked again
  // here.
  if (!state_->canCopy()) return;
  state_->copyJson(auditSpanJsonText(state_->resolvedSpan()));
}

// Returns null when no route was opened. The builder captures the locals and parameters by
// reference, so it must run before openRootRoute returns and must not be kept for later.
AuditSpanContentView* showAuditSpanContentSheet(const QWidget* context, AuditDetailState* detail,
                                                const Json& span) {
  AuditSpanContentView* made = nullptr;
  core::DialogBuilder builder = [&](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* view = new AuditSpanContentView(detail, span);
    // The guarded pointer turns the closer into a no-op once the route has been deleted.
    view->setCloser([route = QPointer<core::ModalRoute>(route)] {
      if (route) route->dismiss();
    });
    made = view;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));
    // The view takes all the height left under the drag handle, and its scroll area absorbs what
    // the content does not fit into.
    column->addWidget(view, 1);
    auto* panel = new core::BottomSheetPanel(body, nullptr);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 8, 0, 0);
    outer->addWidget(body);
    // Covers dismissals that bypass the close button, such as a press beside the panel. With the
    // view as context the connection ends with it, so the captured pointer is not used after the
    // view is gone.
    QObject::connect(route, &core::ModalRoute::closed, view,
                     [view](const std::any&) { view->state()->close(); });
    return new SpanSheetHolder(panel);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  return route ? made : nullptr;
}

} // namespace yorb::agentrun
