/*
 * Checks how a flat category list becomes a tree, and how a category is read from and written to
 * JSON. The tree rows build short entries with category(), pass them to buildAgentCategoryTree and
 * turn the result into one text with shape(), so that order, depth and nesting are compared at
 * once. A tree starts at the entries whose parent id is "0", and what cannot be reached from them
 * is left out.
 */
#include "TestRegistry.h"

#include "agents/AgentCategory.h"

#include <QtTest/QtTest>

using namespace yorb::agents;

namespace {

AgentCategory category(const char* id, const char* parent, qint64 sortOrder = 0) {
  AgentCategory c;
  c.id = QString::fromLatin1(id);
  c.parentId = QString::fromLatin1(parent);
  c.name = c.id;
  c.sortOrder = sortOrder;
  return c;
}

// "id(depth)[children]" of every node, depth first.
QString shape(const QList<AgentCategoryNode>& nodes) {
  QStringList parts;
  for (const AgentCategoryNode& n : nodes) {
    QString part = n.category.id + u'(' + QString::number(n.depth) + u')';
    // Calls itself for the children: a at the top with child b gives "a(0)[b(1)]".
    if (!n.children.isEmpty()) part += u'[' + shape(n.children) + u']';
    parts << part;
  }
  return parts.join(u' ');
}

} // namespace

class AgentCategoryTreeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void tree_data() {
    QTest::addColumn<QList<AgentCategory>>("categories");
    QTest::addColumn<QString>("tree");
    QTest::newRow("empty") << QList<AgentCategory>{} << "";
    // The order -1 puts a first. 9 and 10 share order 0, and as text "10" comes before "9".
    QTest::newRow("order, then id as text")
        << QList<AgentCategory>{category("9", "0"), category("10", "0"), category("a", "0", -1)}
        << "a(0) 10(0) 9(0)";
    // The child c stands before both its ancestors, so the result must not depend on parents
    // coming first.
    QTest::newRow("nested") << QList<AgentCategory>{category("c", "b"), category("a", "0"),
                                                    category("b", "a")}
                            << "a(0)[b(1)[c(2)]]";
    // x is not in the list, so b is dropped, and c goes with it although its own parent exists.
    QTest::newRow("missing parent")
        << QList<AgentCategory>{category("a", "0"), category("b", "x"), category("c", "b")}
        << "a(0)";
    QTest::newRow("parent id is not trimmed")
        << QList<AgentCategory>{category("a", "0"), category("b", " a")} << "a(0)";
    QTest::newRow("cycle below the top")
        << QList<AgentCategory>{category("a", "0"), category("b", "a"), category("a", "b")}
        << "a(0)[b(1)]";
    // An entry with id "0" and parent "0" would be its own child without end.
    QTest::newRow("id 0") << QList<AgentCategory>{category("0", "0"), category("a", "0")} << "a(0)";
    QTest::newRow("cycle without a top")
        << QList<AgentCategory>{category("a", "b"), category("b", "a")} << "";
    // A repeated id would list its children under each copy: only its first entry counts.
    QTest::newRow("repeated id") << QList<AgentCategory>{category("a", "0"), category("b", "0", 1),
                                                         category("a", "b"), category("c", "a")}
                                 << "a(0)[c(1)] b(0)";
  }
  void tree() {
    QFETCH(QList<AgentCategory>, categories);
    QTEST(shape(buildAgentCategoryTree(categories)), "tree");
  }

  // A chain deeper than 64 levels ends at the 64th.
  void deepChainEnds() {
    QList<AgentCategory> chain{category("c0", "0")};
    for (int i = 1; i < 200; ++i) {
      AgentCategory c = category("", "");
      c.id = QStringLiteral("c%1").arg(i);
      c.parentId = QStringLiteral("c%1").arg(i - 1);
      chain << c;
    }
    int depth = 0;
    // Follows the first child, one level a step. The chain has 200 entries, so a depth of 64 comes
    // from the limit and not from running out of entries.
    for (auto nodes = buildAgentCategoryTree(chain); !nodes.isEmpty(); nodes = nodes[0].children)
      ++depth;
    QCOMPARE(depth, 64);
  }

  void readAndWrite() {
    // A numeric id becomes text, a missing parent becomes "0", a null time becomes 0, and the name
    // keeps its blanks.
    const auto parsed = AgentCategory::fromJson(nlohmann::json::parse(
        "{\"id\":7,\"name\":\" Work \",\"created_at\":5,\"updated_at\":null}"));
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(parsed->id, QStringLiteral("7"));
    QCOMPARE(parsed->parentId, QStringLiteral("0"));
    QCOMPARE(parsed->name, QStringLiteral(" Work "));
    QCOMPARE(
        QString::fromStdString(parsed->toJson().dump()),
        QStringLiteral("{\"id\":\"7\",\"parent_id\":\"0\",\"name\":\" Work \",\"sort_order\":0,"
                       "\"created_at\":5,\"updated_at\":0}"));
    QVERIFY(!AgentCategory::fromJson(nlohmann::json::parse("{\"created_at\":1.5}")).ok());
    // One entry that is not an object fails the whole list.
    QVERIFY(!AgentCategory::listFromJson(nlohmann::json::parse("[{},3]")).ok());
  }
};

YORB_TEST(AgentCategoryTreeTest)
#include "AgentCategoryTreeTest.moc"
