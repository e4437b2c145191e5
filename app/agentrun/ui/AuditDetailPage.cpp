/*
 * Shows one audit as a page with a spinner, an error, a choice of targets or a scrolled report in
 * its body. The page holds no audit data itself: AuditDetailState loads it and signals each
 * change, and follow() then picks the body and refreshes the app bar. The first show starts the
 * load, while the retry, refresh and target buttons call back into the state. The report is
 * rebuilt for a new manifest or turn duration, and other span or content updates go to the blocks
 * already there. Tapping a span goes through the state, which asks the page to open the content
 * sheet.
 */
#include "agentrun/ui/AuditDetailPage.h"

#include "agentrun/ui/AuditReportViews.h"
#include "agentrun/ui/AuditSpanContentSheet.h"
#include "agentrun/ui/AuditSpanTimeline.h"
#include "agentrun/ui/AuditTokenChart.h"
#include "core/i18n/Translations.h"
#include "core/toast/SnackbarSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace yorb::agentrun {

namespace {

using json::Json;

// A target card of the selector: the agent and its state, the whole card a button.
class TargetCard : public AuditTapArea {
public:
  TargetCard(const AuditTargetCard& card, QWidget* parent) : AuditTapArea(parent) {
    const theme::Theme& t = core::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = core::plainLabel(card.title, this);
    core::applyTextStyle(title, t.text.titleSmall.withWeight(600));
    column->addWidget(title);
    column->addWidget(auditMutedLabel(card.subtitle, this));
    // Stretch 1 gives the text column all spare width, which keeps the 20 px chevron at the right
    // edge.
    row->addLayout(column, 1);
    auto* chevron = new core::IconView(theme::AppIcon::chevronRight, 20, this);
    chevron->setColor(t.palette.secondaryText);
    row->addWidget(chevron);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    // Pressed is tested before hovered, so a card that is both gets the stronger 0.10 tint and not
    // 0.05.
    p.setBrush(isDown() || isHovered()
                   ? theme::withOpacity(t.colors.primary, isDown() ? 0.10 : 0.05)
                   : t.palette.surface);
    p.setPen(QPen(t.colors.outlineVariant, 1));
    // A 1 px pen is centred on its path, so the rect is inset by half a pixel to keep the whole
    // outline inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

// Builds a frameless scroller that moves only vertically: its content is resized to the viewport's
// width and the horizontal bar stays off. The content is set later with setWidget(), which takes
// ownership and deletes the content set before.
QScrollArea* pageScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

} // namespace

AuditDetailPage::AuditDetailPage(im::ImService* service, QString sessionId, QString msgId,
                                 QWidget* parent)
    : QWidget(parent),
      state_(new AuditDetailState(service, std::move(sessionId), std::move(msgId), this)) {
  setObjectName(QStringLiteral("audit-detail-page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  appBar_ = new core::PageAppBar(i18n::tr(u"chat_audit_detail_title"), true, this);
  trailing_ = new QWidget(appBar_);
  auto* trailingRow = new QHBoxLayout(trailing_);
  trailingRow->setContentsMargins(0, 0, 12, 0);
  trailingRow->setSpacing(6);
  refresh_ = new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"common_refresh"), trailing_);
  refresh_->setObjectName(QStringLiteral("audit-detail-refresh"));
  refresh_->setFixedSize(34, 34);
  trailingRow->addWidget(refresh_);
  appBar_->setTrailing(trailing_);
  outer->addWidget(appBar_);

  body_ = new QStackedWidget(this);
  spinner_ = new QWidget(body_);
  auto* centre = new QVBoxLayout(spinner_);
  centre->addWidget(new core::CircularProgressIndicator(32, 3, spinner_), 0, Qt::AlignCenter);
  spinner_->setObjectName(QStringLiteral("audit-detail-spinner"));
  body_->addWidget(spinner_);
  errorHolder_ = new QWidget(body_);
  // Installs itself as the holder's layout and stays empty until follow() adds an error view.
  new QVBoxLayout(errorHolder_);
  errorHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  body_->addWidget(errorHolder_);
  targetsScroll_ = pageScroll(body_);
  body_->addWidget(targetsScroll_);
  reportScroll_ = pageScroll(body_);
  reportScroll_->setObjectName(QStringLiteral("audit-report"));
  body_->addWidget(reportScroll_);
  outer->addWidget(body_, 1);

  connect(refresh_, &QAbstractButton::clicked, this, [this] {
    // The button is disabled during a load as well, but only once follow() has run, so the click
    // checks the state itself.
    if (state_->loading()) return;
    core::Task<void> again = state_->refresh();
  });
  connect(state_, &AuditDetailState::changed, this, &AuditDetailPage::follow);
  connect(state_, &AuditDetailState::snackRequested, this, [](const QString& text, int ms) {
    core::requestSnackbar({QString(), text, true, ms});
  });
  connect(state_, &AuditDetailState::spanOpenRequested, this, &AuditDetailPage::openSpan);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] {
    // The blocks take the theme's colours, fonts and texts when built.
    appBar_->titleLabel()->setText(i18n::tr(u"chat_audit_detail_title"));
    // Forgetting what was shown makes follow() see a difference and rebuild the report or error
    // view, although the data is the same.
    shownManifest_.reset();
    shownError_.clear();
    follow();
  });
  // Sets the body and button before the first change signal arrives.
  follow();
}

