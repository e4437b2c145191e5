/*
 * Tests how the chat service numbers, sends and settles its requests, and what it runs once a
 * socket is authenticated. A request is a completer stored in one of the ImPendingRequests tables
 * under its seq; a reply frame with that seq, or in some tables a disconnect, completes it, and
 * describe() turns its state into text that a data row can name. Post-auth steps are replaced with
 * recording, gated or throwing coroutines, which must be in place before the harness
 * authenticates. The tests open the harness's channel, deliver frames by hand and read back what
 * was written.
 */
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "im/connection/ImFrameSender.h"
#include "im/connection/ImPendingRequests.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::im::ImConnectionStage;
using yorb::im::ImPendingRequests;
using yorb::im::ImRequestCompleter;

// Lets JSON values be columns of the QtTest data tables, which carry them as QVariant. The macro
// specialises a Qt template, so it stands outside the namespaces.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {

// Gives "pending", "fail:" with the message, or "ok:" with the compact JSON, so that a single text
// column can state any outcome.
template <class T> QString describe(const ImRequestCompleter<T>& completer) {
  const auto& result = completer.result();
  if (!result) return QStringLiteral("pending");
  if (!result->ok()) return QStringLiteral("fail:") + result->error().message;
  // A void outcome has no value to dump, so the branch has to be chosen at compile time; a plain
  // if would not compile for void.
  if constexpr (std::is_void_v<T>)
    return QStringLiteral("ok");
  else
    return QStringLiteral("ok:") + QString::fromStdString(result->value().dump());
}

// Adds a request under `seq` to the named table; gives how it stands.
std::function<QString()> pend(ImPendingRequests& r, const QString& table, qint64 seq) {
  // The completer type comes from the table's own mapped_type, so one lambda serves tables of
  // different result types. The table and the returned function hold copies of the same completer,
  // and the tests rely on both seeing one result.
  auto add = [seq](auto& t) {
    typename std::remove_reference_t<decltype(t)>::mapped_type completer;
    t.insert(seq, completer);
    return [completer] { return describe(completer); };
  };
  if (table == QLatin1String("fileList")) return add(r.fileList);
  if (table == QLatin1String("createFolder")) return add(r.createFolder);
  if (table == QLatin1String("skillUpload")) return add(r.skillUpload);
  if (table == QLatin1String("skillEnable")) return add(r.skillEnable);
  if (table == QLatin1String("skillDisable")) return add(r.skillDisable);
  if (table == QLatin1String("skillRefresh")) return add(r.skillRefresh);
  if (table == QLatin1String("bindingsList")) return add(r.bindingsList);
  if (table == QLatin1String("sessionBind")) return add(r.sessionBind);
  // Any name not matched above ends up at the audit table, so a new table needs its own line
  // before this one.
  return add(r.audit);
}

// A post-auth step that records its start and then waits for `gate` (when given) or fails.
yorb::core::Task<yorb::core::Outcome<void>>
recordedStep(QStringList* started, QString name, std::optional<ImRequestCompleter<void>> gate,
             bool fails) {
  // Recorded before the first suspension, so the list shows the order in which steps start, not
  // the order in which they end. The list is passed by pointer and must outlive the step; the name
  // is copied into the coroutine.
  started->append(name);
  if (gate) co_await *gate;
  if (fails) co_return yorb::core::Outcome<void>::failure(QStringLiteral("boom"));
  co_return yorb::core::Outcome<void>::success();
}

// A step's work that throws before it completes.
yorb::core::Task<void> throwingWork(QString what) {
  // A null string selects an int, which a handler for std::exception does not catch. An empty but
  // non-null string would still throw a runtime_error.
  if (what.isNull()) throw 42;
  throw std::runtime_error(what.toStdString());
  // Never reached, but it makes this function a coroutine: the exception then ends up in the task
  // instead of leaving the call itself.
  co_return;
}

// Like throwingWork(), but with the result type of a step, so it can be installed without
// asPostAuthResult().
yorb::core::Task<yorb::core::Outcome<void>> throwingStep(QString what) {
  if (what.isNull()) throw 42;
  throw std::runtime_error(what.toStdString());
  co_return yorb::core::Outcome<void>::success();
}

// Takes the completer by value, so the suspended coroutine keeps its own copy.
yorb::core::Task<QString> awaitList(ImRequestCompleter<Json> completer) {
  const auto outcome = co_await completer;
  co_return outcome.ok() ? QString::fromStdString(outcome.value().dump()) : outcome.error().message;
}

} // namespace

class ImRequestTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // QtTest calls this before each test function and each data row, so preferences stored by one do
  // not reach the next.
  void init() { yorb::core::Preferences::resetForTesting(); }

  void sendNeedsAnOpenAndWhereAskedAnAuthenticatedSocket() {
    ImHarness h;
    const Json ping = yorb::im::makeFrame(QStringLiteral("ping"), 5);
    QVERIFY(!h.im->send(ping));
    h.im->startConnection(QStringLiteral("ws://chat.test/ws"));
    h.channel().becomeReady();
    // Counted after the socket has opened, so frames written on opening do not matter. The later
    // check for before + 1 also proves that the refused session_read wrote nothing.
    const size_t before = h.record().written.size();
    // The last argument asks for an authenticated socket. No auth_ack has been delivered yet, so
    // this is refused while the plain ping goes out.
    QVERIFY(!h.im->send(yorb::im::makeFrame(QStringLiteral("session_read"), 5), true));
    QVERIFY(h.im->send(ping));
    QCOMPARE(h.record().written.size(), before + 1);
    QCOMPARE(h.record().written.back(),
             Json({{"cmd", "ping"}, {"seq", 5}, {"payload", Json::object()}}));

    // A failed write closes the socket, which reconnects.
    LogCapture log;
    h.record().failWrites = true;
    QVERIFY(!h.im->send(ping));
    QCOMPARE(log.count(QStringLiteral("❌ Send packet failed (ping): broken pipe")), 1);
    QVERIFY(!h.im->isConnected());
    QCOMPARE(h.im->connectionStage(), ImConnectionStage::reconnecting);
    QCOMPARE(log.count(QStringLiteral("🔄 Reconnecting in ")), 1);
  }

  void requestNumbersStrictlyIncrease() {
    ImHarness h;
    // Ahead of the clock's present time, so the first number comes from the clock and not from
    // counting on from an earlier one. With the clock fixed at M, the calls must give M, M + 1 and
    // M + 2.
    const qint64 micros = h.clock->nowMicros() + 5000000;
    h.clock->setFixedMicros(micros);
    const qint64 first = h.im->nextRequestSeq();
    QCOMPARE(first, micros);
    QCOMPARE(h.im->nextRequestSeq(), micros + 1);
    QCOMPARE(h.im->nextRequestSeq(), micros + 2);
  }

  void pushAckNeedsAnAuthenticatedSocket() {
    ImHarness h;
    h.im->startConnection(QStringLiteral("ws://chat.test/ws"));
    h.channel().becomeReady();
    h.im->sendPushAck(QStringLiteral("m1"));
    QVERIFY(h.record().sent("push_ack").empty());
    h.channel().deliver(Json{{"cmd", "auth_ack"}, {"payload", {{"code", 0}}}});
    h.im->sendPushAck(QStringLiteral("m1"));
    const auto acks = h.record().sent("push_ack");
    // One and not two: the acknowledgement refused before the auth_ack was dropped, not kept for
    // later.
    QCOMPARE(acks.size(), size_t(1));
    QCOMPARE(acks[0]["payload"], Json({{"msg_id", "m1"}}));
    // The seq of an acknowledgement is the clock in milliseconds, unlike request numbers, which
    // start from microseconds.
    QCOMPARE(acks[0]["seq"], Json(h.clock->nowMs()));
  }

  // Each row names the table holding a request under seq 17, the frame that arrives, and the text
  // describe() must then give.
  void repliesCompleteTheirRequests_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<Json>("reply");
    QTest::addColumn<QString>("outcome");
    auto frame = [](const char* cmd, Json seq, Json payload) {
      return Json{{"cmd", cmd}, {"seq", seq}, {"payload", payload}};
    };
    // 17.0 is still a float after the trip through text, and file lists accept it. Entries that
    // are not objects, like the 3, stay in the list.
    QTest::newRow("file list, float seq")
        << "fileList"
        << frame("agent_file_list_resp", 17.0,
                 {{"files", {{{"name", "a"}}, 3}}, {"current_path", "/x"}, {"machine_name", "m"}})
        << R"(ok:[{"name":"a"},3])";
    QTest::newRow("file list without files")
        << "fileList" << frame("agent_file_list_resp", 17, Json::object()) << "ok:[]";
    QTest::newRow("file list error")
        << "fileList" << frame("agent_file_list_resp", 17, {{"error", "denied"}}) << "fail:denied";
    // A missing list counts as empty, but a value of the wrong type is an error.
    QTest::newRow("file list, files not a list")
        << "fileList" << frame("agent_file_list_resp", 17, {{"files", {{"name", "a"}}}})
        << "fail:files expects a list, got object";
    QTest::newRow("file list, seq as text")
        << "fileList" << frame("agent_file_list_resp", "17", Json::object()) << "pending";
    // Unlike file list and skill refresh, this reply is matched by an integer seq alone.
    QTest::newRow("skill enable, float seq dropped")
        << "skillEnable" << frame("agent_skill_enable_resp", 17.0, Json::object()) << "pending";
    // The whole payload is the result here, with its keys in alphabetical order, as nlohmann::json
    // stores them.
    QTest::newRow("skill enable, empty error is success")
        << "skillEnable" << frame("agent_skill_enable_resp", 17, {{"error", ""}, {"ok", true}})
        << R"(ok:{"error":"","ok":true})";
    QTest::newRow("skill disable, payload not an object")
        << "skillDisable" << frame("agent_skill_disable_resp", 17, "x") << "ok:{}";
    // An error that is not a string still fails the request, with its JSON text as the message.
    QTest::newRow("skill disable error")
        << "skillDisable" << frame("agent_skill_disable_resp", 17, {{"error", 42}}) << "fail:42";
    QTest::newRow("create folder")
        << "createFolder" << frame("agent_create_folder_resp", 17, {{"folder", {{"path", "/n"}}}})
        << R"(ok:{"path":"/n"})";
    // No error was reported, yet without a folder there is nothing to hand back, so the request
    // fails.
    QTest::newRow("create folder without folder")
        << "createFolder" << frame("agent_create_folder_resp", 17, Json::object())
        << "fail:创建文件夹失败：未返回文件夹信息";
    QTest::newRow("bindings without list")
        << "bindingsList" << frame("agent_session_bindings_list_resp", 17, Json::object())
        << "ok:[]";
    QTest::newRow("skill upload") << "skillUpload"
                                  << frame("agent_skill_upload_resp", 17, Json::object()) << "ok";
    // The fraction is cut off, so 17.9 finds request 17; rounding to 18 would leave it pending.
    QTest::newRow("skill refresh, float seq")
        << "skillRefresh"
        << frame("agent_skill_refresh_resp", 17.9, {{"snapshot", {{"skills", Json::array()}}}})
        << R"(ok:{"skills":[]})";
    QTest::newRow("another seq") << "createFolder"
                                 << frame("agent_create_folder_resp", 18,
                                          {{"folder", Json::object()}})
                                 << "pending";
  }

  void repliesCompleteTheirRequests() {
    QFETCH(QString, table);
    QFETCH(Json, reply);
    QFETCH(QString, outcome);
    ImHarness h;
    ImPendingRequests& r = h.im->pendingRequests();
    // The request goes straight into the table and no socket is opened; the frame enters as text,
    // so parsing is covered too.
    const auto state = pend(r, table, 17);
    h.im->onInboundFrame(QString::fromStdString(reply.dump()));
    QCOMPARE(state(), outcome);
    // The completer carries just the files; the path and machine name are kept beside it, under
    // the same seq.
    if (outcome.startsWith(QLatin1String("ok")) && table == QLatin1String("fileList") &&
        reply["payload"].contains("current_path")) {
      QCOMPARE(r.fileListCurrentPathBySeq.value(17), QStringLiteral("/x"));
      QCOMPARE(r.fileListMachineNameBySeq.value(17), QStringLiteral("m"));
    }
    // A second reply for the same request changes nothing.
    h.im->onInboundFrame(QString::fromStdString(reply.dump()));
    QCOMPARE(state(), outcome);
  }

  void disconnectEndsTheRequestsWithoutTimeOuts() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    ImPendingRequests& r = h.im->pendingRequests();
    ImRequestCompleter<Json> files;
    r.fileList.insert(1, files);
    const auto waiting = awaitList(files);
    const auto folder = pend(r, QStringLiteral("createFolder"), 2);
    const auto upload = pend(r, QStringLiteral("skillUpload"), 3);
    const auto bind = pend(r, QStringLiteral("sessionBind"), 4);
    const auto audit = pend(r, QStringLiteral("audit"), 5);
    const auto refresh = pend(r, QStringLiteral("skillRefresh"), 6);

    // An ordinary drop leaves them all pending.
    h.im->closeChannel();
    QCOMPARE(folder(), QStringLiteral("pending"));
    QVERIFY(!waiting.isFinished());

    // A deliberate disconnect ends requests by table: the file list succeeds as empty, while
    // folder, upload and bind fail with a message. Audit and skill refresh stay pending.
    h.im->disconnect();
    const auto list = awaitTask(waiting, 1000);
    QCOMPARE(list, std::optional<QString>("[]"));
    QCOMPARE(folder(), QStringLiteral("fail:连接已断开"));
    QCOMPARE(upload(), QStringLiteral("fail:连接已断开"));
    QCOMPARE(bind(), QStringLiteral("fail:连接已断开"));
    QCOMPARE(audit(), QStringLiteral("pending"));
    QCOMPARE(refresh(), QStringLiteral("pending"));
    // Ended requests must also leave their tables, whereas the audit request keeps its entry.
    QVERIFY(r.fileList.isEmpty() && r.createFolder.isEmpty() && r.sessionBind.isEmpty());
    QCOMPARE(r.audit.size(), 1);
  }

  void postAuthStepsRunInOrder() {
    ImHarness h;
    QStringList started;
    ImRequestCompleter<void> first, sessions;
    bool appStateFirst = false;
    for (const auto& step : yorb::im::kPostAuthSteps) {
      const QString name = QString::fromLatin1(step.name);
      std::optional<ImRequestCompleter<void>> gate;
      if (name == QLatin1String("ensure_deleted_sessions_loaded")) gate = first;
      // This completer is never completed, yet the test expects every step to start, so no other
      // step may wait for this one.
      if (name == QLatin1String("sync_sessions_from_server")) gate = sessions; // never ends
      const bool fails = name == QLatin1String("ensure_pending_read_states_loaded");
      // The name, gate and flag belong to one turn of the loop and are copied; the rest is
      // captured by reference and outlives the run.
      QVERIFY(h.im->postAuthSteps().setAction(name, [&, name, gate, fails] {
        // Evaluated when the first step starts: the app state must have been sent by then.
        if (started.isEmpty()) appStateFirst = !h.record().sent("app_state_set").empty();
        return recordedStep(&started, name, gate, fails);
      }));
    }
    QVERIFY(!h.im->postAuthSteps().setAction(u"no_such_step", {}));

    LogCapture log;
    // The first step holds the main lane until the test lets it go.
    QVERIFY(h.connectAndAuthenticate(Json{{"code", 0}, {"user_id", "1001"}}, false));
    QVERIFY(appStateFirst);
    QCOMPARE(started, QStringList{QStringLiteral("ensure_deleted_sessions_loaded")});
    first.complete(yorb::core::Outcome<void>::success());

    QStringList expected;
    for (const auto& step : yorb::im::kPostAuthSteps)
      expected << QString::fromLatin1(step.name);
    // No waiting is needed: completing the gate runs the remaining steps at once. The failed step
    // is in the list and does not stop the others.
    QCOMPARE(started, expected);
    QCOMPARE(log.count(QStringLiteral(
                 "⚠️ auth_ack post step failed: ensure_pending_read_states_loaded err=boom")),
             1);
    QCOMPARE(log.count(QStringLiteral("post step failed")), 1);
  }

  void postAuthStepFailureNamesItsError_data() {
    QTest::addColumn<bool>("wrapped"); // the work of a built-in step, or the step itself
    QTest::addColumn<QString>("what"); // null: an exception that is no std::exception
    QTest::addColumn<QString>("logged");
    QTest::newRow("work throws") << true << "disk full"
                                 << "err=disk full";
    QTest::newRow("step throws") << false << "disk full"
                                 << "err=disk full";
    QTest::newRow("no text") << true << QString() << "err=unhandled exception";
  }
  // A step that fails by an exception is logged with what the exception says.
  void postAuthStepFailureNamesItsError() {
    QFETCH(bool, wrapped);
    QFETCH(QString, what);
    QFETCH(QString, logged);
    ImHarness h;
    const QString name = QStringLiteral("ensure_pending_read_states_loaded");
    QStringList started;
    // Every step first gets a harmless action, so the one failure logged can come only from the
    // step replaced again below.
    for (const auto& step : yorb::im::kPostAuthSteps) {
      const QString other = QString::fromLatin1(step.name);
      QVERIFY(h.im->postAuthSteps().setAction(
          other, [&started, other] { return recordedStep(&started, other, std::nullopt, false); }));
    }
    QVERIFY(h.im->postAuthSteps().setAction(name, [wrapped, what] {
      return wrapped ? yorb::im::asPostAuthResult(throwingWork(what)) : throwingStep(what);
    }));
    // Must exist before connecting, since authentication is what starts the steps.
    LogCapture log;
    QVERIFY(h.connectAndAuthenticate());
    QTRY_COMPARE(log.count(QStringLiteral("post step failed")), 1);
    QCOMPARE(log.count(QStringLiteral("⚠️ auth_ack post step failed: ") + name + u' ' + logged),
             1);
  }
};

// Q_OBJECT in a .cpp file needs its generated .moc included after the class, as below.
YORB_TEST(ImRequestTest)
#include "ImRequestTest.moc"
