// The audit detail page against the local service stand-in's seeded turn, pressed through the
// window as a pointer does: the target choice, the report with its header, statistics, quality
// and 120 spans paged by the load-more button, the token chart zoomed and tapped on a bar, the
// span content sheet with the 300 000-byte prompt fetched in place and copied as JSON, and a
// failing content with its retry. Grabbed light and dark, wide and narrow.
#include "DevService.h"
#include "ImTestSupport.h"
#include "ScreenGallery.h"
#include "SnackbarCapture.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agentrun/ui/AuditDetailPage.h"
#include "agentrun/ui/AuditJsonView.h"
#include "agentrun/ui/AuditReportViews.h"
#include "agentrun/ui/AuditSpanContentSheet.h"
#include "agentrun/ui/AuditSpanTimeline.h"
#include "agentrun/ui/AuditTokenChart.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using agentrun::AuditDetailPage;

namespace {

// The height a layout gives a content line of its width.
inline int laidOutHeight(const yorb::agentrun::AuditContentLine* line) {
  return line->hasHeightForWidth() ? line->heightForWidth(line->width())
                                   : line->sizeHint().height();
}

QByteArray seed() {
  const Json audited{{"msg_id", "700001"},
                     {"session_id", "s_writer"},
                     {"sender_id", "1001"},
                     {"sender_type", 1},
                     {"msg_type", 1},
                     {"content", "Shorten this."},
                     {"extra", {{"audit", {{"enabled", true}, {"scope", "turn"}}}}},
                     {"created_at", 1766200000000}};
  return DevService::seedWithSession(Json{{"session_id", "s_writer"},
                                          {"type", "private"},
                                          {"peer_id", "a_writer"},
                                          {"peer_type", 2},
                                          {"updated_at", 1766200000000},
                                          {"messages", {audited}}});
}

} // namespace

class AuditDetailPageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DevService> svc_;
  std::unique_ptr<ImHarness> h_;
  std::unique_ptr<QWidget> window_;
  QPointer<AuditDetailPage> page_;

  void open(QSize size = {1280, 800}) {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new AuditDetailPage(h_->im.get(), "s_writer", "700001", window_.get());
    layout->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Chooses the writer among the two targets of the seeded turn, by a press on its card.
  void chooseWriter() {
    QTRY_COMPARE_WITH_TIMEOUT(page_->bodyKind(), QStringLiteral("targets"), 10000);
    QWidget* writer = nullptr;
    for (QWidget* card : page_->targetSelector()->findChildren<agentrun::AuditTapArea*>())
      if (card->property("agentId").toString() == u"a_writer") writer = card;
    QVERIFY(writer);
    QTRY_VERIFY(pointerReaches(writer));
    QVERIFY(clickAsUser(writer));
    QTRY_COMPARE_WITH_TIMEOUT(page_->bodyKind(), QStringLiteral("report"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(page_->timeline()->rows().size(), 50, 10000);
  }
  // Presses a widget inside the report once it is scrolled into view and laid out.
  void pressInReport(QWidget* widget) {
    // New rows are laid out first, so the widget is where the press lands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    page_->reportScroll()->ensureWidgetVisible(widget, 0, 40);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTRY_VERIFY(pointerReaches(widget));
    QVERIFY(clickAsUser(widget));
  }
  agentrun::AuditSpanContentView* sheet() const { return page_->openSheet(); }
  template <class T> T* inSheet(const QString& name) const {
    return sheet() ? sheet()->findChild<T*>(name) : nullptr;
  }

private Q_SLOTS:
  void init() {
    applyScreenLook({});
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY(svc_->isRunning());
    const auto login = svc_->request("POST", QStringLiteral("/v1/auth/login"),
                                     Json{{"account", DevService::alice().username.toStdString()},
                                          {"password", DevService::alice().password.toStdString()},
                                          {"device_id", "test-device"},
                                          {"platform", "linux"}});
    h_ = std::make_unique<ImHarness>(false);
    h_->auth->token = QString::fromStdString(login.data().value("access_token", ""));
    h_->im->startConnection(svc_->wsUrl().toString());
    QTRY_VERIFY_WITH_TIMEOUT(h_->im->isAuthenticated(), 10000);
  }
  void cleanup() {
    window_.reset();
    h_.reset();
    svc_.reset();
    applyScreenLook({});
  }

  void theReportShowsTheTurnAndPagesItsSpans() {
    SnackbarCapture snacks;
    open();
    chooseWriter();
    const agentrun::AuditReportHeader* header = page_->header();
    QVERIFY(header);
    // The seed's start is a number of milliseconds, no ISO date-time.
    QCOMPARE(header->footerText(), i18n::tr(u"chat_audit_detail_time_missing") +
                                       QStringLiteral("  ·  audit_demo_920001"));
    QStringList chips;
    for (const agentrun::AuditChip* chip : header->chips())
      chips << chip->text();
    QCOMPARE(chips, QStringList({"Claude", "claude-sonnet-4"}));
    QCOMPARE(header->findChild<QLabel*>("audit-report-duration")->text(), QStringLiteral("48.20s"));
    QCOMPARE(page_->statusChip()->text(), i18n::tr(u"chat_audit_detail_status_running"));
    auto* inputTotal = page_->findChild<QWidget*>("audit-stat-chat_audit_detail_stat_input_token");
    QVERIFY(inputTotal);
    QCOMPARE(inputTotal->findChild<QLabel*>("audit-stat-value")->text(), QStringLiteral("95,400"));
    // The seed's quality map names none of the six rows.
    QCOMPARE(page_->findChild<agentrun::AuditQualitySection*>()->chip()->text(),
             i18n::tr(u"chat_audit_detail_status_partial"));
    QVERIFY(page_->contentSection());

    // The copy button copies the whole id and confirms it.
    pressInReport(header->copyButton());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("audit_demo_920001"));
    QCOMPARE(snacks.last().message, i18n::tr(u"chat_audit_id_copied"));
    QCOMPARE(snacks.last().durationMs, 4000);

    agentrun::AuditSpanTimeline* timeline = page_->timeline();
    for (int page = 0; page < 2; ++page) {
      QVERIFY(timeline->loadMoreButton()->isVisible());
      pressInReport(timeline->loadMoreButton());
      QTRY_COMPARE_WITH_TIMEOUT(timeline->rows().size(), page == 0 ? 100 : 120, 10000);
    }
    QTRY_VERIFY(!timeline->loadMoreButton()->isVisible());
    QCOMPARE(timeline->rows().first()->title(), QStringLiteral("turn"));
    QCOMPARE(page_->chart()->view()->usages().size(), 120);
    QCOMPARE(svc_->receivedFrames("audit_list_spans").size(), std::size_t(3));

    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        window_->resize(size);
        page_->reportScroll()->verticalScrollBar()->setValue(0);
        QVERIFY(!grabScreen(window_.get(), "agentrun", screenName("audit-detail", look), size,
                            look.dark)
                     .isEmpty());
      }
    }
  }

  void theChartZoomsAndOpensTheTappedSpan() {
    open();
    chooseWriter();
    agentrun::AuditTokenChart* chart = page_->chart();
    agentrun::AuditTokenChartView* view = chart->view();
    page_->reportScroll()->ensureWidgetVisible(chart, 0, 40);
    QTRY_VERIFY(pointerReaches(chart->zoomInButton()));
    const double fit = page_->chartModel().fitSlot();
    QVERIFY(page_->chartModel().fitAll);
    for (int i = 0; i < 3; ++i)
      QVERIFY(clickAsUser(chart->zoomInButton()));
    QVERIFY(!page_->chartModel().fitAll);
    QCOMPARE(page_->chartModel().slotWidth,
             qMin(92.0, fit * agentrun::kAuditZoomStep * agentrun::kAuditZoomStep *
                            agentrun::kAuditZoomStep));
    QVERIFY(view->maxScrollOffset() > 0);
    // The zoom kept the centre: the slot that was under it still is.
    const double centreSlot =
        (view->scrollOffset() + view->viewport()->width() / 2.0 - 12) / page_->chartModel().slot();
    QVERIFY2(qAbs(centreSlot - 25.0) < 1.5, qPrintable(QString::number(centreSlot)));

    // A scroll repaints the slots in view and nothing else.
    const int paints = view->paintCount();
    view->scrollToOffset(view->maxScrollOffset());
    QTRY_VERIFY(view->paintCount() > paints);
    const agentrun::AuditSlotRange range = view->lastPaintedSlots();
    QCOMPARE(range.last, 49);
    // Only the slots in the viewport (and one partly in view at each end).
    QVERIFY(range.last - range.first + 1 <=
            int(view->viewport()->width() / page_->chartModel().slot()) + 2);

    // Hiding the only series is refused.
    QVERIFY(clickAsUser(chart->outputToggle()));
    QVERIFY(!page_->chartModel().showOutput);
    QVERIFY(clickAsUser(chart->inputToggle()));
    QVERIFY(page_->chartModel().showInput);
    QVERIFY(chart->inputToggle()->isChecked());
    QVERIFY(clickAsUser(chart->outputToggle()));

    for (const ScreenLook& look : allScreenLooks()) {
      if (look.locale != u"en_US") continue;
      applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        window_->resize(size);
        page_->reportScroll()->ensureWidgetVisible(chart, 0, 40);
        QVERIFY(!grabScreen(window_.get(), "agentrun", screenName("audit-chart-zoomed", look), size,
                            look.dark)
                     .isEmpty());
      }
    }
    applyScreenLook({});
    window_->resize(1280, 800);
    // The theme changes built the report again: the chart is a new one on the same settings.
    chart = page_->chart();
    view = chart->view();
    QVERIFY(!page_->chartModel().fitAll);

    // A press on the last bar in view opens that span's sheet.
    page_->reportScroll()->ensureWidgetVisible(chart, 0, 40);
    view->scrollToOffset(view->maxScrollOffset());
    QCoreApplication::processEvents();
    const double slot = page_->chartModel().slot();
    const int index = 48;
    const double x = 12 + index * slot + slot / 2 - view->scrollOffset();
    QVERIFY(clickAsUser(view->viewport(), QPoint(int(x), 120)));
    QTRY_VERIFY(sheet());
    QCOMPARE(inSheet<QLabel>("audit-span-sheet-subtitle")->text(),
             QStringLiteral("read_file · tool_call"));
    QVERIFY(sheet()->jsonView()->lineTexts().contains(QStringLiteral("  \"span_id\": \"sp_48\",")));
    QVERIFY(!sheet()->loadingBar()->isVisible());
    QVERIFY(sheet()->copyButton()->isEnabled());
  }

  void theSheetFetchesTheSpansContentAndCopiesItsJson() {
    SnackbarCapture snacks;
    open();
    chooseWriter();
    // The second row (span 1) names the prompt by its content id.
    agentrun::AuditSpanRow* row = page_->timeline()->rows().at(1);
    pressInReport(row);
    QTRY_VERIFY(sheet());
    agentrun::AuditSpanContentView* view = sheet();
    QCOMPARE(view->state()->pendingIds(), QStringList({"c_demo_prompt"}));
    QTRY_VERIFY_WITH_TIMEOUT(!view->state()->loading(), 15000);
    QVERIFY(!view->loadingBar()->isVisible());
    QVERIFY(!view->errorRow()->isVisible());
    QCOMPARE(svc_->receivedFrames("audit_get_content_chunk").size(), std::size_t(3));

    const QString path = QStringLiteral("$.content_refs[0].content");
    agentrun::AuditContentLine* line = view->jsonView()->contentLine(path);
    QVERIFY(line);
    QTRY_VERIFY(line->isCollapsible());
    QVERIFY(!line->isExpanded());
    QCOMPARE(line->valueLabel()->objectName(), QStringLiteral("audit-span-content-value:") + path);
    QCOMPARE(line->valueLabel()->text().count(QLatin1Char('\n')), 7);
    QVERIFY(line->valueLabel()->text().endsWith(QChar(0x2026)));
    QCOMPARE(line->toggleButton()->objectName(),
             QStringLiteral("audit-span-content-toggle:") + path);

    for (const ScreenLook& look : allScreenLooks()) {
      // The sheet of each look is opened in it, as a user opens it; its contents are loaded.
      QVERIFY(clickAsUser(sheet()->closeButton()));
      QTRY_VERIFY(!sheet());
      applyScreenLook(look);
      window_->resize(1280, 800);
      pressInReport(page_->timeline()->rows().at(1));
      QTRY_VERIFY(sheet() && !sheet()->state()->loading());
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        window_->resize(size);
        QVERIFY(!grabScreen(window_.get(), "agentrun", screenName("audit-span-sheet", look), size,
                            look.dark)
                     .isEmpty());
      }
    }
    QVERIFY(clickAsUser(sheet()->closeButton()));
    QTRY_VERIFY(!sheet());
    applyScreenLook({});
    window_->resize(1280, 800);
    pressInReport(page_->timeline()->rows().at(1));
    QTRY_VERIFY(sheet() && !sheet()->state()->loading());
    // The contents came from the page's loads: no further chunk was asked for.
    QCOMPARE(svc_->receivedFrames("audit_get_content_chunk").size(), std::size_t(3));
    view = sheet();
    line = view->jsonView()->contentLine(path);

    // The lines were built again for the theme: press once the line has its height.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTRY_COMPARE(line->height(), laidOutHeight(line));
    view->scrollArea()->ensureWidgetVisible(line->toggleButton());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTRY_VERIFY(pointerReaches(line->toggleButton()));
    QVERIFY(clickAsUser(line->toggleButton()));
    QVERIFY(line->isExpanded());
    QVERIFY(line->valueLabel()->text().size() > 300000);
    QCOMPARE(line->toggleButton()->text(), i18n::tr(u"common_collapse"));
    for (const bool dark : {false, true}) {
      applyScreenLook({dark});
      // The sheet opened in the light look: its texts follow the new one.
      const theme::Theme& t = theme::ThemeState::instance().current();
      QCOMPARE(inSheet<QLabel>("audit-span-sheet-title")->palette().color(QPalette::WindowText),
               t.palette.text);
      QCOMPARE(inSheet<QLabel>("audit-span-sheet-subtitle")->palette().color(QPalette::WindowText),
               t.palette.secondaryText);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        window_->resize(size);
        QVERIFY(!grabScreen(window_.get(), "agentrun", screenName("audit-json-expanded", {dark}),
                            size, dark)
                     .isEmpty());
      }
    }
    applyScreenLook({});
    window_->resize(1280, 800);
    // The expanded line stays expanded through the theme's rebuilds of the lines.
    line = view->jsonView()->contentLine(path);
    QVERIFY(line->isExpanded());

    QVERIFY(view->copyButton()->isEnabled());
    QVERIFY(clickAsUser(view->copyButton()));
    const QString copied = QGuiApplication::clipboard()->text();
    const Json parsed = Json::parse(copied.toStdString(), nullptr, false);
    QVERIFY(parsed.is_object());
    QCOMPARE(parsed["content_refs"][0]["content"].get<std::string>().size(), std::size_t(300000));
    QVERIFY(copied.contains(QStringLiteral("\n  \"content_refs\": [\n")));
    QCOMPARE(snacks.last().message, i18n::tr(u"chat_audit_detail_json_copied"));

    QVERIFY(clickAsUser(view->closeButton()));
    QTRY_VERIFY(!sheet());
  }

  void aFailedContentIsRetried() {
    open();
    chooseWriter();
    QVERIFY(svc_->scriptSocketReply(
        "audit_get_content_chunk",
        Json{{"cmd", "audit_get_content_chunk_resp"},
             {"payload", {{"error_code", "AUDIT_GONE"}, {"error_message", "content expired"}}}}));
    pressInReport(page_->timeline()->rows().at(1));
    QTRY_VERIFY(sheet());
    agentrun::AuditSpanContentView* view = sheet();
    QTRY_VERIFY_WITH_TIMEOUT(view->errorRow()->isVisible(), 10000);
    QVERIFY(view->errorText()->text().contains(
        QStringLiteral("c_demo_prompt: AUDIT_GONE: content expired")));
    QVERIFY(!view->copyButton()->isEnabled());
    QVERIFY(!view->jsonView()->contentLine("$.content_refs[0].content"));
    QTRY_VERIFY(pointerReaches(view->retryButton()));
    QVERIFY(clickAsUser(view->retryButton()));
    QTRY_VERIFY_WITH_TIMEOUT(!view->state()->loading(), 15000);
    QVERIFY(!view->errorRow()->isVisible());
    QVERIFY(view->copyButton()->isEnabled());
    QVERIFY(view->jsonView()->contentLine("$.content_refs[0].content"));
  }
};

YORB_TEST(AuditDetailPageTest)
#include "AuditDetailPageTest.moc"
