// The remote file browser's model over fake host callbacks: each listing and folder creation
// waits until the test answers it, and the 8 s limit runs on a fake clock.
#include "FakeTimerSource.h"
#include "TestRegistry.h"

#include "connector/remote/RemoteFileBrowserController.h"
#include "core/prefs/Preferences.h"
#include "im/connection/ImRequestCompleter.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <deque>

using namespace yorb::connector;
using yorb::core::Outcome;
using yorb::core::Task;
using yorb::im::ImRequestCompleter;

namespace {

// The preference under which the controllers here save the last opened folder; tests seed it to
// start from a saved folder and read it back through saved().
const QString kKey = QStringLiteral("remote_file_picker_last_path_attach_a1");

// Wraps a completer in a task that stays suspended until the completer is answered. The parameter
// is taken by value, so the coroutine frame holds its own copy, which shares its outcome with the
// one kept in FakeHost.
template <class T> Task<Outcome<T>> answerOf(ImRequestCompleter<T> completer) {
  co_return co_await completer;
}

// The name is the part after the last slash: "/a/b" gives "b". With no slash lastIndexOf gives -1,
// so mid(0) keeps the whole id, as for "C:".
RemoteFileEntry folder(const QString& id) {
  return RemoteFileEntry{id, id.mid(id.lastIndexOf(QLatin1Char('/')) + 1), true, {}, {}, {}};
}
RemoteFileEntry file(const QString& id) {
  return RemoteFileEntry{id, id.mid(id.lastIndexOf(QLatin1Char('/')) + 1), false, 1, {}, {}};
}

QStringList idsOf(const QList<RemoteFileEntry>& entries) {
  QStringList ids;
  for (const auto& e : entries)
    ids << e.id;
  return ids;
}

// A creation that ended without a folder.
bool endedEmpty(const Task<std::optional<RemoteFileEntry>>& task) {
  // The order matters: the task must have ended, then hold a result, and only then is the inner
  // optional looked at. A task still waiting for its host is not "ended empty".
  return task.isFinished() && task.result() && !*task.result();
}

// Gives "id=name", as in "/a/b=b", so one string comparison checks both parts. A crumb without an
// id, the default folder, shows as "<default>".
QString crumbText(const RemoteFileCrumb& c) {
  return c.id.value_or(QStringLiteral("<default>")) + QLatin1Char('=') + c.name;
}

// A host whose answers the test gives, in any order.
struct FakeHost {
  // One recorded listing call: what the controller asked for, and the completer that ends it.
  struct List {
    std::optional<QString> folder;
    bool showHidden;
    ImRequestCompleter<RemoteFileListing> reply;
  };
  struct Create {
    std::optional<QString> parent;
    QString name;
    ImRequestCompleter<RemoteFileEntry> reply;
  };
  // Calls are appended and never removed, so an index is the call's number for the whole test,
  // even after it was answered.
  std::deque<List> lists;
  std::deque<Create> creates;

  // The callback holds a pointer to this host, so the host must stay in place and outlive the
  // controller that was given it.
  RemoteListDirectory lister() {
    return [this](std::optional<QString> folder, RemoteFileListOptions options) {
      // The call is recorded with a fresh completer before the task is made, so a test can answer
      // it as soon as the controller call returns.
      lists.push_back(List{folder, options.showHidden, {}});
      return answerOf(lists.back().reply);
    };
  }
  RemoteCreateFolder creator() {
    return [this](std::optional<QString> parent, QString name) {
      creates.push_back(Create{parent, name, {}});
      return answerOf(creates.back().reply);
    };
  }

  // Answers a listing by its position among the calls.
  void answer(size_t index, QList<RemoteFileEntry> entries,
              std::optional<QString> currentPath = std::nullopt) {
    // Each successful listing names the machine "box". An absent currentPath plays a host that
    // does not report where it is.
    lists.at(index).reply.complete(Outcome<RemoteFileListing>::success(
        RemoteFileListing{std::move(entries), std::move(currentPath), QStringLiteral("box")}));
  }
  void answerLast(QList<RemoteFileEntry> entries,
                  std::optional<QString> currentPath = std::nullopt) {
    // Needs at least one recorded listing: with none the index wraps around and at() throws.
    answer(lists.size() - 1, std::move(entries), std::move(currentPath));
  }
  void failLast(const QString& text) { lists.back().reply.fail(text); }
};

// A controller with its surroundings. The order of the members matters: dir comes before prefs,
// whose file lies in it, and c comes last so that it is destroyed before the host and the clock it
// points to.
struct Browser {
  QTemporaryDir dir;
  // Each Browser opens its own file in its own temporary directory, so a saved folder does not
  // leak from one test or data row to the next.
  std::shared_ptr<yorb::core::Preferences> prefs =
      yorb::core::Preferences::openFile(dir.filePath(QStringLiteral("prefs.ini"))).store;
  yorb::test::FakeTimerSource clock;
  FakeHost host;
  std::unique_ptr<RemoteFileBrowserController> c;

