// Downloads and uploads of the remote file browser state against a stand-in file-serving peer
// over loopback, with the screen's side faked: toasts and dialogs are recorded, the folder
// chooser answers a temporary folder.
#include "FakeFilePeer.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "connector/remote/FilePeerProtocol.h"
#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileBrowserState.h"
#include "core/prefs/Preferences.h"
#include "core/textdoc/TextDocumentCodec.h"
#include "core/textdoc/TextDocumentDownload.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using core::Outcome;
using core::Task;
using test::FakeFilePeer;

namespace {

// Takes the name from the last path segment; size, time and MIME type stay unset. An id without a
// slash, such as "::home", becomes its own name.
RemoteFileEntry entry(const QString& id, bool directory) {
  RemoteFileEntry e;
  e.id = id;
  e.name = id.mid(id.lastIndexOf(u'/') + 1);
  e.isDirectory = directory;
  return e;
}

// The screen's side, recorded.
struct FakeScreen {
  // The prefix records the error flag, so one string comparison checks both the wording and the
  // kind of toast.
  QStringList toasts;      // "error: text" or "normal: text"
  QStringList hints;       // "download" / "upload"
  QStringList doneDialogs; // summaries
  QString folder;          // what the folder chooser answers (empty: cancelled)
  QStringList files;       // what the file chooser answers
  // Files are the default answer; resetting it to nullopt plays a user who dismisses the question.
  std::optional<RemoteUploadSource> source = RemoteUploadSource::files;
  bool openFolder = false;
  QList<QUrl> opened;
  std::function<void()> onDone;

  // The returned callbacks hold a pointer to this object and read its fields when called, so a
  // test may change the answers after the browser is built, but the screen must stay in place and
  // outlive the browser. `openTextDocument` is left unset; the test that needs it adds its own.
  RemoteFileBrowserUi ui() {
    RemoteFileBrowserUi ui;
    ui.toast = [this](QString text, bool error) {
      toasts << (error ? QStringLiteral("error: ") : QStringLiteral("normal: ")) + text;
    };
    ui.showTailnetHint = [this](bool upload) -> Task<void> {
      hints << (upload ? QStringLiteral("upload") : QStringLiteral("download"));
      co_return;
    };
    ui.chooseLocalFolder = [this]() -> Task<std::optional<QString>> {
      // An empty string is how a test says "cancelled"; the browser sees nullopt, never an empty
      // path.
      if (folder.isEmpty()) co_return std::nullopt;
      co_return folder;
    };
    ui.pickUploadSource = [this]() -> Task<std::optional<RemoteUploadSource>> { co_return source; };
    ui.chooseFiles = [this](RemoteUploadSource) -> Task<std::optional<QStringList>> {
      co_return files;
    };
    ui.showDownloadDone = [this](QString summary) -> Task<bool> {
      doneDialogs << summary;
      if (onDone) onDone();
      co_return openFolder;
    };
    ui.openUrl = [this](QUrl url) {
      opened << url;
      return true;
    };
    return ui;
  }
};

// A host folder listing that answers at once with the given entries.
RemoteListDirectory listingOf(QList<RemoteFileEntry> entries, QString current) {
  // The requested path and options are ignored, so opening any folder yields the same entries and
  // the same current path. The lambda holds its own copies, so the caller's lists may go away.
  return [entries, current](std::optional<QString>,
                            RemoteFileListOptions) -> Task<Outcome<RemoteFileListing>> {
    RemoteFileListing listing;
    listing.entries = entries;
    listing.currentPath = current;
    listing.machineName = QStringLiteral("host-a");
    co_return Outcome<RemoteFileListing>::success(listing);
  };
}

QByteArray bytes(int size, char fill = 'x') {
  return QByteArray(size, fill);
}

} // namespace

