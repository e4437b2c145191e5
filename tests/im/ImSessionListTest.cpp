// The live session list: the list model's row signals, the entry of a new message, types, display
// titles, and agent renames reaching the list and the store.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "startup/ChatServiceWiring.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::SessionListModel;
using yorb::im::SessionModel;

namespace {

// Sets just the id, the update time and the pin. Type, title and peer keep the model's defaults,
// and the title tests rely on that: p0 is never given a type and is still expected to count as
// "private".
SessionModel session(const char* id, qint64 updatedAt, bool pinned = false) {
  SessionModel s;
  s.sessionId = QString::fromLatin1(id);
  s.updatedAt = updatedAt;
  s.isPinned = pinned;
  return s;
}

// Keeps the rows in list order, so a comparison with its result checks the order as well as the
// membership.
QStringList idsOf(const SessionListModel& list) {
  QStringList ids;
  for (const SessionModel& s : list.items())
    ids << s.sessionId;
  return ids;
}

} // namespace

// Each test gets an empty database for user 1001 and a new harness, while the home directory is
// prepared once and shared. Qt Test also calls init() and cleanup() around each data row, so the
// rows of typesAndTitles() don't see each other's sessions.
class ImSessionListTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // Filled by init() and emptied by cleanup(). im() and list() dereference it, so they can be used
  // only between the two.
  std::unique_ptr<ImHarness> h_;

  yorb::im::ImService& im() { return *h_->im; }
  SessionListModel& list() { return im().sessionList(); }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
  }
  void cleanup() {
    // The service goes before the user is switched away, so that it isn't left running against a
    // database that is no longer the current one.
    h_.reset();
    awaitTask(yorb::store::LocalDb::switchUser(std::nullopt));
  }

  void listChangesAreRowSignals() {
    SessionListModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy changed(&model, &SessionListModel::changed);
    model.assign({session("a", 3), session("b", 2), session("c", 1)});
    // Filling an empty model gives one insert signal per row, but changed fires once per assign,
    // however many rows it touches.
    QCOMPARE(inserts.size(), 3);
    QCOMPARE(changed.size(), 1);
    // b becomes pinned: it moves up; c goes, d comes.
    model.assign({session("b", 2, true), session("a", 3), session("d", 9)});
    // assign() keeps the order it is given: d has the newest time, 9, and still comes last.
    QCOMPARE(idsOf(model), (QStringList{"b", "a", "d"}));
    // Going from a, b, c to b, a, d takes one move (b above a), one data change (b's pin; a is
    // equal and stays silent), one insert (d, the fourth in total) and one removal (c).
    QCOMPARE(moves.size(), 1);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(inserts.size(), 4);
    QCOMPARE(removals.size(), 1);
    QCOMPARE(changed.size(), 2);
    // Pinned rows come first, then the newest: b is pinned and leads despite its time of 2,
    // followed by d with 9 and a with 3. The reordering counts as the third change.
    model.sortForList();
    QCOMPARE(idsOf(model), (QStringList{"b", "d", "a"}));
    // The same content again changes nothing.
    model.assign(model.items());
    QCOMPARE(changed.size(), 3);
    // A reset would also give the right rows, but views attached to the model would lose their
    // selection and current item. That is why even the first fill has to arrive as inserts.
    QCOMPARE(resets.size(), 0);
    QCOMPARE(model.data(model.index(0), SessionListModel::IsPinnedRole).toBool(), true);
  }

  void newMessageEntry() {
    // Both facts are known before either session has a row. The rows created below have to pick
    // them up: g its type, v its visitor mark.
    im().state().sessions.knownSessionTypes.insert(QStringLiteral("g"), QStringLiteral("group"));
    im().state().sessions.visitorSessionIds.insert(QStringLiteral("v"));
    // An unlisted session is added, without a peer when the given one is blank.
    im().applySessionListUpdate(QStringLiteral(" v "), QStringLiteral("hi"), 100, true,
                                QStringLiteral("  "), 2);
    // The update was sent for " v ", so finding the row under "v" shows that the id is trimmed
    // before it is used.
    auto v = im().findSession(QStringLiteral("v"));
    QVERIFY(v);
    QCOMPARE(v->peerId, QString());
    // The call passed peer type 2, but a type without a peer has no meaning, so it is dropped
    // together with the blank peer id.
    QCOMPARE(v->peerType, 0);
    QCOMPARE(v->unreadCount, 1);
    QVERIFY(v->isVisitor);
    QCOMPARE(v->lastMessageTime, 100);

    // The fourth argument says whether the message counts as unread. g gets false here and true in
    // its next update, which is why its count ends at 1 and not 2.
    im().applySessionListUpdate(QStringLiteral("g"), QStringLiteral("first"), 500, false,
                                QStringLiteral("p"), 1);
    QCOMPARE(im().findSession(QStringLiteral("g"))->type, QStringLiteral("group"));
    // The update sorts the list itself: g at 500 goes above v at 100 without a call to
    // sortForList().
    QCOMPARE(idsOf(list()), (QStringList{"g", "v"}));
    // A listed session: an empty preview keeps the old one; both times follow, also backwards.
    im().applySessionListUpdate(QStringLiteral("g"), QString(), 50, true, QStringLiteral("q"), 2);
    const auto g = im().findSession(QStringLiteral("g"));
    QCOMPARE(g->lastMessage, QStringLiteral("first"));
    QCOMPARE(g->updatedAt, 50);
    QCOMPARE(g->lastMessageTime, 50);
    QCOMPARE(g->peerId, QStringLiteral("p")); // a known peer stays
    QCOMPARE(g->unreadCount, 1);
    // g's time fell from 500 to 50, which is below v's 100, so the two rows change places.
    QCOMPARE(idsOf(list()), (QStringList{"v", "g"}));

    // The open session counts nothing.
    im().state().messages.currentSessionId = QStringLiteral("v");
    im().applySessionListUpdate(QStringLiteral("v"), QStringLiteral("again"), 600, true, {}, 0);
    // v had one unread message from its first update. The count drops to 0 rather than staying at
    // 1, so an update to the open session clears what was there.
    QCOMPARE(im().findSession(QStringLiteral("v"))->unreadCount, 0);
    // Nothing for a blank id.
    im().applySessionListUpdate(QStringLiteral(" "), QStringLiteral("x"), 1, true, {}, 0);
    QCOMPARE(list().size(), 2);
  }

  // The ids refer to sessions that typesAndTitles() publishes, apart from zz, k and the blank one,
  // which have no row in the list.
  void typesAndTitles_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("type");
    // A title equal to the session id is not taken as a name. With no fallback either, the id
    // itself is what remains to show.
    QTest::newRow("private, no names, title repeats the id") << "p0"
                                                             << ""
                                                             << "p0"
                                                             << "private";
    QTest::newRow("fallback repeating the id") << "p0"
                                               << " p0 "
                                               << "p0"
                                               << "private";
    QTest::newRow("private takes the nickname") << "p1"
                                                << "F"
                                                << "Ann"
                                                << "private";
    QTest::newRow("then the user name") << "p2"
                                        << "F"
                                        << "ann2"
                                        << "private";
    QTest::newRow("group takes its title") << "g1"
                                           << "F"
                                           << "Team"
                                           << "group";
    QTest::newRow("unlisted: the fallback") << "zz"
                                            << " F "
                                            << "F"
                                            << "private";
    // k is known only through knownSessionTypes, where its type is written " GROUP ". The expected
    // "group" shows that the value is trimmed and lower-cased when read.
    QTest::newRow("unlisted known type") << "k"
                                         << ""
                                         << "k"
                                         << "group";
    // A blank id gives an empty title even though a usable fallback is passed.
    QTest::newRow("blank id") << " "
                              << "F"
                              << ""
                              << "private";
  }
  void typesAndTitles() {
    QFETCH(QString, id);
    QFETCH(QString, fallback);
    QFETCH(QString, title);
    QFETCH(QString, type);
    SessionModel p0 = session("p0", 1);
    p0.title = QStringLiteral("p0");
    SessionModel p1 = session("p1", 1);
    // The nickname wins over the user name "ann" and is shown trimmed, as "Ann".
    p1.peerNickname = QStringLiteral(" Ann ");
    p1.peerUsername = QStringLiteral("ann");
    SessionModel p2 = session("p2", 1);
    p2.peerUsername = QStringLiteral("ann2");
    SessionModel g1 = session("g1", 1);
    g1.type = QStringLiteral("group");
    g1.title = QStringLiteral("Team");
    // Must not show up: a peer nickname names a private session, while a group goes by its own
    // title.
    g1.peerNickname = QStringLiteral("ignored");
    im().publishSessionList({p0, p1, p2, g1});
    im().state().sessions.knownSessionTypes.insert(QStringLiteral("k"), QStringLiteral(" GROUP "));
    QCOMPARE(im().sessionDisplayTitle(id, fallback), title);
    QCOMPARE(im().sessionTypeOf(id), type);
  }

  // The second argument of sessionTypeOf() is used when nothing is known about the session. It is
  // normalised as well: "Group" becomes "group", and the unknown "x" ends as "private".
  void typeFallbacks() {
    QCOMPARE(im().sessionTypeOf(QStringLiteral("none"), QStringLiteral("Group")),
             QStringLiteral("group"));
    QCOMPARE(im().sessionTypeOf(QStringLiteral("none"), QStringLiteral("x")),
             QStringLiteral("private"));
    QVERIFY(!im().hasSessionTitle(QStringLiteral("none")));
  }

  // Two sessions share the agent a1. A title that equals the agent's old name follows the rename,
  // while a title that differs from it is taken as chosen and stays. The peer nickname follows in
  // both.
  void agentRenamesReachTheListAndTheStore() {
    SessionModel agent = session("s_agent", 5);
    agent.peerId = QStringLiteral("a1");
    agent.peerType = 2;
    agent.peerNickname = QStringLiteral("Old");
    agent.title = QStringLiteral("Old");
    SessionModel chosen = session("s_chosen", 4);
    chosen.peerId = QStringLiteral("a1");
    chosen.peerType = 2;
    chosen.title = QStringLiteral("My bot");
    im().publishSessionList({agent, chosen});

    yorb::agents::AgentService agents;
    // Has to come before the profiles are applied. This connection is what carries the rename from
    // the agent service to the sessions, and the test makes no other call between them.
    yorb::im::attachAgentSessionNames(im(), agents);
    // The first argument holds the new names and the second the previous ones. The old name is
    // needed to tell a title that merely repeats it from one like "My bot".
    const auto error = awaitTask(agents.applyAgentProfiles({{"a1", "New"}}, {{"a1", "Old"}}));
    QVERIFY(error && error->isEmpty());
    QCOMPARE(im().findSession(QStringLiteral("s_agent"))->title, QStringLiteral("New"));
    QCOMPARE(im().findSession(QStringLiteral("s_chosen"))->title, QStringLiteral("My bot"));
    QCOMPARE(im().findSession(QStringLiteral("s_chosen"))->peerNickname, QStringLiteral("New"));
    // The test never writes this session to the store itself, so the row and its new names can
    // only have come through the service.
    const auto stored =
        awaitTask(yorb::store::LocalDb::getSessionRecord(QStringLiteral("s_agent")));
    // Three separate checks: the task gave a result, the read succeeded, and a row was found. The
    // pointer is dereferenced only after all three.
    QVERIFY(stored && stored->ok() && stored->value());
    QCOMPARE((*stored->value())["title"], Json("New"));
    QCOMPARE((*stored->value())["peer_nickname"], Json("New"));
  }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
YORB_TEST(ImSessionListTest)
#include "ImSessionListTest.moc"
