#pragma once

// The audit detail page of one turn (the session id and the id of the user's message that started
// it), opened from that message's audit badge: a spinner until the manifest comes, the error view
// with a retry, the target selector when the turn has several agents, else the report: header,
// statistics, token chart, span timeline, capture notice, quality and content references. A tap on
// a span (a row or a chart bar) opens its content sheet. The page starts its load when first shown.

#include "agentrun/AuditDetailState.h"
#include "agentrun/AuditViewRules.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace yorb::core {
class IconButton;
class PageAppBar;
} // namespace yorb::core

namespace yorb::im {
class ImService;
}

namespace yorb::agentrun {

class AuditContentSection;
class AuditErrorView;
class AuditReportHeader;
class AuditSpanContentView;
class AuditSpanTimeline;
class AuditStatusChip;
class AuditTokenChart;

class AuditDetailPage : public QWidget {
  Q_OBJECT
public:
  AuditDetailPage(im::ImService* service, QString sessionId, QString msgId,
                  QWidget* parent = nullptr);
  ~AuditDetailPage() override;

  AuditDetailState* state() const { return state_; }
  core::PageAppBar* appBar() const { return appBar_; }
  AuditStatusChip* statusChip() const { return statusChip_; }
  QAbstractButton* refreshButton() const;
  // What the body shows now: "spinner", "error", "targets" or "report".
  QString bodyKind() const;
  QScrollArea* reportScroll() const { return reportScroll_; }
  AuditReportHeader* header() const { return header_; }
  AuditTokenChart* chart() const { return chart_; }
  AuditSpanTimeline* timeline() const { return timeline_; }
  AuditContentSection* contentSection() const { return contentSection_; }
  AuditErrorView* errorView() const { return errorView_; }
  QWidget* targetSelector() const { return targets_; }
  AuditSpanContentView* openSheet() const;
  const AuditTokenChartModel& chartModel() const { return chartModel_; }

protected:
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;

private:
  void follow();
  void buildReport();
  void buildTargets();
  void openSpan(const json::Json& span);

  AuditDetailState* state_;
  core::PageAppBar* appBar_;
  QWidget* trailing_;
  AuditStatusChip* statusChip_ = nullptr;
  core::IconButton* refresh_;
  QStackedWidget* body_;
  QWidget* spinner_;
  QWidget* errorHolder_;
  AuditErrorView* errorView_ = nullptr;
  QString shownError_;
  QScrollArea* targetsScroll_;
  QWidget* targets_ = nullptr;
  QScrollArea* reportScroll_;
  AuditReportHeader* header_ = nullptr;
  AuditTokenChart* chart_ = nullptr;
  AuditSpanTimeline* timeline_ = nullptr;
  AuditContentSection* contentSection_ = nullptr;
  std::optional<json::Json> shownManifest_;
  qsizetype shownSpans_ = -1;
  AuditTokenChartModel chartModel_;
  QPointer<AuditSpanContentView> sheet_;
  bool started_ = false;
};

} // namespace yorb::agentrun
