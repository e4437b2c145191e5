#include "TestRegistry.h"

#include "im/sessions/AgentSessionNames.h"

#include <QtTest/QtTest>

using namespace yorb::im;

namespace {

SessionModel agentSession(const QString& id, const QString& title, const QString& nickname,
                          const QString& peer = QStringLiteral("a1")) {
  SessionModel s;
  s.sessionId = id;
  s.title = title;
  s.peerNickname = nickname;
  s.peerId = peer;
  s.peerType = 2;
  s.updatedAt = 1766300000000;
  s.unreadCount = 3;
  return s;
}

} // namespace

class AgentSessionNamesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The agent a1 is now called "Bea"; `previous` is its name before ("" on the first load).
  void rename_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("newTitle"); // empty: the session is left alone
    QTest::addColumn<QString>("newNickname");
    QTest::newRow("both were the old name") << "Ann"
                                            << " Ann "
                                            << "Ann"
                                            << "Bea"
                                            << "Bea";
    QTest::newRow("a chosen title stays") << "My bot"
                                          << "Ann"
                                          << "Ann"
                                          << "My bot"
                                          << "Bea";
    QTest::newRow("empty title, first load") << ""
                                             << "Ann"
                                             << ""
                                             << "Ann"
                                             << "Ann";
    QTest::newRow("title is the session id") << " s1 "
                                             << ""
                                             << ""
                                             << "Bea"
                                             << "Bea";
    QTest::newRow("empty both") << ""
                                << ""
                                << "Ann"
                                << "Bea"
                                << "Bea";
    QTest::newRow("first load keeps a nickname") << "Old"
                                                 << "Old"
                                                 << ""
                                                 << ""
                                                 << "";
    QTest::newRow("nickname not the old name") << "Nick"
                                               << "Nick"
                                               << "Ann"
                                               << ""
                                               << "";
    QTest::newRow("already current") << "Bea"
                                     << "Bea"
                                     << "Ann"
                                     << ""
                                     << "";
  }
  void rename() {
    QFETCH(QString, title);
    QFETCH(QString, nickname);
    QFETCH(QString, previous);
    const SessionModel before = agentSession(QStringLiteral("s1"), title, nickname);
    AgentNameMap previousNames;
    if (!previous.isEmpty()) previousNames.insert(QStringLiteral(" a1"), previous);
    const auto renames = agentSessionRenames(
        {before}, {{QStringLiteral("a1 "), QStringLiteral(" Bea ")}}, previousNames);
    QFETCH(QString, newTitle);
    if (newTitle.isEmpty()) {
      QVERIFY(renames.isEmpty());
      return;
    }
    QCOMPARE(renames.size(), 1);
    SessionModel expected = before;
    expected.title = newTitle;
    QFETCH(QString, newNickname);
    expected.peerNickname = newNickname;
    QCOMPARE(renames.first().index, 0);
    QCOMPARE(renames.first().session, expected); // every other field unchanged
  }

  void onlyPrivateAgentSessions() {
    SessionModel group = agentSession(QStringLiteral("g"), {}, {});
    group.type = QStringLiteral("group");
    SessionModel person = agentSession(QStringLiteral("p"), {}, {});
    person.peerType = 1;
    const QList<SessionModel> sessions{group, person,
                                       agentSession(QStringLiteral("other"), {}, {}, "a2"),
                                       agentSession(QStringLiteral("mine"), {}, {}, " a1 ")};
    const auto renames = agentSessionRenames(sessions, {{"a1", "Bea"}, {"a2", "  "}}, {});
    QCOMPARE(renames.size(), 1);
    QCOMPARE(renames.first().index, 3);
    QCOMPARE(renames.first().session.title, QStringLiteral("Bea"));
    QVERIFY(agentSessionRenames(sessions, {{" ", "Bea"}}, {}).isEmpty());
    QVERIFY(agentSessionRenames({}, {{"a1", "Bea"}}, {}).isEmpty());
  }
};

YORB_TEST(AgentSessionNamesTest)
#include "AgentSessionNamesTest.moc"
