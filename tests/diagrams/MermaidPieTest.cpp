/*
 * Checks how pie chart source becomes a title and a list of slices, and what is refused. Each test
 * hands a whole source text to MP::parse and inspects the result, either the chart obtained
 * through as or the error text. Slots ending in _data fill the rows that Qt Test feeds, one at a
 * time, to the slot of the same name without the suffix.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidPie.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

class MermaidPieTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void title_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("title");
    const QString slice = u"\n\"A\" : 1"_s;
    QTest::newRow("from header") << u"pie title Pets"_s + slice << "Pets";
    QTest::newRow("after showData") << u"pie showData title  Pets "_s + slice << "Pets";
    QTest::newRow("showData only") << u"pie showData"_s + slice << "";
    QTest::newRow("bare pie") << u"pie"_s + slice << "";
    QTest::newRow("later line wins") << u"pie title Pets\ntitle  Animals "_s + slice << "Animals";
    QTest::newRow("title word alone is no title") << u"pie\ntitle"_s + slice << "";
  }
  void title() {
    QFETCH(QString, source);
    QFETCH(QString, title);
    const auto r = MP::parse(source);
    QVERIFY(r.as<ChatMermaidPieChart>());
    QCOMPARE(r.as<ChatMermaidPieChart>()->title, title);
  }

  // A slice needs a quoted, non-empty label and a plain decimal above zero. Blanks inside the
  // quotes belong to the label, so " Cats " keeps them. Skipped lines use up no order number: Fish
  // gets 2 although several refused lines stand between it and Cats.
  void slices() {
    const auto r = MP::parse(u"pie showData\n"
                             u"%% \"Commented\" : 3\n"
                             u"showData\n"
                             u"\"Dogs\" : 386\n"
                             u"\"Zero\" : 0\n"
                             u"\" Cats \":12.5\n"
                             u"Rats : 5\n"
                             u"\"Neg\" : -3\n"
                             u"\"Exp\" : 1e3\n"
                             u"\"Trailing point\" : 4.\n"
                             u"\"\" : 4\n"
                             u"\"Fish\" : 0.5"_s);
    const ChatMermaidPieChart* pie = r.as<ChatMermaidPieChart>();
    QVERIFY(pie);
    const QList<ChatMermaidPieSlice> want = {
        {"Dogs", 386, 0}, {" Cats ", 12.5, 1}, {"Fish", 0.5, 2}};
    QCOMPARE(pie->slices, want);
  }

  void noSlices_data() {
    QTest::addColumn<QString>("source");
    QTest::newRow("all zero") << "pie\n\"A\" : 0\n\"B\" : 0.0";
    QTest::newRow("nothing but a title") << "pie title Pets";
    // Four hundred nines exceed the largest double, about 1.8e308, so the value is refused and no
    // slice is left.
    QTest::newRow("too large to read") << u"pie\n\"A\" : "_s + QString(400, u'9');
  }
  void noSlices() {
    QFETCH(QString, source);
    const auto r = MP::parse(source);
    QVERIFY(!r.ok());
    QCOMPARE(*r.error(), u"pie chart has no slices"_s);
  }
};

YORB_TEST(MermaidPieTest)
#include "MermaidPieTest.moc"
