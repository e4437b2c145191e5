// The JSON view's content lines at a given width: a short text stays one line without a button,
// a text of more than 8 lines or with an overwide word collapses to 8 lines with an ellipsis, the
// button expands it (an overwide one into a sideways scroller, keeping the value's key), and a
// wider view can make the button go again.
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agentrun/ui/AuditJsonView.h"
#include "agentrun/ui/AuditReportViews.h"
#include "core/theme/TextStyles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::agentrun;
using OJson = nlohmann::ordered_json;

// The height a layout gives a content line of its width.
inline int laidOutHeight(const yorb::agentrun::AuditContentLine* line) {
  return line->hasHeightForWidth() ? line->heightForWidth(line->width())
                                   : line->sizeHint().height();
}

class AuditJsonViewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window_;
  AuditJsonView* view_ = nullptr;

  void show(const OJson& value, int width) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    view_ = new AuditJsonView(theme::monospaceFontFor(theme::TextStyle().withSize(12)), Qt::black,
                              window_.get());
    view_->setValue(value);
    column->addWidget(view_);
    column->addStretch(1);
    window_->resize(width, 900);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

private Q_SLOTS:
  void init() { test::applyScreenLook({}); }
  void cleanup() { window_.reset(); }

  void contentLinesCollapseByLinesAndWidth_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("collapsible");
    QTest::addColumn<bool>("overwide");
    QTest::newRow("short with two line breaks")
        << QStringLiteral("one\ntwo\nthree") << false << false;
    QString many;
    for (int i = 0; i < 200; ++i)
      many += QStringLiteral("word%1 ").arg(i);
    QTest::newRow("more than eight lines") << many << true << false;
    QTest::newRow("one overwide word") << QString(600, QLatin1Char('x')) << true << true;
  }
  void contentLinesCollapseByLinesAndWidth() {
    QFETCH(QString, text);
    QFETCH(bool, collapsible);
    QFETCH(bool, overwide);
    show(OJson{{"input", OJson::array({OJson{{"content", text.toStdString()}}})}}, 400);
    AuditContentLine* line = view_->contentLine(QStringLiteral("$.input[0].content"));
    QVERIFY(line);
    QCOMPARE(line->valueLabel()->objectName(),
             QStringLiteral("audit-span-content-value:$.input[0].content"));
    QTRY_COMPARE(line->isCollapsible(), collapsible);
    QCOMPARE(line->toggleButton()->isVisible(), collapsible);
    if (!collapsible) {
      // The line breaks are escaped: one logical line.
      QCOMPARE(line->valueLabel()->text(),
               QStringLiteral("      \"content\": \"one\\ntwo\\nthree\""));
      return;
    }
    const qsizetype breaks = line->valueLabel()->text().count(QLatin1Char('\n'));
    QVERIFY(overwide ? breaks < 7 : breaks == 7);
    QVERIFY(line->valueLabel()->text().endsWith(QChar(0x2026)));
    // The measurement at the first width asks for a new height: press once it is laid out.
    QTRY_COMPARE(line->height(), laidOutHeight(line));
    QTRY_VERIFY(test::pointerReaches(line->toggleButton()));
    QVERIFY(test::clickAsUser(line->toggleButton()));
    QVERIFY(line->isExpanded());
    QCOMPARE(line->isOverwide(), overwide);
    QCOMPARE(line->valueLabel()->text().endsWith(QChar(0x2026)), false);
    if (overwide) {
      QScrollArea* scroller = line->horizontalScroller();
      QVERIFY(scroller && scroller->isVisible());
      QCOMPARE(scroller->objectName(),
               QStringLiteral("audit-span-content-horizontal-scroll:$.input[0].content"));
      QCOMPARE(scroller->widget(), line->valueLabel());
      QVERIFY(!line->valueLabel()->wordWrap());
    } else {
      QVERIFY(!line->horizontalScroller() || !line->horizontalScroller()->isVisible());
    }
    QTRY_COMPARE(line->height(), laidOutHeight(line));
    QTRY_VERIFY(test::pointerReaches(line->toggleButton()));
    QVERIFY(test::clickAsUser(line->toggleButton()));
    QVERIFY(!line->isExpanded());
    QCOMPARE(line->valueLabel()->parentWidget(), line);
    QVERIFY(!test::grabScreen(window_.get(), "agentrun",
                              QStringLiteral("audit-json-line-%1").arg(overwide ? "wide" : "long"),
                              QSize(400, 900), false)
                 .isEmpty());
  }

  // The expanded text is selected by a drag or a double click and copied with the copy key, in
  // the wrapped lines and in the sideways scroller alike.
  void expandedTextIsSelectedAndCopied_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overwide");
    QString many;
    for (int i = 0; i < 200; ++i)
      many += QStringLiteral("word%1 ").arg(i);
    QTest::newRow("wrapped lines") << many << false;
    QTest::newRow("one overwide line") << QStringLiteral("word ") + QString(600, 'x') << true;
  }
  void expandedTextIsSelectedAndCopied() {
    QFETCH(QString, text);
    QFETCH(bool, overwide);
    show(OJson{{"content", text.toStdString()}}, 400);
    AuditContentLine* line = view_->contentLine(QStringLiteral("$.content"));
    QTRY_VERIFY(line->isCollapsible());
    QTRY_COMPARE(line->height(), laidOutHeight(line));
    QTRY_VERIFY(test::pointerReaches(line->toggleButton()));
    QVERIFY(test::clickAsUser(line->toggleButton()));
    QCOMPARE(line->isOverwide(), overwide);
    QTRY_COMPARE(line->height(), laidOutHeight(line));
    AuditContentText* value = line->valueLabel();
    const QString shown = value->text();
    const QFontMetrics metrics(value->font());
    const int row = metrics.lineSpacing();
    // The line starts with `  "content": "word`: a double click on "content" takes that word.
    const QPoint onKey(metrics.horizontalAdvance(QStringLiteral("  \"co")), row / 2);
    QTRY_VERIFY(test::pointerReaches(value, onKey));
    QVERIFY(test::doubleClickAsUser(value, onKey));
    QCOMPARE(value->selectedText(), QStringLiteral("content"));
    // A drag from the first character down a line (or along the one line) and the copy key.
    const QPoint to = overwide ? QPoint(300, row / 2) : QPoint(200, row + row / 2);
    QVERIFY(test::dragAsUser(value, QPoint(1, row / 2), to));
    QVERIFY(value->hasFocus());
    QTest::keyClick(window_->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.size() > 20 && shown.startsWith(copied), qPrintable(copied));
  }

  void aWiderViewDropsTheButton() {
    show(OJson{{"content", std::string(60, 'y')}}, 200);
    AuditContentLine* line = view_->contentLine(QStringLiteral("$.content"));
    QTRY_VERIFY(line->isCollapsible());
    window_->resize(1200, 900);
    QTRY_VERIFY(!line->isCollapsible());
    QVERIFY(!line->toggleButton()->isVisible());
  }

  void otherContentValuesArePlainLines() {
    show(OJson{{"content", 12},
               {"m", OJson{{"content", OJson{{"a", 1}}}}},
               {"n", {{"content", nullptr}}}},
         400);
    QVERIFY(view_->contentLines().isEmpty());
    QVERIFY(view_->lineTexts().contains(QStringLiteral("  \"content\": 12,")));
    QVERIFY(view_->lineTexts().contains(QStringLiteral("    \"content\": null")));
  }
};

YORB_TEST(AuditJsonViewTest)
#include "AuditJsonViewTest.moc"