  explicit Browser(RemoteFileSelectionMode mode = RemoteFileSelectionMode::single,
                   RemoteFilePickTarget target = RemoteFilePickTarget::both) {
    c = std::make_unique<RemoteFileBrowserController>(RemoteFileBrowserController::Setup{
        host.lister(), host.creator(), mode, target, kKey, prefs, &clock});
  }

  std::optional<QString> saved() const { return prefs->getString(kKey); }
  // An empty string means there is no crumb yet, as before the first opening.
  QString top() const { return c->crumbs().isEmpty() ? QString() : crumbText(c->crumbs().last()); }
  QStringList crumbs() const {
    QStringList out;
    for (const auto& crumb : c->crumbs())
      out << crumbText(crumb);
    return out;
  }
  // Opens the folders one below the other, each answered with `entries`.
  void walk(const QStringList& ids, const QList<RemoteFileEntry>& entries = {}) {
    // Each listing is answered before the next folder is opened, because a newer opening makes the
    // reply to an older one void. Walking /a and /a/b leaves two crumbs and two recorded calls.
    for (const QString& id : ids) {
      c->openEntry(folder(id));
      host.answerLast(entries);
    }
  }
};

} // namespace

// Each test builds a Browser, calls the controller, answers the recorded host call and then reads
// crumbs, entries, selection, error or the saved folder. Replies are given by hand in the test, so
// states between request and reply can be checked, and replies can arrive late or out of order.
// The data functions feed the test of the same name, one row per run.
class RemoteFileBrowserControllerTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { yorb::core::Preferences::resetForTesting(); }

  void onlyTheLatestOpeningIsApplied() {
    Browser b;
    QSignalSpy changed(b.c.get(), &RemoteFileBrowserController::changed);
    const Task<void> first = b.c->openEntry(folder(QStringLiteral("/a")));
    const Task<void> second = b.c->openEntry(folder(QStringLiteral("/b")));
    QVERIFY(b.c->loading());
    // One signal for each opening, sent before any reply, so that a view can show the loading
    // state.
    QCOMPARE(changed.count(), 2);
    // Index 1 is the listing of /b; the one of /a, index 0, is still open.
    b.host.answer(1, {file(QStringLiteral("/b/1"))});
    QVERIFY(second.isFinished());
    QCOMPARE(idsOf(b.c->entries()), QStringList{QStringLiteral("/b/1")});
    // The late first reply, good or bad, changes nothing.
    const int before = changed.count();
    b.host.answer(0, {file(QStringLiteral("/a/1"))}, QStringLiteral("/a"));
    // The overtaken task still has to end, or whoever awaits it would hang.
    QVERIFY(first.isFinished());
    QCOMPARE(changed.count(), before);
    QCOMPARE(idsOf(b.c->entries()), QStringList{QStringLiteral("/b/1")});
    QCOMPARE(b.top(), QStringLiteral("/b=b"));
    QVERIFY(!b.c->loading());
    QCOMPARE(b.saved(), std::optional<QString>(QStringLiteral("/b")));
  }

  void repliesShapeTheTopCrumbAndTheSavedFolder_data() {
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("currentPath"); // empty: the reply has none
    QTest::addColumn<QString>("crumb");
    QTest::addColumn<QString>("saved");
    // Home is opened under the placeholder id "::home", and the path the host reports replaces
    // both id and name. The real path is what gets saved.
    QTest::newRow("home adopts the host's path") << "home"
                                                 << "/Users/alice"
                                                 << "/Users/alice=alice"
                                                 << "/Users/alice";
    QTest::newRow("root adopts the top") << "root"
                                         << "/"
                                         << "/=::root"
                                         << "/";
    // Without a reported path the placeholder stays, and since it is no real folder the earlier
    // saved value is kept.
    QTest::newRow("home before the host knows it") << "home"
                                                   << ""
                                                   << "::home=Home"
                                                   << "prev";
    // For a link the reported path differs from the id: the crumb shows the name "target" but goes
    // on using /data/link, which is also what is saved.
    QTest::newRow("a folder keeps its id, takes the host's name") << "entry"
                                                                  << "/real/target"
                                                                  << "/data/link=target"
                                                                  << "/data/link";
    QTest::newRow("a folder without a current path") << "entry"
                                                     << ""
                                                     << "/data/link=link"
                                                     << "/data/link";
    // The default folder has no id to save, even when the host reports its path; only the crumb's
    // name changes, from "root" to "u".
    QTest::newRow("the default folder saves nothing") << "default"
                                                      << "/home/u"
                                                      << "<default>=u"
                                                      << "prev";
  }
  void repliesShapeTheTopCrumbAndTheSavedFolder() {
    QFETCH(QString, open);
    QFETCH(QString, currentPath);
    QFETCH(QString, crumb);
    QFETCH(QString, saved);
    Browser b;
    // A value is there beforehand, so a row expecting "prev" proves that nothing was written.
    b.prefs->setString(kKey, QStringLiteral("prev"));
    if (open == QLatin1String("home")) b.c->openHomeFolder();
    if (open == QLatin1String("root")) b.c->openRootFolder();
    if (open == QLatin1String("entry")) b.c->openEntry(folder(QStringLiteral("/data/link")));
    if (open == QLatin1String("default")) b.c->openFolder(std::nullopt, QStringLiteral("root"));
    // The table cannot hold an absent value, so an empty string is turned into one here.
    b.host.answerLast({}, currentPath.isEmpty() ? std::nullopt : std::optional(currentPath));
    QCOMPARE(b.crumbs(), QStringList{crumb});
    QCOMPARE(b.saved(), std::optional<QString>(saved));
    QCOMPARE(b.c->machineName(), std::optional<QString>(QStringLiteral("box")));
    if (!currentPath.isEmpty()) QCOMPARE(b.c->currentPath(), std::optional(currentPath));
  }

  void aSilentSavedFolderTimesOutAndResetForgetsIt() {
    Browser b;
    b.prefs->setString(kKey, QStringLiteral("/srv/data"));
    const Task<void> loading = b.c->loadDirectory();
    QCOMPARE(b.host.lists.size(), size_t(1));
    QCOMPARE(b.host.lists[0].folder, std::optional<QString>(QStringLiteral("/srv/data")));
    // The crumb is already there while the host is still silent, built from the saved path alone.
    QCOMPARE(b.top(), QStringLiteral("/srv/data=data"));
    // Checks the exact edge: one millisecond short of the limit the load still waits, and at the
    // limit it ends with an error.
    b.clock.advance(RemoteFileBrowserController::kSavedFolderLimitMs - 1);
    QVERIFY(!loading.isFinished());
    b.clock.advance(1);
    QVERIFY(loading.isFinished());
    QVERIFY(!b.c->loading());
    QCOMPARE(b.c->error(), std::optional<QString>(QStringLiteral("Loading directory timed out")));

    // The reset does three things at once: it removes the saved folder, clears the error and lists
    // the default folder under a single "root" crumb.
    b.c->resetToRoot();
    QVERIFY(!b.saved());
    QVERIFY(!b.host.lists.back().folder);
    QCOMPARE(b.crumbs(), QStringList{QStringLiteral("<default>=root")});
    QVERIFY(!b.c->error());
    b.host.answerLast({file(QStringLiteral("/home/u/a"))});
    QCOMPARE(b.c->entries().size(), 1);

    // The next browser starts at the default folder.
    Browser next;
    // The second browser swaps its own preferences for those of the first and needs a new
    // controller to use them, which stands for the picker being opened again.
    next.prefs = b.prefs;
    next.c = std::make_unique<RemoteFileBrowserController>(RemoteFileBrowserController::Setup{
        next.host.lister(), next.host.creator(), RemoteFileSelectionMode::single,
        RemoteFilePickTarget::both, kKey, b.prefs, &next.clock});
    // With the key removed there is no saved folder to go to, so the request carries no folder.
    next.c->loadDirectory();
    QVERIFY(!next.host.lists.back().folder);
  }

  void theSavedFolderLimitSparesWhatAnsweredOrCameLater() {
    {
      Browser b;
      b.prefs->setString(kKey, QStringLiteral("/srv/data"));
      const Task<void> loading = b.c->loadDirectory();
      b.host.answerLast({file(QStringLiteral("/srv/data/x"))});
      QVERIFY(loading.isFinished());
      // Goes well past the limit: the reply has come, so the clock must not put an error over the
      // shown entries.
      b.clock.advance(10000);
      QVERIFY(!b.c->error());
    }
    {
      // The user went home while the saved folder was silent: the home listing stands.
      Browser b;
      b.prefs->setString(kKey, QStringLiteral("/srv/data"));
      const Task<void> loading = b.c->loadDirectory();
      b.c->openHomeFolder();
      // This answers the home listing, the last call. The saved folder's listing, call 0, is never
      // answered.
      b.host.answerLast({file(QStringLiteral("/Users/me/x"))}, QStringLiteral("/Users/me"));
      b.clock.advance(RemoteFileBrowserController::kSavedFolderLimitMs);
      // The first load must end although its host call stayed open, and without touching the newer
      // listing.
      QVERIFY(loading.isFinished());
      QVERIFY(!b.c->error());
      QCOMPARE(b.c->entries().size(), 1);
    }
  }

  void failuresShowTheirTextUntilTheRetry() {
    Browser b;
    b.walk({QStringLiteral("/a")});
    b.c->openEntry(folder(QStringLiteral("/a/b")));
    b.host.failLast(QStringLiteral("文件列表请求超时"));
    QVERIFY(!b.c->loading());
    // The host's text is shown with "Exception: " put before it.
    QCOMPARE(b.c->error(), std::optional<QString>(QStringLiteral("Exception: 文件列表请求超时")));
    // The folder that failed keeps its crumb, so the user stays in /a/b and the retry knows what
    // to list.
    QCOMPARE(b.crumbs().size(), 2);

    // Switching hidden files lists the top crumb's folder again, here with showHidden set, and so
    // serves as the retry: the error goes at once and no crumb is added.
    b.c->toggleHidden();
    QVERIFY(b.c->showHidden());
    QVERIFY(!b.c->error());
    QCOMPARE(b.host.lists.back().folder, std::optional<QString>(QStringLiteral("/a/b")));
    QVERIFY(b.host.lists.back().showHidden);
    QCOMPARE(b.crumbs().size(), 2);
    b.host.answerLast({file(QStringLiteral("/a/b/.env"))});
    QCOMPARE(b.c->entries().size(), 1);
  }

  void navigation_data() {
    QTest::addColumn<QStringList>("walked");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("listed"); // empty: nothing listed
    QTest::addColumn<QStringList>("crumbs");
    // Three folders deep gives the crumbs 0 to 2, so going back and jumping to the first crumb
    // lead to different folders.
    const QStringList deep{QStringLiteral("/a"), QStringLiteral("/a/b"), QStringLiteral("/a/b/c")};
    QTest::newRow("back") << deep << "back"
                          << "/a/b" << QStringList{"/a=a", "/a/b=b"};
    QTest::newRow("crumb") << deep << "crumb0"
                           << "/a" << QStringList{"/a=a"};
    // Crumb 2 is the folder already shown, so no new listing is asked for.
    QTest::newRow("last crumb does nothing") << deep << "crumb2"
                                             << "" << QStringList{"/a=a", "/a/b=b", "/a/b/c=c"};
    // Going up does not shorten the trail here, for /Users is its only crumb; the parent takes its
    // place as "/=/".
    QTest::newRow("up to the top") << QStringList{"/Users"} << "up"
                                   << "/" << QStringList{"/=/"};
    // The parent of "C:/Work" is "C:", without a slash, and "C:" itself has no parent.
    QTest::newRow("up to a drive") << QStringList{"C:/Work"} << "up"
                                   << "C:" << QStringList{"C:=C:"};
    QTest::newRow("no up from a drive") << QStringList{"C:"} << "up"
                                        << "" << QStringList{"C:=C:"};
    QTest::newRow("no back from the only crumb") << QStringList{"/a"} << "back"
                                                 << "" << QStringList{"/a=a"};
  }
  void navigation() {
    QFETCH(QStringList, walked);
    QFETCH(QString, step);
    QFETCH(QString, listed);
    QFETCH(QStringList, crumbs);
    Browser b;
    b.walk(walked);
    // Counted after the walk, so only the listings caused by the step itself are compared.
    const size_t calls = b.host.lists.size();
    if (step == QLatin1String("back")) b.c->goBack();
    if (step == QLatin1String("up")) b.c->goUp();
    // "crumb" has five letters; what follows is the index, so "crumb2" opens crumb 2.
    if (step.startsWith(QLatin1String("crumb"))) b.c->openCrumb(step.mid(5).toInt());
    if (listed.isEmpty()) {
      QCOMPARE(b.host.lists.size(), calls);
    } else {
      QCOMPARE(b.host.lists.size(), calls + 1);
      QCOMPARE(b.host.lists.back().folder, std::optional(listed));
      b.host.answerLast({});
    }
    QCOMPARE(b.crumbs(), crumbs);
  }

  // Three stages: no crumb at all, the home placeholder before its reply, and a real path. Only
  // the last has a parent to go to, /Users for /Users/me.
  void canGoUpNeedsARealParent() {
    Browser b;
    QVERIFY(!b.c->canGoUp());
    b.c->openHomeFolder();
    QVERIFY(!b.c->canGoUp());
    b.host.answerLast({}, QStringLiteral("/Users/me"));
    QVERIFY(b.c->canGoUp());
    QCOMPARE(b.c->topCrumbId(), std::optional<QString>(QStringLiteral("/Users/me")));
  }

  void selection_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("target");
    // For example "+f1 >back" toggles the file /r/f1 and then goes back one folder.
    QTest::addColumn<QString>("steps"); // toggles (+id) and navigations (>how), in order
    QTest::addColumn<QStringList>("selected");
    const int single = int(RemoteFileSelectionMode::single);
    const int multiple = int(RemoteFileSelectionMode::multiple);
    const int files = int(RemoteFilePickTarget::files);
    const int dirs = int(RemoteFilePickTarget::directories);
    const int both = int(RemoteFilePickTarget::both);
    QTest::newRow("single replaces") << single << files << "+f1 +f2" << QStringList{"/r/f2"};
    QTest::newRow("toggling again removes")
        << multiple << files << "+f1 +f2 +f1" << QStringList{"/r/f2"};
    // An entry of the wrong kind is passed over without an error and without disturbing the rest
    // of the selection.
    QTest::newRow("files ignore folders") << multiple << files << "+d1 +f1" << QStringList{"/r/f1"};
    QTest::newRow("directories ignore files")
        << multiple << dirs << "+f1 +d1" << QStringList{"/r/d1"};
    QTest::newRow("single, opening a row empties")
        << single << both << "+f1 >entry" << QStringList{};
    QTest::newRow("single, back empties") << single << both << "+f1 >back" << QStringList{};
    QTest::newRow("single, up empties") << single << both << "+f1 >up" << QStringList{};
    QTest::newRow("single, path bar empties") << single << both << "+f1 >crumb" << QStringList{};
    // Selected entries stay, in the order they were picked, while the listing changes: f1, then f2
    // after opening a folder, then d1 after going back.
    QTest::newRow("multiple keeps across folders")
        << multiple << both << "+f1 >entry +f2 >back +d1" << QStringList{"/r/f1", "/r/f2", "/r/d1"};
    // Going home drops the selection even in multiple mode, unlike the moves in the row above.
    QTest::newRow("going home empties any") << multiple << both << "+f1 >home" << QStringList{};
  }
  void selection() {
    QFETCH(int, mode);
    QFETCH(int, target);
    QFETCH(QString, steps);
    QFETCH(QStringList, selected);
    Browser b{RemoteFileSelectionMode(mode), RemoteFilePickTarget(target)};
    // Starts in /r/d1 with two crumbs, so back, up and crumb 0 each have somewhere to go.
    b.walk({QStringLiteral("/r"), QStringLiteral("/r/d1")});
    for (const QString& step : steps.split(QLatin1Char(' '))) {
      const QString id = QStringLiteral("/r/") + step.mid(1);
      if (step.startsWith(QLatin1Char('+'))) {
        // The letter after the plus chooses the kind: "+d1" is the folder /r/d1, "+f1" the file
        // /r/f1.
        b.c->toggleSelection(step[1] == QLatin1Char('d') ? folder(id) : file(id));
        continue;
      }
      const QString how = step.mid(1);
      if (how == QLatin1String("entry")) b.c->openEntry(folder(QStringLiteral("/r/d1/x")));
      if (how == QLatin1String("back")) b.c->goBack();
      if (how == QLatin1String("up")) b.c->goUp();
      if (how == QLatin1String("crumb")) b.c->openCrumb(0);
      if (how == QLatin1String("home")) b.c->openHomeFolder();
      // Reached only after a navigation step, each of which has asked for a new listing; toggles
      // ask the host for nothing.
      b.host.answerLast({});
    }
    QCOMPARE(idsOf(b.c->selection()), selected);
    const auto result = b.c->selectionResult();
    // An empty selection gives no result at all, not a result with no entries.
    QCOMPARE(result.has_value(), !selected.isEmpty());
    if (result) QCOMPARE(idsOf(result->entries), selected);
  }

  void createFolderSelectsTheNewFolderAlone() {
    Browser b(RemoteFileSelectionMode::multiple, RemoteFilePickTarget::directories);
    b.walk({QStringLiteral("/w")}, {folder(QStringLiteral("/w/old"))});
    // An earlier selection is made on purpose: it must be gone at the end, even though multiple
    // mode would allow both.
    b.c->toggleSelection(folder(QStringLiteral("/w/old")));
    QSignalSpy changed(b.c.get(), &RemoteFileBrowserController::changed);

    const Task<std::optional<RemoteFileEntry>> creating =
        b.c->createFolder(QStringLiteral("  new  "));
    QVERIFY(b.c->creatingFolder());
    // A second creation while one runs, and a blank name, do nothing.
    const auto again = b.c->createFolder(QStringLiteral("other"));
    const auto blank = b.c->createFolder(QStringLiteral(" \t"));
    QVERIFY(endedEmpty(again));
    QVERIFY(endedEmpty(blank));
    QCOMPARE(b.host.creates.size(), size_t(1));
    QCOMPARE(b.host.creates[0].parent, std::optional<QString>(QStringLiteral("/w")));
    // The blanks around the name were cut off before the host was asked.
    QCOMPARE(b.host.creates[0].name, QStringLiteral("new"));

    b.host.creates[0].reply.complete(
        Outcome<RemoteFileEntry>::success(folder(QStringLiteral("/w/new"))));
    // Once the folder exists its parent is listed again, and the test answers that second listing
    // before it expects the creation to have ended.
    QCOMPARE(b.host.lists.back().folder, std::optional<QString>(QStringLiteral("/w")));
    b.host.answerLast({folder(QStringLiteral("/w/old")), folder(QStringLiteral("/w/new"))});
    QVERIFY(creating.isFinished());
    QCOMPARE((*creating.result())->id, QStringLiteral("/w/new"));
    QCOMPARE(idsOf(b.c->selection()), QStringList{QStringLiteral("/w/new")});
    QVERIFY(!b.c->creatingFolder());
    QCOMPARE(b.crumbs(), QStringList{QStringLiteral("/w=w")});
    QVERIFY(changed.count() >= 3);
  }

  void createFolderFailureShowsItsText() {
    Browser b(RemoteFileSelectionMode::single, RemoteFilePickTarget::files);
    b.walk({QStringLiteral("/w")});
    const auto creating = b.c->createFolder(QStringLiteral("x"));
    // The failure ends the creation without a new listing; its text takes the same form as a
    // failed listing's.
    b.host.creates[0].reply.fail(QStringLiteral("创建文件夹请求超时"));
    QVERIFY(endedEmpty(creating));
    QCOMPARE(b.c->error(), std::optional<QString>(QStringLiteral("Exception: 创建文件夹请求超时")));
    QVERIFY(!b.c->creatingFolder());
    // Files only: a created folder is listed but not selected.
    const auto next = b.c->createFolder(QStringLiteral("y"));
    // The failed creation keeps its place in the record, so the second one has index 1. That it
    // was recorded shows that a failure does not block later creations.
    b.host.creates[1].reply.complete(Outcome<RemoteFileEntry>::success(folder("/w/y")));
    b.host.answerLast({folder(QStringLiteral("/w/y"))});
    QVERIFY(next.isFinished() && *next.result());
    QVERIFY(b.c->selection().isEmpty());
  }

  void currentFolderIsHandedBackOnlyWhenReal_data() {
    QTest::addColumn<QString>("open");
    // The host is left unanswered in each row, so the result depends only on the folder that was
    // opened.
    QTest::addColumn<QString>("handedBack"); // empty: nothing
    QTest::newRow("default folder") << "default"
                                    << "";
    // The crumb still has the placeholder id, which must not reach the caller as a path.
    QTest::newRow("home before the host answered") << "home"
                                                   << "";
    QTest::newRow("a real folder") << "entry"
                                   << "/srv/x";
  }
  void currentFolderIsHandedBackOnlyWhenReal() {
    QFETCH(QString, open);
    QFETCH(QString, handedBack);
    Browser b;
    if (open == QLatin1String("default")) b.c->openFolder(std::nullopt, QStringLiteral("root"));
    if (open == QLatin1String("home")) b.c->openHomeFolder();
    if (open == QLatin1String("entry")) b.c->openEntry(folder(QStringLiteral("/srv/x")));
    const auto result = b.c->currentFolderResult();
    QCOMPARE(result.has_value(), !handedBack.isEmpty());
    // The rows with no folder end here; the checks below read the result.
    if (!result) return;
    QCOMPARE(result->entries.size(), 1);
    QCOMPARE(result->entries[0].id, handedBack);
    QVERIFY(result->entries[0].isDirectory);
    QCOMPARE(result->entries[0].name, QStringLiteral("x"));
  }

  void sortOrders_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("order");
    // Folders come before files whatever the mode, and case is ignored: "a.txt" stands before
    // "B.txt", which stands before "c.txt".
    QTest::newRow("by name") << int(RemoteFileSortMode::nameAsc)
                             << QStringList{"alpha/", "Beta/", "a.txt", "B.txt", "c.txt", "d.txt"};
    // Folders lead here too, Beta of the 9th before alpha of the 1st. Then come d.txt of the 5th,
    // B.txt and c.txt of the 2nd, and a.txt last, as it has no time.
    QTest::newRow("newest first") << int(RemoteFileSortMode::timeDesc)
                                  << QStringList{"Beta/", "alpha/", "d.txt",
                                                 "B.txt", "c.txt",  "a.txt"};
  }
  void sortOrders() {
    QFETCH(int, mode);
    QFETCH(QStringList, order);
    // The day falls in May 2024, always at the same hour, so it alone decides the order by time;
    // an empty day leaves the entry without a time.
    auto entry = [](const char* name, bool dir, std::optional<int> day) {
      RemoteFileEntry e{QString::fromUtf8(name), QString::fromUtf8(name), dir, {}, {}, {}};
      if (day) e.modifiedAt = QDateTime(QDate(2024, 5, *day), QTime(8, 0), Qt::UTC);
      return e;
    };
    // c.txt and B.txt share a time (then by name); a.txt has none.
    QList<RemoteFileEntry> entries{entry("c.txt", false, 2),  entry("Beta", true, 9),
                                   entry("a.txt", false, {}), entry("d.txt", false, 5),
                                   entry("alpha", true, 1),   entry("B.txt", false, 2)};
    sortRemoteEntries(entries, RemoteFileSortMode(mode));
    QStringList got;
    for (const auto& e : entries)
      got << e.name + (e.isDirectory ? QStringLiteral("/") : QString());
    QCOMPARE(got, order);
  }

  void toggleSortResortsTheShownEntries() {
    Browser b;
    b.c->openEntry(folder(QStringLiteral("/s")));
    RemoteFileEntry older = file(QStringLiteral("/s/a"));
    older.modifiedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    RemoteFileEntry newer = file(QStringLiteral("/s/b"));
    newer.modifiedAt = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
    // The host sends the newer entry first, so the order by name below is the controller's doing.
    b.host.answerLast({newer, older});
    QCOMPARE(idsOf(b.c->entries()), (QStringList{"/s/a", "/s/b"}));
    // The entries at hand are put in the new order straight away; no further host answer is given
    // here.
    b.c->toggleSort();
    QCOMPARE(b.c->sortMode(), RemoteFileSortMode::timeDesc);
    QCOMPARE(idsOf(b.c->entries()), (QStringList{"/s/b", "/s/a"}));
  }
};

YORB_TEST(RemoteFileBrowserControllerTest)
#include "RemoteFileBrowserControllerTest.moc"
