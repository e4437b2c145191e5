/*
 * Feeds Mermaid flowchart text through the parser and compares the resulting nodes, edges,
 * subgraphs and colours, or the exact error text, with expected values. Table-driven tests come in
 * pairs: a slot ending in _data fills named columns, and the slot without that ending runs once
 * per row and fetches them by the same names. The bodies hold statements without a header, because
 * chartOf puts "graph TD" in front and returns null plus the parser's message on failure. Edges
 * are compared as short strings from describeEdges, so a mismatch in order, count, style or label
 * shows up in one list comparison.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidFlowStyle.h"
#include "diagrams/parse/MermaidFlowchart.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;
using Shape = ChatMermaidNodeShape;

namespace {

// Indexes the array with the enumerator's integer value, so the names must stand in the order in
// which ChatMermaidEdgeStyle declares its values, and a new style needs its entry here too.
QString styleName(ChatMermaidEdgeStyle s) {
  static const char* names[] = {"solidArrow", "dashedArrow", "thickArrow",
                                "solidLine",  "circle",      "cross"};
  return QString::fromLatin1(names[int(s)]);
}

// "A->B style" or "A->B style [label]", one per edge.
QStringList describeEdges(const ChatMermaidFlowchart& chart) {
  QStringList out;
  for (const ChatMermaidFlowEdge& e : chart.edges) {
    QString d = e.from + u"->"_s + e.to + u' ' + styleName(e.style);
    // Tests whether a label is present, not whether it has text: a present but empty label would
    // print as " []" and so differ from an edge without one.
    if (e.label) d += u" ["_s + *e.label + u']';
    out.append(d);
  }
  return out;
}

// The flowchart of "graph TD" + body, or null with the error recorded in `error`.
std::shared_ptr<const ChatMermaidFlowchart> chartOf(const QString& body, QString* error = nullptr) {
  // The header takes the first line, so the first statement of the body is the one the parser
  // numbers 0; expected `order` values below count from there.
  const ChatMermaidParseResult r = MP::parse(u"graph TD\n"_s + body);
  // Written on success too, as an empty string, so one QString can serve several calls in a test.
  if (error) *error = r.error().value_or(QString());
  if (!r.ok()) return nullptr;
  // The cast has no run-time check; it relies on the "graph TD" header giving a flowchart and
  // nothing else.
  return std::static_pointer_cast<const ChatMermaidFlowchart>(r.diagram());
}

// Returns a pointer into the chart's own node list, or null for an unknown id, so the chart must
// stay alive as long as the pointer is used.
const ChatMermaidFlowNode* nodeOf(const ChatMermaidFlowchart& chart, const QString& id) {
  for (const auto& n : chart.nodes) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

using Color = std::optional<quint32>;

} // namespace

// Lets QtTest carry the optional colour in a data column. It has to stand outside the anonymous
// namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(Color)

class MermaidFlowchartTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The last statement's first node: id, shape and label.
  void nodeForms_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("label");
    // Passes the shape as int, which QtTest can store and print without a metatype for the enum.
    auto row = [](const char* name, QString body, QString id, Shape shape, QString label) {
      QTest::newRow(name) << body << id << int(shape) << label;
    };
    row("bare", "A", "A", Shape::rectangle, "A");
    // The second mention supplies the label of the node that the first one made; the size check in
    // nodeForms would fail if it added another node.
    row("relabel keeps order", "A\nA[Start]", "A", Shape::rectangle, "Start");
    // The reverse case: a later mention without brackets must not reset the label to the id or the
    // shape to a rectangle.
    row("bare keeps label and shape", "A(Start)\nA", "A", Shape::rounded, "Start");
    row("subroutine", "A[[Sub]]", "A", Shape::subroutine, "Sub");
    row("cylinder", "A[(DB)]", "A", Shape::cylindrical, "DB");
    row("stadium", "A([Go])", "A", Shape::stadium, "Go");
    row("circle", "A((X))", "A", Shape::circle, "X");
    row("double circle", "A(((X)))", "A", Shape::circle, "X");
    row("hexagon", "A{{H}}", "A", Shape::hexagon, "H");
    row("diamond", "A{Ok?}", "A", Shape::diamond, "Ok?");
    row("flag", "A> Flag ]", "A", Shape::rectangle, "Flag");
    // Just the square brackets are taken off; the slashes stay part of the label and choose no
    // shape of their own.
    row("slanted keeps slashes", "A[/slanted/]", "A", Shape::rectangle, "/slanted/");
    // The label ends at the bracket that balances the first one, not at the first "]", which would
    // give "a[b".
    row("nested brackets", "A[a[b]c]", "A", Shape::rectangle, "a[b]c");
    row("blank before bracket", "A [x]", "A", Shape::rectangle, "x");
    row("quoted", "A[\"quoted\"]", "A", Shape::rectangle, "quoted");
    row("br", "A[Line one<br/>Line two]", "A", Shape::rectangle, "Line one\nLine two");
    // The C++ literal puts a backslash and the letter n into the text, not a line break. The
    // parser turns the pair into a break and drops the blanks around it.
    row("backslash n", "A[one \\n two]", "A", Shape::rectangle, "one\ntwo");
    // Shape names are matched without regard to case: "DB" here and "Hex" below are both
    // recognised.
    row("attributes", "A@{ shape: DB, label: \"Store\" }", "A", Shape::cylindrical, "Store");
    // A shape name the parser does not know is no error: the node becomes a rectangle, and without
    // a label it shows its id.
    row("unknown shape", "A@{ shape: blob }", "A", Shape::rectangle, "A");
    row("plain attribute label", "A@{ label: two words, shape: Hex }", "A", Shape::hexagon,
        "two words");
    // An explicitly empty label stays empty, unlike a missing one, which falls back to the id as
    // in the row for the unknown shape.
    row("empty quoted label", "A@{ label: '' }", "A", Shape::rectangle, "");
    // A single dash followed by a letter or digit can belong to an id, so it must not be taken for
    // the start of a link.
    row("dashed id", "node-1[x]", "node-1", Shape::rectangle, "x");
    row("dotted id", "a.b", "a.b", Shape::rectangle, "a.b");
    row("CJK id", u"节点[开始]"_s, u"节点"_s, Shape::rectangle, u"开始"_s);
  }
  void nodeForms() {
    QFETCH(QString, body);
    QFETCH(QString, id);
    QFETCH(int, shape);
    QFETCH(QString, label);
    QString error;
    const auto chart = chartOf(body, &error);
    // Ends the row with the parser's message when there is no chart, before the lines below would
    // dereference a null pointer.
    QVERIFY2(chart, qPrintable(error));
    QCOMPARE(chart->nodes.size(), 1);
    QCOMPARE(chart->nodes[0].id, id);
    QCOMPARE(int(chart->nodes[0].shape), shape);
    QCOMPARE(chart->nodes[0].label, label);
  }

  void edges_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("edges");
    QTest::newRow("dashed") << "A -.-> B" << QStringList{"A->B dashedArrow"};
    // Without a head the line pattern is lost: dotted, thick and plain links are all reported as
    // solidLine. Dashed and thick survive just in the arrow styles.
    QTest::newRow("dotted line") << "A -.- B" << QStringList{"A->B solidLine"};
    QTest::newRow("thick line") << "A === B" << QStringList{"A->B solidLine"};
    QTest::newRow("thick") << "A ==> B" << QStringList{"A->B thickArrow"};
    QTest::newRow("circle") << "A --o B" << QStringList{"A->B circle"};
    QTest::newRow("cross") << "A --x B" << QStringList{"A->B cross"};
    // Heads at both ends are stored as one edge from left to right with the style of its stroke;
    // the second head leaves no trace in the model.
    QTest::newRow("two heads") << "A <--> B" << QStringList{"A->B solidArrow"};
    QTest::newRow("two dashed heads") << "A <-.-> B" << QStringList{"A->B dashedArrow"};
    QTest::newRow("two thick heads") << "A <==> B" << QStringList{"A->B thickArrow"};
    QTest::newRow("circles") << "A o--o B" << QStringList{"A->B circle"};
    QTest::newRow("open line") << "A -- B" << QStringList{"A->B solidLine"};
    QTest::newRow("no blanks") << "A-->B" << QStringList{"A->B solidArrow"};
    // The "e1@" in front of the link shows up neither as an edge end nor as a label.
    QTest::newRow("edge id") << "A e1@--> B" << QStringList{"A->B solidArrow"};
    QTest::newRow("text label") << "A -- yes --> B" << QStringList{"A->B solidArrow [yes]"};
    QTest::newRow("pipe label") << "A -->|yes| B" << QStringList{"A->B solidArrow [yes]"};
    QTest::newRow("quoted pipe label")
        << "A -->|\"yes\"| B" << QStringList{"A->B solidArrow [yes]"};
    QTest::newRow("pipe in arrow") << "A --|yes|--> B" << QStringList{"A->B solidArrow [yes]"};
    QTest::newRow("text line") << "A -- text --- B" << QStringList{"A->B solidLine [text]"};
    QTest::newRow("dashed text") << "A -. maybe .-> B" << QStringList{"A->B dashedArrow [maybe]"};
    QTest::newRow("thick text") << "A == go ==> B" << QStringList{"A->B thickArrow [go]"};
    // Blank text between the two halves of the link counts as no label at all, so describeEdges
    // prints no brackets.
    QTest::newRow("blank label") << "A --   --> B" << QStringList{"A->B solidArrow"};
    // "--o" is read as a link with a circle head before label text is considered. The target is
    // then "ther", and the following "-->" starts a second edge from it.
    QTest::newRow("o reads as head")
        << "A --other--> B" << QStringList{"A->ther circle", "ther->B solidArrow"};
    // After an opening "--" the text runs on to the link that closes it with a head. B and C are
    // therefore words of the label "B -- C", not nodes.
    QTest::newRow("label spans open lines")
        << "A -- B -- C --> D" << QStringList{"A->D solidArrow [B -- C]"};
    // The same start, but no closing arrow follows, so each "--" is a link of its own and B and C
    // become nodes.
    QTest::newRow("open lines") << "A -- B -- C -- D"
                                << QStringList{"A->B solidLine", "B->C solidLine",
                                               "C->D solidLine"};
    QTest::newRow("chain") << "A --> B -.-> C"
                           << QStringList{"A->B solidArrow", "B->C dashedArrow"};
    // Two groups give one edge per pair, with the left group as the outer loop: first A to C and
    // D, then B to C and D.
    QTest::newRow("groups") << "A & B --> C & D"
                            << QStringList{"A->C solidArrow", "A->D solidArrow", "B->C solidArrow",
                                           "B->D solidArrow"};
    QTest::newRow("labels in a chain")
        << "A -->|a| B -- b --> C" << QStringList{"A->B solidArrow [a]", "B->C solidArrow [b]"};
    // Edge ends are node ids; the labels "Start" and "Ok?" must not appear in them.
    QTest::newRow("shaped ends") << "A[Start] --> B{Ok?}" << QStringList{"A->B solidArrow"};
  }
  void edges() {
    QFETCH(QString, body);
    QFETCH(QStringList, edges);
    QString error;
    const auto chart = chartOf(body, &error);
    QVERIFY2(chart, qPrintable(error));
    QCOMPARE(describeEdges(*chart), edges);
  }

  void failures_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    // An empty pair of pipes is refused, although blank text between "--" and "-->" is accepted as
    // no label in edges_data.
    QTest::newRow("empty pipe label") << "A -->|| B"
                                      << "invalid mermaid edge statement: A -->|| B";
    QTest::newRow("unclosed pipe label") << "A -->|yes B"
                                         << "invalid mermaid edge statement: A -->|yes B";
    // After a shape the ":::" has to follow without a blank. After a bare id a blank is accepted,
    // as the bare shorthand row of styles_data shows.
    QTest::newRow("blank before :::") << "A[x] :::hot"
                                      << "invalid mermaid edge statement: A[x] :::hot";
    QTest::newRow("no node") << "-->B"
                             << "invalid mermaid node statement: -->B";
    // The open bracket swallows the arrow, so the failure is reported for the node, not for the
    // edge.
    QTest::newRow("unclosed bracket") << "A[x --> B"
                                      << "invalid mermaid node statement: A[x --> B";
    // The wording tells the sides apart: "node after &" is the source group, "target node after &"
    // the target group.
    QTest::newRow("& without node") << "A & --> B"
                                    << "invalid mermaid node after &: A & --> B";
    QTest::newRow("no target") << "A -->"
                               << "invalid mermaid target node: A -->";
    QTest::newRow("& without target") << "A --> B &"
                                      << "invalid mermaid target node after &: A --> B &";
    QTest::newRow("end alone") << "A\nend"
                               << "flowchart end without active subgraph";
    QTest::newRow("unclosed subgraph") << "subgraph s\nA"
                                       << "flowchart subgraph not closed";
    // A second header ends the parse, so the "end" behind it is not reached and cannot close the
    // subgraph.
    QTest::newRow("unclosed at next header") << "subgraph s\nA\nflowchart LR\nend"
                                             << "flowchart subgraph not closed";
    // Naming A in a style statement does not create it, so a text of comments and styling alone
    // has no nodes.
    QTest::newRow("no nodes") << "%% c\nclassDef a fill:red\nstyle A fill:red\nlinkStyle 0 x"
                              << "mermaid flowchart has no nodes";
    // None of the 65 subgraphs has an "end", yet the depth error is expected, not "not closed":
    // the depth has to be checked while subgraphs are opened, before the end of the text is
    // reached.
    QTest::newRow("too deep") << u"subgraph s\n"_s.repeated(65) + u"A"_s
                              << "flowchart subgraphs nested too deeply";
    // Every pair of two "&" groups is an edge: a short text must not ask for millions.
    auto group = [](QChar prefix, int n) {
      // For 'a' and 3 this builds "a0 & a1 & a2".
      QStringList ids;
      for (int i = 0; i < n; ++i)
        ids.append(prefix + QString::number(i));
      return ids.join(u" & "_s);
    };
    // 400 times 400 asks for 160,000 edges in a single statement.
    QTest::newRow("edge product") << group(u'a', 400) + u" --> "_s + group(u'b', 400)
                                  << "flowchart has too many edges";
    // One statement here stands for 300 times 300, or 90,000 edges, and the two together for
    // 180,000. Only a limit from 90,000 to below 160,000 makes the row above fail on one product
    // and this one on the sum over statements.
    const QString square = group(u'a', 300) + u" --> "_s + group(u'b', 300);
    QTest::newRow("edge total") << square + u"\n"_s + square << "flowchart has too many edges";
  }
  void failures() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    QString actual;
    QVERIFY(!chartOf(body, &actual));
    QCOMPARE(actual, error);
  }

  // Statements that are accepted but add neither nodes nor edges. "End" with a capital is an
  // ordinary node, since only the lower-case word closes a subgraph. The accDescr block passes as
  // one statement despite its ";" and line breaks. C is missing from the result because the second
  // header stops the parse.
  void statementsWithoutEffect() {
    QString error;
    const auto chart = chartOf(
        "A\nEnd\nlinkStyle 0 stroke:#f00\nclick A callback\naccTitle: t\naccDescr {\n x; y\n}\n"
        "subgraph s\ndirection LR\nB\nend\nflowchart LR\nC",
        &error);
    QVERIFY2(chart, qPrintable(error));
    QStringList ids;
    for (const auto& n : chart->nodes)
      ids.append(n.id);
    // The outer parentheses are needed: the preprocessor does not see braces as grouping and would
    // split the list at its commas into extra macro arguments.
    QCOMPARE(ids, (QStringList{"A", "End", "B"}));
    QVERIFY(chart->edges.isEmpty());
  }

  void subgraphHeaders_data() {
    // A header that gives just a title gets a made-up id, "_subgraph_" plus the number of its
    // statement, counted from 0.
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");
    // The subgraph statement is the second after the header ("X" is the first).
    QTest::newRow("one word") << "subgraph one"
                              << "_subgraph_1"
                              << "one";
    QTest::newRow("id and bracket title") << "subgraph s1 [Title]"
                                          << "s1"
                                          << "Title";
    QTest::newRow("bracket without blank") << "subgraph s1[T]"
                                           << "s1"
                                           << "T";
    // Splits at the last "[" and takes off one closing "]": "a[b[c]]" becomes the id "a[b" and the
    // title "c]".
    QTest::newRow("last [ of the id") << "subgraph a[b[c]]"
                                      << "a[b"
                                      << "c]";
    // With two or more words the first is the id and the rest the title, while a single word is a
    // title without an id.
    QTest::newRow("id and words") << "subgraph s1 Some title"
                                  << "s1"
                                  << "Some title";
    QTest::newRow("id and empty brackets") << "subgraph s1 []"
                                           << "s1"
                                           << "s1";
    QTest::newRow("quoted") << "subgraph \"Big one\""
                            << "_subgraph_1"
                            << "Big one";
    // With neither id nor title, the made-up id serves as the title too.
    QTest::newRow("empty quotes") << "subgraph \"\""
                                  << "_subgraph_1"
                                  << "_subgraph_1";
    QTest::newRow("bracketed word") << "subgraph [Only]"
                                    << "_subgraph_1"
                                    << "Only";
  }
  void subgraphHeaders() {
    QFETCH(QString, header);
    QFETCH(QString, id);
    QFETCH(QString, title);
    QString error;
    // X is statement 0 and the header statement 1. The comment line between them takes no number,
    // or the made-up ids would end in 2.
    const auto chart = chartOf(u"X\n%% not counted\n"_s + header + u"\nA\nend"_s, &error);
    QVERIFY2(chart, qPrintable(error));
    QCOMPARE(chart->subgraphs.size(), 1);
    QCOMPARE(chart->subgraphs[0].id, id);
    QCOMPARE(chart->subgraphs[0].title, title);
    QCOMPARE(chart->subgraphs[0].order, 1);
  }

  // Checks nested membership, numbering and links between subgraphs in one text. Counted from 0,
  // the statements begin "s1 --> X", "A", "subgraph outer [O]", "A", "subgraph inner", so the
  // inner one is number 4, and having only a title it is called "_subgraph_4".
  void subgraphMembersAndReferences() {
    QString error;
    const auto chart =
        chartOf("s1 --> X\nA\nsubgraph outer [O]\nA\nsubgraph inner\nB\nA\nend\nC\nend\n"
                "subgraph s2 [S]\nD\nend\nouter --> s2\ns1 --> D",
                &error);
    QVERIFY2(chart, qPrintable(error));
    QCOMPARE(chart->subgraphs.size(), 3);
    const ChatMermaidSubgraph& outer = chart->subgraphs[0];
    // Subgraphs are listed in the order they open: inner comes second although it closes before
    // outer does.
    const ChatMermaidSubgraph& inner = chart->subgraphs[1];
    QCOMPARE(outer.id, u"outer"_s);
    QCOMPARE(outer.depth, 0);
    // A node inside a nested subgraph also belongs to the ones around it. Outer gets A itself, B
    // through inner, no second A, and then C.
    QCOMPARE(outer.nodeIds, (QStringList{"A", "B", "C"}));
    QCOMPARE(inner.id, u"_subgraph_4"_s);
    QCOMPARE(inner.depth, 1);
    QCOMPARE(inner.order, 4);
    QCOMPARE(inner.nodeIds, (QStringList{"B", "A"}));
    // s1 was a node before any subgraph of that name; outer and s2 are subgraph ends.
    QCOMPARE(describeEdges(*chart),
             (QStringList{"s1->X solidArrow", "outer->s2 solidArrow", "s1->D solidArrow"}));
    QVERIFY(nodeOf(*chart, "s1"));
    QVERIFY(!nodeOf(*chart, "outer"));
    QVERIFY(!nodeOf(*chart, "s2"));
    // For nodes `order` counts nodes by first mention, not statements: s1, X, A, B, C are 0 to 4.
    QCOMPARE(nodeOf(*chart, "C")->order, 4);
  }

  // A later subgraph with the same id takes the place of the earlier record, with its own title,
  // members and statement number. The second "subgraph s" is statement 3, after the first header,
  // A and "end"; A is then no longer a member.
  void repeatedSubgraphIdReplacesRecord() {
    QString error;
    const auto chart = chartOf("subgraph s [One]\nA\nend\nsubgraph s [Two]\nB\nend", &error);
    QVERIFY2(chart, qPrintable(error));
    QCOMPARE(chart->subgraphs.size(), 1);
    QCOMPARE(chart->subgraphs[0].title, u"Two"_s);
    QCOMPARE(chart->subgraphs[0].order, 3);
    QCOMPARE(chart->subgraphs[0].nodeIds, QStringList{"B"});

    // Replaced while open inside itself: the outer "s" still collects what the inner ones hold.
    const auto nested =
        chartOf("subgraph s [S]\nsubgraph t [T]\nX\nsubgraph s [S2]\nend\nX\nend\nend", &error);
    // The second "subgraph s" starts a new record with no members. After its "end" both t and the
    // outer s are still open, so the second X is already known to t but is added to the new record
    // of s.
    QVERIFY2(nested, qPrintable(error));
    for (const auto& sub : nested->subgraphs)
      QCOMPARE(sub.nodeIds, QStringList{"X"});
  }

  // fill, stroke, text colour of the node after the statements.
  void styles_data() {
    // Colours are 0xAARRGGBB. An unset value means that no usable colour was given, which differs
    // from a set value of 0, fully transparent.
    QTest::addColumn<QString>("body");
    QTest::addColumn<Color>("fill");
    QTest::addColumn<Color>("stroke");
    QTest::addColumn<Color>("text");
    const Color none;
    QTest::newRow("class") << "classDef hot fill:#f96,stroke:#333\nA\nclass A hot"
                           << Color(0xFFFF9966) << Color(0xFF333333) << none;
    // A style statement replaces the class colours as a whole and does not merge with them:
    // setting the text colour alone leaves fill and stroke unset.
    QTest::newRow("style replaces class")
        << "classDef hot fill:#f96,stroke:#333\nA\nclass A hot\nstyle A color:red" << none << none
        << Color(0xFFFF0000);
    // In the text the alpha pair comes last, in the stored value first: #aabbccdd becomes DD AA BB
    // CC.
    QTest::newRow("alpha last") << "A\nstyle A fill:#aabbccdd" << Color(0xDDAABBCC) << none << none;
    // An unreadable colour is left unset without failing the chart, and the commas inside rgb() do
    // not keep the entry after them from being read.
    QTest::newRow("bad hex and rgb()") << "A\nstyle A fill:#abcd,stroke:rgb(1,2,3),color:Navy"
                                       << none << none << Color(0xFF000080);
    QTest::newRow("default class")
        << "classDef default fill:lightblue\nA" << Color(0xFFADD8E6) << none << none;
    // Naming a class, even one without a definition, keeps the default class from being applied.
    QTest::newRow("undefined class is uncoloured")
        << "classDef default fill:lightblue\nA\nclass A nope" << none << none << none;
    QTest::newRow("shorthand") << "classDef hot fill:red\nA[x]:::hot" << Color(0xFFFF0000) << none
                               << none;
    QTest::newRow("bare shorthand")
        << "classDef hot fill:red\nA :::hot" << Color(0xFFFF0000) << none << none;
    // The class statement wins over the class attached with ":::", so A is blue.
    QTest::newRow("class beats shorthand")
        << "classDef a fill:red\nclassDef b fill:blue\nA:::a\nclass A b" << Color(0xFF0000FF)
        << none << none;
    // "transparent" is a set colour with the value 0, which the comparison keeps apart from unset.
    QTest::newRow("several ids, keywords any case")
        << "A\nB\nSTYLE B,A stroke:transparent" << none << Color(0x00000000) << none;
    QTest::newRow("last classDef wins")
        << "classDef k fill:red\nclassDef k fill:#123\nA:::k" << Color(0xFF112233) << none << none;
    QTest::newRow("no colour, no class")
        << "classDef k stroke-width:2px\nA:::k" << none << none << none;
  }
  void styles() {
    QFETCH(QString, body);
    QFETCH(Color, fill);
    QFETCH(Color, stroke);
    QFETCH(Color, text);
    QString error;
    const auto chart = chartOf(body, &error);
    QVERIFY2(chart, qPrintable(error));
    const ChatMermaidFlowNode* a = nodeOf(*chart, "A");
    // nodeOf may return null, so this check has to come before the fields are read.
    QVERIFY(a);
    QCOMPARE(a->fillColor, fill);
    QCOMPARE(a->strokeColor, stroke);
    QCOMPARE(a->textColor, text);
  }

  // Short hex forms double each digit, so #ABC gives AABBCC, and alpha is FF when the text has
  // none. Surrounding blanks and letter case do not matter. "none" gives a set, transparent value,
  // while a bad digit, a bare "#" or a name the parser does not know gives no value.
  void colours() {
    QCOMPARE(MP::parseFlowColor(u" #ABC "), Color(0xFFAABBCC));
    QCOMPARE(MP::parseFlowColor(u"#a1b2c3"), Color(0xFFA1B2C3));
    QCOMPARE(MP::parseFlowColor(u"#12345g"), Color());
    QCOMPARE(MP::parseFlowColor(u"#"), Color());
    QCOMPARE(MP::parseFlowColor(u"LightGrey"), Color(0xFFD3D3D3));
    QCOMPARE(MP::parseFlowColor(u"none"), Color(0));
    QCOMPARE(MP::parseFlowColor(u"chartreuse"), Color());
  }

  // Text from outside may be malformed: a lone surrogate stays in its label, the rest parses.
  void loneSurrogateInLabel() {
    // 0xDC00 is the second half of a surrogate pair without its first half. The label is compared
    // unit by unit, so a replacement character in its place would fail.
    QString error;
    const auto chart = chartOf(u"A[x"_s + QChar(0xDC00) + u"] -- y --> B"_s, &error);
    QVERIFY2(chart, qPrintable(error));
    QCOMPARE(chart->nodes[0].label, u"x"_s + QChar(0xDC00));
    QCOMPARE(describeEdges(*chart), QStringList{"A->B solidArrow [y]"});
  }

  void longStatementsStayExact() {
    // Builds one statement of 3000 labelled links. A label has to end at its own "-->": a search
    // that ran on would lose nodes, which the counts of 3001 nodes and 3000 edges would show. The
    // last label checks the far end of the chain.
    QString chain = u"A0"_s;
    for (int i = 1; i <= 3000; ++i)
      chain += u" -- x --> A"_s + QString::number(i);
    QString error;
    const auto chart = chartOf(chain, &error);
    QVERIFY2(chart, qPrintable(error));
    QCOMPARE(chart->nodes.size(), 3001);
    QCOMPARE(chart->edges.size(), 3000);
    QCOMPARE(chart->edges.last().label, std::optional<QString>(u"x"_s));
  }
};

YORB_TEST(MermaidFlowchartTest)
#include "MermaidFlowchartTest.moc"
