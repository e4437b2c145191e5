// The account page's controller: reading the route, finding the peer in the session list, the
// capability table of each kind of peer, the shared history and its search, the header collapse,
// and the page's actions against the local service.
#include "DevFriendSeed.h"
#include "ImTestSupport.h"
#include "SessionTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "contacts/AccountInfoController.h"
#include "contacts/FriendService.h"
#include "contacts/ui/AccountInfoPage.h"
#include "core/i18n/Translations.h"
#include "im/connection/ImRequestCompleter.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::contacts;
using im::SessionModel;

namespace {

// A private session with no title and not pinned. The time given is what the history is sorted by,
// and the peer is a person (type 1) unless the test says otherwise.
SessionModel session(const char* id, const char* peer, qint64 at, qint64 peerType = 1) {
  SessionModel s;
  s.sessionId = QString::fromLatin1(id);
  s.type = QStringLiteral("private");
  s.peerId = QString::fromLatin1(peer);
  s.peerType = peerType;
  s.updatedAt = at;
  return s;
}

// Takes and returns a copy, like pinned below, so the helpers can be nested around session()
// inside a list.
SessionModel titled(SessionModel s, const char* title) {
  s.title = QString::fromLatin1(title);
  return s;
}

SessionModel pinned(SessionModel s) {
  s.isPinned = true;
  return s;
}

// The owner matters most here: an agent in the user's own list counts as theirs only if this id is
// the user's.
agents::Agent agent(const char* id, const char* owner, const char* name = "Agent") {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.ownerId = QString::fromLatin1(owner);
  a.agentName = QString::fromLatin1(name);
  return a;
}

Friend person(const char* id, const char* username, const char* nickname) {
  Friend f;
  f.userId = QString::fromLatin1(id);
  f.username = QString::fromLatin1(username);
  f.nickname = QString::fromLatin1(nickname);
  return f;
}

QStringList idsOf(const QList<SessionModel>& sessions) {
  QStringList out;
  for (const SessionModel& s : sessions)
    out << s.sessionId;
  return out;
}

// A search answer that the test holds back: the rows are returned once the gate is completed. Gate
// and rows are taken by value so that they live in the coroutine after the call has returned.
core::Task<core::Outcome<std::vector<nlohmann::json>>> rowsAfter(im::ImRequestCompleter<void> gate,
                                                                 std::vector<nlohmann::json> rows) {
  co_await gate;
  co_return core::Outcome<std::vector<nlohmann::json>>::success(std::move(rows));
}

// Writes a session as a row of the store, with the snake_case keys the search reads. The peer's
// names stay empty and the counters zero; only the fields the tests set are carried over.
nlohmann::json rowOf(const SessionModel& s) {
  return nlohmann::json{{"session_id", s.sessionId.toStdString()},
                        {"title", s.title.toStdString()},
                        {"type", s.type.toStdString()},
                        {"peer_id", s.peerId.toStdString()},
                        {"peer_type", s.peerType},
                        {"peer_nickname", ""},
                        {"peer_username", ""},
                        {"updated_at", s.updatedAt},
                        {"is_pinned", s.isPinned},
                        {"is_muted", false},
                        {"pinned_at", 0},
                        {"friend_is_pinned", false},
                        {"friend_pinned_at", 0},
                        {"unread_count", 0},
                        {"last_message", ""},
                        {"last_message_time", 0}};
}

} // namespace

