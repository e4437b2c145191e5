// What a conversation tile shows of its item: titles with their profile fetch, mention names,
// the preview line with live stream texts, and the avatar's colour key.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "contacts/FriendService.h"
#include "conversations/ConversationListController.h"
#include "conversations/ConversationTileTexts.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationListController;
using conversations::ConversationListItem;
using conversations::ConversationTileTexts;
using im::SessionModel;

namespace {

// The ids go through fromLatin1, so only ASCII or Latin-1 text belongs here. Names, previews,
// times and counts keep the model's defaults until a test sets them on the returned copy.
SessionModel session(const char* id, const char* peer = "", qint64 peerType = 1) {
  SessionModel m;
  m.sessionId = QString::fromLatin1(id);
  m.peerId = QString::fromLatin1(peer);
  m.peerType = peerType;
  return m;
}

// The first session is taken as the latest without any sorting, so the caller has to pass the
// newest one first. The list must not be empty, since first() needs an element.
ConversationListItem itemOf(QList<SessionModel> sessions) {
  ConversationListItem item;
  item.key = conversations::conversationGroupKey(sessions.first());
  item.latest = sessions.first();
  item.sessions = sessions;
  // A negative count adds nothing instead of lowering the sum: counts of 3 and -1 would give 3.
  for (const SessionModel& s : sessions)
    item.unreadCount += std::max<qint64>(0, s.unreadCount);
  return item;
}

} // namespace

