// The contacts tab's and the friend requests page's controllers against the local service: the
// pending count, the shared user search and its generations, sending from a hit, new groups, and
// accepting or rejecting a request once.
#include "DevFriendSeed.h"
#include "SessionTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "contacts/ContactsController.h"
#include "contacts/FriendRequestsController.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "im/messages/ApiService.h"

using namespace yorb::contacts;
using yorb::test::finish;
using yorb::test::Json;
using yorb::test::SessionHarness;

namespace {

// Replaces the translation table with one that maps each listed key to itself in angle brackets,
// so the tests compare toasts by key and not by wording. A test that expects the text of a further
// key has to add it to this list.
void useKeyTexts() {
  yorb::i18n::TranslationTable table;
  for (const char* key : {"friend_request_sent", "friend_accepted", "contacts_open_session_failed",
                          "contacts_create_group_failed", "common_unknown_error"})
    table.insert(QString::fromLatin1(key), QLatin1Char('<') + QLatin1String(key) + u'>');
  yorb::i18n::setTranslationTable(table);
}

// Builds a request record without going through JSON. The sender id is the same for every record;
// the id, status and names are what the tests vary.
FriendRequest request(const QString& id, qint64 status, const QString& nickname = {},
                      const QString& username = QStringLiteral("carol")) {
  FriendRequest r;
  r.id = id;
  r.fromUserId = QStringLiteral("1003");
  r.username = username;
  r.nickname = nickname;
  r.status = status;
  return r;
}

} // namespace

// Every test starts from a fresh harness and service made in init, but makes its own controller.
// Constructing a ContactsController already starts loading, so a test has to prepare its lists, or
// clear the recorded requests, before that point.
class ContactsControllerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SessionHarness> env_;
  // Borrowed pointer, valid only as long as env_ lives; cleanup clears it before env_ goes.
  FriendService* friends_ = nullptr; // the registry's
  // Works on the registry inside env_, so it has to be destroyed before env_.
  std::unique_ptr<ContactsController> controller_;
  // Toast texts in the order shown, with " (error)" appended to those raised as errors.
  QStringList toasts_;
  // Opened chats in order, each as "id|title|type".
  QStringList opened_;

  void makeController() {
    ContactsController::Environment env;
    // Folding the error flag into the text lets a single list comparison check both wording and
    // severity.
    env.showToast = [this](QString text, bool isError) {
      toasts_ << text + (isError ? QStringLiteral(" (error)") : QString());
    };
    env.openChat = [this](QString id, QString title, QString type) {
      opened_ << id + u'|' + title + u'|' + type;
    };
    controller_ = std::make_unique<ContactsController>(env_->chat.registry, std::move(env));
  }