// The controller gets plain pointers to the harness and to the properties below. They must outlive
// it, so cleanup destroys the controller first.
class AccountInfoControllerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::ImHarness> h_;
  FriendService* friends_ = nullptr;
  std::unique_ptr<AccountInfoController> c_;
  QProperty<QList<agents::Agent>> own_;
  QProperty<QList<agents::Agent>> shared_;
  // True from the start and not changed by these tests, so the agent lists count as loaded.
  QProperty<bool> loaded_{true};
  std::unique_ptr<QObject> agentOwner_;
  // The history searches asked of the store, and their answers.
  QStringList searches_;
  // One gate per search, in the order asked: gates_[2] belongs to the third search. Copies of a
  // completer share one completion, so completing the one kept here releases the waiting
  // coroutine.
  std::vector<im::ImRequestCompleter<void>> gates_;
  // Used up from the front, one per search. A search that finds none waiting gets no rows.
  std::vector<std::vector<nlohmann::json>> answers_;

  // Builds the controller as the route would and replaces the one before. A reference from an
  // earlier call is dead after the next one, so a test that opens several pages must finish with
  // each in turn.
  AccountInfoController& open(QVariantMap arguments, QMap<QString, QString> query = {}) {
    AccountInfoController::Environment env;
    env.agents.owner = agentOwner_.get();
    env.agents.own = &own_;
    env.agents.shared = &shared_;
    env.agents.loaded = &loaded_;
    env.chat = h_->im.get();
    // The answer is picked when the search starts, not when its gate opens. A test therefore has
    // to push the rows before it types the text that should get them.
    env.searchSessionRows = [this](QStringList terms) {
      searches_ << terms.join(u',');
      gates_.emplace_back();
      std::vector<nlohmann::json> rows =
          answers_.empty() ? std::vector<nlohmann::json>{} : answers_.front();
      if (!answers_.empty()) answers_.erase(answers_.begin());
      return rowsAfter(gates_.back(), std::move(rows));
    };
    c_ = std::make_unique<AccountInfoController>(h_->registry, std::move(env));
    c_->onInit(arguments, query);
    return *c_;
  }

