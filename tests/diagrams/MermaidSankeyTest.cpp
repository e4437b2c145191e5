/*
 * Checks how sankey rows become links and nodes. splitSankeyRow is tested alone for its treatment
 * of commas and quotes, then whole sources go through MP::parse to see which rows count. A skipped
 * row leaves no trace in nodes or links, and a source with no usable row ends in an error.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidSankey.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

class MermaidSankeyTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void splitRow_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << "A,B,5" << QStringList{"A", "B", "5"};
    QTest::newRow("untrimmed") << " A , B ,5" << QStringList{" A ", " B ", "5"};
    QTest::newRow("quoted comma") << "\"Acme, Inc\",B,5" << QStringList{"Acme, Inc", "B", "5"};
    QTest::newRow("doubled quote")
        << "\"say \"\"hi\"\"\",B,1" << QStringList{"say \"hi\"", "B", "1"};
    // A quote in the middle of a field also switches quoting on and is itself dropped, so the
    // comma between b and c does not split.
    QTest::newRow("quote mid field") << "a\"b,c\"d,1" << QStringList{"ab,cd", "1"};
    QTest::newRow("unclosed quote") << "\"a,b" << QStringList{"a,b"};
    QTest::newRow("trailing empty field") << "a,b," << QStringList{"a", "b", ""};
    QTest::newRow("empty") << "" << QStringList{""};
  }
  void splitRow() {
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(MP::splitSankeyRow(line), fields);
  }

  void diagram() {
    const auto r = MP::parse(u"sankey-beta\n"
                             u"source,target,value\n"
                             u"%% X,Y,1\n"
                             u"A,B,5\n"
                             u" B , C ,3.5, extra\n"
                             u"\"A, Inc\",C,1e1\n"
                             u"A,B,0\n"
                             u"A,D,-2\n"
                             u"A,E,x\n"
                             u",F,1\n"
                             u"A,B\n"
                             u"A,B,2"_s);
    const ChatMermaidSankey* s = r.as<ChatMermaidSankey>();
    QVERIFY(s);
    // Nodes are numbered by first use in an accepted row, so D, E and F, named only in skipped
    // rows, are absent. Names are trimmed after the split, a fourth field is ignored, and the
    // second A,B row stays its own link of 2 instead of adding up to 7.
    const QList<ChatMermaidSankeyNode> nodes = {{"A", 0}, {"B", 1}, {"C", 2}, {"A, Inc", 3}};
    QCOMPARE(s->nodes, nodes);
    const QList<ChatMermaidSankeyLink> links = {
        {"A", "B", 5}, {"B", "C", 3.5}, {"A, Inc", "C", 10}, {"A", "B", 2}};
    QCOMPARE(s->links, links);
  }

  void allRowsSkipped() {
    const auto r = MP::parse(u"sankey\nsource,target,value\nA,B,0\nA,B,-1\nA,B,x"_s);
    QVERIFY(!r.ok());
    QCOMPARE(*r.error(), u"sankey has no links"_s);
  }
};

YORB_TEST(MermaidSankeyTest)
#include "MermaidSankeyTest.moc"
