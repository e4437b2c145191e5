// The friend service's REST operations against the local service: what each changes in the lists
// and the profile cache, what it sends, and how its failures are logged and shown.
#include "DevFriendSeed.h"
#include "FriendTestSupport.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "contacts/FriendService.h"
#include "core/http/HttpClient.h"
#include "core/i18n/Translations.h"

using namespace yorb::contacts;
using yorb::test::finish;
using yorb::test::Json;
using yorb::test::keysOf;
using yorb::test::LogCapture;
using yorb::test::SignedInService;
using yorb::test::ToastCapture;

Q_DECLARE_METATYPE(yorb::contacts::FriendRequestSendResult)

namespace {

// Each key translates to itself in angle brackets, so a toast of "<common_unknown_error>" shows
// which key was looked up and cannot be mistaken for a message the service sent, such as "too
// many". The call sets the whole table, so a test that expects another translated text needs its
// key in this list.
void useKeyTexts() {
  yorb::i18n::TranslationTable table;
  for (const char* key : {"common_unknown_error", "common_visitor", "friend_invalid_target_user"})
    table.insert(QString::fromLatin1(key), QLatin1Char('<') + QLatin1String(key) + u'>');
  yorb::i18n::setTranslationTable(table);
}

// Turns the captured toasts into lines that compare in one step. Column 0 is the text and column 1
// the error flag; a toast without the flag gets " (not error)" appended, so an expected plain text
// also checks that the toast was raised as an error.
QStringList toastTexts(const ToastCapture& toasts) {
  QStringList out;
  for (const QVariantList& t : toasts.toasts)
    out << t.at(0).toString() + (t.at(1).toBool() ? QString() : QStringLiteral(" (not error)"));
  return out;
}

} // namespace

// Each test gets a newly seeded local service and a FriendService bound to it, both made in
// init(). A test may script an answer with fail(), calls the service and waits with finish(), then
// checks the lists, the profile cache, the recorded requests, the toasts and the log. The
// signed-in user is 1001, who starts with 1002 as a friend and a pending request from 1003.
class FriendServiceTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SignedInService> env_;
  // Declared after env_, so it is destroyed before the environment it was bound to.
  std::unique_ptr<FriendService> service_;

  // Runs the two loads one after the other and tells only that both finished, not that they
  // succeeded: it is also true when both replies are scripted to fail. A test that needs the
  // seeded rows has to check the lists itself.
  bool loadBoth() {
    return finish(service_->loadFriends()) && finish(service_->loadFriendRequests());
  }
  // Scripts the answer for a path. The spec can set an HTTP status, a service code with a msg, a
  // whole body, or just a delay, so it also serves for odd successes, such as code 0 with null
  // data, and for slow replies.
  bool fail(const QString& path, Json spec) {
    return env_->service.failNext(path, std::move(spec));
  }
  // Counts what the environment has recorded for the path; after env_->clearRequests() the count
  // starts from zero again.
  size_t requestsTo(const QString& path) const { return env_->requests(path).size(); }

