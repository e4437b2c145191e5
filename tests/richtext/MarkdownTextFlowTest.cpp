#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ChatMarkdownTextFlow.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>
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

// The object type the flow gave its embedded elements.
int objectTypeOf(const QTextDocument& doc) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (const int type = it.fragment().charFormat().objectType(); type != QTextFormat::NoObject)
        return type;
  return QTextFormat::NoObject;
}

// Stands in for the flow's own object handler: the same sizes, and it records where the document
// layout draws each object.
class DrawnObjects : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
public:
  explicit DrawnObjects(const ChatMarkdownTextFlow& flow) : flow_(flow) {}
  QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat&) override {
    return flow_.objectSize(indexAt(doc, position));
  }
  void drawObject(QPainter*, const QRectF& rect, QTextDocument* doc, int position,
                  const QTextFormat&) override {
    drawn.insert(indexAt(doc, position), rect);
  }
  QHash<int, QRectF> drawn;

private:
  // Objects are numbered in document order.
  static int indexAt(QTextDocument* doc, int position) {
    return int(doc->toPlainText().left(position).count(QChar::ObjectReplacementCharacter));
  }
  const ChatMarkdownTextFlow& flow_;
};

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

  // An embedded widget stands exactly where the text layout made room for its object: a card
  // after a line of text, alone in its paragraph or between words never covers the text above it.
  void objectsStandWhereTheLayoutDrawsThem_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QSizeF>("size");
    const QString line = QStringLiteral("Indexing now: ");
    const QString wrapped = QStringLiteral("Indexing now, the notes folder first and then the "
                                           "drafts, which takes a while: ");
    for (const bool centred : {false, true}) {
      const char* how = centred ? "centred" : "on the bottom";
      for (const QSizeF& size : {QSizeF(260, 90), QSizeF(24, 8)}) {
        const char* kind = size.height() > 20 ? "tall" : "small";
        QTest::addRow("%s %s, alone", kind, how) << QString() << centred << size;
        QTest::addRow("%s %s, after text", kind, how) << line << centred << size;
        QTest::addRow("%s %s, after wrapped text", kind, how) << wrapped << centred << size;
      }
    }
  }
  void objectsStandWhereTheLayoutDrawsThem() {
    QFETCH(QString, before);
    QFETCH(bool, centred);
    QFETCH(QSizeF, size);
    ChatMarkdownSpans spans;
    if (!before.isEmpty()) spans << textSpan(before);
    spans << objectSpan(centred) << textSpan(QStringLiteral(" done"));
    ChatMarkdownTextFlow flow(spans, sheet().body);
    flow.setObjectSize(0, size);
    const qreal height = flow.layout(320);
    const QRectF placed = flow.objectRect(0);
    QCOMPARE(placed.size(), size);
    // Within the flow: the toolkit may start a line of one object a pixel high (its leading is -1).
    QVERIFY2(
        placed.top() >= -1.5 && placed.bottom() <= height + 1.5,
        qPrintable(
            QStringLiteral("%1..%2 in %3").arg(placed.top()).arg(placed.bottom()).arg(height)));

    DrawnObjects drawn(flow);
    const int type = objectTypeOf(*flow.document());
    QVERIFY(type != QTextFormat::NoObject);
    flow.document()->documentLayout()->registerHandler(type, &drawn);
    QImage canvas(320, int(height) + 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    flow.paint(painter, QPointF(0, 0), QRectF(0, 0, 320, height + 1));
    QVERIFY(drawn.drawn.contains(0));
    const QRectF where = drawn.drawn.value(0);
    QVERIFY2(qAbs(where.top() - placed.top()) < 0.5 && qAbs(where.left() - placed.left()) < 0.5,
             qPrintable(QStringLiteral("drawn at %1,%2, placed at %3,%4")
                            .arg(where.left())
                            .arg(where.top())
                            .arg(placed.left())
                            .arg(placed.top())));
  }

  // A flow keeps its shaped lines between paints: after it painted, was laid out at other widths
  // and got a selection, it paints exactly what a new flow in the same state paints.
  void aRepaintShowsTheFlowAsItStandsNow() {
    const ChatMarkdownSpans spans{textSpan(QStringLiteral("Moving the sort out of the loop ")),
                                  textSpan(QStringLiteral("drops the cost"), QStringLiteral("x")),
                                  textSpan(QStringLiteral(" from n\u00b2 log n to n log n."))};
    const auto paint = [](const ChatMarkdownTextFlow& flow) {
      QImage canvas(400, 200, QImage::Format_ARGB32_Premultiplied);
      canvas.fill(Qt::white);
      QPainter painter(&canvas);
      flow.paint(painter, QPointF(0, 0), QRectF(canvas.rect()));
      return canvas;
    };
    ChatMarkdownTextFlow used(spans, sheet().body);
    used.layout(400);
    paint(used);
    used.layout(120);
    paint(used);
    used.idealWidth();
    used.layout(200);
    used.setSelection(3, 20, QColor(0x99, 0xCC, 0xFF));
    ChatMarkdownTextFlow fresh(spans, sheet().body);
    fresh.layout(200);
    fresh.setSelection(3, 20, QColor(0x99, 0xCC, 0xFF));
    QCOMPARE(paint(used), paint(fresh));
    used.setSelection(0, 0, {});
    fresh.setAlignment(Qt::AlignRight);
    used.setAlignment(Qt::AlignRight);
    used.layout(200);
    fresh.setSelection(0, 0, {});
    fresh.layout(200);
    QCOMPARE(paint(used), paint(fresh));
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