private Q_SLOTS:
  // The harness must exist and be ready before the service is put into its registry, and the
  // service is initialised last, because its callback binds the HTTP client through the harness's
  // clients.
  void init() {
    useKeyTexts();
    toasts_.clear();
    opened_.clear();
    env_ = std::make_unique<SessionHarness>(yorb::test::devFriendSeed());
    QVERIFY(env_->ready());
    friends_ = env_->chat.registry.put(new FriendService);
    friends_->init([this](yorb::http::HttpClient* c) { env_->clients->bindHttpClient(c); });
  }
  // Tears down in reverse order of use: the controller first, then the borrowed service pointer,
  // then the harness whose registry both depend on.
  void cleanup() {
    controller_.reset();
    friends_ = nullptr;
    env_.reset();
  }

  void startLoadsOnlyWhatIsMissing() {
    // Friends there but no requests: both lists load.
    QVERIFY(finish(friends_->loadFriends()));
    // Forgets the request made by loadFriends above, so the counts below belong to the controller
    // alone.
    env_->clearRequests();
    makeController();
    // The load begins in the constructor and leaves no task to await, so the test polls until the
    // seeded request shows up.
    QTRY_COMPARE(friends_->friendRequests.size(), 1);
    QCOMPARE(env_->requestCount(QStringLiteral("/friends/list")), 1);
    QCOMPARE(env_->requestCount(QStringLiteral("/friends/requests")), 1);
    // Both there: nothing loads.
    env_->clearRequests();
    // Both lists now have entries, so asking again must finish without fetching the friends a
    // second time.
    QVERIFY(finish(controller_->ensureLoaded()));
    QCOMPARE(env_->requestCount(QStringLiteral("/friends/list")), 0);
  }

  void pendingCountCountsStatusZero_data() {
    QTest::addColumn<QList<qint64>>("statuses");
    QTest::addColumn<int>("pending");
    QTest::newRow("one pending, two accepted") << QList<qint64>{0, 1, 1} << 1;
    QTest::newRow("none pending") << QList<qint64>{1, 2, 3} << 0;
    QTest::newRow("empty") << QList<qint64>{} << 0;
  }
  // Fills the list directly and reads the count at once. No event loop turn lies between the two,
  // so a load started by makeController cannot replace the rows before the check. For statuses 0,
  // 1, 1 only fr_0 counts, which gives 1.
  void pendingCountCountsStatusZero() {
    QFETCH(QList<qint64>, statuses);
    QFETCH(int, pending);
    makeController();
    QList<FriendRequest> list;
    for (int i = 0; i < statuses.size(); ++i)
      list << request(QStringLiteral("fr_%1").arg(i), statuses[i]);
    friends_->friendRequests.replaceAll(list);
    QCOMPARE(controller_->pendingRequestCount(), pending);
  }

  // Usernames decide the match and ids are ignored: the hit with the foreign id 9999 but the name
  // "bob" counts as a friend, while the hit with bob's own id 1002 but the name "bobby" does not.
  void aHitIsAFriendByUsername() {
    makeController();
    Friend bob;
    bob.userId = QStringLiteral("1002");
    bob.username = QStringLiteral("bob");
    friends_->friends.replaceAll({bob});
    UserSearchResult other{QStringLiteral("9999"), QStringLiteral("bob"), {}, {}};
    UserSearchResult same{QStringLiteral("1002"), QStringLiteral("bobby"), {}, {}};
    QVERIFY(controller_->isAlreadyFriend(other));
    QVERIFY(!controller_->isAlreadyFriend(same));
  }

  void olderAndResetSearchesChangeNothing() {
    makeController();
    QVERIFY(finish(controller_->ensureLoaded()));
    // The first search's reply comes late and names someone else.
    const Json late{{"code", 0},
                    {"msg", "ok"},
                    {"data", {{"list", Json::array({{{"id", "7"}, {"username", "late"}}})}}}};
    // Despite the helper's name the prepared reply is a success with status 200. It serves the
    // next search request only, so the older search has to be started first to receive it, and the
    // 300 ms delay makes it arrive after the newer one.
    QVERIFY(
        env_->service.failNext(QStringLiteral("/users/search"),
                               Json{{"status", 200}, {"body", late.dump()}, {"delay_ms", 300}}));
    yorb::core::Task<void> older = controller_->searchUsers(QStringLiteral("er"));
    yorb::core::Task<void> newer = controller_->searchUsers(QStringLiteral("erin"));
    // Awaiting the newer search first means its hit is already in place when the late reply comes
    // in. The single result "erin" below then shows that the late one was dropped.
    QVERIFY(finish(newer));
    QVERIFY(finish(older));
    QCOMPARE(controller_->searchResults.value().size(), 1);
    QCOMPARE(controller_->searchResults.value().first().username, QStringLiteral("erin"));
    QVERIFY(!controller_->searchLoading.value());

    // A reply that arrives after the reset leaves the reset state.
    yorb::core::Task<void> cleared = controller_->searchUsers(QStringLiteral("dave"));
    // The reset happens while the search for "dave" is still in flight. The task still runs to its
    // end, but its hit must not bring back results, the active flag or the loading flag.
    controller_->resetSearch();
    QVERIFY(finish(cleared));
    QVERIFY(controller_->searchResults.value().isEmpty());
    QVERIFY(!controller_->searchActive.value());
    QVERIFY(!controller_->searchLoading.value());
  }

  // Covers the three outcomes in turn: a request that stays pending, one that is accepted at once,
  // and an accepted friend whose session cannot be opened.
  void sendingFromAHit() {
    makeController();
    QVERIFY(finish(controller_->ensureLoaded()));
    // Pending: the sent mark and the toast.
    UserSearchResult erin{
        yorb::test::devErin().id, QStringLiteral("erin"), QStringLiteral("Erin"), {}};
    QCOMPARE(finish(controller_->sendFriendRequest(erin)), std::optional<bool>(true));
    QVERIFY(controller_->sentRequestUsernames.value().contains(QStringLiteral("erin")));
    QCOMPARE(toasts_, QStringList{QStringLiteral("<friend_request_sent> @erin")});
    // Sent marks belong to the current search, so resetting it empties them along with the
    // results.
    controller_->resetSearch();
    QVERIFY(controller_->sentRequestUsernames.value().isEmpty());

    // Accepted at once: the service makes the private session and its chat opens.
    toasts_.clear();
    env_->clearRequests();
    UserSearchResult dave{
        yorb::test::devDave().id, QStringLiteral("dave"), QStringLiteral("Dave"), {}};
    QCOMPARE(finish(controller_->sendFriendRequest(dave)), std::optional<bool>(true));
    const Json asked = env_->service.requests(QStringLiteral("/sessions/open_latest"));
    QCOMPARE(asked.size(), size_t(1));
    // The peer type has to travel as a JSON integer, not as text.
    QVERIFY(asked[0]["body"]["peer_type"].is_number_integer());
    // An immediate acceptance opens the chat in place of the "sent" toast.
    QVERIFY(toasts_.isEmpty());
    QCOMPARE(opened_.size(), 1);
    // Only title and type are compared, because the session id is chosen by the service.
    QVERIFY2(opened_.first().endsWith(QStringLiteral("|Dave|private")),
             qPrintable(opened_.first()));

    // No session to be had: the failure toast, and no chat.
    opened_.clear();
    QVERIFY(env_->answer(QStringLiteral("/sessions/open_latest"),
                         Json{{"code", 404}, {"msg", "no"}, {"data", nullptr}}, 404));
    Friend again;
    again.userId = yorb::test::devDave().id;
    again.nickname = QStringLiteral("Dave");
    QVERIFY(finish(controller_->openChatWithNewFriend(again)));
    QCOMPARE(toasts_, QStringList{QStringLiteral("<contacts_open_session_failed> (error)")});
    QVERIFY(opened_.isEmpty());
  }

  // The name is trimmed before use. A blank one returns false without a request or a toast, and "
  // Hikers " becomes "Hikers" both in the request body and in the chat title.
  void newGroups() {
    makeController();
    env_->clearRequests();
    QCOMPARE(finish(controller_->createGroup(QStringLiteral("   "))), std::optional<bool>(false));
    QCOMPARE(env_->requestCount(QStringLiteral("/sessions/create_group")), 0);
    QVERIFY(toasts_.isEmpty());

    QCOMPARE(finish(controller_->createGroup(QStringLiteral("  Hikers "))),
             std::optional<bool>(true));
    const Json sent = env_->service.requests(QStringLiteral("/sessions/create_group"));
    QCOMPARE(sent.size(), size_t(1));
    // Compares the whole body, so both member lists must be present even though they are empty.
    // The parentheses around the Json keep the macro from splitting its arguments at the commas
    // inside the braces.
    QCOMPARE(
        sent[0]["body"],
        (Json{{"name", "Hikers"}, {"member_ids", Json::array()}, {"member_types", Json::array()}}));
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_[0].endsWith(QStringLiteral("|Hikers|group")));

    QVERIFY(env_->answer(QStringLiteral("/sessions/create_group"),
                         Json{{"code", 50001}, {"msg", "no"}}, 500));
    QCOMPARE(finish(controller_->createGroup(QStringLiteral("Again"))), std::optional<bool>(false));
    QCOMPARE(toasts_, QStringList{QStringLiteral("<contacts_create_group_failed> (error)")});
    // Still the one chat from "Hikers": a failed creation opens nothing.
    QCOMPARE(opened_.size(), 1);
  }

  // Two separate guards are exercised: a call is refused while the same request is being
  // processed, and again later because its status is no longer pending.
  void requestsAreHandledOnce() {
    QStringList toasts;
    FriendRequestsController controller(friends_,
                                        [&toasts](QString text, bool) { toasts << text; });
    QTRY_COMPARE(friends_->friendRequests.size(), 1);
    // Waits for the controller's own initial load to end, so that it cannot overlap the handling
    // below.
    QTRY_VERIFY(!controller.loading.value());
    env_->clearRequests();
    // A copy, so it keeps status 0 after the list entry has changed.
    const FriendRequest pending = friends_->friendRequests.at(0);
    // Both calls start before either is awaited. The second finds the first still in progress and
    // returns false, which leaves a single request to the service.
    yorb::core::Task<bool> first = controller.handleRequest(pending, true);
    yorb::core::Task<bool> second = controller.handleRequest(pending, true);
    QCOMPARE(finish(second), std::optional<bool>(false));
    QCOMPARE(finish(first), std::optional<bool>(true));
    QCOMPARE(env_->requestCount(QStringLiteral("/friends/handle")), 1);
    QVERIFY(!controller.isProcessing(pending.id));
    QCOMPARE(friends_->friendRequests.at(0).status, kFriendRequestAccepted);
    QCOMPARE(toasts.size(), 1);
    QVERIFY(toasts[0].startsWith(QStringLiteral("<friend_accepted> ")));
    // A handled request is not handled again.
    QCOMPARE(finish(controller.handleRequest(friends_->friendRequests.at(0), false)),
             std::optional<bool>(false));
  }

  void acceptedToastName_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QStringList>("toasts");
    QTest::newRow("nickname trimmed") << QStringLiteral(" Carol ") << QStringLiteral("carol")
                                      << QStringList{QStringLiteral("<friend_accepted> Carol")};
    QTest::newRow("blank nickname") << QStringLiteral("   ") << QStringLiteral(" carol ")
                                    << QStringList{QStringLiteral("<friend_accepted> carol")};
    QTest::newRow("no name") << QString() << QStringLiteral(" ") << QStringList{};
  }
  // showAcceptedToast needs only the toast callback, so the controller is built without a service.
  // The trimmed nickname wins, a blank one gives way to the trimmed username, and with neither no
  // toast appears.
  void acceptedToastName() {
    QFETCH(QString, nickname);
    QFETCH(QString, username);
    QFETCH(QStringList, toasts);
    QStringList shown;
    FriendRequestsController controller(nullptr, [&shown](QString text, bool) { shown << text; });
    controller.showAcceptedToast(request(QStringLiteral("fr_1"), 0, nickname, username));
    QCOMPARE(shown, toasts);
  }

  // The error reply is prepared before construction, because the constructor starts the load.
  // Loading is therefore already true on the next line and has to drop back to false although the
  // request fails.
  void refreshClearsLoadingWhenTheLoadFails() {
    QVERIFY(env_->answer(QStringLiteral("/friends/requests"), Json{{"code", 1}}, 500));
    FriendRequestsController controller(friends_, {});
    QVERIFY(controller.loading.value());
    QTRY_VERIFY(!controller.loading.value());
  }

  // An empty id leaves the FNV offset basis 2166136261 untouched. For "a" the basis is XORed with
  // 0x61 and multiplied by the FNV prime 16777619 modulo 2^32, giving 0xE40C292C. A change to the
  // hash would give existing contacts other colours.
  void avatarColourIsStable() {
    // FNV-1a of the id's bytes, the same in every run.
    QCOMPARE(contactAvatarHash(QString()), 2166136261u);
    QCOMPARE(contactAvatarHash(QStringLiteral("a")), 0xE40C292Cu);
    QCOMPARE(contactAvatarColor(QStringLiteral("1002")),
             contactAvatarColor(QStringLiteral("1002")));
  }
};

YORB_TEST(ContactsControllerTest)
#include "ContactsControllerTest.moc"