private Q_SLOTS:
  void init() {
    useKeyTexts();
    env_ = std::make_unique<SignedInService>(yorb::test::devFriendSeed());
    // The service takes its binder from the environment, so a service that did not start has to
    // end the test here, with its own error text, before anything is bound to it.
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    service_ = std::make_unique<FriendService>();
    QCOMPARE(service_->init(env_->binder()), service_.get());
    yorb::http::HttpClient* client = service_->httpClient();
    QVERIFY(client);
    QCOMPARE(client->options().connectTimeoutMs, 10000);
    QCOMPARE(client->options().receiveTimeoutMs, 10000);
    // The client is made once.
    service_->init(env_->binder());
    QCOMPARE(service_->httpClient(), client);
  }
  void cleanup() {
    // The reverse of init(): the friend service goes while the environment it was bound to still
    // exists.
    service_.reset();
    env_.reset();
  }

  void listsLoadAndSurviveFailedLoads() {
    QVERIFY(loadBoth());
    QCOMPARE(keysOf(service_->friends), QStringList{"1002"});
    QCOMPARE(keysOf(service_->friendRequests), QStringList{"fr_1:0"});
    QCOMPARE(service_->friendRequests.at(0).message, QStringLiteral("hi, it's carol"));

    LogCapture log;
    QVERIFY(fail("/friends/list", Json{{"status", 500}, {"msg", "db down"}}));
    // The reply itself is a success with code 0, but its one record has status "1" as text where
    // an integer is required. That single bad field fails the load, and the list keeps the rows it
    // had.
    QVERIFY(
        fail("/friends/requests",
             Json{{"body", Json{{"code", 0},
                                {"data", {{"list", Json::array({{{"id", "x"}, {"status", "1"}}})}}}}
                               .dump()}}));
    QVERIFY(loadBoth());
    QCOMPARE(keysOf(service_->friends), QStringList{"1002"});
    QCOMPARE(keysOf(service_->friendRequests), QStringList{"fr_1:0"});
    // The two failures are worded differently: an HTTP failure logs "error:" with the service's
    // message, a reply that cannot be read logs "unexpected error:" with the field at fault.
    QCOMPARE(log.matching("Load friend").join(u'\n'),
             QStringLiteral("Load friend list error: db down\nLoad friend requests unexpected "
                            "error: FriendRequest.status expects integer number, got string"));
    // A refusal is not logged at all.
    QVERIFY(fail("/friends/list", Json{{"code", 40001}, {"msg", "no"}}));
    QVERIFY(finish(service_->loadFriends()));
    // Still 1, from the HTTP 500 above: the refusal with code 40001 added no line.
    QCOMPARE(log.count("Load friend list"), 1);
  }

  // The rows follow the ways a send can end: stopped before any request, accepted, pending,
  // refused by code, failed by HTTP status, and unreadable. The log wording tells the last three
  // apart as "failed:", "error:" and "unexpected error:".
  void sendFriendRequest_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<Json>("failure"); // scripted for "/friends/request"; null: none
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("becameFriend");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("logged");
    QTest::newRow("blank id") << " " << Json() << false << false << "<friend_invalid_target_user>"
                              << "";
    QTest::newRow("accepted at once") << "1004" << Json() << true << true << ""
                                      << "";
    // The leading space is part of the row: only the blank check ignores spaces, and the id goes
    // out as " 1005".
    QTest::newRow("pending, sent unchanged") << " 1005" << Json() << true << false << ""
                                             << "";
    QTest::newRow("refused") << "1005" << Json{{"code", 40009}, {"msg", "too many"}} << false
                             << false << "too many"
                             << "Send friend request failed: too many";
    // The body is written out in full so that it has a code and no msg. The fallback text then has
    // to appear in both the toast and the log.
    QTest::newRow("refused without a message")
        << "1005" << Json{{"body", Json{{"code", 40009}}.dump()}} << false << false
        << "<common_unknown_error>"
        << "Send friend request failed: <common_unknown_error>";
    QTest::newRow("HTTP error with a body message")
        << "1005" << Json{{"status", 503}, {"msg", "later"}} << false << false << "later"
        << "Send friend request error: later";
    // The one failure here that shows no toast: a reply that is not a map is reported in the log
    // only.
    QTest::newRow("reply not JSON")
        << "1005" << Json{{"body", "<html>"}} << false << false << ""
        << "Send friend request unexpected error: reply body is string, "
           "not a map";
  }
  void sendFriendRequest() {
    QFETCH(QString, target);
    QFETCH(Json, failure);
    QFETCH(bool, sent);
    QFETCH(bool, becameFriend);
    QFETCH(QString, toast);
    QFETCH(QString, logged);
    if (!failure.is_null()) QVERIFY(fail("/friends/request", failure));
    // Drops the requests recorded so far, so the counts below belong to this one send.
    env_->clearRequests();
    ToastCapture toasts;
    LogCapture log;
    const auto result = finish(service_->sendFriendRequest(target));
    QVERIFY(result);
    QCOMPARE(result->sent, sent);
    QCOMPARE(result->becameFriend, becameFriend);
    QCOMPARE(toastTexts(toasts), toast.isEmpty() ? QStringList() : QStringList{toast});
    QCOMPARE(log.matching("Send friend request").join(u'\n'), logged);
    const Json asked = env_->requests("/friends/request");
    QCOMPARE(asked.size(), size_t(target.trimmed().isEmpty() ? 0 : 1));
    // The caller passes a target only, yet the body also carries an empty message. The expected id
    // is the untrimmed target, which is what holds the " 1005" row to its word.
    if (!asked.empty())
      QCOMPARE(asked[0]["body"], Json({{"message", ""}, {"to_user_id", target.toStdString()}}));
    // The list is reloaded only after a success.
    QCOMPARE(requestsTo("/friends/list"), size_t(sent ? 1 : 0));
    // This test loads no list itself, so 1004 can be found as a friend only through what the send
    // did after its success.
    QCOMPARE(service_->isFriend(target), becameFriend);
  }

  void handleFriendRequest() {
    // A request the list does not hold: success, and neither list changes.
    QVERIFY(finish(service_->handleFriendRequest(QStringLiteral("fr_1"), false)).value_or(false));
    QVERIFY(service_->friendRequests.isEmpty() && service_->friends.isEmpty());

    // Adds a second request through the local service's control path: 1005 asks the signed-in user
    // 1001. It becomes fr_2 and is still pending when the lists load.
    QVERIFY(env_->service
                .request("POST", QStringLiteral("/_control/friends/request"),
                         Json{{"from_user_id", "1005"}, {"to_user_id", "1001"}})
                .ok());
    QVERIFY(loadBoth());
    // Here the status shows as the number after the colon: 0 is pending, and fr_1 has 2 because it
    // was declined above, before the list was loaded. Accepting fr_2 turns its 0 into 1.
    QCOMPARE(keysOf(service_->friendRequests), (QStringList{"fr_2:0", "fr_1:2"}));
    QVERIFY(finish(service_->handleFriendRequest(QStringLiteral("fr_2"), true)).value_or(false));
    QCOMPARE(keysOf(service_->friendRequests), (QStringList{"fr_2:1", "fr_1:2"}));
    // The accepted user goes to the front, ahead of 1002, and no further load is asked for in this
    // test to get there.
    QCOMPARE(keysOf(service_->friends), (QStringList{"1005", "1002"}));
    // The new row is compared whole. Its introduction is empty, although a fetched profile of the
    // same user has one in cachedProfilesAndLookups().
    QCOMPARE(yorb::test::recordJson(service_->friends.at(0)), (Json{{"user_id", "1005"},
                                                                    {"username", "erin"},
                                                                    {"nickname", "Erin"},
                                                                    {"remark_name", ""},
                                                                    {"introduction", ""},
                                                                    {"avatar_url", ""}}));
    // back() is needed because declining fr_1 has already sent a request to this path.
    QCOMPARE(env_->requests("/friends/handle").back()["body"],
             Json({{"request_id", "fr_2"}, {"accept", true}}));

    // Handled again: the service refuses, the lists stay.
    ToastCapture toasts;
    // The fallback is true on purpose: a call that never finishes gives no value, and with
    // value_or(false) the negated check would pass for it. Checks for success use value_or(false)
    // for the same reason.
    QVERIFY(!finish(service_->handleFriendRequest(QStringLiteral("fr_2"), false)).value_or(true));
    QCOMPARE(toastTexts(toasts), QStringList{"request already handled"});
    QCOMPARE(keysOf(service_->friendRequests), (QStringList{"fr_2:1", "fr_1:2"}));
  }

  void blockDeleteRemarkAndPin() {
    QVERIFY(loadBoth());
    ToastCapture toasts;
    // Null and spaces only both count as no target. Two blanks through three calls make six
    // refusals but four toasts, because setFriendPinned() refuses without one; block and remark
    // show one each time, 2 x 2.
    for (QString blank : {QString(), QStringLiteral("  ")}) {
      QVERIFY(!finish(service_->blockUser(blank)).value_or(true));
      QVERIFY(!finish(service_->updateRemark(blank, QStringLiteral("x"))).value_or(true));
      QVERIFY(!finish(service_->setFriendPinned(blank, true)).value_or(true));
    }
    QCOMPARE(toastTexts(toasts), QStringList(4, QStringLiteral("<friend_invalid_target_user>")));
    QCOMPARE(requestsTo("/friends/block") + requestsTo("/friends/remark") +
                 requestsTo("/friends/pin"),
             size_t(0));

    // Unlike sendFriendRequest(), this trims the id before sending: " 1002 " goes out as "1002".
    // blockUser() does the same with " 1003" below.
    QVERIFY(finish(service_->updateRemark(QStringLiteral(" 1002 "), QStringLiteral("Bobby")))
                .value_or(false));
    QCOMPARE(env_->requests("/friends/remark")[0]["body"],
             Json({{"friend_user_id", "1002"}, {"remark_name", "Bobby"}}));
    QCOMPARE(service_->remarkNameOf(QStringLiteral("1002 ")), std::optional<QString>("Bobby"));
    QVERIFY(finish(service_->setFriendPinned(QStringLiteral("1002"), true)).value_or(false));
    QCOMPARE(env_->requests("/friends/pin")[0]["body"],
             Json({{"friend_user_id", "1002"}, {"is_pinned", true}}));

    // Blocking carol, who asked: her request goes.
    QVERIFY(finish(service_->blockUser(QStringLiteral(" 1003"))).value_or(false));
    QCOMPARE(env_->requests("/friends/block")[0]["body"], Json({{"blocked_user_id", "1003"}}));
    QVERIFY(service_->friendRequests.isEmpty());
    // Blocking took 1003's request away and left the friend list alone.
    QCOMPARE(keysOf(service_->friends), QStringList{"1002"});

    QVERIFY(finish(service_->deleteFriend(QStringLiteral("1002"))).value_or(false));
    QVERIFY(service_->friends.isEmpty());
    // An id is one path segment, whatever it holds; the failure is shown.
    QVERIFY(!finish(service_->deleteFriend(QStringLiteral("a/b?c"))).value_or(true));
    // The slash and the question mark are escaped as %2F and %3F. Unescaped, "a/b?c" would split
    // into two path segments and a query, and the request would reach another route.
    QCOMPARE(env_->requests("/friends/a%2Fb%3Fc").size(), size_t(1));
    QCOMPARE(toastTexts(toasts).last(), QStringLiteral("not a friend"));

    // A pin failure is only logged.
    LogCapture log;
    QVERIFY(fail("/friends/pin", Json{{"status", 500}, {"msg", "x"}}));
    // Toasts from the earlier steps are still in the capture, so the check is that their number
    // does not grow.
    const qsizetype shown = toasts.size();
    QVERIFY(!finish(service_->setFriendPinned(QStringLiteral("1002"), false)).value_or(true));
    QCOMPARE(toasts.size(), shown);
    QCOMPARE(log.matching("Set friend pinned"), QStringList{"Set friend pinned error: x"});
  }

  void remarkReplyWithoutAFriend() {
    QVERIFY(loadBoth());
    // A success whose data is null holds no friend to store. The update still counts as done, and
    // the row stays in the list.
    QVERIFY(fail("/friends/remark", Json{{"body", Json{{"code", 0}, {"data", nullptr}}.dump()}}));
    QVERIFY(finish(service_->updateRemark(QStringLiteral("1002"), QString())).value_or(false));
    QCOMPARE(service_->friends.at(0).remarkName, QString());
    // A friend the list does not hold yet goes to the front.
    QVERIFY(fail(
        "/friends/remark",
        Json{{"body",
              Json{{"code", 0}, {"data", {{"user_id", "1009"}, {"remark_name", "R"}}}}.dump()}}));
    QVERIFY(finish(service_->updateRemark(QStringLiteral("1009"), QStringLiteral("R")))
                .value_or(false));
    // 1009 was not in the list, so the friend in the reply is inserted ahead of 1002 instead of
    // replacing a row.
    QCOMPARE(keysOf(service_->friends), (QStringList{"1009", "1002"}));
  }

  void searchUsers() {
    const auto hits = finish(service_->searchUsers(QStringLiteral("er")));
    QVERIFY(hits);
    QCOMPARE(hits->size(), 1);
    QCOMPARE(
        yorb::test::recordJson(hits->at(0)),
        (Json{{"id", "1005"}, {"username", "erin"}, {"nickname", "Erin"}, {"avatar_url", ""}}));
    // The keyword travels in the query string, not in a body.
    QCOMPARE(env_->requests("/users/search")[0]["query"], Json("keyword=er"));

    LogCapture log;
    QVERIFY(fail(
        "/users/search",
        Json{{"body",
              Json{{"code", 0},
                   {"data", {{"list", Json::array({{{"id", 1}}, {{"id", 2}, {"nickname", 7}}})}}}}
                  .dump()}}));
    // The second record has a number as its nickname, and that discards the whole reply: the first
    // record, which is readable, is not returned either. The caller gets an empty list, the same
    // as for a search without hits, and only the log tells them apart. The integer ids are
    // accepted, as the error names the nickname.
    QCOMPARE(finish(service_->searchUsers(QStringLiteral("x"))),
             std::optional(QList<UserSearchResult>()));
    QCOMPARE(log.matching("Search users"),
             QStringList{"Search users unexpected error: UserSearchResult.nickname expects text, "
                         "got integer"});
  }

  // The outcome column decides whether a later call asks again. "cached" stores the profile,
  // "missing" remembers that there is none, and an empty outcome leaves no trace, which is right
  // for a failure that may pass, such as HTTP 500 or a refusal.
  void fetchUserProfile_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<Json>("failure");    // scripted for the profile path; null: none
    QTest::addColumn<QString>("path");    // the request's path; empty: no request
    QTest::addColumn<QString>("name");    // "-" for none
    QTest::addColumn<QString>("outcome"); // "cached", "missing" or "" (no trace)
    QTest::newRow("letters") << "12a" << Json() << ""
                             << "-"
                             << "";
    QTest::newRow("blank") << "  " << Json() << ""
                           << "-"
                           << "";
    // Digits are enough for an id to be asked for, and the zeros are kept: the path has 007, not
    // 7. The 404 is remembered as missing.
    QTest::newRow("leading zeros, unknown: 404") << "007" << Json() << "/users/007/profile"
                                                 << "-"
                                                 << "missing";
    QTest::newRow("a user, trimmed") << " 1005 " << Json() << "/users/1005/profile"
                                     << "Erin"
                                     << "cached";
    QTest::newRow("the visitor") << "9000001" << Json() << "/users/9000001/profile"
                                 << "<common_visitor>"
                                 << "cached";
    // Code 0 with data that is not an object is treated like an unknown user, not like a passing
    // failure, so the id is not asked for again.
    QTest::newRow("data not an object")
        << "1005" << Json{{"body", Json{{"code", 0}, {"data", "x"}}.dump()}}
        << "/users/1005/profile"
        << "-"
        << "missing";
    QTest::newRow("HTTP 500") << "1005" << Json{{"status", 500}} << "/users/1005/profile"
                              << "-"
                              << "";
    QTest::newRow("refused") << "1005" << Json{{"code", 40001}} << "/users/1005/profile"
                             << "-"
                             << "";
  }
  void fetchUserProfile() {
    QFETCH(QString, id);
    QFETCH(Json, failure);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    if (!failure.is_null()) QVERIFY(fail(path, failure));
    const qint64 revisionBefore = service_->profileRevision.value();
    const auto got = finish(service_->fetchUserProfile(id));
    // There are two layers: the outer one says that the call finished, the inner one whether it
    // found a name. A finished call without a name reads as "-" in the next check.
    QVERIFY(got);
    QCOMPARE(got->value_or(QStringLiteral("-")), name);
    // The cache and the missing ids are keyed by the trimmed id, so " 1005 " is found under
    // "1005".
    const QString key = id.trimmed();
    // A row that expects no request still needs a path to look under, so the one that would have
    // been used is built: "/users/12a/profile" for "12a".
    QCOMPARE(
        env_->requests(path.isEmpty() ? QStringLiteral("/users/") + key + "/profile" : path).size(),
        size_t(path.isEmpty() ? 0 : 1));
    QCOMPARE(service_->profileCache.contains(key), outcome == QLatin1String("cached"));
    QCOMPARE(service_->missingProfileIds.contains(key), outcome == QLatin1String("missing"));
    // The revision moves only when a profile is stored; an id noted as missing leaves it as it
    // was.
    QCOMPARE(service_->profileRevision.value(),
             revisionBefore + (outcome == QLatin1String("cached") ? 1 : 0));

    // Asked again: only an id that left no trace is requested again.
    const auto again = finish(service_->fetchUserProfile(id));
    QVERIFY(again);
    // For the HTTP 500 row both calls reach the service, which makes 2; for a cached or missing id
    // the first request is the only one, which makes 1.
    const size_t expectedRequests = path.isEmpty() ? 0 : (outcome.isEmpty() ? 2 : 1);
    if (!path.isEmpty()) QCOMPARE(env_->requests(path).size(), expectedRequests);
  }

  void cachedProfilesAndLookups() {
    QVERIFY(loadBoth());
    QVERIFY(finish(service_->fetchUserProfile(QStringLiteral("1005"))));
    const FriendProfile erin = service_->profileCache.value(QStringLiteral("1005"));
    // The cache keeps the texts as they came, spaces included, and holds the visitor flag as the
    // text "false". Trimming happens on reading: introductionOf() below gives "likes maps".
    QCOMPARE(erin, (FriendProfile{{"nickname", "Erin"},
                                  {"username", "erin"},
                                  {"introduction", "  likes maps  "},
                                  {"avatar_url", ""},
                                  {"is_visitor", "false"}}));
    // A cached visitor without names answers the visitor text without a request.
    service_->profileCache.insert(QStringLiteral("77"), FriendProfile{{"nickname", " "},
                                                                      {"username", ""},
                                                                      {"introduction", ""},
                                                                      {"avatar_url", ""},
                                                                      {"is_visitor", "true"}});
    // The nickname is a single space and must count as empty, or the answer would be that space
    // instead of the visitor text.
    QCOMPARE(finish(service_->fetchUserProfile(QStringLiteral("77"))).value_or(std::nullopt),
             std::optional<QString>("<common_visitor>"));
    QCOMPARE(env_->requests("/users/77/profile").size(), size_t(0));

    // Friends first, the cache second; these three compare the id unchanged.
    QCOMPARE(service_->introductionOf(QStringLiteral("1005")),
             std::optional<QString>("likes maps"));
    QCOMPARE(service_->introductionOf(QStringLiteral(" 1005")), std::nullopt);
    QCOMPARE(service_->usernameOf(QStringLiteral("1002")), std::optional<QString>("bob"));
    // An empty avatar is reported as no value, not as an empty string.
    QCOMPARE(service_->avatarUrlFor(QStringLiteral("1002")), std::nullopt);
    // A friend's empty username falls back to the cache; a remark never does.
    Friend bob = service_->friends.at(0);
    // The change is made on a copy and put back with replaceAt(), so the list model is told of the
    // new row.
    bob.username.clear();
    service_->friends.replaceAt(0, bob);
    service_->profileCache.insert(QStringLiteral("1002"),
                                  FriendProfile{{"username", "cached-bob"}});
    QCOMPARE(service_->usernameOf(QStringLiteral("1002")), std::optional<QString>("cached-bob"));
    // The cache now has an entry for 1002, and still no remark is found: only the friend list can
    // supply one.
    QCOMPARE(service_->remarkNameOf(QStringLiteral("1002")), std::nullopt);
    // isFriend() and friendById() trim the id, unlike introductionOf() above, which found nothing
    // for " 1005".
    QVERIFY(service_->isFriend(QStringLiteral(" 1002 ")));
    QVERIFY(!service_->isFriend(QStringLiteral(" ")));
    QCOMPARE(service_->friendById(QStringLiteral(" 1002"))->userId, QStringLiteral("1002"));
  }

  void batchFetchAsksOncePerUnknownUser() {
    QVERIFY(loadBoth());
    QVERIFY(finish(service_->fetchUserProfile(QStringLiteral("1004"))));
    QVERIFY(finish(service_->fetchUserProfile(QStringLiteral("4040"))));
    QVERIFY(service_->missingProfileIds.contains(QStringLiteral("4040")));
    env_->clearRequests();
    // Of these, 1002 is a friend, 1004 is cached, 4040 is known to be missing and web_1 is not a
    // number. 1005 stands here three times, once with a space, and is asked for once; with 1003
    // that makes two requests.
    const QStringList ids{"1002", "1004", "4040", "1005", "1005", " 1005", "1003", "web_1"};
    QVERIFY(finish(service_->fetchUserProfilesBatch(ids)));
    QCOMPARE(env_->requests("/users/1005/profile").size(), size_t(1));
    QCOMPARE(env_->requests("/users/1003/profile").size(), size_t(1));
    // An empty path matches every recorded request, so this also rules out requests for ids that
    // are not checked by name.
    QCOMPARE(env_->requests(QString()).size(), size_t(2));
    // One step for 1004 before the batch and one each for 1005 and 1003 in it; the missing 4040
    // added none.
    QCOMPARE(service_->profileRevision.value(), qint64(3));
    // Nothing left to ask: finished at once.
    auto again = service_->fetchUserProfilesBatch(ids.mid(0, 7));
    // Checked without waiting. mid(0, 7) leaves out web_1, and the other ids are by now a friend,
    // cached or missing.
    QVERIFY(again.isFinished());
  }

  void resetForgetsEverything() {
    QVERIFY(loadBoth());
    QVERIFY(finish(service_->fetchUserProfile(QStringLiteral("1005"))));
    QVERIFY(finish(service_->fetchUserProfile(QStringLiteral("4040"))));
    // A load still under way when the user signs out belongs to that user.
    QVERIFY(fail("/friends/list", Json{{"delay_ms", 300}}));
    // Kept and not awaited: the reply is held back for 300 ms, so resetState() runs while this
    // load is still open.
    auto late = service_->loadFriends();
    QSignalSpy resets(&*service_, &FriendService::stateReset);
    service_->resetState();
    QCOMPARE(resets.size(), 1);
    // The old load still has to finish. Only after that does an empty friend list prove that its
    // reply was dropped, and not merely that the list was cleared before it came.
    QVERIFY(finish(late));
    QVERIFY(service_->friends.isEmpty() && service_->friendRequests.isEmpty());
    QVERIFY(service_->profileCache.isEmpty() && service_->missingProfileIds.isEmpty());
    QCOMPARE(service_->profileRevision.value(), qint64(0));
    env_->clearRequests();
    QVERIFY(finish(service_->fetchUserProfile(QStringLiteral("4040"))));
    // Before the reset 4040 was known to be missing and would not have been asked for; the new
    // request shows that this memory went too.
    QCOMPARE(env_->requests("/users/4040/profile").size(), size_t(1));
  }
};

YORB_TEST(FriendServiceTest)
#include "FriendServiceTest.moc"
