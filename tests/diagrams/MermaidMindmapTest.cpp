/*
 * Checks the mindmap parser from single node texts up to whole trees. Node texts are compared by
 * label and shape; trees are flattened by describe() into nested brackets, which shows parent,
 * child and sibling order in one string. The remaining tests cover frontmatter and line ends, the
 * depth limit and a wrong header.
 */
#include "TestRegistry.h"

#include "MermaidTestSupport.h"
#include "diagrams/parse/MermaidMindmap.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;
using Shape = ChatMermaidNodeShape;

namespace {

// "Root(A,B(C))": labels with their children in brackets.
QString describe(const ChatMermaidMindmapNode& node) {
  // A leaf prints its bare label, so "A" and "A(B)" tell apart a node with and without children.
  // Shapes are not shown; nodeText() checks those.
  QString s = node.label;
  if (node.children.isEmpty()) return s;
  QStringList children;
  for (const auto& c : node.children)
    children.append(describe(c));
  return s + u'(' + children.join(u',') + u')';
}

} // namespace

class MermaidMindmapTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void nodeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("label");
    // The text doubles as the row name, so it should be unique. The shape travels as an int to
    // match its column, and nodeText() casts the parsed one the same way.
    auto row = [](const char* text, Shape shape, const char* label) {
      QTest::newRow(text) << QString::fromUtf8(text) << int(shape) << QString::fromUtf8(label);
    };
    // The word before the bracket is an id and does not reach the label.
    row("root((Central))", Shape::circle, "Central");
    row("rootless idea", Shape::rounded, "rootless idea");
    row("root", Shape::rounded, "root");
    row("root [ Box ]", Shape::rectangle, "Box");
    row("(())", Shape::circle, "");
    // The brackets do not pair up, so the whole text is the label. The line is not read as "(…)"
    // around "(x".
    row("((x)", Shape::rounded, "((x)");
    // Single braces are no shape of their own; only the doubled form below gives a hexagon.
    row("{x}", Shape::rounded, "{x}");
    row("( soft )", Shape::rounded, "soft");
    row("{{ Hex }}", Shape::hexagon, "Hex");
    row("[", Shape::rounded, "[");
    row("plain words", Shape::rounded, "plain words");
  }
  void nodeText() {
    QFETCH(QString, text);
    QFETCH(int, shape);
    QFETCH(QString, label);
    const ChatMermaidMindmapNode node = MP::parseMindmapNodeText(text);
    QCOMPARE(node.label, label);
    QCOMPARE(int(node.shape), shape);
  }

  // Indentation decides the tree; lines at an unexpected depth drop out with their subtrees.
  void tree_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("tree");
    QTest::newRow("nested") << "R\n  A\n     A1\n     A2\n  B"
                            << "R(A(A1,A2),B)";
    // X stands at the root's indentation of 2, which ends reading: neither X nor the deeper Y
    // appears.
    QTest::newRow("root's level ends the model") << "  R\n    A\n    B\n  X\n    Y"
                                                 << "R(A,B)";
    QTest::newRow("shallower root ends it too") << "  R\n    A\nX\n    B"
                                                << "R(A)";
    // A at 6 sets the level of the root's children. X at 4 misses it and drops out together with Y
    // at 8, and B at 6 is again a sibling of A.
    QTest::newRow("off-level lines drop out") << "R\n      A\n    X\n        Y\n      B"
                                              << "R(A,B)";
    // X at 3 fits neither A at 2 nor A1 at 4. Dropping it must not close A, because A2 at 4 still
    // belongs there.
    QTest::newRow("subtree of an off-level line drops") << "R\n  A\n    A1\n   X\n     X1\n    A2"
                                                        << "R(A(A1,A2))";
    // The tab gives A indentation 1 and the two blanks give B 2, so B is a child of A.
    QTest::newRow("a tab counts one") << "R\n\tA\n  B"
                                      << "R(A(B))";
    // The comment at column 0 would end the model, like a second root, if its indentation counted.
    QTest::newRow("comments and blanks do not count") << "R\n%% at level 0\n  A\n\n  %% x\n  B"
                                                      << "R(A,B)";
    QTest::newRow("single root") << "root((Only))"
                                 << "Only";
  }
  void tree() {
    QFETCH(QString, body);
    QFETCH(QString, tree);
    QString error;
    const auto map = parseAs<ChatMermaidMindmap>(u"mindmap\n"_s + body, &error);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(describe(map->root), tree);
  }

  void frontmatterAndLineEnds() {
    const auto plain = parseAs<ChatMermaidMindmap>(u"mindmap\n  R\n    A\n    B"_s);
    // The same map with "\r\n" line ends and frontmatter. Equal roots mean that no "\r" stays in a
    // label and the frontmatter adds no node.
    const auto framed = parseAs<ChatMermaidMindmap>(
        u"---\r\ntitle: T\r\n---\r\nmindmap\r\n  R\r\n    A\r\n    B"_s);
    QVERIFY(plain && framed);
    QCOMPARE(framed->root, plain->root);
    QCOMPARE(describe(plain->root), u"R(A,B)"_s);
  }

  void errors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("no nodes") << "mindmap"
                              << "mindmap has no nodes";
    QTest::newRow("only comments") << "mindmap\n  %% nothing"
                                   << "mindmap has no nodes";
    // Builds one chain in which each node is a blank deeper than its parent: deep(3) gives n0, n1
    // and n2. The root counts as a level, so kMaxMindmapDepth nodes in a chain are still accepted.
    auto deep = [](int levels) {
      QString s = u"mindmap\n"_s;
      for (int i = 0; i < levels; ++i)
        s += QString(i, u' ') + u"n"_s + QString::number(i) + u'\n';
      return s;
    };
    QTest::newRow("deepest allowed") << deep(MP::kMaxMindmapDepth) << "<ok>";
    QTest::newRow("too deep") << deep(MP::kMaxMindmapDepth + 1) << "mindmap nested too deeply";
  }
  void errors() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(errorOf(text), error);
  }

  void notAMindmap() {
    // Calls the mindmap parser directly, so the check of the header word is its own. A word that
    // merely begins with "mindmap" is refused.
    const ChatMermaidParseResult r = MP::parseMindmap(u"mindmaps\n  R"_s);
    QVERIFY(!r.ok());
    QCOMPARE(r.error().value_or(QString()), u"not a mindmap"_s);
  }
};

YORB_TEST(MermaidMindmapTest)
#include "MermaidMindmapTest.moc"