private Q_SLOTS:
  void init() {
    // A recognisable text for the untitled case, so a test can tell this fallback from a title
    // that happens to be empty.
    i18n::setTranslationTable(
        {{QStringLiteral("conversations_thread_untitled"), QStringLiteral("<untitled>")}});
    h_ = std::make_unique<test::ImHarness>();
    friends_ = h_->registry.put(new FriendService);
    agentOwner_ = std::make_unique<QObject>();
    own_ = QList<agents::Agent>();
    shared_ = QList<agents::Agent>();
    searches_.clear();
    gates_.clear();
    answers_.clear();
  }
  void cleanup() {
    c_.reset();
    // The service was handed to the registry in init, so the pointer is only cleared here and not
    // deleted.
    friends_ = nullptr;
    h_.reset();
    i18n::setTranslationTable({});
  }

  void routeReading_data() {
    QTest::addColumn<QVariantMap>("arguments");
    QTest::addColumn<QString>("query"); // key=value&...
    QTest::addColumn<QString>("peerId");
    QTest::addColumn<qint64>("peerType");
    QTest::addColumn<QString>("title");
    const auto key = [](const char* k) {
      return QVariantMap{{"group_key", QString::fromLatin1(k)}};
    };
    QTest::newRow("key u7") << key("private:1:u7") << ""
                            << "u7" << qint64(1) << "";
    // Only the first two colons divide the key; whatever follows is the id, so private:1:a:b gives
    // a:b.
    QTest::newRow("key with colons") << key("private:1:a:b") << ""
                                     << "a:b" << qint64(1) << "";
    QTest::newRow("key without id") << key("private:1") << ""
                                    << "" << qint64(1) << "";
    // A title of spaces counts as missing, and then the query's value is used.
    QTest::newRow("blank title falls to the query")
        << QVariantMap{{"title", "   "}} << "title=Query"
        << "" << qint64(1) << "Query";
    // A type that is no number becomes 1, a person, and does not make the route fail.
    QTest::newRow("letters as type") << QVariantMap{{"peer_type", "abc"}} << ""
                                     << "" << qint64(1) << "";
    // The type may arrive as a number as well as text, and spaces around the id are cut off.
    QTest::newRow("number 2") << QVariantMap{{"peer_type", 2}, {"peer_id", " a_9 "}} << ""
                              << "a_9" << qint64(2) << "";
    QTest::newRow("type from the query") << QVariantMap{} << "peer_type=2&peer_id=x"
                                         << "x" << qint64(2) << "";
  }
  void routeReading() {
    QFETCH(QVariantMap, arguments);
    QFETCH(QString, query);
    QFETCH(QString, peerId);
    QFETCH(qint64, peerType);
    QFETCH(QString, title);
    QMap<QString, QString> parameters;
    // An empty query gives no parameters. A pair is divided at its first equals sign only, so a
    // value may contain further ones.
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts))
      parameters.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    AccountInfoController& c = open(arguments, parameters);
    QCOMPARE(c.peerId.value(), peerId);
    QCOMPARE(c.peerType, peerType);
    QCOMPARE(c.title, title);
  }

  void resolutionFromTheSessionList() {
    // Two sessions share the peer u1, the later one being s2, and s1 stands first in the list.
    // That tells picking by time from picking by position.
    h_->im->sessionList().assign({titled(session("s1", "u1", 100), "Chat one"),
                                  session("s2", "u1", 300),
                                  titled(session("s3", "u3", 200), "Three")});
    // A route peer keeps its fields; the session still gives its id (and the blank title).
    AccountInfoController& c =
        open({{"peer_id", "u9"}, {"peer_type", "1"}, {"session_id", "s3"}, {"nickname", "Nine"}});
    QCOMPARE(c.sessionId, QStringLiteral("s3"));
    QCOMPARE(c.peerId.value(), QStringLiteral("u9"));
    QCOMPARE(c.nickname.value(), QStringLiteral("Nine"));
    QVERIFY(!c.title.isEmpty());

    // An unknown session id falls through to the key: the newest of its sessions.
    AccountInfoController& byKey = open({{"session_id", "gone"}, {"group_key", "private:1:u1"}});
    // s2 with 300 beats s1 with 100.
    QCOMPARE(byKey.sessionId, QStringLiteral("s2"));
    QCOMPARE(byKey.peerId.value(), QStringLiteral("u1"));

    // A key that matches nothing ends the search, even with a peer that would match.
    AccountInfoController& stopped = open({{"group_key", "session:nothing"}});
    QVERIFY(!stopped.resolvePeerFromSession());
  }

  // A title equal to the session id is no name for a person to read, so the untitled text is shown
  // in its place. With no peer known the id text is a dash, while the avatar still has the session
  // id as its key.
  void displayTitleSkipsTheSessionId() {
    AccountInfoController& c = open({{"session_id", "s7"}, {"title", "s7"}});
    QCOMPARE(c.displayTitle(), QStringLiteral("<untitled>"));
    QCOMPARE(c.userIdText(), QStringLiteral("-"));
    QCOMPARE(c.avatarKey(), QStringLiteral("s7"));
  }

  // Which actions each kind of peer gets: the button, the history and the menu.
  void capabilities_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("chat");
    QTest::addColumn<bool>("add");
    QTest::addColumn<QString>("menu");
    // The signed-in user is 1001. One's own page offers neither a chat nor a friend request.
    QTest::newRow("self") << "1001" << 1 << false << false << "forward";
    QTest::newRow("friend") << "1002" << 1 << true << false
                            << "forward editRemark report deleteFriend";
    QTest::newRow("other person") << "1003" << 1 << false << true << "forward report";
    QTest::newRow("own agent") << "a_own" << 2 << true << false << "forward";
    QTest::newRow("shared agent") << "a_shared" << 2 << true << false << "forward";
    // Being in the own list is not enough: owner 9 is someone else, so there is no chat. In the
    // next row the same kind of agent is also in the shared list, and that opens the chat.
    QTest::newRow("own list, other owner") << "a_foreign" << 2 << false << false << "forward";
    QTest::newRow("own list, other owner, shared") << "a_both" << 2 << true << false << "forward";
    QTest::newRow("other agent") << "a_none" << 2 << false << false << "forward";
    // The add button is offered although there is no id. The press has to be harmless then, which
    // the end of the test checks.
    QTest::newRow("no id") << "" << 1 << false << true << "";
  }
  void capabilities() {
    QFETCH(QString, peer);
    QFETCH(int, type);
    QFETCH(bool, chat);
    QFETCH(bool, add);
    QFETCH(QString, menu);
    // The friend list is filled directly, without a request. Only 1002 is a friend, which is what
    // sets 1002 and 1003 apart in the table.
    friends_->friends.replaceAll({person("1002", "bob", "Bob")});
    own_ =
        QList<agents::Agent>{agent("a_own", "1001"), agent("a_foreign", "9"), agent("a_both", "9")};
    shared_ = QList<agents::Agent>{agent("a_shared", "9"), agent("a_both", "9")};
    AccountInfoController& c =
        open({{"peer_id", peer}, {"peer_type", QString::number(type)}, {"nickname", "Someone"}});
    QCOMPARE(c.hasChatAccess(), chat);
    QCOMPARE(c.canAddFriend(), add);
    QStringList items;
    // The menu action's number is used as the index into these names, so they must stay in the
    // order of the enum. A value inserted there without a name here would shift the names or run
    // past the end.
    for (const AccountInfoMenuAction a : accountInfoMenuActions(c))
      items << QStringList{"forward", "editRemark", "report", "deleteFriend"}[int(a)];
    QCOMPARE(items.join(u' '), menu);
    // Adding without an id does nothing.
    if (peer.isEmpty()) {
      QVERIFY(test::finish(c.addFriend()));
      QVERIFY(!c.actionBusy.value());
      QVERIFY(!c.friendRequestSent.value());
    }
  }

  void historyListsEachSessionOncePinnedFirst() {
    // The data covers each rule: c is the oldest at 50 but pinned, so it leads; b at 300 comes
    // before a at 100; a is listed twice and counts once; d is the newest of all but belongs to
    // u2.
    h_->im->sessionList().assign({session("a", "u1", 100), session("b", "u1", 300),
                                  pinned(session("c", "u1", 50)), session("d", "u2", 999),
                                  session("a", "u1", 100)});
    AccountInfoController& c = open({{"peer_id", "u1"}});
    QCOMPARE(idsOf(c.historySessions()), (QStringList{"c", "b", "a"}));
    QCOMPARE(c.historyCount(), 3);
  }

  void historySearchDebouncesAndKeepsTheNewest() {
    h_->im->sessionList().assign({session("a", "u1", 100), session("b", "u1", 300)});
    AccountInfoController& c = open({{"peer_id", "u1"}});
    // Two keystrokes in one go: one search, for the whole text.
    c.historyQuery = QStringLiteral("b");
    // Set without going back to the event loop, so the delay restarts and only the last text is
    // searched. Its trailing space is trimmed, so the store is asked for bu.
    c.historyQuery = QStringLiteral("bu ");
    QTRY_COMPARE(searches_.size(), 1);
    QCOMPARE(searches_.first(), QStringLiteral("bu"));
    // A slower first search must not replace a later one.
    answers_.push_back({rowOf(session("a", "u1", 100)), rowOf(session("zz", "u9", 5))});
    c.historyQuery = QStringLiteral("x");
    QTRY_COMPARE(searches_.size(), 2);
    // The same row twice, to show that a search result lists a session once as well.
    answers_.push_back({rowOf(session("b", "u1", 300)), rowOf(session("b", "u1", 300))});
    c.historyQuery = QStringLiteral("y");
    QTRY_COMPARE(searches_.size(), 3);
    // The third search is answered before the second. The gate of the first is left closed for the
    // whole test.
    gates_[2].complete(core::Outcome<void>::success());
    QTRY_COMPARE(idsOf(c.historyResults.value()), QStringList{"b"});
    gates_[1].complete(core::Outcome<void>::success());
    // Gives the late answer the chance to do harm. The comparison after it does not wait, because
    // nothing is supposed to change.
    QCoreApplication::processEvents();
    QCOMPARE(idsOf(c.historySessions()), QStringList{"b"});
    // Clearing shows the whole history at once.
    c.historyQuery = QString();
    // Compared with no wait: an empty text skips the delay and needs no search.
    QCOMPARE(idsOf(c.historySessions()), (QStringList{"b", "a"}));
    // A page that closes with a search in flight ends it there.
    c.historyQuery = QStringLiteral("z");
    QTRY_COMPARE(searches_.size(), 4);
    // Destroys the controller while its search is waiting, so c must not be used any more.
    // Completing the gate afterwards must not touch the destroyed controller.
    c_.reset();
    gates_[3].complete(core::Outcome<void>::success());
    QCoreApplication::processEvents();
  }

  void searchKeywordsAndTexts() {
    // Keywords are trimmed, empty ones dropped and repeats found regardless of case. The first
    // spelling stays, so Foo is kept and foo goes.
    QCOMPARE(normalizeSearchKeywords({" Foo", "foo ", "", "Bar"}), (QStringList{"Foo", "Bar"}));
    // The outer spaces are trimmed, and the text after the line that holds only a space is left
    // out.
    QCOMPARE(introductionPreview(QStringLiteral("  one\ntwo  \n \nthree")),
             QStringLiteral("one\ntwo"));
    QCOMPARE(historyOpenKey(), QStringLiteral("private:2:a_1"));
  }

  void headerCollapsesPastItsHeight() {
    AccountInfoController& c = open({});
    c.setHeaderHeight(100);
    // At a height of 100 the header is still open at 92 and collapsed at 92.5, so the limit lies a
    // little below the height and has to be passed, not just reached.
    c.setScrollOffset(92);
    QVERIFY(!c.headerCollapsed.value());
    c.setScrollOffset(92.5);
    QVERIFY(c.headerCollapsed.value());
    // A move under half a pixel is not taken.
    c.setHeaderHeight(100.4);
    QCOMPARE(c.headerHeight, 100.0);
    // For a header this low the limit would fall below zero. It stops at 0 instead: 0.5 collapses
    // the header, but a page scrolled to the top keeps it open.
    c.setHeaderHeight(4);
    c.setScrollOffset(0.5);
    QVERIFY(c.headerCollapsed.value());
    c.setScrollOffset(0);
    QVERIFY(!c.headerCollapsed.value());
  }

