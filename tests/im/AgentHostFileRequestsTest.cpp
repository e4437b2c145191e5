// Folders on agent hosts over the chat socket: the request frames, the matching of their replies
// by sequence number, the refused send and the 15 s time-out, on a scripted channel and a fake
// clock.
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "connector/remote/AgentHostFileRequests.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::connector::AgentFileListReply;
using yorb::connector::RemoteFileEntry;
using yorb::connector::RemoteFileListing;
using yorb::connector::RemoteFileListOptions;
using yorb::core::Outcome;
using yorb::core::Task;

Q_DECLARE_METATYPE(nlohmann::json)

namespace {

template <class T> QString describe(const Task<Outcome<T>>& task) {
  if (!task.isFinished()) return QStringLiteral("pending");
  const Outcome<T>& outcome = *task.result();
  if (!outcome.ok()) return QStringLiteral("fail:") + outcome.error().message;
  if constexpr (std::is_same_v<T, AgentFileListReply>) {
    const AgentFileListReply& r = outcome.value();
    return QStringLiteral("ok:%1 %2 %3")
        .arg(r.currentPath.value_or(QStringLiteral("-")), QString::fromStdString(r.files.dump()),
             r.machineName.value_or(QStringLiteral("-")));
  } else {
    return QStringLiteral("ok:") + QString::fromStdString(outcome.value().dump());
  }
}

// The request frames of `cmd` sent so far.
std::vector<Json> sent(ImHarness& h, const char* cmd) {
  return h.record().sent(cmd);
}

} // namespace

class AgentHostFileRequestsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { yorb::core::Preferences::resetForTesting(); }

  void requestFramesNameTheAgentSessionAndFolder() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    h.clock->advance(5);
    h.im->awaitFileList(QStringLiteral("a1"), std::nullopt, QStringLiteral("s1"), false);
    h.im->awaitFileList(QStringLiteral("a1"), QStringLiteral("::home"), QStringLiteral("s1"), true);
    h.im->awaitCreateFolder(QStringLiteral("a1"), QStringLiteral("new"), std::nullopt,
                            QStringLiteral("s1"));
    h.im->awaitCreateFolder(QStringLiteral("a1"), QStringLiteral("new"), QStringLiteral("/w"),
                            QStringLiteral("s1"));
    const auto lists = sent(h, "agent_file_list");
    const auto creates = sent(h, "agent_create_folder");
    QCOMPARE(lists.size(), size_t(2));
    QCOMPARE(lists[0]["payload"],
             Json({{"agent_id", "a1"}, {"session_id", "s1"}, {"show_hidden", false}}));
    QCOMPARE(lists[1]["payload"], Json({{"agent_id", "a1"},
                                        {"session_id", "s1"},
                                        {"show_hidden", true},
                                        {"parent_id", "::home"}}));
    QCOMPARE(creates.size(), size_t(2));
    QCOMPARE(creates[0]["payload"],
             Json({{"agent_id", "a1"}, {"session_id", "s1"}, {"name", "new"}}));
    QCOMPARE(creates[1]["payload"]["parent_id"], Json("/w"));
    // Request numbers: microseconds, strictly increasing across both kinds.
    const qint64 first = lists[0]["seq"].get<qint64>();
    QCOMPARE(first, h.clock->nowMicros());
    QCOMPARE(lists[1]["seq"].get<qint64>(), first + 1);
    QCOMPARE(creates[0]["seq"].get<qint64>(), first + 2);
    QCOMPARE(h.im->pendingRequests().fileList.size(), 2);
    QCOMPARE(h.im->pendingRequests().createFolder.size(), 2);
  }

  void fileListReplies_data() {
    QTest::addColumn<QString>("seqForm"); // how the reply writes the request's number
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("logged"); // @: the request's number, #: the reply's seq
    QTest::newRow("listing") << "int"
                             << Json{{"files", {{{"id", "/h/a"}}}},
                                     {"current_path", "/h"},
                                     {"machine_name", "box"}}
                             << R"(ok:/h [{"id":"/h/a"}] box)"
                             << "<< resp ok seq=@ count=1";
    QTest::newRow("non-integer seq of the same value")
        << "float" << Json{{"files", Json::array()}} << "ok:- [] -"
        << "<< seq matched via num.toInt fallback raw=# -> @";
    QTest::newRow("no files, blank path") << "int" << Json{{"current_path", ""}} << "ok:- [] -"
                                          << "<< resp ok seq=@ count=0";
    QTest::newRow("host error passed on")
        << "int" << Json{{"error", "permission denied: /root"}} << "fail:permission denied: /root"
        << "<< resp error seq=@ err=permission denied: /root";
    QTest::newRow("files not a list")
        << "int" << Json{{"files", "a,b"}} << "fail:files expects a list, got string"
        << "<< error seq=@";
    QTest::newRow("unknown seq") << "other" << Json::object() << "pending"
                                 << "!! resp dropped: no pending match for seq=";
    QTest::newRow("seq as text") << "text" << Json::object() << "pending"
                                 << "(type=string)";
  }
  void fileListReplies() {
    QFETCH(QString, seqForm);
    QFETCH(Json, payload);
    QFETCH(QString, outcome);
    QFETCH(QString, logged);
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    LogCapture log;
    const auto listing =
        h.im->awaitFileList(QStringLiteral("a1"), std::nullopt, QStringLiteral("s1"), false);
    const qint64 seq = sent(h, "agent_file_list").at(0)["seq"].get<qint64>();
    Json raw = seq;
    if (seqForm == QLatin1String("float")) raw = double(seq);
    if (seqForm == QLatin1String("other")) raw = seq + 7;
    if (seqForm == QLatin1String("text")) raw = std::to_string(seq);
    h.channel().deliver(Json{{"cmd", "agent_file_list_resp"}, {"seq", raw}, {"payload", payload}});
    QCOMPARE(describe(listing), outcome);
    logged.replace(QLatin1Char('@'), QString::number(seq))
        .replace(QLatin1Char('#'), yorb::json::textForm(raw));
    QVERIFY2(log.count(logged) == 1, qPrintable(log.all().join(QLatin1Char('\n'))));
    QCOMPARE(log.count(QStringLiteral("<< recv resp rawSeq=")), 1);
    // What the listing took leaves no trace behind.
    const auto& r = h.im->pendingRequests();
    QCOMPARE(r.fileList.isEmpty(), outcome != QLatin1String("pending"));
    QVERIFY(r.fileListCurrentPathBySeq.isEmpty() && r.fileListMachineNameBySeq.isEmpty());
  }

  void refusedSendsFailAtOnce() {
    ImHarness h;
    h.im->startConnection(QStringLiteral("ws://chat.test/ws"));
    h.channel().becomeReady(); // connected, not yet authenticated
    LogCapture log;
    const auto listing =
        h.im->awaitFileList(QStringLiteral("a1"), std::nullopt, QStringLiteral("s1"), false);
    const auto folder = h.im->awaitCreateFolder(QStringLiteral("a1"), QStringLiteral("n"),
                                                std::nullopt, QStringLiteral("s1"));
    QCOMPARE(describe(listing), QStringLiteral("fail:发送文件列表请求失败"));
    QCOMPARE(describe(folder), QStringLiteral("fail:发送创建文件夹请求失败"));
    QCOMPARE(log.count(QStringLiteral("[file-list-diag] front !! _sendPacket returned false seq=")),
             1);
    QCOMPARE(log.count(QStringLiteral("[file-list-diag] front !! send failed (seq=0)")), 1);
    QVERIFY(sent(h, "agent_file_list").empty());
    QVERIFY(h.im->pendingRequests().fileList.isEmpty());
    QVERIFY(h.im->pendingRequests().createFolder.isEmpty());
    QCOMPARE(h.im->requestFileList(QStringLiteral("a1"), std::nullopt, QStringLiteral("s1"), true),
             qint64(0));
  }

  void silentHostsTimeOutAndLateRepliesAreDropped() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    LogCapture log;
    const auto listing =
        h.im->awaitFileList(QStringLiteral("a1"), QStringLiteral("/x"), QStringLiteral("s1"), true);
    const auto folder = h.im->awaitCreateFolder(QStringLiteral("a1"), QStringLiteral("n"),
                                                std::nullopt, QStringLiteral("s1"));
    const Json listSeq = sent(h, "agent_file_list").at(0)["seq"];
    const Json folderSeq = sent(h, "agent_create_folder").at(0)["seq"];
    h.clock->advance(14999);
    QCOMPARE(describe(listing), QStringLiteral("pending"));
    QCOMPARE(describe(folder), QStringLiteral("pending"));
    h.clock->advance(1);
    QCOMPARE(describe(listing), QStringLiteral("fail:文件列表请求超时"));
    QVERIFY(listing.result()->timedOut());
    QCOMPARE(describe(folder), QStringLiteral("fail:创建文件夹请求超时"));
    QCOMPARE(log.count(QStringLiteral("[file-list-diag] front !! timeout seq=") +
                       yorb::json::textForm(listSeq) +
                       QStringLiteral(" waited=15000ms pendingKeys=[]")),
             1);
    QCOMPARE(log.count(QStringLiteral("[file-list-diag] front << error seq=") +
                       yorb::json::textForm(listSeq) +
                       QStringLiteral(" waited=15000ms err=文件列表请求超时")),
             1);

    h.channel().deliver(Json{
        {"cmd", "agent_file_list_resp"}, {"seq", listSeq}, {"payload", {{"current_path", "/x"}}}});
    h.channel().deliver(Json{{"cmd", "agent_create_folder_resp"},
                             {"seq", folderSeq},
                             {"payload", {{"folder", {{"id", "/n"}}}}}});
    QCOMPARE(log.count(QStringLiteral("!! resp dropped: no pending match for seq=") +
                       yorb::json::textForm(listSeq)),
             1);
    QCOMPARE(log.count(QStringLiteral("[pending-request] agent_create_folder_resp dropped: no "
                                      "pending request for seq=") +
                       yorb::json::textForm(folderSeq)),
             1);
    QVERIFY(h.im->pendingRequests().fileListCurrentPathBySeq.isEmpty());
  }

  void repliesBeforeTheTimeOutWin() {
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    const auto folder = h.im->awaitCreateFolder(QStringLiteral("a1"), QStringLiteral("n"),
                                                std::nullopt, QStringLiteral("s1"));
    const Json seq = sent(h, "agent_create_folder").at(0)["seq"];
    h.clock->advance(3000);
    h.channel().deliver(Json{{"cmd", "agent_create_folder_resp"},
                             {"seq", seq},
                             {"payload", {{"folder", {{"id", "/w/n"}, {"name", "n"}}}}}});
    QCOMPARE(describe(folder), QStringLiteral(R"(ok:{"id":"/w/n","name":"n"})"));
    // The stale timer finds nothing.
    h.clock->advance(20000);
    QCOMPARE(describe(folder), QStringLiteral(R"(ok:{"id":"/w/n","name":"n"})"));
  }

  void callbacksReadTheReplies_data() {
    QTest::addColumn<Json>("files");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("entries") << Json{{{"id", "/h/d"}, {"name", "d"}, {"is_directory", true}},
                                     {{"path", "/h/f"}, {"name", "f"}, {"size", 3}}}
                             << "/h box /h/d:dir /h/f:3";
    QTest::newRow("a fractional size fails the listing")
        << Json{{{"id", "/h/f"}, {"size", 1.5}}}
        << "fail:RemoteFileEntry.size expects integer number, got float";
    QTest::newRow("an element that is no object fails the listing")
        << Json{{{"id", "/h/f"}}, 3} << "fail:RemoteFileEntry expects a map, got integer";
  }
  void callbacksReadTheReplies() {
    QFETCH(Json, files);
    QFETCH(QString, outcome);
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    const auto list =
        yorb::connector::remoteListDirectory(*h.im, QStringLiteral("a1"), QStringLiteral("s1"));
    const Task<Outcome<RemoteFileListing>> listing =
        list(QStringLiteral("::home"), RemoteFileListOptions{true});
    const Json frame = sent(h, "agent_file_list").at(0);
    QCOMPARE(frame["payload"]["show_hidden"], Json(true));
    h.channel().deliver(
        Json{{"cmd", "agent_file_list_resp"},
             {"seq", frame["seq"]},
             {"payload", {{"files", files}, {"current_path", "/h"}, {"machine_name", "box"}}}});
    QVERIFY(listing.isFinished());
    const Outcome<RemoteFileListing>& got = *listing.result();
    QString text;
    if (got.ok()) {
      text = got.value().currentPath.value_or(QString()) + QLatin1Char(' ') +
             got.value().machineName.value_or(QString());
      for (const RemoteFileEntry& e : got.value().entries)
        text += QLatin1Char(' ') + e.id + QLatin1Char(':') +
                (e.isDirectory ? QStringLiteral("dir") : QString::number(e.size.value_or(-1)));
    } else {
      text = QStringLiteral("fail:") + got.error().message;
    }
    QCOMPARE(text, outcome);
  }

  void createFolderCallbackGivesTheFolder_data() {
    QTest::addColumn<Json>("payload");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("folder") << Json{{"folder", {{"id", "/w/n"}, {"name", "n"}, {"x", 1}}}}
                            << "/w/n|n|dir";
    QTest::newRow("folder without fields") << Json{{"folder", Json::object()}} << "||dir";
    QTest::newRow("no folder") << Json::object() << "fail:创建文件夹失败：未返回文件夹信息";
    QTest::newRow("host error") << Json{{"error", "exists"}, {"folder", Json::object()}}
                                << "fail:exists";
  }
  void createFolderCallbackGivesTheFolder() {
    QFETCH(Json, payload);
    QFETCH(QString, outcome);
    ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    const auto create =
        yorb::connector::remoteCreateFolder(*h.im, QStringLiteral("a1"), QStringLiteral("s1"));
    const Task<Outcome<RemoteFileEntry>> creating =
        create(QStringLiteral("/w"), QStringLiteral("n"));
    const Json frame = sent(h, "agent_create_folder").at(0);
    h.channel().deliver(
        Json{{"cmd", "agent_create_folder_resp"}, {"seq", frame["seq"]}, {"payload", payload}});
    QVERIFY(creating.isFinished());
    const Outcome<RemoteFileEntry>& got = *creating.result();
    const QString text =
        got.ok() ? got.value().id + QLatin1Char('|') + got.value().name +
                       (got.value().isDirectory ? QStringLiteral("|dir") : QStringLiteral("|file"))
                 : QStringLiteral("fail:") + got.error().message;
    QCOMPARE(text, outcome);
  }
};

YORB_TEST(AgentHostFileRequestsTest)
#include "AgentHostFileRequestsTest.moc"
