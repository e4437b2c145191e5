// Session actions against the local service: the service is asked first, its refusals map to
// codes, and only an accepted call changes the store and the list.
#include "SessionTestSupport.h"
#include "TestRegistry.h"

#include "chat/PrivateSessionOpening.h"
#include "im/messages/ApiService.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ApiService;
using yorb::store::LocalDb;

// addColumn<Json> and QFETCH(Json, ...) pass values through Qt's metatype system, which needs this
// declaration. It has to stand outside any namespace.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

const QString kSession = QStringLiteral("s_alice_bob"); // alice's session in the default seed

// Rows made here share `updated_at`, so activity does not separate two of them and the pin is what
// the ordering checks see. An unpinned row carries a pin time of 0.
Json sessionRow(const QString& id, bool pinned = false) {
  return Json{{"session_id", id.toStdString()},
              {"type", "private"},
              {"title", "Bob"},
              {"updated_at", kT0},
              {"is_pinned", pinned},
              {"pinned_at", pinned ? kT0 : 0}};
}

} // namespace

class ImSessionActionsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // Built anew for each test function and each data row, so scripted answers and a changed base
  // URL do not carry over.
  std::unique_ptr<SessionHarness> h_;

  yorb::im::ImService& im() { return h_->im(); }
  // Runs the task to its end and unwraps the result. A timeout has no T to return, and QVERIFY
  // cannot be used in a function that returns a value, hence the abort.
  template <class T> T await(yorb::core::Task<T> task) {
    const auto out = awaitTask(std::move(task));
    if (!out) qFatal("the action never ended");
    return *out;
  }
  // The REST layer by itself, which reports codes. The methods of the same name on im() build on
  // such calls and also carry an accepted result into the store and the list.
  ApiService api() { return ApiService(*h_->sessions); }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  // The database comes first, because the harness brings up a service that works on it.
  void init() {
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<SessionHarness>();
    QVERIFY(h_->ready());
  }
  void cleanup() {
    // The service is destroyed before the store leaves the user, so it does not outlive the
    // database it was started on.
    h_.reset();
    awaitTask(LocalDb::switchUser(std::nullopt));
  }

  void refusalsChangeNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status"); // 0: no answer at all
    QTest::addColumn<Json>("body");
    QTest::addColumn<qint64>("code");
    // Both paths get the same seven cases. A code in the body wins over the HTTP status; without
    // one, 403 becomes 4003 and 404 becomes 4004. A 500, an accepted answer with null data and a
    // missing answer all end as 50001, and a code sent as text, "7", is read as the number 7.
    for (const char* path : {"/sessions/mute", "/sessions/pin"}) {
      const QString p = QString::fromLatin1(path);
      QTest::addRow("%s 403", path) << p << 403 << Json{{"msg", "no"}} << qint64(4003);
      QTest::addRow("%s 404", path) << p << 404 << Json{{"msg", "no"}} << qint64(4004);
      QTest::addRow("%s 403 with a code", path)
          << p << 403 << Json{{"code", 4100}, {"msg", "no"}} << qint64(4100);
      QTest::addRow("%s 500", path) << p << 500 << Json{{"msg", "no"}} << qint64(50001);
      QTest::addRow("%s 200 refused", path) << p << 200 << Json{{"code", "7"}} << qint64(7);
      QTest::addRow("%s 200 without data", path)
          << p << 200 << Json{{"code", 0}, {"data", nullptr}} << qint64(50001);
      QTest::addRow("%s network", path) << p << 0 << Json() << qint64(50001);
    }
  }
  void refusalsChangeNothing() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(qint64, code);
    // The session is stored and listed first, so the checks at the end read a real row and a real
    // list entry instead of missing ones.
    QVERIFY(storeSession(sessionRow(kSession)));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    // Taken after the load, so that a change made by loading is not mistaken for one made by the
    // refused action.
    const Json before = storedSession(kSession);
    const bool mute = path.endsWith(u"mute");
    // Called once before each of the two requests, as the REST call and the service call each need
    // the refusal set up for them.
    const auto script = [&] {
      // Nothing is expected to listen on port 1 of the loopback address, so the connection fails
      // and there is no HTTP status at all.
      if (status == 0)
        h_->sessions->httpClient()->setBaseUrl(QStringLiteral("http://127.0.0.1:1/v1"));
      else
        QVERIFY(h_->answer(path, body, status));
    };
    script();
    // First the REST layer, where the exact code can be seen; the service method further down
    // gives only a bool.
    const qint64 got = mute ? await(api().setSessionMuted(kSession, true)).code
                            : await(api().setSessionPinned(kSession, true)).code;
    QCOMPARE(got, code);
    script();
    QVERIFY(!(mute ? await(im().setSessionMuted(kSession, true))
                   : await(im().setSessionPinned(kSession, true))));
    QCOMPARE(storedSession(kSession), before);
    QVERIFY(!im().findSession(kSession)->isMuted);
    QVERIFY(!im().findSession(kSession)->isPinned);
    // A refused pin must not stay behind as a pending one, which could otherwise show the session
    // as pinned later.
    QVERIFY(im().pendingPins().isEmpty());
  }

  void emptyIdsMakeNoRequest() {
    // Requests made while the harness started would spoil the zero count at the end.
    h_->clearRequests();
    QCOMPARE(await(api().setSessionMuted(QStringLiteral(" "), true)).code, qint64(10003));
    QCOMPARE(await(api().setSessionPinned(QString(), true)).code, qint64(10003));
    const auto rename = await(api().renameSession(QStringLiteral(" "), QStringLiteral("x")));
    QCOMPARE(rename.code, qint64(10003));
    // The HTTP status reads 200 although nothing was sent, so a caller has to look at the code to
    // notice the refusal.
    QCOMPARE(rename.httpStatus, 200);
    QVERIFY(!await(im().setSessionMuted(QStringLiteral(" "), true)));
    QCOMPARE(h_->requestCount({}), 0);
  }

  void mutingAndPinningFollowIntoStoreAndList() {
    // s_top is pinned at kT0 and gives the later pin something to move above. Without it, index 0
    // would prove nothing about the order.
    QVERIFY(storeSession(sessionRow(QStringLiteral("s_top"), true)));
    QVERIFY(storeSession(sessionRow(kSession)));
    QVERIFY(awaitDone(im().loadAndMergeSessions(false)));
    QVERIFY(await(im().setSessionMuted(kSession, true)));
    QCOMPARE(storedSession(kSession)["is_muted"], 1);
    QVERIFY(im().findSession(kSession)->isMuted);

    // The service's pin time in seconds is stored and listed in ms, and the pin moves up.
    QVERIFY(h_->answer(QStringLiteral("/sessions/pin"),
                       Json{{"code", 0}, {"data", {{"pinned_at", 1766400000}}}}));
    // 1766400000 seconds become 1766400000000 ms. The same value must turn up in the stored row,
    // the list entry and the pending pin, since all three are compared in ms.
    QVERIFY(await(im().setSessionPinned(kSession, true)));
    QCOMPARE(storedSession(kSession)["pinned_at"], 1766400000000);
    QCOMPARE(im().sessionList().at(0).sessionId, kSession);
    QCOMPARE(im().sessionList().at(0).pinnedAt, 1766400000000);
    QCOMPARE(im().pendingPins().value(kSession).pinnedAt, 1766400000000);

    // No answer is scripted this time, so the local service handles the request itself. Unpinning
    // sets the stored pin time back to 0 and s_top leads the list again.
    QVERIFY(await(im().setSessionPinned(kSession, false)));
    QCOMPARE(storedSession(kSession)["pinned_at"], 0);
    QCOMPARE(storedSession(kSession)["is_pinned"], 0);
    QCOMPARE(im().sessionList().at(0).sessionId, QStringLiteral("s_top"));
    QVERIFY(!im().pendingPins().value(kSession).pinned);
  }

  void actionsOnAnUnstoredSessionStoreAHeaderRow() {
    // No pin time from the service: now.
    QVERIFY(
        h_->answer(QStringLiteral("/sessions/pin"), Json{{"code", 0}, {"data", Json::object()}}));
    // The session has no stored row at this point, so the pin has to create one, with the type
    // "private" and an empty title as defaults.
    QVERIFY(await(im().setSessionPinned(kSession, true)));
    const Json pinned = storedSession(kSession);
    QCOMPARE(pinned["type"], "private");
    QCOMPARE(pinned["title"], "");
    QCOMPARE(pinned["is_pinned"], 1);
    // An exact comparison works because the time comes from the harness's clock and not from the
    // system.
    QCOMPARE(pinned["pinned_at"], h_->clock().nowMs());

    // The row is deleted so that muting also starts without one. `is_pinned` being 0 afterwards
    // shows that the new row does not take over the earlier pin.
    QVERIFY(awaitTask(LocalDb::deleteSessionRow(kSession)));
    QVERIFY(await(im().setSessionMuted(kSession, true)));
    const Json muted = storedSession(kSession);
    QCOMPARE(muted["type"], "private");
    QCOMPARE(muted["is_muted"], 1);
    QCOMPARE(muted["is_pinned"], 0);
  }

  void createNeedsTheNumberZeroWhileMuteTakesText() {
    QVERIFY(h_->answer(QStringLiteral("/sessions/create"),
                       Json{{"code", "0"}, {"data", {{"session_id", "s_x"}}}}));
    // Log lines are counted from here, and both the create and the open-latest failures below are
    // looked up in this one capture.
    LogCapture log;
    // The text "0" does not count as success for create: the call yields no id, despite the
    // session_id in the answer, and logs a failure.
    QCOMPARE(await(api().createSession(QStringLiteral("1002"), 1)), std::optional<QString>());
    QCOMPARE(log.count(QStringLiteral("Create session failed: ")), 1);
    QVERIFY(h_->answer(QStringLiteral("/sessions/mute"),
                       Json{{"code", "0"}, {"data", Json::object()}}));
    // The same text "0" is success for mute, which converts the code before comparing it.
    QCOMPARE(await(api().setSessionMuted(kSession, true)).code, qint64(0));

    // The service's own answers: the seeded session with bob, a new one with an agent, which
    // open_latest then finds, and none with a person it does not know.
    QCOMPARE(await(h_->sessions->createPrivateSession(QStringLiteral("1002"), 1)),
             std::optional<QString>(kSession));
    // An optional holding an empty id would also be a failure, so both conditions are checked
    // before the id is used for comparison.
    const auto made = await(api().createSession(QStringLiteral("a_9"), 2));
    QVERIFY(made && !made->isEmpty());
    QCOMPARE(await(api().openLatestSession(QStringLiteral("a_9"), 2)), made);
    QCOMPARE(await(api().openLatestSession(QStringLiteral("nobody"), 1)), std::optional<QString>());
    QCOMPARE(log.count(QStringLiteral("Open latest session error: ")), 1);
    // The code is accepted here but the id is a number instead of text. That ends in the branch
    // for unexpected errors, with a different log line from a refusal.
    QVERIFY(h_->answer(QStringLiteral("/sessions/create"),
                       Json{{"code", 0}, {"data", {{"session_id", 5}}}}));
    QCOMPARE(await(api().createSession(QStringLiteral("1002"), 1)), std::optional<QString>());
    QCOMPARE(log.count(QStringLiteral("Create session unexpected error: ")), 1);
  }

  void renameLogsOnlyWhatTheCallerCannotHandle() {
    LogCapture log;
    // The title comes back trimmed. The result is kept, because the local rename at the end uses
    // this returned title and not the typed one.
    const auto ok = await(api().renameSession(kSession, QStringLiteral(" Bobby ")));
    QCOMPARE(ok.code, qint64(0));
    QCOMPARE(ok.title, QStringLiteral("Bobby"));
    QCOMPARE(ok.httpStatus, 200);

    // The service does not know the session: 404, not logged.
    const auto unknown = await(api().renameSession(QStringLiteral("s_gone"), QStringLiteral("x")));
    QCOMPARE(unknown.code, qint64(4004));
    QCOMPARE(unknown.httpStatus, 404);
    // The same 404, now with a code in the body, must be just as quiet in the log.
    QVERIFY(h_->answer(QStringLiteral("/sessions/rename"), Json{{"code", 4004}}, 404));
    QCOMPARE(await(api().renameSession(kSession, QStringLiteral("x"))).code, qint64(4004));
    // The short prefix matches both "Rename session failed" and "Rename session error", so neither
    // kind of line has been written so far.
    QCOMPARE(log.count(QStringLiteral("Rename session")), 0);

    // A 200 answer with a non-zero code, 4004 included, is logged with its message.
    QVERIFY(h_->answer(QStringLiteral("/sessions/rename"), Json{{"code", 4004}, {"msg", "gone"}}));
    const auto refused = await(api().renameSession(kSession, QStringLiteral("x")));
    QCOMPARE(refused.code, qint64(4004));
    QCOMPARE(refused.httpStatus, 200);
    QCOMPARE(log.count(QStringLiteral("Rename session failed: gone")), 1);
    QVERIFY(h_->answer(QStringLiteral("/sessions/rename"), Json{{"msg", "boom"}}, 500));
    // The caller still receives the status 500; logging does not replace the result.
    QCOMPARE(await(api().renameSession(kSession, QStringLiteral("x"))).httpStatus, 500);
    QCOMPARE(log.count(QStringLiteral("Rename session error: boom")), 1);

    // The local half stores the title the service returned.
    QVERIFY(awaitDone(im().renameSessionLocally(kSession, ok.title, QStringLiteral("private"))));
    QCOMPARE(storedSession(kSession)["title"], "Bobby");
    QCOMPARE(im().findSession(kSession)->title, QStringLiteral("Bobby"));
  }

  void openingAPrivateSession() {
    // The registry takes ownership and `chat.im` is empty from here on, so this test reaches the
    // service through the registry.
    h_->chat.registry.put(h_->chat.im.release());
    QStringList opened;
    // The list's title when the chat opens: the list refresh that follows may rewrite the entry
    // from the service's list, which names no title.
    QStringList listedTitles;
    // Stands in for the code that opens a chat. It records its arguments as id|title|type and, at
    // the same moment, the title the list shows for that id.
    const auto opener = [&opened, &listedTitles, this](QString id, QString title, QString type) {
      opened << id + u'|' + title + u'|' + type;
      const auto listed = h_->chat.registry.find<yorb::im::ImService>()->findSession(id);
      listedTitles << (listed ? listed->title : QString());
      return yorb::core::Task<void>();
    };
    const auto ensure = [&](const char* title, const char* peer, qint64 type) {
      return await(yorb::chat::ensurePrivateSession(
          QString::fromUtf8(title), QString::fromLatin1(peer), type, &h_->chat.registry, opener));
    };
    // The list's syncs (a finished one can ask for another) settle before each step, so none
    // lands between a step and its checks.
    auto* im = h_->chat.registry.find<yorb::im::ImService>();
    // Waits until three checks in a row, 100 ms apart, find no sync running. A busy check sets the
    // count back to 0: idle, idle, busy, idle, idle, idle takes six turns. It gives up after 100
    // turns, about ten seconds, and then returns the state found last.
    const auto settle = [im] {
      const auto idle = [im] {
        const auto& sync = im->state().sessions.sessionSyncInFlight;
        return !sync.isValid() || sync.isFinished();
      };
      for (int quiet = 0, turns = 0; quiet < 3 && turns < 100; ++turns) {
        QTest::qWait(100);
        quiet = idle() ? quiet + 1 : 0;
      }
      return idle();
    };
    QVERIFY(settle());
    // Cleared after settling, so the count below covers just the two invalid calls.
    h_->clearRequests();
    // A peer type of 0 and a blank peer id are both turned down before a session is requested.
    QCOMPARE(ensure("Bob", "1002", 0), std::optional<QString>());
    QCOMPARE(ensure("Bob", " ", 1), std::optional<QString>());
    QCOMPARE(h_->requestCount(QStringLiteral("/sessions/create")), 0);

    // A new session takes the peer's name; one listed under a real title keeps it.
    QCOMPARE(ensure(" Bob ", "1002", 1), std::optional<QString>(kSession));
    QCOMPARE(listedTitles.value(0), QStringLiteral("Bob"));
    QVERIFY(settle());
    // Gives the entry a real title again in case the sync has rewritten it. Without this, the next
    // call could take the name "Robert" and the check would fail.
    QVERIFY(awaitDone(im->upsertSessionHeader(kSession, QStringLiteral("Bob"), "private")));
    QCOMPARE(ensure("Robert", "1002", 1), std::optional<QString>(kSession));
    QCOMPARE(listedTitles.value(1), QStringLiteral("Bob"));
    // The two invalid calls did not reach the opener, so index 0 and 1 belong to the two valid
    // ones.
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened[0], kSession + "|Bob|private");
  }

  // A first message to an agent: the service makes the session, the agent's name titles it and
  // the message goes out on the socket; no chat is opened.
  void sendingAFirstMessageToAnAgent() {
    // With an empty registry there is no service to make the session or send through, and the
    // result is empty instead of a crash.
    yorb::core::ServiceRegistry none;
    QCOMPARE(await(yorb::chat::ensureAgentSessionAndSend("hi", "Writer", "a_writer", &none)),
             std::optional<QString>());
    // The connection is made while the harness still owns the service; the release comes after it.
    QVERIFY(h_->chat.connectAndAuthenticate());
    auto* im = h_->chat.registry.put(h_->chat.im.release());
    const auto id = await(yorb::chat::ensureAgentSessionAndSend(
        QStringLiteral("Draft a haiku"), QStringLiteral(" Writer "), QStringLiteral("a_writer"),
        &h_->chat.registry));
    QVERIFY(id && !id->isEmpty());
    const Json created = h_->service.requests(QStringLiteral("/sessions/create"));
    QCOMPARE(created.size(), std::size_t(1));
    // The whole body is compared, so an additional field in the request would fail the test too.
    QCOMPARE(created[0]["body"], (Json{{"peer_id", "a_writer"}, {"peer_type", 2}}));
    QCOMPARE(im->findSession(*id)->title, QStringLiteral("Writer"));
    // Exactly one frame: the message must neither be lost because the session is new nor go out
    // twice.
    const auto sent = h_->chat.record().sent("send_msg");
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent[0]["payload"]["session_id"], Json(id->toStdString()));
    QCOMPARE(sent[0]["payload"]["content"], Json("Draft a haiku"));
  }
};

YORB_TEST(ImSessionActionsTest)
#include "ImSessionActionsTest.moc"