private:
  // Placed outside the private slots, as Qt Test would run it as a test there. The id with spaces
  // shows that the key is built from the trimmed id: type 2 and a_1 give private:2:a_1.
  static QString historyOpenKey() {
    SessionModel s = session("s", " a_1 ", 1, 2);
    return conversationKeyFor(s);
  }
};

// The actions against the local service: the remark, a request that is accepted at once or
// waits, deleting, and a peer found from a session's members.
class AccountInfoActionsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::SessionHarness> env_;
  FriendService* friends_ = nullptr;
  std::unique_ptr<AccountInfoController> c_;
  QStringList toasts_;
  QStringList opened_;

  // Records what the actions ask of their surroundings. Toasts are kept as text with a mark for
  // errors, and each chat that is opened as peer, type and title with bars between them.
  AccountInfoController& open(QVariantMap arguments) {
    AccountInfoController::Environment env;
    env.showToast = [this](QString text, bool isError) {
      toasts_ << text + (isError ? QStringLiteral(" (error)") : QString());
    };
    env.chat = env_->chat.im.get();
    // No session is really made. The fixed id is enough for the action to go on, and the entry in
    // opened_ shows that it got this far.
    env.ensurePrivateSession = [this](QString title, QString peer, qint64 type) {
      opened_ << peer + u'|' + QString::number(type) + u'|' + title;
      return answer(QStringLiteral("s_new"));
    };
    c_ = std::make_unique<AccountInfoController>(env_->chat.registry, std::move(env));
    c_->onInit(arguments, {});
    return *c_;
  }
  static core::Task<std::optional<QString>> answer(QString id) { co_return id; }

