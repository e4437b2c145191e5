// An item's sessions for its sheet, and the peer a new session is started with: visitors
// together, the item's own sessions when the live list lost them, agents without a detail
// request, and the toast when no peer is known.
#include "ConversationListTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "conversations/ConversationListController.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationListController;
using conversations::ConversationListItem;
using im::SessionModel;

// Lets a test data column hold a session. The macro has to stand outside any namespace and ahead
// of the column's first use.
Q_DECLARE_METATYPE(yorb::im::SessionModel)

namespace {

constexpr qint64 T = kListT0;

// The list must not be empty, since first() needs an element. The latest session is simply the
// first one given, whatever the times say.
ConversationListItem itemOf(const char* key, QList<SessionModel> sessions) {
  ConversationListItem item;
  item.key = QString::fromLatin1(key);
  item.sessions = sessions;
  item.latest = sessions.first();
  return item;
}

// Keeps the order of the sessions, so comparing the ids also checks the sorting.
QStringList idsOf(const QList<SessionModel>& sessions) {
  QStringList out;
  for (const SessionModel& s : sessions)
    out << s.sessionId;
  return out;
}

} // namespace

class ConversationPeerSessionsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ListHarness> h_;

private Q_SLOTS:
  void init() {
    i18n::TranslationTable table;
    // A text of its own, so the toast checked in newSessionsWithThePeer can only have come from
    // this key.
    table.insert(QStringLiteral("contacts_create_session_failed"), QStringLiteral("<failed>"));
    i18n::setTranslationTable(table);
    h_ = std::make_unique<ListHarness>();
    h_->start();
  }
  void cleanup() { h_.reset(); }

  void sessionsOfAnItem() {
    // The times are out of step with the order of the entries, so newest first cannot come about
    // by chance.
    h_->setSessions({SessionOf("p1").peer("7", 1).at(T + 1), SessionOf("p2").peer("7", 1).at(T + 3),
                     SessionOf("v1").peer("8", 1).visitor().at(T + 2),
                     SessionOf("v2").group().visitor().at(T + 4)});
    // The item holds p1 alone, yet p2 is returned too: the live list is searched for the same
    // peer, and the item's copy is not the source.
    const ConversationListItem person = itemOf("private:1:7", {SessionOf("p1").peer("7", 1)});
    QCOMPARE(idsOf(h_->list->sessionsOfItem(person)), (QStringList{"p2", "p1"}));
    // Visitor sessions go together whatever their kind or peer, here a group and a private one.
    const ConversationListItem visitors = itemOf("visitor:group", {SessionOf("v1").visitor()});
    QCOMPARE(idsOf(h_->list->sessionsOfItem(visitors)), (QStringList{"v2", "v1"}));
    // Gone from the live list: the item's own sessions.
    const ConversationListItem gone =
        itemOf("private:1:9",
               {SessionOf("g1").peer("9", 1).at(T), SessionOf("g2").peer("9", 1).at(T + 5)});
    QCOMPARE(idsOf(h_->list->sessionsOfItem(gone)), (QStringList{"g2", "g1"}));
  }

  // The expected peer is written as "id|type", and an empty text means that none may be found.
  void peersOfSessions_data() {
    QTest::addColumn<SessionModel>("session");
    QTest::addColumn<QString>("peer");
    QTest::newRow("agent") << SessionModel(SessionOf("a").peer(" a_writer ", 2))
                           << QStringLiteral("a_writer|2");
    QTest::newRow("person") << SessionModel(SessionOf("p").peer("7", 1)) << QStringLiteral("7|1");
    // A group has no single peer, so the id and type it carries are ignored.
    QTest::newRow("group") << SessionModel(SessionOf("g").group().peer("7", 1)) << QString();
    QTest::newRow("no peer type") << SessionModel(SessionOf("n").peer("7", 0)) << QString();
    // Without a session service a person without a peer id cannot be looked up.
    QTest::newRow("unknown person") << SessionModel(SessionOf("u").peer("", 1)) << QString();
  }
  void peersOfSessions() {
    QFETCH(SessionModel, session);
    QFETCH(QString, peer);
    // Two layers: the outer value tells that the task gave a result, the inner one whether that
    // result holds a peer.
    const auto resolved = awaitTask(h_->list->resolveItemPeer(session));
    QVERIFY(resolved);
    const QString got =
        *resolved ? (*resolved)->peerId + u'|' + QString::number((*resolved)->peerType) : QString();
    QCOMPARE(got, peer);
  }

  void newSessionsWithThePeer() {
    ToastCapture toasts;
    QStringList started;
    // The coroutine reaches its captured list through the closure, which must therefore outlive
    // it; that is why the starter is a named local.
    ConversationListController::PrivateSessionStarter start =
        [&started](QString title, QString peerId,
                   qint64 type) -> core::Task<std::optional<QString>> {
      started << title + u'|' + peerId + u'|' + QString::number(type);
      co_return QStringLiteral("s_new");
    };
    const ConversationListItem agent =
        itemOf("private:2:a_writer", {SessionOf("a").peer("a_writer", 2)});
    QVERIFY(finish(h_->list->startNewPeerSession(agent, QStringLiteral(" Writer "), start)));
    // The title arrives trimmed, and the peer is the agent's own id and type.
    QCOMPARE(started, QStringList{"Writer|a_writer|2"});
    QCOMPARE(toasts.size(), 0);

    const ConversationListItem unknown = itemOf("session:u", {SessionOf("u").peer("", 1)});
    QVERIFY(finish(h_->list->startNewPeerSession(unknown, QStringLiteral("Who"), start)));
    // Still one start: without a peer the starter is never called and the user gets the toast
    // instead, while the task itself ends normally.
    QCOMPARE(started.size(), 1);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0].at(0).toString(), QStringLiteral("<failed>"));
  }
};

YORB_TEST(ConversationPeerSessionsTest)
#include "ConversationPeerSessionsTest.moc"
