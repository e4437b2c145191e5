// Folders of the demo agent's host through the local service stand-in: a chat service on a real
// loopback socket (its timers on a fake clock) and the remote file browser driven through the
// socket callbacks.
#include "DevService.h"
#include "FakeTimerSource.h"
#include "ImTestSupport.h"
#include "TestRegistry.h"

#include "connector/remote/AgentHostFileRequests.h"
#include "connector/remote/RemoteFileBrowserController.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using namespace yorb::connector;
using yorb::core::Outcome;
using yorb::core::Task;

namespace {

const QString kAgent = QStringLiteral("a_writer");
const QString kSession = QStringLiteral("s_alice_bob");
// Preferences key handed to the browsers built here. The tests also read it directly to see which
// folder was saved.
const QString kKey = QStringLiteral("remote_file_picker_last_path_output_dir_a_writer");

// Marks directories with a trailing slash, so one list comparison checks names, kinds and order
// together.
QStringList namesOf(const QList<RemoteFileEntry>& entries) {
  QStringList names;
  for (const auto& e : entries)
    names << e.name + (e.isDirectory ? QStringLiteral("/") : QString());
  return names;
}

// Joins the last crumb's id and name, so one string checks both. A crumb without an id gets a
// placeholder, which keeps the default folder apart from the home folder opened by path, although
// both are named demo. An empty trail gives an empty string.
QString topOf(const RemoteFileBrowserController& c) {
  if (c.crumbs().isEmpty()) return {};
  const RemoteFileCrumb& top = c.crumbs().last();
  return top.id.value_or(QStringLiteral("<default>")) + QLatin1Char('=') + top.name;
}

} // namespace