private Q_SLOTS:
  void init() {
    i18n::setTranslationTable({});
    toasts_.clear();
    opened_.clear();
    // A new service with the seed data for each test, so a changed remark or a deleted friend does
    // not carry over into the next.
    env_ = std::make_unique<test::SessionHarness>(test::devFriendSeed());
    QVERIFY(env_->ready());
    friends_ = env_->chat.registry.put(new FriendService);
    // The client has to be bound before the first request. The friend list is then loaded to the
    // end, because the controller decides from it who is a friend.
    friends_->init([this](http::HttpClient* c) { env_->clients->bindHttpClient(c); });
    QVERIFY(test::finish(friends_->loadFriends()));
  }
  void cleanup() {
    // The controller goes before the harness, whose registry and chat it uses.
    c_.reset();
    friends_ = nullptr;
    env_.reset();
  }

  void remarkIsSavedAndShown() {
    AccountInfoController& c = open({{"peer_id", "1002"}});
    QVERIFY(c.canManageFriend());
    const std::optional<bool> saved = test::finish(c.saveRemark(QStringLiteral("Bobby")));
    // First that a result arrived at all, then that it was a success.
    QVERIFY(saved && *saved);
    QCOMPARE(c.currentRemark(), QStringLiteral("Bobby"));
    QVERIFY(!c.actionBusy.value());
  }

  void requestAcceptedAtOnceOpensTheChat() {
    AccountInfoController& c = open({{"peer_id", test::devDave().id}, {"nickname", "Dave"}});
    QVERIFY(c.canAddFriend());
    QVERIFY(test::finish(c.addFriend()));
    QCOMPARE(opened_.size(), 1);
    // The entry begins with the peer and type 1. The title after the last bar is left open.
    QVERIFY(opened_.first().startsWith(test::devDave().id + QStringLiteral("|1|")));
    // The sent mark is for requests still waiting for an answer. This one was accepted at once, so
    // it stays off and the chat opens up.
    QVERIFY(!c.friendRequestSent.value());
    QVERIFY(c.hasChatAccess());
  }

  void requestThatWaitsMarksTheButton() {
    AccountInfoController& c = open({{"peer_id", test::devErin().id}});
    QVERIFY(test::finish(c.addFriend()));
    QVERIFY(c.friendRequestSent.value());
    // Still not a friend, but the request that was sent takes the button away, so it is not sent
    // twice.
    QVERIFY(!c.canAddFriend());
    QVERIFY(opened_.isEmpty());
    QCOMPARE(toasts_.size(), 1);
  }

  void deleteTurnsThePageIntoItsNotFriendForm() {
    AccountInfoController& c = open({{"peer_id", "1002"}});
    const std::optional<bool> deleted = test::finish(c.deleteFriend());
    QVERIFY(deleted && *deleted);
    // The friend list may change a moment after the delete has reported success, so this is waited
    // for. The two checks after it follow from the same state and need no wait.
    QTRY_VERIFY(!c.isFriend());
    QVERIFY(c.canAddFriend());
    QVERIFY(!c.hasChatAccess());
  }

  void peerComesFromTheSessionMembers() {
    AccountInfoController& c = open({{"session_id", "s_alice_bob"}, {"peer_type", "1"}});
    // The detail request waits its gap on the test's clock.
    QElapsedTimer waited;
    waited.start();
    // The lookup starts inside onInit and leaves no task to wait for, so the loop drives it by
    // hand. The test's clock moves one gap whenever a timer is pending, and events are handled in
    // between. The limit of 10 seconds is real time, so a lookup that never answers ends in a
    // failed comparison and not in a hang.
    while (c.peerId.value().isEmpty() && waited.elapsed() < 10000) {
      if (env_->clock().pendingTimers() > 0) env_->clock().advance(im::kDetailRequestGapMs);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCOMPARE(c.peerId.value(), QStringLiteral("1002"));
    // The session's members include the signed-in user as well, and the page must pick the other
    // one.
    QVERIFY(c.peerId.value() != env_->chat.auth->userId);
  }
};

YORB_TEST(AccountInfoControllerTest)
YORB_TEST(AccountInfoActionsTest)

#include "AccountInfoControllerTest.moc"
