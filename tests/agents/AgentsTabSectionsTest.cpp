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
  QStringList parts;
  for (const AgentsCategorySection& s : sections) {
    QStringList ids;
    for (const Agent& a : s.agents)
      ids << a.id;
    QString part =
        (s.uncategorized ? QStringLiteral("?") : s.categoryId) + u'{' + ids.join(u',') + u'}';
    if (!s.children.isEmpty()) part += u'[' + shape(s.children) + u']';
    parts << part;
  }
  return parts.join(u' ');
}

} // namespace

class AgentsTabSectionsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void byCategory_data() {
    QTest::addColumn<QList<AgentCategory>>("categories");
    QTest::addColumn<QList<Agent>>("agents");
    QTest::addColumn<QString>("sections");
    QTest::newRow("no categories: all uncategorized")
        << QList<AgentCategory>{} << QList<Agent>{agent("a", "1"), agent("b", "")} << "?{a,b}";
    QTest::newRow("empty categories keep their sections")
        << QList<AgentCategory>{category("1", "0"), category("2", "0", 1)}
        << QList<Agent>{agent("a", "0")} << "1{} 2{} ?{a}";
    QTest::newRow("blank, 0 and unknown ids are uncategorized")
        << QList<AgentCategory>{category("1", "0")}
        << QList<Agent>{agent("a", " "), agent("b", "0"), agent("c", "9"), agent("d", " 1 ")}
        << "1{d} ?{a,b,c}";
    QTest::newRow("below a missing parent: shown nowhere")
        << QList<AgentCategory>{category("1", "0"), category("2", "x")}
        << QList<Agent>{agent("a", "2"), agent("b", "1")} << "1{b}";
    QTest::newRow("nested, by sort order then creation")
        << QList<AgentCategory>{category("1", "0"), category("2", "1"), category("3", "2")}
        << QList<Agent>{agent("a", "2", 2), agent("b", "2", 1, 9), agent("c", "2", 1, 3),
                        agent("d", "3")}
        << "1{}[2{c,b,a}[3{d}]]";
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
    QCOMPARE(got, (QStringList{"beta:a,d", "alpha:c", ":b,e"}));
  }

  void sheetActions_data() {
    using A = AgentSheetAction;
    QTest::addColumn<bool>("own");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<bool>("share");
    QTest::addColumn<QList<AgentSheetAction>>("actions");
    QTest::newRow("shared") << false << qint64(3) << true << QList<A>{A::newChat, A::profile};
    for (qint64 type : {1, 2, 4})
      QTest::addRow("own type %lld", type)
          << true << type << true << QList<A>{A::newChat, A::profile, A::configure};
    QTest::newRow("own API, no flag")
        << true << qint64(3) << false
        << QList<A>{A::newChat, A::profile, A::configure, A::scopes, A::connectionSecurity};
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
};

YORB_TEST(AgentsTabSectionsTest)
#include "AgentsTabSectionsTest.moc"