AuditDetailPage::~AuditDetailPage() {
  // The sheet was opened on state_, so its own state is closed before the page's state is
  // detached.
  if (sheet_) sheet_->state()->close();
  state_->detach();
}

QAbstractButton* AuditDetailPage::refreshButton() const {
  return refresh_;
}

AuditSpanContentView* AuditDetailPage::openSheet() const {
  return sheet_;
}

QString AuditDetailPage::bodyKind() const {
  QWidget* current = body_->currentWidget();
  if (current == spinner_) return QStringLiteral("spinner");
  if (current == errorHolder_) return QStringLiteral("error");
  if (current == targetsScroll_) return QStringLiteral("targets");
  // The report is the last of the four stack pages, so it needs no test.
  return QStringLiteral("report");
}

void AuditDetailPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A page can be shown many times, for instance after being hidden; only the first show loads.
  if (started_) return;
  started_ = true;
  core::Task<void> loading = state_->load();
}

void AuditDetailPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), core::themeOf(this).colors.background);
}

// Brings the page in line with the state and can run any number of times. The order of the checks
// decides the body: a first load, then an error, then an open target choice, then a missing
// manifest, then the report. A reload with a manifest present skips the first check, so the report
// stays visible meanwhile.
void AuditDetailPage::follow() {
  const std::optional<Json>& manifest = state_->manifest();
  // The app bar's chip: the manifest's status, once there is a manifest with one.
  const bool chip = manifest && manifest->is_object() && manifest->contains("status");
  const Json status = chip ? json::field(*manifest, "status") : Json();
  // The chip is replaced only when the status text differs from the one kept in its property, or
  // removed when the manifest has none.
  if (!chip || !statusChip_ ||
      statusChip_->property("statusText").toString() != json::textForm(status)) {
    delete statusChip_;
    statusChip_ = nullptr;
    if (chip) {
      statusChip_ = new AuditStatusChip(status, true, trailing_);
      statusChip_->setObjectName(QStringLiteral("audit-detail-status"));
      statusChip_->setProperty("statusText", json::textForm(status));
      statusChip_->setMaximumWidth(140);
      // Index 0 puts the chip left of the refresh button.
      static_cast<QHBoxLayout*>(trailing_->layout())->insertWidget(0, statusChip_);
    }
  }
  refresh_->setEnabled(!state_->loading());

  if (state_->loading() && !manifest) {
    body_->setCurrentWidget(spinner_);
    return;
  }
  if (const std::optional<QString>& error = state_->error()) {
    // The same error text keeps its view; a different one replaces it.
    if (!errorView_ || shownError_ != *error) {
      delete errorView_;
      shownError_ = *error;
      errorView_ = new AuditErrorView(
          *error, [this] { core::Task<void> again = state_->load(); }, errorHolder_);
      errorHolder_->layout()->addWidget(errorView_);
    }
    body_->setCurrentWidget(errorHolder_);
    return;
  }
  if (!state_->targets().isEmpty() && !state_->agent()) {
    buildTargets();
    body_->setCurrentWidget(targetsScroll_);
    return;
  }
  // Reached when nothing is loaded, failed or awaiting a choice, as before the first show.
  if (!manifest) {
    body_->setCurrentWidget(spinner_);
    return;
  }
  // The manifest is compared by value, so a change signal that leaves it equal keeps the existing
  // widgets.
  if (!shownManifest_ || *shownManifest_ != *manifest) buildReport();
  // Blocks that follow the spans and contents without a rebuild.
  const QList<Json>& spans = state_->spans();
  if (spans.size() != shownSpans_) {
    shownSpans_ = spans.size();
    chart_->setSpans(spans);
    // Both sides use -1 for no duration. A header built without one holds -1, so if later spans
    // give 4200 the values differ and the report is rebuilt; if they still give none, -1 equals -1
    // and the header stays.
    if (header_ &&
        turnDurationMs(spans).value_or(-1) != header_->property("durationMs").toLongLong()) {
      buildReport();
      chart_->setSpans(spans);
    }
  }
  timeline_->sync();
  if (contentSection_) contentSection_->sync();
  body_->setCurrentWidget(reportScroll_);
}

