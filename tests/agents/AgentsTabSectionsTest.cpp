/*
 * Checks the pure functions that group agents into category and host sections, pick the actions of
 * an agent's sheet, and turn a category drop into a reorder or a move. Small builders make
 * categories and agents from a few literals, and the results are flattened to short strings so
 * that a failing row shows the whole layout at once. The drop checks first build their tree with
 * the same section builder the category rows cover, so a fault in the grouping can fail them too.
 * No service or widget takes part, and nothing is shared between the tests.
 */
#include "TestRegistry.h"

#include "agents/AgentsTabSections.h"

#include <QtTest/QtTest>

using namespace yorb::agents;

namespace {

AgentCategory category(const char* id, const char* parent, qint64 sortOrder = 0) {
  AgentCategory c;
  c.id = QString::fromLatin1(id);
  c.parentId = QString::fromLatin1(parent);
  c.name = QStringLiteral("c") + c.id;
  c.sortOrder = sortOrder;
  return c;
}

// Agents made with the defaults tie on both sort order and creation time, so rows that rely on
// them expect the agents in the order they were passed in.
Agent agent(const char* id, const char* categoryId, qint64 sortOrder = 0, qint64 createdAt = 0,
            const char* host = "") {
  Agent a;
  a.id = QString::fromLatin1(id);
  a.categoryId = QString::fromLatin1(categoryId);
  a.sortOrder = sortOrder;
  a.createdAt = createdAt;
  a.hostname = QString::fromLatin1(host);
  return a;
}

// "<category>{agents}[children]" per section; "?" names the uncategorized section.
QString shape(const QList<AgentsCategorySection>& sections) {
  // Recurses into the children, so nesting shows as nested brackets: category 1 without agents,
  // holding 2 with agent a, reads "1{}[2{a}]". A section without children gets no brackets, and an
  // empty list gives an empty string.
  QStringList parts;
  for (const AgentsCategorySection& s : sections) {
    QStringList ids;
    for (const Agent& a : s.agents)
      ids << a.id;
    // The uncategorized flag is looked at before the id, so whatever id that section carries never
    // reaches the expected strings.
    QString part =
        (s.uncategorized ? QStringLiteral("?") : s.categoryId) + u'{' + ids.join(u',') + u'}';
    if (!s.children.isEmpty()) part += u'[' + shape(s.children) + u']';
    parts << part;
  }
  return parts.join(u' ');
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data", and QFETCH
// reads the columns by name and exact type. A renamed column or a changed type must therefore be
// changed in both slots.
class AgentsTabSectionsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void byCategory_data() {
    QTest::addColumn<QList<AgentCategory>>("categories");
    QTest::addColumn<QList<Agent>>("agents");
    QTest::addColumn<QString>("sections");
    // Agent a names category 1, but with no categories that id is unknown, so it lands beside b,
    // which has no category at all.
    QTest::newRow("no categories: all uncategorized")
        << QList<AgentCategory>{} << QList<Agent>{agent("a", "1"), agent("b", "")} << "?{a,b}";
    QTest::newRow("empty categories keep their sections")
        << QList<AgentCategory>{category("1", "0"), category("2", "0", 1)}
        << QList<Agent>{agent("a", "0")} << "1{} 2{} ?{a}";
    // Ids are trimmed before the lookup: " 1 " finds category 1, while " " becomes blank and joins
    // "0" and the unknown "9".
    QTest::newRow("blank, 0 and unknown ids are uncategorized")
        << QList<AgentCategory>{category("1", "0")}
        << QList<Agent>{agent("a", " "), agent("b", "0"), agent("c", "9"), agent("d", " 1 ")}
        << "1{d} ?{a,b,c}";
    // Category 2 hangs below "x", which does not exist. Its agent a does not fall back to the
    // uncategorized section, because its category is known, only unreachable. No "?" section
    // appears, since nothing is left for it.
    QTest::newRow("below a missing parent: shown nowhere")
        << QList<AgentCategory>{category("1", "0"), category("2", "x")}
        << QList<Agent>{agent("a", "2"), agent("b", "1")} << "1{b}";
    // In category 2, b and c share sort order 1, so creation time decides: c at 3 comes before b
    // at 9. Agent a was passed first but has sort order 2 and ends last.
    QTest::newRow("nested, by sort order then creation")
        << QList<AgentCategory>{category("1", "0"), category("2", "1"), category("3", "2")}
        << QList<Agent>{agent("a", "2", 2), agent("b", "2", 1, 9), agent("c", "2", 1, 3),
                        agent("d", "3")}
        << "1{}[2{c,b,a}[3{d}]]";
    // allTabAgents joins the two lists without removing equal ids, so the section holds a twice.
    QTest::newRow("own and shared duplicate shows twice")
        << QList<AgentCategory>{category("1", "0")}
        << allTabAgents({agent("a", "1")}, {agent("a", "1")}) << "1{a,a}";
  }
  void byCategory() {
    QFETCH(QList<AgentCategory>, categories);
    QFETCH(QList<Agent>, agents);
    QTEST(shape(buildCategorySections(agents, categories)), "sections");
  }

  void byHost() {
    // Hosts keep the order of their first agent: beta comes before alpha, so they are not sorted
    // by name. Agents without a host come last although b is second in the input, and " beta " is
    // trimmed into the beta section.
    const QList<AgentsHostSection> hosts = buildHostSections(
        {agent("a", "", 0, 0, "beta"), agent("b", ""), agent("c", "", 0, 0, "alpha"),
         agent("d", "", 0, 0, " beta "), agent("e", "")});
    QStringList got;
    for (const AgentsHostSection& h : hosts) {
      QStringList ids;
      for (const Agent& a : h.agents)
        ids << a.id;
      got << h.hostname + u':' + ids.join(u',');
    }
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(got, (QStringList{"beta:a,d", "alpha:c", ":b,e"}));
  }

  void sheetActions_data() {
    using A = AgentSheetAction;
    QTest::addColumn<bool>("own");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("share");
    QTest::addColumn<QList<AgentSheetAction>>("actions");
    // Type 3 with the flag set gives an own agent all six actions, so this row shows that a shared
    // agent's short list depends on ownership alone.
    QTest::newRow("shared") << false << qint64(3) << true << QList<A>{A::newChat, A::profile};
    // The share flag is true here and still adds nothing, because it counts only for type 3.
    // qint64 is a long long, as the %lld in the row name needs.
    for (qint64 type : {1, 2, 4})
      QTest::addRow("own type %lld", type)
          << true << type << true << QList<A>{A::newChat, A::profile, A::configure};
    QTest::newRow("own API, no flag")
        << true << qint64(3) << false
        << QList<A>{A::newChat, A::profile, A::configure, A::scopes, A::connectionSecurity};
    // The flag adds exactly one action, share, placed between configure and scopes. The order of
    // the list is compared too.
    QTest::newRow("own API, flag")
        << true << qint64(3) << true << QList<A>{A::newChat, A::profile, A::configure,
                                                 A::share,   A::scopes,  A::connectionSecurity};
  }
  void sheetActions() {
    QFETCH(bool, own);
    QFETCH(qint64, type);
    QFETCH(bool, share);
    QTEST(agentSheetActions(own, type, share), "actions");
  }

  // Tree: 1 { 11, 12 { 121 } }, 2, 3 { 31 }; and one uncategorized agent.
  void categoryDrops_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("dragged");
    // The id of the category that holds the dragged one before the drop, with "0" for the top
    // level.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("drop"); // "-", "order:a,b" or "move:parent:index"
    QTest::newRow("onto its own section") << "2"
                                          << "2"
                                          << "0"
                                          << "-";
    // 121 lies two levels below 1. Accepting the drop would make 1 its own ancestor and cut the
    // branch off from the top level.
    QTest::newRow("into its own subtree") << "121"
                                          << "1"
                                          << "0"
                                          << "-";
    QTest::newRow("onto its own child") << "11"
                                        << "1"
                                        << "0"
                                        << "-";
    QTest::newRow("onto the uncategorized section") << "0"
                                                    << "2"
                                                    << "0"
                                                    << "-";
    // Without the dragged 1 the top level is 2, 3; putting 1 behind the target 3 gives 2,3,1. The
    // order lists every sibling, not just the moved one.
    QTest::newRow("top-level after the last") << "3"
                                              << "1"
                                              << "0"
                                              << "order:2,3,1";
    QTest::newRow("top-level after the first") << "1"
                                               << "3"
                                               << "0"
                                               << "order:1,3,2";
    // 121 leaves parent 12. The target 2 is at index 1 of the top level, so the place right behind
    // it is index 2.
    QTest::newRow("nested to the top level") << "2"
                                             << "121"
                                             << "12"
                                             << "move:0:2";
    QTest::newRow("siblings reordered") << "12"
                                        << "11"
                                        << "1"
                                        << "order:12,11";
    QTest::newRow("nested to another parent") << "31"
                                              << "11"
                                              << "1"
                                              << "move:3:1";
    QTest::newRow("top-level below another") << "11"
                                             << "2"
                                             << "0"
                                             << "move:1:2";
  }
  void categoryDrops() {
    QFETCH(QString, target);
    QFETCH(QString, dragged);
    QFETCH(QString, parent);
    // 12, 2 and 3 need their sort orders to fix the sibling order that the expected indexes count
    // on. The agent without a category is there to make the uncategorized section exist.
    const QList<AgentsCategorySection> sections = buildCategorySections(
        {agent("a", "")},
        {category("1", "0"), category("11", "1"), category("12", "1", 1), category("121", "12"),
         category("2", "0", 1), category("3", "0", 2), category("31", "3")});
    const CategoryDrop drop = categoryDropOn(sections, target, dragged, parent);
    // A drop that is neither a reorder nor a move keeps the dash, so the refused rows need no
    // branch of their own.
    QString got = QStringLiteral("-");
    if (drop.kind == CategoryDrop::Kind::reorder)
      got = QStringLiteral("order:") + drop.order.join(u',');
    else if (drop.kind == CategoryDrop::Kind::move)
      got = QStringLiteral("move:%1:%2").arg(drop.parentId).arg(drop.index);
    QTEST(got, "drop");
  }
};

// The moc include after the registration is needed because a class with Q_OBJECT is defined in
// this source file and not in a header.
YORB_TEST(AgentsTabSectionsTest)
#include "AgentsTabSectionsTest.moc"