// Each test writes files below the peer's root, opens a browser over it, runs a transfer to its
// end or interrupts it, and then checks three things: what the screen was told, what lies on disk,
// and which requests the peer received.
class RemoteFileTransfersTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeFilePeer> peer_;
  // Stands for the folder the user downloads into; `prefsDir_` is kept apart so that the
  // preferences file never shows up among downloaded files.
  std::unique_ptr<QTemporaryDir> local_;
  std::unique_ptr<QTemporaryDir> prefsDir_;
  FakeScreen screen_;
  // Parent of both the controller and the state, which are therefore raw pointers below. Resetting
  // it deletes both, after which `controller_` and `state_` must not be used until they are set
  // again.
  std::unique_ptr<QObject> owner_;
  RemoteFileBrowserController* controller_ = nullptr;
  RemoteFileBrowserState* state_ = nullptr;

  // A browser over the peer's root folder, its entries listed, with `selected` selected.
  void open(const QList<RemoteFileEntry>& listed, const QStringList& selected,
            const QString& baseUrl = {}) {
    // Replacing the owner deletes any browser left from an earlier call in the same test.
    owner_ = std::make_unique<QObject>();
    RemoteFileBrowserController::Setup setup;
    setup.listDirectory = listingOf(listed, peer_->root());
    setup.selectionMode = RemoteFileSelectionMode::multiple;
    setup.pickTarget = RemoteFilePickTarget::both;
    // Stored in a temporary folder, so a run neither reads nor changes the preferences of the
    // person running it.
    setup.preferences =
        std::make_shared<core::Preferences>(prefsDir_->filePath(QStringLiteral("prefs.ini")));
    controller_ = new RemoteFileBrowserController(std::move(setup), owner_.get());
    // Loading has to finish first, since the selection below is made from the controller's own
    // entries. An id in `selected` that is not listed is passed over silently.
    QVERIFY(test::finish(controller_->loadDirectory()));
    for (const RemoteFileEntry& e : controller_->entries())
      if (selected.contains(e.id)) controller_->toggleSelection(e);
    // An empty `baseUrl` means the peer's address, so a test that wants a browser without one has
    // to pass a blank such as " ".
    state_ = new RemoteFileBrowserState(controller_, baseUrl.isEmpty() ? peer_->baseUrl() : baseUrl,
                                        nullptr, screen_.ui(), owner_.get());
  }

  // Turns a path relative to the peer's root into the host path, the form in which entries, stalls
  // and status overrides are keyed.
  QString host(const QString& relative) const { return peer_->hostPath(relative); }
  QString target() const { return local_->path(); }

