/*
 * Turns Mermaid block diagram text into blocks, nested groups and edges and compares the outcome
 * with expected strings. In the data-driven cases a slot ending in _data fills a table, and Qt
 * Test runs the slot of the same stem once per row. Results are flattened by describe and show
 * first, so a row states a whole tree or edge as one short text. Tokens, token splitting and
 * single edges are tested through their own functions, while layout, edges in context and errors
 * go through a whole diagram text. The edge parser is also held against a regular-expression model
 * on random lines.
 */
#include "TestRegistry.h"

#include "MermaidTestSupport.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidBlockDiagram.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;
using yorb::text::EcmaRegex;
using Shape = ChatMermaidNodeShape;

namespace {

// "a:2" (id and span above 1), "~_space_1" for a space, "g/3{x y}" for a group with its
// columns; the diagram is prefixed with its own columns: "3|a b c".
QString describe(const QList<ChatMermaidBlock>& blocks) {
  // Recurses into groups, so nesting depth shows up as nested braces. The column count of the
  // diagram itself is not part of the block list; layout() puts it in front.
  QStringList out;
  for (const ChatMermaidBlock& b : blocks) {
    QString s = (b.isSpace ? u"~"_s : QString()) + b.id;
    // A span of 1 is left out, which means a row that expects "x" also asserts that x did not get
    // a wider span.
    if (b.span > 1) s += u':' + QString::number(b.span);
    if (b.isGroup) s += u'/' + QString::number(b.columns) + u'{' + describe(b.children) + u'}';
    out.append(s);
  }
  return out.join(u' ');
}

// Absence has its own text, so "no edge" can be an expected value in a table and can be compared
// like any other result. An edge without a label prints no brackets.
QString show(const std::optional<ChatMermaidBlockEdge>& e) {
  if (!e) return u"<none>"_s;
  return e->from + u" > "_s + e->to + (e->label ? u" ["_s + *e->label + u']' : QString());
}

// parseBlockEdge written with the regular expressions it stands for.
std::optional<ChatMermaidBlockEdge> referenceEdge(const QString& line) {
  // The first group is greedy and takes as much as it can, while the label group is lazy and
  // leaves trailing blanks and a closing quote to the parts after it. A label cannot hold quotes
  // or angle brackets.
  static const EcmaRegex labelled(u"^(\\S+)\\s*--\\s*\"?([^\"<>]*?)\"?\\s*-->\\s*(\\S+)$");
  static const EcmaRegex plain(u"^(\\S+)\\s*(?:-->|---)\\s*(\\S+)$");
  const QString t = yorb::text::trimmed(line);
  // The labelled form has to be tried first, and the plain one is used only when it fails:
  // "a---->b" fits both, as a labelled edge with nothing between "--" and "-->" or as a plain edge
  // from "a--".
  if (const auto m = labelled.match(t); m.hasMatch()) {
    // A blank label counts as none, so "a -- --> b" gives the same edge as "a --> b".
    const QString label = yorb::text::trimmed(m.captured(2));
    return ChatMermaidBlockEdge{m.captured(1), m.captured(3),
                                label.isEmpty() ? std::nullopt : std::optional(label)};
  }
  if (const auto m = plain.match(t); m.hasMatch())
    return ChatMermaidBlockEdge{m.captured(1), m.captured(2), std::nullopt};
  return std::nullopt;
}

} // namespace

class MermaidBlockDiagramTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void layout_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("layout");
    QTest::newRow("explicit columns") << "columns 3\na b c d"
                                      << "3|a b c d";
    // Without a columns line the count comes from the first line of blocks: two tokens give 2, and
    // the longer second line does not raise it.
    QTest::newRow("first block line decides") << "a b\nc d e"
                                              << "2|a b c d e";
    // Automatic columns count tokens, not the cells they span: a:2, space:2 and b make 3, not 5.
    // The number in a space's id is its place on the line counted from zero, here 1.
    QTest::newRow("spans and a space") << "a:2 space:2 b"
                                       << "3|a:2 ~_space_1:2 b";
    QTest::newRow("space:0 spans 1") << "space:0 x"
                                     << "2|~_space_0 x";
    QTest::newRow("group with columns") << "block:grp:2\nx y z\nend"
                                        << "1|grp/2{x y z}";
    QTest::newRow("group columns from its first line") << "block:grp\nx y z\nend"
                                                       << "1|grp/3{x y z}";
    // A columns line applies to the innermost open group. The 4 replaces the 2 from the group's
    // header, and after "end" the same statement sets the diagram's own count.
    QTest::newRow("columns line inside a group") << "block:grp:2\ncolumns 4\nx\nend\ncolumns 2"
                                                 << "2|grp/4{x}";
    // Tokens after a group opener on the same line go into the group, but that line belongs to the
    // outer level. It counts g and inner there, giving 2, while inner stays at 1 despite its two
    // children.
    QTest::newRow("group opened mid-line") << "g block:inner a b\nend"
                                           << "2|g inner/1{a b}";
    // The first line that starts inside the group sets its columns, so "b c d" gives 3 even though
    // a is already a child.
    QTest::newRow("group's own later line counts") << "g block:inner a\nb c d\nend\nh"
                                                   << "2|g inner/3{a b c d} h";
    // The single "end" closes i, so y lands in o. A group still open when the text ends is kept
    // with its children.
    QTest::newRow("nested groups, one left open") << "block:o\nblock:i\nx\nend\ny"
                                                  << "1|o/1{i/1{x} y}";
    QTest::newRow("end without a group") << "end\na"
                                         << "1|a";
    // None of these lines fixes the count, so the first block line still decides it.
    QTest::newRow("unusable columns lines are ignored") << "columns 0\ncolumns x\ncolumns -2\na b"
                                                        << "2|a b";
    QTest::newRow("ignored statements")
        << "style a fill:#f00\nclassDef c fill:#0f0\nClass a c\nclick a call f()\na"
        << "1|a";
    // A suffix that is not a number stays in the id, hence the group "a:b". A column count of 0
    // becomes 1, and x sits inside a:b because that group was opened earlier on the line.
    QTest::newRow("group token forms") << "block:a:b block:x:0"
                                       << "1|a:b/1{x/1{}}";
  }
  void layout() {
    QFETCH(QString, body);
    QFETCH(QString, layout);
    QString error;
    const auto d = parseAs<ChatMermaidBlockDiagram>(u"block-beta\n"_s + body, &error);
    // Ends the test with the parser's message before d is dereferenced below.
    QVERIFY2(d, qPrintable(error));
    QCOMPARE(QString::number(d->columns) + u'|' + describe(d->blocks), layout);
  }

  void tokens_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("span");
    QTest::newRow("bare") << "a"
                          << "a"
                          << "a" << int(Shape::rectangle) << 1;
    QTest::newRow("quoted label with blanks") << "a[\"one two\"]:3"
                                              << "a"
                                              << "one two" << int(Shape::rectangle) << 3;
    QTest::newRow("round") << "b(soft)"
                           << "b"
                           << "soft" << int(Shape::rounded) << 1;
    QTest::newRow("circle") << "c((ring))"
                            << "c"
                            << "ring" << int(Shape::circle) << 1;
    QTest::newRow("class suffix") << "d:::hot"
                                  << "d"
                                  << "d" << int(Shape::rectangle) << 1;
    // A bracket that is never closed, or one followed by more text as in the next row, makes the
    // whole token both id and label instead of being rejected.
    QTest::newRow("not a node reference") << "x[open"
                                          << "x[open"
                                          << "x[open" << int(Shape::rectangle) << 1;
    QTest::newRow("text after the bracket") << "e[x]y"
                                            << "e[x]y"
                                            << "e[x]y" << int(Shape::rectangle) << 1;
    // The digits do not fit an integer, so the span falls back to 1, yet the suffix is still cut
    // from the id.
    QTest::newRow("unreadable span") << "f:99999999999999999999"
                                     << "f"
                                     << "f" << int(Shape::rectangle) << 1;
  }
  void tokens() {
    QFETCH(QString, token);
    QFETCH(QString, id);
    QFETCH(QString, label);
    QFETCH(int, shape);
    QFETCH(int, span);
    const auto b = MP::parseBlockToken(token, 5);
    QVERIFY(b);
    QCOMPARE(b->id, id);
    QCOMPARE(b->label, label);
    QCOMPARE(int(b->shape), shape);
    QCOMPARE(b->span, span);
    QVERIFY(!b->isSpace && !b->isGroup);
  }

  // Blanks split only outside brackets and quotes. The ")" inside the quoted label does not close
  // the round bracket, and f stays joined to the quoted text before it because no blank separates
  // them.
  void splitKeepsBracketsAndQuotesTogether() {
    QCOMPARE(MP::splitBlockTokens(u"a[one two]  b(\"x ) y\")\tc{p q} \"d e\"f"_s),
             (QStringList{u"a[one two]"_s, u"b(\"x ) y\")"_s, u"c{p q}"_s, u"\"d e\"f"_s}));
    // A closing bracket with no opener must not upset the nesting count: the blank after it still
    // splits.
    QCOMPARE(MP::splitBlockTokens(u"a] b"_s), (QStringList{u"a]"_s, u"b"_s}));
  }

  void edges_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("edge");
    QTest::newRow("arrow") << "a --> b"
                           << "a > b";
    QTest::newRow("line") << "a --- b"
                          << "a > b";
    QTest::newRow("tight") << "a-->b"
                           << "a > b";
    QTest::newRow("label") << "a -- uses --> b"
                           << "a > b [uses]";
    QTest::newRow("quoted label") << "a -- \"uses it\" --> b"
                                  << "a > b [uses it]";
    QTest::newRow("empty label") << "a -- --> b"
                                 << "a > b";
    // The target is one run of non-blanks up to the end of the line, so a second word makes the
    // line no edge at all.
    QTest::newRow("extra token") << "a --> b c"
                                 << "<none>";
    QTest::newRow("no target") << "a -->"
                               << "<none>";
  }
  void edges() {
    QFETCH(QString, line);
    QFETCH(QString, edge);
    QCOMPARE(show(MP::parseBlockEdge(line)), edge);
  }

  void edgeMatcherFollowsRegularExpressions() {
    // The pieces are chosen to collide: dashes in several lengths, quotes and angle brackets that
    // labels refuse, and U+2028, which counts as white space in ECMAScript patterns.
    RandomLines lines({u"a"_s, u"b"_s, u" "_s, u"--"_s, u"-->"_s, u"---"_s, u"-"_s, u"\""_s, u"<"_s,
                       u">"_s, u"\u2028"_s},
                      9);
    int labelled = 0;
    for (int i = 0; i < 30000; ++i) {
      const QString l = lines.next();
      const auto expected = referenceEdge(l);
      QCOMPARE(show(MP::parseBlockEdge(l)), show(expected));
      // Adds 1 for a line that the reference reads as an edge with a label.
      labelled += expected && expected->label;
    }
    QVERIFY2(labelled > 100,
             qPrintable(QString::number(labelled))); // the lines do reach the labelled form
  }

  // Runs that would make a backtracking matcher give up still parse.
  void longBlankRunsInEdges() {
    const QString blanks(50000, u' ');
    QCOMPARE(show(MP::parseBlockEdge(u"a --"_s + blanks + u"uses"_s + blanks + u"--> b"_s)),
             u"a > b [uses]"_s);
    // The greedy first group keeps all dashes but the last three, which make the line "---".
    QCOMPARE(show(MP::parseBlockEdge(QString(50000, u'-') + u" b"_s)),
             QString(49997, u'-') + u" > b"_s);
  }

  // "b --> c d" has an extra token and yields neither an edge nor blocks, which leaves two edges.
  // An edge may name zz although no block declares it.
  void edgesInTheDiagram() {
    QString error;
    const auto d = parseAs<ChatMermaidBlockDiagram>(
        u"block\na b\na -- uses --> b\nb --> c d\nb --- zz"_s, &error);
    QVERIFY2(d, qPrintable(error));
    QCOMPARE(d->edges.size(), 2);
    QCOMPARE(show(d->edges[0]), u"a > b [uses]"_s);
    QCOMPARE(show(d->edges[1]), u"b > zz"_s);
    QCOMPARE(describe(d->blocks), u"a b"_s); // edge lines declare no blocks
  }

  void errors_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    // Edges and columns lines do not count as blocks, even though the edge names two ids.
    QTest::newRow("no blocks") << "a --> b\ncolumns 2"
                               << "block has no blocks";
    QTest::newRow("only a space is a block") << "space"
                                             << "<ok>";
    QTest::newRow("widest span") << u"a:"_s + QString::number(MP::kMaxBlockSpan) << "<ok>";
    QTest::newRow("span too large")
        << u"a:"_s + QString::number(MP::kMaxBlockSpan + 1) << "block span too large";
    QTest::newRow("space too wide") << u"space:1000000000"_s << "block span too large";
    // The number is beyond the range of int but must still be reported as too large, unlike
    // "columns x", which is ignored.
    QTest::newRow("too many explicit columns")
        << u"columns 99999999999\na"_s << "block has too many columns";
    QTest::newRow("too many group columns")
        << u"block:g:100000\na\nend"_s << "block has too many columns";
    QStringList wide;
    // The inclusive bound makes one token more than the limit. The next two rows use the same
    // line: it fails when it decides the columns and passes when "columns 4" already has.
    for (int i = 0; i <= MP::kMaxBlockColumns; ++i)
      wide.append(u"n"_s + QString::number(i));
    QTest::newRow("too many automatic columns") << wide.join(u' ') << "block has too many columns";
    QTest::newRow("wide line under explicit columns")
        << u"columns 4\n"_s + wide.join(u' ') << "<ok>";
    // Opens depth groups without closing them and puts x in the innermost: nested(2) is
    // "block:g0", "block:g1", "x" on three lines.
    auto nested = [](int depth) {
      QString s;
      for (int i = 0; i < depth; ++i)
        s += u"block:g"_s + QString::number(i) + u'\n';
      return s + u"x"_s;
    };
    QTest::newRow("deepest groups") << nested(MP::kMaxBlockDepth) << "<ok>";
    QTest::newRow("groups too deep")
        << nested(MP::kMaxBlockDepth + 1) << "block groups nested too deeply";
  }
  void errors() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    // An accepted text is expected to give "<ok>", so one column covers both outcomes and each
    // limit can be tested on either side.
    QCOMPARE(errorOf(u"block-beta\n"_s + body), error);
  }
};

// The class is declared in a .cpp file, so its moc output has to be included here for the Q_OBJECT
// code to be built.
YORB_TEST(MermaidBlockDiagramTest)
#include "MermaidBlockDiagramTest.moc"
