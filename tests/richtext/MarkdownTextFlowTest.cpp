#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ChatMarkdownTextFlow.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::richtext;

namespace {

const ChatMarkdownStyleSheet& sheet() {
  static const ChatMarkdownStyleSheet s(QColor(0x22, 0x22, 0x22), theme::Theme::light(), 1.0);
  return s;
}

ChatMarkdownSpan textSpan(const QString& text, const QString& link = {}) {
  return {text, sheet().body, link, {}};
}

ChatMarkdownSpan objectSpan(bool centred) {
  ChatMarkdownSpan span{{}, sheet().body, {}, ChatMarkdownEmbed{}};
  span.embed->centred = centred;
  return span;
}

} // namespace

class MarkdownTextFlowTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // An embedded element that grows makes its line taller at the width laid out already.
  void objectsTakeTheirSizeInTheLine() {
    ChatMarkdownTextFlow flow(
        {textSpan("before "), objectSpan(true), textSpan(" after"), objectSpan(false)},
        sheet().body);
    QCOMPARE(flow.objectCount(), 2);
    flow.setObjectSize(0, QSizeF(50, 30));
    flow.setObjectSize(1, QSizeF(20, 20));
    const qreal low = flow.layout(400);
    const QRectF first = flow.objectRect(0);
    QCOMPARE(first.size(), QSizeF(50, 30));
    QVERIFY(first.left() > 0 && first.top() >= 0 && first.bottom() <= low + 0.5);
    // The card-like object stands on the baseline, the centred one around the middle.
    QVERIFY(flow.objectRect(1).bottom() > first.center().y());

    QVERIFY(flow.setObjectSize(0, QSizeF(50, 120)));
    QVERIFY(!flow.setObjectSize(0, QSizeF(50, 120)));
    const qreal high = flow.layout(400);
    QVERIFY(high >= 120);
    QVERIFY(high > low);
    QCOMPARE(flow.objectRect(0).size(), QSizeF(50, 120));
  }

  void linesBreakAtTheWidthAndOnlyThere() {
    ChatMarkdownTextFlow flow({textSpan(QString(30, u'a') + u' ' + QString(30, u'b'))},
                              sheet().body);
    const qreal one = flow.layout(5000);
    QCOMPARE(flow.layout(5000), one);
    QVERIFY(flow.layout(150) > one * 1.5);
    QVERIFY(flow.idealWidth() > 150);
    ChatMarkdownTextFlow unwrapped({textSpan(QStringLiteral("a\nb"))}, sheet().body, false);
    const qreal twoLines = unwrapped.layout(10);
    QVERIFY(twoLines > one * 1.5);
    QCOMPARE(unwrapped.plainText(), QStringLiteral("a\nb"));
  }

  // Every line stands in a box of the line height (14 px × 1.42) with its glyphs centred in it,
  // in a flow of spans and in one read from Markdown alike.
  void linesStandCentredInTheirBox_data() {
    QTest::addColumn<bool>("markdown");
    QTest::newRow("spans") << false;
    QTest::newRow("markdown") << true;
  }
  void linesStandCentredInTheirBox() {
    QFETCH(bool, markdown);
    const QString text = QStringLiteral("Line one\nLine two\nLine three");
    std::unique_ptr<ChatMarkdownTextFlow> flow =
        markdown ? ChatMarkdownTextFlow::fromMarkdown(QString(text).replace("\n", "  \n"),
                                                      sheet().body, sheet().link)
                 : std::make_unique<ChatMarkdownTextFlow>(ChatMarkdownSpans{textSpan(text)},
                                                          sheet().body, false);
    const qreal box = sheet().body.sizeOr() * sheet().body.lineHeight.value_or(0);
    QVERIFY(box > 19 && box < 21);
    const qreal height = flow->layout(600);
    int lines = 0;
    qreal margins = 0;
    for (QTextBlock block = flow->document()->begin(); block.isValid(); block = block.next()) {
      QTextLayout* layout = block.layout();
      const qreal blockTop = layout->position().y();
      margins += block.blockFormat().bottomMargin();
      for (int i = 0; i < layout->lineCount(); ++i, ++lines) {
        const QTextLine line = layout->lineAt(i);
        const qreal above = blockTop + line.y() - (blockTop + i * box);
        const qreal below = box - above - line.ascent() - line.descent();
        QVERIFY2(qAbs(above - below) < 1,
                 qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
      }
    }
    QCOMPARE(lines, 3);
    QVERIFY2(qAbs(height - margins - lines * box) < 1, qPrintable(QString::number(height)));
  }

  void linksAreFoundWhereTheyStand() {
    ChatMarkdownTextFlow flow({textSpan(QStringLiteral("plain ")),
                               textSpan(QStringLiteral("linked"), QStringLiteral("https://a.b/"))},
                              sheet().body);
    flow.layout(600);
    const qreal y = flow.height() / 2;
    QCOMPARE(flow.linkAt(QPointF(2, y)), QString());
    QString found;
    for (qreal x = 0; x < 300 && found.isEmpty(); x += 2)
      found = flow.linkAt(QPointF(x, y));
    QCOMPARE(found, QStringLiteral("https://a.b/"));
  }

  // What a copy of a range takes: breaks as "\n", an object as its given text (none: nothing),
  // ranges clamped to the flow and given either way round.
  void rangesCopyAsPlainText_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("copied");
    // "ab\ncd" then a formula, then "ef", then a picture: positions 0..9.
    QTest::newRow("within a line") << 0 << 2 << QStringLiteral("ab");
    QTest::newRow("over the break") << 1 << 4 << QStringLiteral("b\nc");
    QTest::newRow("over the formula") << 4 << 7 << QStringLiteral("d$x^2$e");
    QTest::newRow("over the picture") << 6 << 9 << QStringLiteral("ef");
    QTest::newRow("reversed") << 2 << 0 << QString();
    QTest::newRow("past the end") << 7 << 99 << QStringLiteral("f");
    QTest::newRow("before the start") << -5 << 1 << QStringLiteral("a");
  }
  void rangesCopyAsPlainText() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, copied);
    ChatMarkdownTextFlow flow(ChatMarkdownSpans{textSpan(QStringLiteral("ab\ncd")),
                                                objectSpan(true), textSpan(QStringLiteral("ef")),
                                                objectSpan(false)},
                              sheet().body);
    flow.setObjectText(0, QStringLiteral("$x^2$"));
    QCOMPARE(flow.length(), 9);
    QCOMPARE(flow.textBetween(from, to), copied);
  }

  void emptyFlowsHaveNoHeight() {
    ChatMarkdownTextFlow flow({textSpan(QString())}, sheet().body);
    QVERIFY(flow.isEmpty());
    QCOMPARE(flow.layout(300), 0.0);
  }
};

YORB_TEST(MarkdownTextFlowTest)
#include "MarkdownTextFlowTest.moc"
