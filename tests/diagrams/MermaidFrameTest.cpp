/*
 * Checks the work that comes before a diagram kind's own parser: finding the kind from the header,
 * dealing with frontmatter and comments, splitting text into statements and tidying labels. The
 * helpers are tested directly, and parse() is then run on whole texts to show how they combine.
 * Two ways of finding the header meet here: most kinds are looked up by one header line in the
 * kind table, while a flowchart header is searched for among the statements, which is why the two
 * react differently to lines in front of it.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidFlowchart.h"
#include "diagrams/parse/MermaidKindTable.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
namespace MP = yorb::diagrams::MermaidParser;
using K = ChatMermaidDiagramKind;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ChatMermaidDiagramKind)

class MermaidFrameTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The header line (trimmed) picks the kind; -1: no kind claims it.
  void headerTable_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("kind");
    QTest::newRow("sequence") << "sequenceDiagram" << int(K::sequence);
    // The line must match as a whole; a trailing semicolon is not cut off before the look-up.
    QTest::newRow("sequence;") << "sequenceDiagram;" << -1;
    QTest::newRow("state v2") << "stateDiagram-v2" << int(K::state);
    QTest::newRow("state") << "stateDiagram" << int(K::state);
    QTest::newRow("class") << "classDiagram" << int(K::classDiagram);
    // The "-v2" ending belongs to the state header alone; the class header does not accept it.
    QTest::newRow("class v2") << "classDiagram-v2" << -1;
    QTest::newRow("er") << "erDiagram" << int(K::er);
    QTest::newRow("pie title") << "pie title Pets" << int(K::pie);
    QTest::newRow("pieChart") << "pieChart" << int(K::pie);
    QTest::newRow("gitGraph") << "gitGraph" << int(K::gitGraph);
    // Letter case is a matter of the single entry: gitGraph is found in capitals, while "Gantt"
    // further down is not.
    QTest::newRow("GITGRAPH") << "GITGRAPH" << int(K::gitGraph);
    QTest::newRow("gitGraph LR:") << "gitGraph LR:" << -1;
    QTest::newRow("xychart horizontal") << "xychart horizontal" << int(K::xyChart);
    QTest::newRow("xychart-beta") << "xychart-beta" << int(K::xyChart);
    QTest::newRow("Gantt case") << "Gantt" << -1;
    QTest::newRow("sankey-beta") << "sankey-beta" << int(K::sankey);
    QTest::newRow("radar") << "radar" << int(K::radar);
    QTest::newRow("treemap-beta") << "treemap-beta" << int(K::treemap);
    QTest::newRow("block-beta") << "block-beta" << int(K::block);
    QTest::newRow("packet") << "packet" << int(K::packet);
    QTest::newRow("kanban") << "kanban" << int(K::kanban);
    // The table look-up does not answer for flowcharts, although parse() accepts the same header
    // in the tests below.
    QTest::newRow("flowchart is searched") << "flowchart TD" << -1;
  }
  void headerTable() {
    QFETCH(QString, header);
    QFETCH(int, kind);
    // A null entry means that no kind claims the line and is turned into the -1 of the data rows.
    const MermaidKindEntry* entry = mermaidKindForHeader(header);
    QCOMPARE(entry ? int(entry->kind) : -1, kind);
  }

  // The position in the table must equal the enumerator's value, which also rules out gaps and
  // duplicates. A new kind has to be added at the matching place, and the count of 20 raised with
  // it.
  void tableCoversEveryKindOnceInOrder() {
    const auto table = mermaidKindTable();
    QCOMPARE(table.size(), std::size_t(20));
    for (std::size_t i = 0; i < table.size(); ++i)
      QCOMPARE(int(table[i].kind), int(i));
    QVERIFY(table.back().built());
  }

  // Whole texts through parse(): a flowchart direction, or the error text.
  void parseOutcomes_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("error"); // empty: a flowchart
    // Rows that expect an error pass 0 here, and parseOutcomes returns before it reads the value.
    QTest::addColumn<int>("direction");
    const int lr = int(ChatMermaidFlowDirection::leftRight);
    const int td = int(ChatMermaidFlowDirection::topDown);
    QTest::newRow("blanks only") << " \n\t\r\n "
                                 << "empty mermaid" << 0;
    // Both the keyword and the direction are accepted in any letter case.
    QTest::newRow("FLOWCHART lr") << "FLOWCHART lr\nA"
                                  << "" << lr;
    QTest::newRow("graph BT") << "graph BT\nA"
                              << "" << int(ChatMermaidFlowDirection::bottomTop);
    QTest::newRow("crlf") << "graph RL\r\nA-->B\r\n"
                          << "" << int(ChatMermaidFlowDirection::rightLeft);
    // A flowchart header needs a direction; there is no default for a missing one.
    QTest::newRow("no direction") << "flowchart\nA"
                                  << "unsupported mermaid header: flowchart" << 0;
    QTest::newRow("graph alone") << "graph"
                                 << "unsupported mermaid header: graph" << 0;
    QTest::newRow("extra word") << "flowchart TD extra\nA"
                                << "unsupported mermaid header: flowchart TD extra" << 0;
    // Text without a known header is split first, so the message quotes "foo" and not the whole
    // line "foo;bar".
    QTest::newRow("first statement quoted") << "foo;bar"
                                            << "unsupported mermaid header: foo" << 0;
    QTest::newRow("one line") << "graph TD;A-->B"
                              << "" << td;
    QTest::newRow("frontmatter only") << "---\ntitle: T\n---"
                                      << "only frontmatter, no diagram" << 0;
    QTest::newRow("frontmatter then flowchart") << "---\ntitle: T\n---\nflowchart LR\nA"
                                                << "" << lr;
    // The flowchart header is searched for among the statements, so the unclosed "---" and the
    // title in front of it do no harm.
    QTest::newRow("unclosed frontmatter, flowchart") << "---\ntitle: T\nflowchart LR\nA"
                                                     << "" << lr;
    // Other kinds must have their header as the first line. With the frontmatter unclosed that
    // line is "---", which the error then quotes.
    QTest::newRow("unclosed frontmatter, sequence") << "---\ntitle: T\nsequenceDiagram"
                                                    << "unsupported mermaid header: ---" << 0;
    // The same rule for comments: one in front of a sequence header hides it, one in front of a
    // flowchart header, as in the next row, does not.
    QTest::newRow("comment before sequence") << "%% note\nsequenceDiagram"
                                             << "unsupported mermaid header: %% note" << 0;
    QTest::newRow("comment before flowchart") << "%% note\nflowchart TD\nA"
                                              << "" << td;
    // Semicolons are not blank text, so this passes the "empty mermaid" check and fails later,
    // when splitting leaves no statement.
    QTest::newRow("only separators") << ";;\n;"
                                     << "mermaid has no statements" << 0;
  }
  void parseOutcomes() {
    QFETCH(QString, source);
    QFETCH(QString, error);
    QFETCH(int, direction);
    const ChatMermaidParseResult r = MP::parse(source);
    // A result is either a success without an error or a failure with one, in both kinds of row.
    QCOMPARE(r.ok(), !r.error().has_value());
    // An empty expected error marks a row that must give a flowchart, so rows with an error end
    // here.
    if (!error.isEmpty()) {
      QVERIFY(!r.diagram());
      QCOMPARE(r.error().value_or(QString()), error);
      return;
    }
    QVERIFY2(r.ok(), qPrintable(r.error().value_or(QString())));
    const auto* chart = r.as<ChatMermaidFlowchart>();
    QVERIFY(chart);
    QCOMPARE(int(chart->direction), direction);
  }

  // Whichever kind still lacks its parser answers with an error, never a diagram.
  void unbuiltKindIsAnError() {
    const auto table = mermaidKindTable();
    const auto unbuilt = std::find_if(table.begin(), table.end(),
                                      [](const MermaidKindEntry& e) { return !e.built(); });
    // Picks the first entry without a parser, whichever it is, so the test needs no change as
    // kinds are added and skips itself once none is left.
    if (unbuilt == table.end()) QSKIP("every kind has its parser");
    // Called without a length, fromUtf16 reads up to a zero, so the header and name strings in the
    // table must be zero-terminated.
    const QString header = QString::fromUtf16(unbuilt->headers[0]);
    // The blanks around the header check that the line is trimmed before the look-up.
    const ChatMermaidParseResult r = MP::parse(u"  "_s + header + u"  \n  A"_s);
    QVERIFY(!r.ok());
    QCOMPARE(r.error().value_or(QString()),
             QStringLiteral("mermaid %1 diagrams are not supported yet")
                 .arg(QString::fromUtf16(unbuilt->name)));
  }

  void frontmatterIsRemovedFromDiagramLines() {
    // The text is normalised first, which turns CR LF into LF. Offsets from diagramLines refer to
    // this text, not to the source.
    const QString text =
        MP::normalize(u"\r\n---\r\ntitle: T\r\n---\r\n\r\nmindmap  \r\n  root\r\n"_s);
    QList<qsizetype> starts;
    const QStringList lines = MP::diagramLines(text, &starts);
    // Blank lines are dropped and trailing blanks cut, but the indent of "  root" stays. The
    // expected list holds the three frontmatter lines as well, so "mindmap" has index 3.
    QCOMPARE(lines, (QStringList{"---", "title: T", "---", "mindmap", "  root"}));
    // starts[3] points at "mindmap" in the normalised text, so slicing there returns the rest
    // unchanged, including the two blanks that the line list leaves out.
    QCOMPARE(text.sliced(starts[3]), u"mindmap  \n  root"_s);
  }

  void splitStatements_data() {
    // A semicolon or line break ends a statement only outside quotes, brackets, braces and pipes;
    // inside them it is part of the statement.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("semicolons") << "graph TD;A-->B;B-->C"
                                << QStringList{"graph TD", "A-->B", "B-->C"};
    QTest::newRow("quoted ; in brackets")
        << "A[\"a;b\"]-->B;C" << QStringList{"A[\"a;b\"]-->B", "C"};
    QTest::newRow("bracket over lines")
        << "A[one\ntwo] --> B\nC" << QStringList{"A[one\ntwo] --> B", "C"};
    QTest::newRow("pipes keep ;") << "A -->|a;b| B;C" << QStringList{"A -->|a;b| B", "C"};
    // The text is A["x\";y"];B. The backslash keeps the inner quote from closing the string, so
    // the first ";" is still quoted and the second one splits.
    QTest::newRow("escaped quote") << "A[\"x\\\";y\"];B" << QStringList{"A[\"x\\\";y\"]", "B"};
    QTest::newRow("quote over lines") << "A['x\ny'];B" << QStringList{"A['x\ny']", "B"};
    // Closers without an opener must not push the nesting depth below zero, or the ";" after them
    // would no longer count as being outside.
    QTest::newRow("stray closers") << "]]A;B)" << QStringList{"]]A", "B)"};
    QTest::newRow("brace block") << "accDescr {\n a;b\n}\nA"
                                 << QStringList{"accDescr {\n a;b\n}", "A"};
    QTest::newRow("blank pieces dropped") << " ;\n ; A ;\r\n" << QStringList{"A"};
  }
  void splitStatements() {
    QFETCH(QString, text);
    QFETCH(QStringList, statements);
    QCOMPARE(MP::splitStatements(text), statements);
  }

  void textOperations() {
    // Outer blanks go first, then one pair of equal quotes. Blanks inside the quotes stay, and a
    // mismatched pair or a lone quote is left as it is.
    QCOMPARE(MP::unquote(u"  \"a b\"  "), u"a b"_s);
    QCOMPARE(MP::unquote(u"\"a'"), u"\"a'"_s);
    QCOMPARE(MP::unquote(u"\""), u"\""_s);
    QCOMPARE(MP::unquote(u"''"), QString());
    QCOMPARE(MP::unquote(u"\" a \""), u" a "_s);

    // Blanks around a break are removed with it, and two breaks in a row leave an empty line
    // between them. Text without a break keeps its outer blanks, and a longer tag name such as
    // <brx> is not a break.
    QCOMPARE(MP::expandLineBreaks(u"a<br/>b"_s), u"a\nb"_s);
    QCOMPARE(MP::expandLineBreaks(u"a <BR> b"_s), u"a\nb"_s);
    QCOMPARE(MP::expandLineBreaks(u"a<br  / >b\\nc"_s), u"a\nb\nc"_s);
    QCOMPARE(MP::expandLineBreaks(u"a<br><br>b"_s), u"a\n\nb"_s);
    QCOMPARE(MP::expandLineBreaks(u"  x  "_s), u"  x  "_s);
    QCOMPARE(MP::expandLineBreaks(u"a < b <brx>"_s), u"a < b <brx>"_s);
    // cleanLabel combines both steps: it takes off the blanks and quotes and then expands the
    // break.
    QCOMPARE(MP::cleanLabel(u" \"one<br>two\" "), u"one\ntwo"_s);

    // A comment has to start the line, apart from blanks; "%%" after other text does not make one.
    QVERIFY(MP::isComment(u"  %% x"));
    QVERIFY(!MP::isComment(u"A %% x"));
  }
};

YORB_TEST(MermaidFrameTest)
#include "MermaidFrameTest.moc"