// Each test gets its own service, client and preferences file. Frames cross the socket in real
// time, so the tests wait for them on the event loop, while request timeouts pass when h_->clock
// is advanced. The browsers get a separate fake clock, which these tests leave still.
class RemoteFileDevServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DevService> svc_;
  std::unique_ptr<ImHarness> h_;
  std::unique_ptr<QTemporaryDir> prefsDir_;
  std::shared_ptr<yorb::core::Preferences> prefs_;
  FakeTimerSource browserClock_;

  std::unique_ptr<RemoteFileBrowserController>
  browser(RemoteFilePickTarget target = RemoteFilePickTarget::files) {
    // Uses the current harness and store, so it needs init() to have run. Browsers made in one
    // test share prefs_, which is how a second one finds the folder the first one saved.
    return std::make_unique<RemoteFileBrowserController>(RemoteFileBrowserController::Setup{
        remoteListDirectory(*h_->im, kAgent, kSession),
        remoteCreateFolder(*h_->im, kAgent, kSession), RemoteFileSelectionMode::multiple, target,
        kKey, prefs_, &browserClock_});
  }

  // Runs the event loop until the frames of `cmd` the service received reach `count`.
  bool serviceReceived(const QString& cmd, size_t count) {
    // The limit is in real time because the frames are. The client's fake clock stays still here,
    // so waiting cannot set off a request timeout.
    QElapsedTimer waited;
    waited.start();
    while (svc_->receivedFrames(cmd).size() < count && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return svc_->receivedFrames(cmd).size() >= count;
  }

private Q_SLOTS:
  void init() {
    yorb::core::Preferences::resetForTesting();
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    const auto login =
        svc_->request("POST", QStringLiteral("/v1/auth/login"),
                      Json{{"account", DevService::alice().username.toStdString()},
                           {"password", DevService::alice().password.toStdString()}});
    QVERIFY(login.ok());
    h_ = std::make_unique<ImHarness>(false);
    // The user id and token are filled in before the connection starts, so they are in place for
    // the authentication awaited below.
    h_->auth->userId = DevService::alice().id;
    h_->auth->token = QString::fromStdString(login.data().value("access_token", ""));
    h_->im->startConnection(svc_->wsUrl().toString());
    QTRY_VERIFY_WITH_TIMEOUT(h_->im->isAuthenticated(), 10000);
    prefsDir_ = std::make_unique<QTemporaryDir>();
    prefs_ = yorb::core::Preferences::openFile(prefsDir_->filePath(QStringLiteral("p.ini"))).store;
  }

  void cleanup() {
    // The client goes first, while the service it is connected to still exists.
    h_.reset();
    svc_.reset();
  }

  void listsTheDefaultFolderWithAndWithoutHiddenFiles() {
    const auto c = browser();
    // The preferences file is new, so there is no saved folder to open and the host picks its
    // default one.
    QVERIFY(awaitDone(c->loadDirectory()));
    QVERIFY2(!c->error(), qPrintable(c->error().value_or(QString())));
    QCOMPARE(namesOf(c->entries()),
             (QStringList{"Documents/", "Downloads/", "projects/", "todo.txt"}));
    QCOMPARE(topOf(*c), QStringLiteral("<default>=demo"));
    QCOMPARE(c->currentPath(), std::optional<QString>(QStringLiteral("/home/demo")));
    QCOMPARE(c->machineName(), std::optional<QString>(QStringLiteral("demo-workstation")));
    // Showing the default folder saves nothing and leaves its crumb without an id, even though the
    // host reports /home/demo as the current path.
    QVERIFY(!prefs_->getString(kKey));
    // Directories are listed before files, so the last entry is the single file.
    const RemoteFileEntry todo = c->entries().last();
    QCOMPARE(todo.size, std::optional<qint64>(64));
    QCOMPARE(todo.modifiedAt,
             std::optional(QDateTime(QDate(2025, 12, 20), QTime(18, 42, 10), Qt::UTC)));
    QCOMPARE(todo.mimeType, std::optional<QString>(QStringLiteral("text/plain")));

    QVERIFY(awaitDone(c->toggleHidden()));
    QCOMPARE(namesOf(c->entries()), (QStringList{".config/", "Documents/", "Downloads/",
                                                 "projects/", ".bashrc", "todo.txt"}));
    // The whole payload is compared, so even a null parent_id would fail: the default folder is
    // requested by leaving that field out.
    QCOMPARE(
        svc_->receivedFrames(QStringLiteral("agent_file_list")).back()["frame"]["payload"],
        Json({{"agent_id", "a_writer"}, {"session_id", "s_alice_bob"}, {"show_hidden", true}}));
  }

  void homeAndRootAdoptTheHostsPaths() {
    const auto c = browser();
    QVERIFY(awaitDone(c->openHomeFolder()));
    // Unlike the default listing, opening the home folder turns the path the host reports into the
    // crumb's id and saves it.
    QCOMPARE(topOf(*c), QStringLiteral("/home/demo=demo"));
    QCOMPARE(prefs_->getString(kKey), std::optional<QString>(QStringLiteral("/home/demo")));
    QVERIFY(c->canGoUp());

    QVERIFY(awaitDone(c->openRootFolder()));
    QCOMPARE(topOf(*c), QStringLiteral("/=::root"));
    QCOMPARE(namesOf(c->entries()), (QStringList{"etc/", "home/", "tmp/"}));
    QCOMPARE(prefs_->getString(kKey), std::optional<QString>(QStringLiteral("/")));

    // The next browser opens the saved folder first.
    const auto next = browser();
    QVERIFY(awaitDone(next->loadDirectory()));
    QCOMPARE(svc_->receivedFrames(QStringLiteral("agent_file_list"))
                 .back()["frame"]["payload"]["parent_id"],
             Json("/"));
    QCOMPARE(namesOf(next->entries()), (QStringList{"etc/", "home/", "tmp/"}));
  }

  void createsAFolderAndSelectsIt() {
    const auto c = browser(RemoteFilePickTarget::directories);
    QVERIFY(awaitDone(c->openHomeFolder()));
    // Documents is selected beforehand, so the count of 1 further down shows that the new folder
    // replaces the selection instead of joining it, even in multiple mode.
    c->toggleSelection(c->entries().first());
    const Task<std::optional<RemoteFileEntry>> creating =
        c->createFolder(QStringLiteral(" drafts "));
    QVERIFY(awaitTask(creating));
    // A finished task is not enough: the optional inside it tells whether a folder entry came
    // back.
    QVERIFY(*creating.result());
    QCOMPARE((*creating.result())->id, QStringLiteral("/home/demo/drafts"));
    QCOMPARE(namesOf(c->entries()),
             (QStringList{"Documents/", "Downloads/", "drafts/", "projects/", "todo.txt"}));
    QCOMPARE(c->selection().size(), 1);
    QCOMPARE(c->selection().first().id, QStringLiteral("/home/demo/drafts"));

    // The host's own refusal comes back unchanged.
    const auto again = c->createFolder(QStringLiteral("drafts"));
    QVERIFY(awaitTask(again));
    QCOMPARE(c->error(), std::optional<QString>(
                             QStringLiteral("Exception: already exists: /home/demo/drafts")));
  }

  void scriptedRepliesReachTheListing() {
    LogCapture log;
    QVERIFY(svc_->scriptSocketReply(
        QStringLiteral("agent_file_list"),
        Json{{"cmd", "agent_file_list_resp"}, {"payload", {{"error", "权限不足：/root"}}}}));
    const auto failed = h_->im->awaitFileList(kAgent, QStringLiteral("/root"), kSession, false);
    QVERIFY(awaitTask(failed));
    // The client passes the host's text on bare. The "Exception: " prefix checked in other tests
    // shows up in the browser's error.
    QCOMPARE(failed.result()->error().message, QStringLiteral("权限不足：/root"));

    QVERIFY(svc_->scriptSocketReply(
        QStringLiteral("agent_file_list"),
        Json{{"cmd", "agent_file_list_resp"},
             {"payload", {{"current_path", "/x"}, {"files", Json::array()}}}},
        1, true));
    const auto matched = h_->im->awaitFileList(kAgent, QStringLiteral("/x"), kSession, false);
    QVERIFY(awaitTask(matched));
    QVERIFY(matched.result()->ok());
    QCOMPARE(matched.result()->value().currentPath, std::optional<QString>(QStringLiteral("/x")));
    // The capture covers both requests, so a count of 1 also shows that the first reply was
    // matched without the fallback.
    QCOMPARE(
        log.count(QStringLiteral("[file-list-diag] front << seq matched via num.toInt fallback")),
        1);
  }

  void aSilentHostTimesOutAfterFifteenSeconds() {
    // A null reply keeps the service silent for this command.
    QVERIFY(svc_->scriptSocketReply(QStringLiteral("agent_file_list"), nullptr));
    const auto c = browser();
    const Task<void> opening = c->openFolder(QStringLiteral("/home/demo"), QStringLiteral("demo"));
    // Time moves only once the request has reached the service, so the timeout is measured on a
    // request that really went out.
    QVERIFY(serviceReceived(QStringLiteral("agent_file_list"), 1));
    // 14999 + 1 = 15000 ms: still loading one millisecond before the limit. The task must then
    // finish inside advance(), as no event loop runs before the check.
    h_->clock->advance(14999);
    QVERIFY(c->loading());
    h_->clock->advance(1);
    QVERIFY(opening.isFinished());
    QCOMPARE(c->error(), std::optional<QString>(QStringLiteral("Exception: 文件列表请求超时")));
  }

  void aRequestWhileReconnectingFailsAtOnce() {
    QCOMPARE(svc_->dropSockets(), 1);
    // The client has to notice the lost socket first; until then it would still count as
    // connected.
    QTRY_VERIFY_WITH_TIMEOUT(!h_->im->isConnected(), 10000);
    const auto listing = h_->im->awaitFileList(kAgent, std::nullopt, kSession, false);
    const auto folder =
        h_->im->awaitCreateFolder(kAgent, QStringLiteral("x"), std::nullopt, kSession);
    // No events are processed after the two calls, so both tasks must already be finished when
    // they are returned.
    QVERIFY(listing.isFinished() && folder.isFinished());
    QCOMPARE(listing.result()->error().message, QStringLiteral("发送文件列表请求失败"));
    QCOMPARE(folder.result()->error().message, QStringLiteral("发送创建文件夹请求失败"));
  }
};

YORB_TEST(RemoteFileDevServiceTest)
#include "RemoteFileDevServiceTest.moc"