void AuditDetailPage::buildTargets() {
  const AuditTargetSelector selector = state_->buildTargetSelector();
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("audit-target-selector"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  column->addWidget(auditMutedLabel(selector.hint, list));
  int index = 0;
  for (const AuditTargetCard& card : selector.cards) {
    auto* tile = new TargetCard(card, list);
    tile->setObjectName(QStringLiteral("audit-target-%1").arg(index++));
    tile->setProperty("agentId", card.agentId);
    // Copied because the card belongs to the local selector, which is gone by the time of a click.
    const QString agentId = card.agentId;
    connect(tile, &AuditTapArea::clicked, this,
            [this, agentId] { core::Task<void> choosing = state_->selectTarget(agentId); });
    column->addWidget(tile);
  }
  column->addStretch(1);
  // Deletes the cards of the previous call.
  targetsScroll_->setWidget(list);
  targets_ = list;
}

void AuditDetailPage::buildReport() {
  shownManifest_ = state_->manifest();
  const QList<AuditReportSection> sections = state_->buildReport();
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(14);
  // The old blocks are deleted by setWidget() below, so no pointer to them may remain. follow()
  // uses chart_ and timeline_ unconditionally, so the sections must include both; the header and
  // content section may be absent.
  header_ = nullptr;
  chart_ = nullptr;
  timeline_ = nullptr;
  contentSection_ = nullptr;
  for (const AuditReportSection& section : sections) {
    switch (section.kind) {
    case AuditReportSectionKind::Header:
      header_ = new AuditReportHeader(section.header, list);
      column->addWidget(header_);
      break;
    case AuditReportSectionKind::SectionTitle:
      column->addWidget(auditSectionTitle(section.title, list));
      break;
    case AuditReportSectionKind::StatisticsGrid:
      column->addWidget(new AuditStatisticsGrid(section.statistics, list));
      break;
    case AuditReportSectionKind::TokenChart: {
      // The guarded pointer turns null if the state is destroyed before the chart.
      QPointer<AuditDetailState> state(state_);
      // The model belongs to the page and is passed by address, so every rebuilt chart works on
      // the same one.
      chart_ = new AuditTokenChart(
          &chartModel_,
          [state](int index) {
            // The index is checked against the current spans at the time of the tap: with 3 spans,
            // 0 to 2 open one, while -1 and 3 do nothing.
            if (state && index >= 0 && index < state->spans().size())
              state->openSpan(state->spans().at(index));
          },
          list);
      chart_->setSpans(state_->spans());
      column->addWidget(chart_);
      break;
    }
    case AuditReportSectionKind::SpanTimeline:
      timeline_ = new AuditSpanTimeline(state_, list);
      column->addWidget(timeline_);
      break;
    case AuditReportSectionKind::CaptureNotice:
      column->addWidget(auditCaptureNotice(list));
      break;
    case AuditReportSectionKind::QualitySection:
      column->addWidget(new AuditQualitySection(section.quality, list));
      break;
    case AuditReportSectionKind::ContentSection:
      contentSection_ = new AuditContentSection(section.contentRefs, state_, list);
      column->addWidget(contentSection_);
      break;
    }
  }
  column->addStretch(1);
  // The header shows the turn span's duration: a later span page can bring it.
  if (header_)
    header_->setProperty("durationMs", qlonglong(turnDurationMs(state_->spans()).value_or(-1)));
  // Records the count the chart was just given, so follow() does not pass the same spans again.
  shownSpans_ = state_->spans().size();
  // Read before the content is swapped and set again afterwards, so a rebuild keeps the reader's
  // place; the scroll bar limits it to the new range if the report became shorter.
  const int scrolled = reportScroll_->verticalScrollBar()->value();
  reportScroll_->setWidget(list);
  reportScroll_->verticalScrollBar()->setValue(scrolled);
}

void AuditDetailPage::openSpan(const Json& span) {
  // One sheet at a time: further requests are dropped while one is open.
  if (sheet_) return;
  sheet_ = showAuditSpanContentSheet(this, state_, span);
}

} // namespace yorb::agentrun