// Each test gets a new user database, harness, list controller and texts object from init(), so
// cached names and request counts do not carry over from one test to the next.
class ConversationTileTextsTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<SessionHarness> h_;
  // The registry hands this pointer back from put(), and it is set again for each test. It must
  // not be used once the harness is gone.
  contacts::FriendService* friends_ = nullptr;
  std::unique_ptr<ConversationListController> list_;
  std::unique_ptr<ConversationTileTexts> texts_;

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    // With an empty table a translation key shows as itself, which is why the expected texts below
    // are keys such as conversations_thread_untitled.
    i18n::setTranslationTable({});
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>();
    QVERIFY(h_->ready());
    auto bind = [this](http::HttpClient* c) { h_->clients->bindHttpClient(c); };
    friends_ = h_->chat.registry.put(new contacts::FriendService);
    friends_->init(bind);
    list_ = std::make_unique<ConversationListController>(h_->chat.registry, h_->im());
    // The texts object takes the list controller by dereferencing list_, so list_ has to be built
    // first.
    texts_ = std::make_unique<ConversationTileTexts>(h_->chat.registry, h_->im(), *list_);
    // Requests made during the setup are dropped here, so the tests can compare request counts
    // with absolute numbers.
    h_->clearRequests();
  }
  void cleanup() {
    // Taken down in the reverse order of init(): the texts go before the list they were built on,
    // and both go before the harness that holds the registry.
    texts_.reset();
    list_.reset();
    h_.reset();
    // Waiting here makes sure that the user's database is let go before the next init() opens one.
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // No names anywhere: the untitled text and one profile fetch, then the fetched name.
  void untitledUntilTheProfileArrives() {
    const SessionModel carol = session("s_c", "1003");
    QCOMPARE(texts_->sessionTitle(carol), QStringLiteral("conversations_thread_untitled"));
    // Asked a second time while the name is still missing. The request count of exactly 1 below
    // shows that both calls share one fetch.
    QCOMPARE(texts_->sessionTitle(carol), QStringLiteral("conversations_thread_untitled"));
    const QString path = QStringLiteral("/users/1003/profile");
    QTRY_COMPARE_WITH_TIMEOUT(h_->requestCount(path), 1, 10000);
    // This polls sessionTitle() again and again until the name is there, so the count checked
    // afterwards also proves that repeated asking starts no second fetch.
    QTRY_COMPARE_WITH_TIMEOUT(texts_->sessionTitle(carol), QStringLiteral("Carol"), 10000);
    QCOMPARE(h_->requestCount(path), 1);
    // The visitor entry has its own heading.
    ConversationListItem visitors = itemOf({carol});
    // The session inside is still carol, whose title is known by now, so the heading can only come
    // from the item's key.
    visitors.key = QString(conversations::kVisitorGroupKey);
    QCOMPARE(texts_->itemHeading(visitors), QStringLiteral("conversations_visitor_group_title"));
  }

  // The rows go down the order of the sources. " Bo " is trimmed to "Bo", a nickname of two blanks
  // is passed over for the username, and a title equal to the session id "s_x" does not count as a
  // title.
  void titlesOfSessions_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nickname first") << " Bo "
                                    << "bob"
                                    << "T"
                                    << "Bo";
    QTest::newRow("username next") << "  "
                                   << "bob"
                                   << "T"
                                   << "bob";
    QTest::newRow("own title repeating the id") << ""
                                                << ""
                                                << "s_x"
                                                << "bob";
  }
  void titlesOfSessions() {
    QFETCH(QString, nickname);
    QFETCH(QString, username);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    SessionModel s = session("s_x", "1002");
    s.peerNickname = nickname;
    s.peerUsername = username;
    s.title = title;
    // This picks the last row alone. The username row also expects "bob" but has a username, so it
    // must pass without any friend in the list.
    if (shown == u"bob" && nickname.isEmpty() && username.isEmpty()) {
      // No names on the session: the friend's display name.
      friends_->friends.replaceAll({contacts::Friend{
          QStringLiteral("1002"), QStringLiteral("bob"), QStringLiteral("bob"), {}, {}, {}}});
    }
    QCOMPARE(texts_->sessionTitle(s), shown);
  }

  void mentionsShowNames() {
    // The friend carries three different names, bob, Bob and Bobby, so the expected text shows
    // which one a mention uses: the last.
    friends_->friends.replaceAll({contacts::Friend{QStringLiteral("1002"),
                                                   QStringLiteral("bob"),
                                                   QStringLiteral("Bob"),
                                                   QStringLiteral("Bobby"),
                                                   {},
                                                   {}}});
    // 9999 is no friend, so its token stays as typed while 1002 is replaced.
    QCOMPARE(texts_->previewOf(QStringLiteral("ask @1002 and @9999")),
             QStringLiteral("ask @Bobby and @9999"));
    // A name typed after the token is taken up with it.
    QCOMPARE(texts_->previewOf(QStringLiteral("@1002 Bob hi")), QStringLiteral("@Bobby hi"));
    QCOMPARE(texts_->previewOf(QString()), QString());
    // A blank id gives no name at all, which is different from an empty name.
    QCOMPARE(texts_->mentionDisplayName(QStringLiteral("  ")), std::nullopt);
  }

  // Session a is the latest with time 100 but has nothing unread; b is older with time 50 and has
  // 2 unread. The two rules for the preview therefore give different texts.
  void previewPrefersStreamsThenUnread() {
    SessionModel a = session("p_a", "1002");
    a.lastMessage = QStringLiteral("old");
    a.updatedAt = 100;
    SessionModel b = session("p_b", "1002");
    b.lastMessage = QStringLiteral("unread one");
    b.updatedAt = 50;
    b.unreadCount = 2;
    const ConversationListItem item = itemOf({a, b});
    // Unread: the newest session with unread messages, not the latest.
    QCOMPARE(texts_->itemPreview(item), QStringLiteral("unread one"));

    // A reference to the live state that the texts read from, so each change below shows in the
    // next itemPreview() call without an event in between.
    auto& messages = h_->im().state().messages;
    messages.streamPreviewTexts = QHash<QString, QString>{{QStringLiteral("p_a"), "typing A"},
                                                          {QStringLiteral("p_b"), "typing B"}};
    messages.streamPreviewTimes = {{QStringLiteral("p_a"), 7}, {QStringLiteral("p_b"), 7}};
    // A tie goes to the session visited later.
    QCOMPARE(texts_->itemPreview(item), QStringLiteral("typing B"));
    // Now 9 beats 7, so the later stream wins over the order of the sessions.
    messages.streamPreviewTimes.insert(QStringLiteral("p_a"), 9);
    QCOMPARE(texts_->itemPreview(item), QStringLiteral("typing A"));
    // The times 9 and 7 stay behind on purpose of the check: a time without a text does not count
    // as a stream, and the preview falls back to the unread session.
    messages.streamPreviewTexts = QHash<QString, QString>{};
    QCOMPARE(texts_->itemPreview(item), QStringLiteral("unread one"));
  }

  void avatarColorKeys() {
    QCOMPARE(texts_->avatarColorKey(itemOf({session("s1", " 42 ")})), QStringLiteral("42"));
    // A peer of type 2 gets the "agent:" prefix, so its key cannot meet that of a type 1 peer with
    // the same id.
    QCOMPARE(texts_->avatarColorKey(itemOf({session("s2", "a7", 2)})), QStringLiteral("agent:a7"));
    SessionModel group = session("g1");
    group.type = QStringLiteral("group");
    // The group has no peer id, so its session id becomes the key.
    QCOMPARE(texts_->avatarColorKey(itemOf({group})), QStringLiteral("g1"));
    QCOMPARE(texts_->avatarUrlOf(group, true), QString());
  }
};

YORB_TEST(ConversationTileTextsTest)
#include "ConversationTileTextsTest.moc"