private Q_SLOTS:
  // Runs before every test function and every data row, so peer, folders and recordings start
  // fresh each time.
  void init() {
    peer_ = std::make_unique<FakeFilePeer>();
    QVERIFY(peer_->start());
    local_ = std::make_unique<QTemporaryDir>();
    prefsDir_ = std::make_unique<QTemporaryDir>();
    // Assigned in place rather than reallocated, so its address never changes for the callbacks
    // that point to it.
    screen_ = FakeScreen{};
    screen_.folder = local_->path();
  }
  void cleanup() {
    // The browser goes first, so nothing is left that could still talk to the peer when it is
    // taken down.
    owner_.reset();
    peer_.reset();
  }

  // A folder comes down in its own layout, with its empty folders; a file beside it lands in
  // the target folder; the completion dialog opens the folder when asked.
  void downloadsFoldersInTheirLayout() {
    peer_->writeFile("proj/a.txt", "alpha");
    peer_->writeFile("proj/src/b.txt", "beta");
    peer_->makeFolder("proj/empty");
    peer_->writeFile("top.txt", "top");
    // One folder and one plain file are selected together: the folder goes through a manifest, the
    // file is fetched directly, and both end in a single summary.
    open({entry(host("proj"), true), entry(host("top.txt"), false)},
         {host("proj"), host("top.txt")});
    screen_.openFolder = true;
    QVERIFY(test::finish(state_->downloadSelected()));
    QCOMPARE(screen_.toasts, QStringList());
    // Counts files only: a.txt, b.txt and top.txt make 3, while the empty folder is created
    // without being counted.
    QCOMPARE(screen_.doneDialogs, QStringList{QStringLiteral("已下载 3/3 个文件到 ") + target()});
    QFile a(target() + "/proj/a.txt"), b(target() + "/proj/src/b.txt"), top(target() + "/top.txt");
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
            top.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), QByteArray("alpha"));
    QCOMPARE(b.readAll(), QByteArray("beta"));
    QVERIFY(QFileInfo(target() + "/proj/empty").isDir());
    QCOMPARE(screen_.opened, QList<QUrl>{QUrl::fromLocalFile(target())});
    // Both flags must drop at the end; a flag left set would keep the browser looking busy.
    QVERIFY(!state_->download().busy && !state_->download().downloading);
  }

  // A manifest reply whose entries would leave the target folder: those are skipped, the rest
  // comes down; the notes follow in their order.
  void manifestEntriesStayInsideTheTarget() {
    peer_->writeFile("proj/ok.txt", "ok");
    // The file really exists on the peer, so if its entry were let through, the download would
    // succeed and the checks below would notice.
    peer_->writeFile("outside.txt", "secret");
    const std::string ok = host("proj/ok.txt").toStdString();
    const std::string outside = host("outside.txt").toStdString();
    // Only "ok.txt" is a usable file. The next four leave the target by a leading "..", an
    // absolute path, an inner ".." and backslashes; "no-abs.txt" has no source to fetch; "sub" is
    // a folder, which needs no `abs`.
    const nlohmann::json manifest{{"entries",
                                   {{{"rel", "ok.txt"}, {"abs", ok}},
                                    {{"rel", "../escaped.txt"}, {"abs", outside}},
                                    {{"rel", "/etc/escaped.txt"}, {"abs", outside}},
                                    {{"rel", "a/../../escaped.txt"}, {"abs", outside}},
                                    {{"rel", "dir\\..\\escaped.txt"}, {"abs", outside}},
                                    {{"rel", "no-abs.txt"}},
                                    {{"rel", "sub"}, {"is_dir", true}}}},
                                  {"truncated", true},
                                  {"unreadable", 3}};
    // Replaces the manifest the peer would otherwise build from its files.
    peer_->manifestBody = QByteArray::fromStdString(manifest.dump());
    open({entry(host("proj"), true)}, {host("proj")});
    QVERIFY(test::finish(state_->downloadSelected()));
    // Skipped entries do not enter the total, hence 1/1 and not 1/6. The note on truncation comes
    // before the one on unreadable items.
    QCOMPARE(screen_.doneDialogs,
             QStringList{QStringLiteral("已下载 1/1 个文件到 ") + target() +
                         QStringLiteral("（目录较大，部分文件未列出；3 项无权限未下载）")});
    QVERIFY(QFileInfo(target() + "/proj/ok.txt").isFile());
    QVERIFY(QFileInfo(target() + "/proj/sub").isDir());
    // The folder above the target is where a single "../" would have put the file, so both it and
    // the target itself are searched.
    QDir parent(QFileInfo(target()).absolutePath());
    QVERIFY(!parent.exists(QStringLiteral("escaped.txt")));
    QVERIFY(!QFileInfo(target() + "/escaped.txt").exists());
    // Shows that the rejected entries were never even requested, not merely left unsaved.
    QCOMPARE(peer_->requestsTo("/download").size(), 1);
  }

  void parseManifestSkipsWhatLeavesTheTarget_data() {
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("file");   // local path below the target, empty: skipped
    QTest::addColumn<QString>("folder"); // likewise
    // The folder name "p" passed to the parser goes in front of each relative path, so "a/b.txt"
    // is expected at "p/a/b.txt".
    QTest::newRow("file") << QByteArray("{\"rel\":\"a/b.txt\",\"abs\":\"/h/a/b.txt\"}")
                          << "p/a/b.txt"
                          << "";
    QTest::newRow("folder") << QByteArray("{\"rel\":\"a/c\",\"is_dir\":true}") << ""
                            << "p/a/c";
    // Only the boolean true makes a folder; the text "true" leaves the entry a file, which then
    // needs its `abs`.
    QTest::newRow("is_dir as text is a file")
        << QByteArray("{\"rel\":\"d\",\"is_dir\":\"true\",\"abs\":\"/h/d\"}") << "p/d"
        << "";
    // A doubled slash is collapsed, not refused; a slash at the very start is refused, as the
    // "absolute" row shows.
    QTest::newRow("empty pieces") << QByteArray("{\"rel\":\"a//b.txt\",\"abs\":\"/h/b\"}")
                                  << "p/a/b.txt"
                                  << "";
    QTest::newRow("dot dot") << QByteArray("{\"rel\":\"../x\",\"abs\":\"/h/x\"}") << ""
                             << "";
    // "a/../x" would resolve to a place inside the target, yet it is skipped: any ".." piece is
    // enough, without working out where it leads.
    QTest::newRow("inner dot dot") << QByteArray("{\"rel\":\"a/../x\",\"abs\":\"/h/x\"}") << ""
                                   << "";
    QTest::newRow("absolute") << QByteArray("{\"rel\":\"/etc/passwd\",\"abs\":\"/etc/passwd\"}")
                              << ""
                              << "";
    // Four backslashes in the source are two in the JSON text and one in the parsed value, so the
    // parser sees "..\x".
    QTest::newRow("backslash") << QByteArray("{\"rel\":\"..\\\\x\",\"abs\":\"/h/x\"}") << ""
                               << "";
    // Skipped on every platform, not just where "C:" names a drive.
    QTest::newRow("drive") << QByteArray("{\"rel\":\"C:/x\",\"abs\":\"/h/x\"}") << ""
                           << "";
    QTest::newRow("empty abs") << QByteArray("{\"rel\":\"x\",\"abs\":\"\"}") << ""
                               << "";
    QTest::newRow("no rel") << QByteArray("{\"abs\":\"/h/x\"}") << ""
                            << "";
    // An element of the wrong type is passed over without an error, so one bad element does not
    // spoil the listing.
    QTest::newRow("not an object") << QByteArray("\"x\"") << ""
                                   << "";
  }
  void parseManifestSkipsWhatLeavesTheTarget() {
    QFETCH(QByteArray, element);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    // Builds a reply with a one-element `entries` array, so each row can yield at most one file or
    // one folder.
    const nlohmann::json reply{{"entries", {nlohmann::json::parse(element.toStdString())}}};
    const RemoteManifest m = parseManifest(QStringLiteral("/t"), reply, QStringLiteral("p"));
    // An empty expectation means zero results, so the table also proves that a file entry is not
    // listed as a folder, and the other way round.
    QCOMPARE(m.files.size(), file.isEmpty() ? 0 : 1);
    if (!file.isEmpty()) QCOMPARE(m.files.first().second, QStringLiteral("/t/") + file);
    QCOMPARE(m.folders, folder.isEmpty() ? QStringList() : QStringList{"/t/" + folder});
    QVERIFY(!m.truncated);
  }

  // A selected folder named ".." stays out entirely; truncated only for the boolean true.
  void parseManifestChecksTheFolderNameAndFlags() {
    // The entry itself is fine, so an empty result below can only come from the folder name. The
    // number 1 for `truncated` must not count as true.
    const nlohmann::json reply{{"entries", {{{"rel", "x"}, {"abs", "/h/x"}}}}, {"truncated", 1}};
    QVERIFY(parseManifest("/t", reply, "..").files.isEmpty());
    // The name has to be a single path segment; one with a slash drops every entry, just as ".."
    // does.
    QVERIFY(parseManifest("/t", reply, "a/b").files.isEmpty());
    QVERIFY(!parseManifest("/t", reply, "p").truncated);
    // `json::array()` is spelled out because empty braces would give null instead of an array.
    const nlohmann::json cut{{"entries", nlohmann::json::array()}, {"truncated", true}};
    QVERIFY(parseManifest("/t", cut, "p").truncated);
  }

  // Cancelling during the second of four files keeps the first, removes the partial second and
  // fetches nothing more.
  void cancelKeepsFinishedFilesAndRemovesThePartialOne() {
    // 4 << 20 is 4194304 bytes, large enough for the reply to be stopped partway with data already
    // sent.
    const QByteArray big = bytes(4 << 20);
    peer_->writeFile("d/1.bin", "one");
    peer_->writeFile("d/2.bin", big);
    peer_->writeFile("d/3.bin", "three");
    peer_->writeFile("d/4.bin", "four");
    // Set before the download starts; the peer then holds back the rest of this file, so the
    // transfer stays open until it is cancelled.
    peer_->stallPaths << host("d/2.bin");
    open({entry(host("d"), true)}, {host("d")});
    // Not awaited here: the task runs on in the event loop while the test watches it, and is only
    // finished after the cancel.
    Task<void> running = state_->downloadSelected();
    // Waiting for the stall guarantees that the cancel falls into the second file and not between
    // two files.
    QTRY_VERIFY(peer_->hasStalled());
    // (Qt holds progress reports back for 100 ms, so the fraction is not awaited here.)
    QTRY_COMPARE(state_->download().index, 2);
    QCOMPARE(state_->download().count, 4);
    QVERIFY(QFileInfo(target() + "/d/1.bin").isFile());
    state_->cancelDownload();
    QVERIFY(test::finish(running));
    // The total stays at 4, the number planned, even though two files were never tried.
    QCOMPARE(screen_.doneDialogs, QStringList{QStringLiteral("已下载 1/4 个文件到 ") + target() +
                                              QStringLiteral("（已取消）")});
    QVERIFY(QFileInfo(target() + "/d/1.bin").isFile());
    QVERIFY(!QFileInfo(target() + "/d/2.bin").exists());
    QVERIFY(!QFileInfo(target() + "/d/3.bin").exists());
    // One request for 1.bin and one for 2.bin; 3.bin and 4.bin are never asked for.
    QCOMPARE(peer_->requestsTo("/download").size(), 2);
    // The interrupted file is not reported as a failure; the note in the summary is the only
    // mention of the cancel.
    QCOMPARE(screen_.toasts, QStringList());
    QVERIFY(!state_->download().downloading && !state_->download().busy);
  }

  // Five failing files: three toasts, the rest counted; nothing downloaded gives the summary
  // as an error toast.
  void failuresAreCappedAtThreeToasts() {
    QList<RemoteFileEntry> listed;
    QStringList ids;
    for (int i = 1; i <= 5; ++i) {
      const QString name = QStringLiteral("f%1.txt").arg(i);
      peer_->writeFile(name, "x");
      // The fifth file fails with another status, whose text would differ, but as it comes after
      // the third failure it shows only in the count.
      peer_->downloadStatus.insert(host(name), i == 5 ? 500 : 404);
      listed << entry(host(name), false);
      ids << host(name);
    }
    open(listed, ids);
    QVERIFY(test::finish(state_->downloadSelected()));
    // Three named failures and then the summary, four toasts in all. The "5" covers every failure,
    // including the three already named.
    QCOMPARE(
        screen_.toasts,
        (QStringList{"error: 下载 f1.txt 失败：文件不存在", "error: 下载 f2.txt 失败：文件不存在",
                     "error: 下载 f3.txt 失败：文件不存在",
                     "error: 已下载 0/5 个文件到 " + target() + "（5 个失败）"}));
    QVERIFY(screen_.doneDialogs.isEmpty());
    // Failed downloads must not leave empty or partial files behind.
    QVERIFY(QDir(target()).isEmpty());
  }

  // Only folders in the manifest: they are made, and the summary of 0 of 0 is a normal toast.
  void aFolderOnlyManifestMakesFoldersAndSaysSo() {
    // Makes nested folders with no file in them, so the manifest has folders to create but nothing
    // to download.
    peer_->makeFolder("tree/a/b");
    open({entry(host("tree"), true)}, {host("tree")});
    QVERIFY(test::finish(state_->downloadSelected()));
    // Nothing failed, so 0/0 is no error; but with no file saved there is no completion dialog
    // either.
    QCOMPARE(screen_.toasts, QStringList{"normal: 已下载 0/0 个文件到 " + target()});
    QVERIFY(QFileInfo(target() + "/tree/a/b").isDir());
  }

  // The cases that stop before anything moves.
  void downloadStopsEarly_data() {
    QTest::addColumn<QString>("selection"); // "pseudo", "none", "unreachable", "cancelled"
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QStringList>("hints");
    QTest::newRow("pseudo folders only")
        << "pseudo" << QStringList{"error: 请先选择要下载的文件或目录"} << QStringList();
    // An unreachable peer leads to the network hint, not to an error toast.
    QTest::newRow("unreachable peer") << "unreachable" << QStringList() << QStringList{"download"};
    QTest::newRow("folder chooser cancelled") << "cancelled" << QStringList() << QStringList();
    // The folder is read successfully and has nothing in it, which is told apart from a selection
    // that cannot be downloaded.
    QTest::newRow("empty folder") << "empty"
                                  << QStringList{"normal: 所选内容为空，没有可下载的文件"}
                                  << QStringList();
    // A broken manifest skips that folder only. As it was the sole selection, the message for
    // empty content follows.
    QTest::newRow("manifest not an object")
        << "bad manifest"
        << QStringList{"error: 目录 d 清单异常，已跳过", "normal: 所选内容为空，没有可下载的文件"}
        << QStringList();
    // "gone" is listed but never created on the peer, so the manifest request is answered as not
    // found.
    QTest::newRow("manifest failed") << "missing folder"
                                     << QStringList{"error: 读取目录 gone 失败：文件不存在",
                                                    "normal: 所选内容为空，没有可下载的文件"}
                                     << QStringList();
  }
  void downloadStopsEarly() {
    QFETCH(QString, selection);
    peer_->makeFolder("d");
    QList<RemoteFileEntry> listed{entry(host("d"), true), entry("::home", true),
                                  entry(host("gone"), true)};
    // The empty folder "d" is the default. The rows for an unreachable peer, a cancelled chooser
    // and a bad manifest keep it and change one condition each; "empty" matches none of the
    // branches and uses it as is.
    QStringList selected{host("d")};
    if (selection == u"pseudo") selected = {"::home"};
    if (selection == u"missing folder") selected = {host("gone")};
    if (selection == u"unreachable") peer_->pingStatus = 503;
    if (selection == u"cancelled") screen_.folder.clear();
    // Valid JSON of the wrong shape: an array where an object is required, so parsing works but
    // reading the manifest does not.
    if (selection == u"bad manifest") peer_->manifestBody = QByteArray("[1,2]");
    open(listed, selected);
    QVERIFY(test::finish(state_->downloadSelected()));
    QTEST(screen_.toasts, "toasts");
    QTEST(screen_.hints, "hints");
    QVERIFY(screen_.doneDialogs.isEmpty());
    QVERIFY(!state_->download().busy);
    // Common to all rows: whatever the reason for stopping, no file was requested.
    QCOMPARE(peer_->requestsTo("/download").size(), 0);
  }

  // A reply without a length still comes down whole.
  void downloadsWithoutALength() {
    peer_->chunkedDownloads = true;
    // 300 * 1024 = 307200 bytes. Without a Content-Length the end of the file is known only from
    // the end of the reply.
    const QByteArray content = bytes(300 * 1024, 'z');
    peer_->writeFile("big.bin", content);
    open({entry(host("big.bin"), false)}, {host("big.bin")});
    QVERIFY(test::finish(state_->downloadSelected()));
    QFile saved(target() + "/big.bin");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), content);
    // Confirms the premise of the test: had the peer sent a length after all, the check above
    // would prove nothing.
    QCOMPARE(peer_->requestsTo("/download").first().header("Content-Length"), std::nullopt);
  }

  // Uploads: an empty file goes without Content-Length, names are URI-encoded, a 413 names the
  // file and the batch goes on, and the summary counts what arrived.
  void uploadsEachFileAndSummarises() {
    peer_->makeFolder("inbox");
    // Must live until the uploads are done, because its destructor deletes the files being sent.
    QTemporaryDir picked;
    // The file is closed when `f` goes out of scope at the return, which flushes the content to
    // disk before an upload reads it.
    auto make = [&](const QString& name, const QByteArray& content) {
      QFile f(picked.filePath(name));
      f.open(QIODevice::WriteOnly);
      f.write(content);
      return f.fileName();
    };
    // Sizes are 0, 4096 and 6 bytes. The oversized file sits in the middle, so the third one
    // proves that the batch carries on after a refusal.
    screen_.files = {make("empty.txt", {}), make("a.mov", bytes(4096)),
                     make(QStringLiteral("报告 1.txt"), "report")};
    // The peer refuses 4096 bytes against this limit. The "2GB" in the expected toast is fixed
    // wording, so no huge file is needed to reach it.
    peer_->uploadLimit = 1024;
    open({entry(host("inbox"), true)}, {}, {});
    // Uploads go to the folder being shown, not to a selected one; this is the path that later
    // appears as `dir` in the query.
    QVERIFY(test::finish(controller_->openFolder(host("inbox"), "inbox")));
    QVERIFY(test::finish(state_->uploadFiles()));
    QCOMPARE(screen_.toasts,
             (QStringList{"error: a.mov 超过 2GB 限制", "normal: 已上传 2/3 个文件"}));
    const QList<test::FakePeerRequest> uploads = peer_->requestsTo("/upload");
    // The refused file was sent as well, so three requests arrive although only two files are
    // counted as uploaded.
    QCOMPARE(uploads.size(), 3);
    // `value_or("none")` turns a missing header into visible text, so it cannot be confused with a
    // length of "0".
    QCOMPARE(uploads[0].header("Content-Length").value_or("none"), QByteArray("none"));
    QCOMPARE(uploads[0].query.value("dir"), host("inbox"));
    QCOMPARE(uploads[1].header("Content-Length").value_or("none"), QByteArray("4096"));
    // Each of the two Chinese characters becomes three UTF-8 bytes, and the space becomes %20, not
    // "+".
    QCOMPARE(uploads[2].header("X-Filename").value_or(""),
             QByteArray("%E6%8A%A5%E5%91%8A%201.txt"));
    QCOMPARE(uploads[2].header("Content-Type").value_or(""),
             QByteArray("application/octet-stream"));
    // The peer saves the file under the decoded name, so the encoding survives the round trip.
    QFile report(host(QStringLiteral("inbox/报告 1.txt")));
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(report.readAll(), QByteArray("report"));
    QVERIFY(QFileInfo(host("inbox/empty.txt")).isFile());
    QVERIFY(!state_->upload().busy && !state_->upload().uploading);
  }

  void uploadStopsEarly_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("toasts");
    QTest::addColumn<QStringList>("hints");
    QTest::newRow("no folder shown")
        << "default folder" << QStringList{"error: 请先进入一个具体目录再上传"} << QStringList();
    QTest::newRow("unreachable") << "unreachable" << QStringList() << QStringList{"upload"};
    // Dismissing the question and picking no file are both ordinary choices of the user, so
    // neither shows a message.
    QTest::newRow("source dismissed") << "dismissed" << QStringList() << QStringList();
    QTest::newRow("nothing picked") << "nothing" << QStringList() << QStringList();
  }
  void uploadStopsEarly() {
    QFETCH(QString, how);
    peer_->makeFolder("inbox");
    open({}, {});
    if (how != u"default folder")
      QVERIFY(test::finish(controller_->openFolder(host("inbox"), "inbox")));
    else
      controller_->clearSelection();
    if (how == u"unreachable") peer_->pingStatus = 500;
    // nullopt stands for closing the question about the source without an answer.
    if (how == u"dismissed") screen_.source.reset();
    QTemporaryDir picked;
    // For "nothing" the list stays empty: the chooser does answer, but with no files, which
    // differs from a dismissed question.
    if (how != u"nothing") {
      QFile f(picked.filePath("x.txt"));
      f.open(QIODevice::WriteOnly);
      f.write("x");
      screen_.files = {f.fileName()};
    }
    if (how == u"default folder") {
      // A browser that has only seen the host's default folder has no folder to upload to.
      owner_.reset();
      // The listing returned here has no current path and is never loaded, so the browser knows no
      // folder to send files to. The previous browser had to go first because `open` had already
      // given it the peer's root.
      RemoteFileBrowserController::Setup setup;
      setup.listDirectory = [](std::optional<QString>,
                               RemoteFileListOptions) -> Task<Outcome<RemoteFileListing>> {
        co_return Outcome<RemoteFileListing>::success(RemoteFileListing{});
      };
      owner_ = std::make_unique<QObject>();
      controller_ = new RemoteFileBrowserController(std::move(setup), owner_.get());
      state_ = new RemoteFileBrowserState(controller_, peer_->baseUrl(), nullptr, screen_.ui(),
                                          owner_.get());
    }
    QVERIFY(test::finish(state_->uploadFiles()));
    QTEST(screen_.toasts, "toasts");
    QTEST(screen_.hints, "hints");
    QCOMPARE(peer_->requestsTo("/upload").size(), 0);
    QVERIFY(!state_->upload().busy);
  }

  // The browser going away mid-download stops the batch and shows nothing more.
  void closingMidDownloadStopsQuietly() {
    peer_->writeFile("s/1.bin", bytes(1 << 20));
    peer_->writeFile("s/2.bin", "two");
    // Holds the first file open, so the second has not been requested when the browser closes.
    peer_->stallPaths << host("s/1.bin");
    open({entry(host("s"), true)}, {host("s")});
    Task<void> running = state_->downloadSelected();
    QTRY_VERIFY(peer_->hasStalled());
    // Unlike `cancelDownload`, which still reports a summary, closing ends the batch without any
    // dialog or toast, since there is no screen left to show it.
    state_->close();
    QVERIFY(test::finish(running));
    QVERIFY(screen_.doneDialogs.isEmpty());
    QCOMPARE(screen_.toasts, QStringList());
    // The partial file is removed on this path too, even though nobody is told about it.
    QVERIFY(!QFileInfo(target() + "/s/1.bin").exists());
    QCOMPARE(peer_->requestsTo("/download").size(), 1);
  }

  // Destroying the browser with a download in flight ends it under ASan without touching it.
  void destroyingMidDownloadIsSafe() {
    peer_->writeFile("s/1.bin", bytes(1 << 20));
    peer_->stallPaths << host("s/1.bin");
    open({entry(host("s"), true)}, {host("s")});
    Task<void> running = state_->downloadSelected();
    QTRY_VERIFY(peer_->hasStalled());
    // Deletes the controller and the state while the download is suspended. The task handle
    // belongs to the test, not to the owner, so it can still be asked afterwards.
    owner_.reset();
    QTRY_VERIFY(running.isFinished());
    QVERIFY(screen_.doneDialogs.isEmpty());
  }

  // Without a base URL nothing is tried.
  void noBaseUrlDoesNothing() {
    peer_->writeFile("x.txt", "x");
    // A blank string, because an empty one would make `open` fall back to the peer's address.
    // Blank counts as no base URL.
    open({entry(host("x.txt"), false)}, {host("x.txt")}, QStringLiteral(" "));
    QVERIFY(!state_->canTransfer());
    QVERIFY(test::finish(state_->downloadSelected()));
    QVERIFY(test::finish(state_->uploadFiles()));
    // Not even a ping goes out, so the check for a base URL comes before any network access.
    QVERIFY(peer_->requests().isEmpty());
    QVERIFY(screen_.toasts.isEmpty());
  }

  // The peer's failures in the user's words; a status that arrived as an error wins over the
  // kind of failure.
  void errorTexts_data() {
    // Kinds are stored as int, so the enum needs no metatype declaration; the test casts them
    // back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    using K = http::HttpErrorKind;
    QTest::newRow("404") << int(K::badResponse) << 404 << "文件不存在";
    QTest::newRow("403") << int(K::badResponse) << 403 << "无访问权限";
    QTest::newRow("400") << int(K::badResponse) << 400 << "路径无效";
    QTest::newRow("500") << int(K::badResponse) << 500 << "宿主机出错";
    QTest::newRow("503") << int(K::badResponse) << 503 << "宿主机出错";
    // A status without wording of its own falls to the general network error, while everything
    // listed from 500 up shares one text.
    QTest::newRow("409") << int(K::badResponse) << 409 << "网络错误";
    QTest::newRow("connect time-out") << int(K::connectTimeout) << 0 << "超时";
    QTest::newRow("send time-out") << int(K::sendTimeout) << 0 << "超时";
    QTest::newRow("receive time-out") << int(K::receiveTimeout) << 0 << "超时";
    QTest::newRow("cancel") << int(K::cancel) << 0 << "已取消";
    QTest::newRow("refused") << int(K::connectionError) << 0 << "连接宿主机失败";
    QTest::newRow("certificate") << int(K::badCertificate) << 0 << "网络错误";
    QTest::newRow("unknown") << int(K::unknown) << 0 << "网络错误";
  }
  void errorTexts() {
    QFETCH(int, kind);
    QFETCH(int, status);
    http::HttpError error;
    error.kind = http::HttpErrorKind(kind);
    // Status 0 means no reply arrived: the response stays unset, and the text must then come from
    // the kind alone.
    if (status) {
      error.response = http::HttpResponse{};
      error.response->statusCode = status;
    }
    QTEST(remoteFileErrorText(error), "text");
  }

  // The real failures behind the table: a closed port and a stalled reply past its limit.
  void errorTextsOfRealFailures() {
    // Nothing is expected to listen on port 1 of the loopback interface, so the connection is
    // refused at once instead of timing out.
    FilePeerClient closed(QStringLiteral("http://127.0.0.1:1"));
    const std::optional<http::HttpResult> refused = test::finish(closed.ping());
    // `finish` gives an optional, so it is checked for a value before the result inside is read.
    QVERIFY(refused && !refused->ok());
    QCOMPARE(remoteFileErrorText(refused->error()), QStringLiteral("连接宿主机失败"));

    peer_->writeFile("slow.bin", bytes(1 << 20));
    peer_->stallPaths << host("slow.bin");
    FilePeerClient client(peer_->baseUrl());
    // The same token is handed to the download and kept here, which is how the test reaches into
    // the running request.
    http::CancelToken cancel = http::CancelToken::create();
    Task<http::HttpResult> download =
        client.download(host("slow.bin"), target() + "/slow.bin", cancel, {});
    QTRY_VERIFY(peer_->hasStalled());
    // The reason given here does not appear in the user's text, which depends on the kind of
    // error.
    cancel.cancel(QStringLiteral("user_cancelled"));
    const std::optional<http::HttpResult> cancelled = test::finish(download);
    QVERIFY(cancelled && !cancelled->ok());
    QCOMPARE(remoteFileErrorText(cancelled->error()), QStringLiteral("已取消"));
    QVERIFY(!QFileInfo(target() + "/slow.bin").exists());
  }

  void encodesNamesLikeUriComponents_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("report") << QStringLiteral("报告 1.txt")
                            << QByteArray("%E6%8A%A5%E5%91%8A%201.txt");
    // These marks pass through unchanged, as in JavaScript's encodeURIComponent; a stricter
    // encoder would escape the apostrophe, asterisk and parentheses.
    QTest::newRow("kept marks") << "a-b_c.d!e~f*g'h(i)" << QByteArray("a-b_c.d!e~f*g'h(i)");
    // Characters with a meaning in URLs are all escaped, the slash included, so a whole path fits
    // into one query value or header.
    QTest::newRow("reserved") << "a/b?c#d&e+f" << QByteArray("a%2Fb%3Fc%23d%26e%2Bf");
  }
  void encodesNamesLikeUriComponents() {
    QFETCH(QString, name);
    QTEST(encodeUriComponent(name), "encoded");
  }

  // Text documents from the peer: up to 10485760 bytes open, one more is refused; only http and
  // https links are fetched; previewable by extension or by MIME type.
  void textDocumentsAreCappedAndChecked() {
    // 10 * 1024 * 1024 bytes. The two files sit exactly at the limit and one byte above it, which
    // shows that the limit itself is still allowed.
    constexpr int kCap = 10485760;
    peer_->writeFile("exact.txt", bytes(kCap, 'a'));
    peer_->writeFile("over.txt", bytes(kCap + 1, 'a'));
    const QString url = peer_->baseUrl() + QStringLiteral("/download");
    const auto exact =
        test::finish(core::downloadTextDocument(url, {{"path", host("exact.txt")}}), 30000);
    QVERIFY(exact && exact->ok());
    QCOMPARE(exact->value().size(), kCap);
    const auto over =
        test::finish(core::downloadTextDocument(url, {{"path", host("over.txt")}}), 30000);
    QVERIFY(over && !over->ok());
    QCOMPARE(over->error().message, QStringLiteral("text_document_too_large"));
    // The scheme is refused before any connection is made, so no server has to exist at this
    // address.
    const auto ftp = test::finish(core::downloadTextDocument(QStringLiteral("ftp://127.0.0.1/x")));
    QVERIFY(ftp && !ftp->ok());
    QCOMPARE(ftp->error().message, QStringLiteral("text_document_unsafe_url"));
    // "Makefile" has no extension to go by, so only its MIME type can make it previewable; the
    // image has neither an extension nor a type that would.
    QVERIFY(core::isPreviewableTextFile("Makefile", "text/x-makefile"));
    QVERIFY(!core::isPreviewableTextFile("a.png", ""));
  }

  // viewTextFile hands the peer's download URL and the path to the viewer, and shows the
  // viewer's refusal after the file's name.
  void viewTextFileOpensThroughThePeer() {
    QStringList calls;
    // Starts from the usual fake callbacks and adds only the viewer, so toasts still land in
    // `screen_`.
    RemoteFileBrowserUi ui = screen_.ui();
    ui.openTextDocument = [&calls](QString name, QString seed, QString url,
                                   QMap<QString, QString> query) -> Task<Outcome<void>> {
      calls << name + u'|' + seed + u'|' + url + u'|' + query.value("path");
      // The viewer always refuses, so a single call tests both what is handed over and how a
      // refusal is shown.
      co_return Outcome<void>::failure(QStringLiteral("text_document_too_large"));
    };
    owner_ = std::make_unique<QObject>();
    RemoteFileBrowserController::Setup setup;
    setup.listDirectory = listingOf({}, "/srv");
    controller_ = new RemoteFileBrowserController(std::move(setup), owner_.get());
    // Surrounding spaces and trailing slashes must be cut off, otherwise the joined download URL
    // would contain several slashes in a row.
    state_ = new RemoteFileBrowserState(controller_, QStringLiteral(" http://10.1.2.3:9/// "),
                                        nullptr, ui, owner_.get());
    QVERIFY(test::finish(state_->viewTextFile(entry("/srv/main.go", false))));
    // Neither the image nor the folder may reach the viewer, and neither gives a message: the
    // checks below expect one call and one toast in total.
    QVERIFY(test::finish(state_->viewTextFile(entry("/srv/a.png", false))));
    QVERIFY(test::finish(state_->viewTextFile(entry("/srv/dir", true))));
    // The second part is the cleaned base URL, a colon and the path, which keeps equal paths on
    // different hosts apart.
    QCOMPARE(calls, QStringList{"main.go|http://10.1.2.3:9:/srv/main.go|http://10.1.2.3:9/download|"
                                "/srv/main.go"});
    QCOMPARE(screen_.toasts, QStringList{"error: 无法查看 main.go：text_document_too_large"});
    // The flag must be cleared after a refusal as well, not only after a document has opened.
    QVERIFY(!state_->openingTextFile());
  }
};

YORB_TEST(RemoteFileTransfersTest)
#include "RemoteFileTransfersTest.moc"
