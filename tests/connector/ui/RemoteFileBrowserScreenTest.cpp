// The remote file browser screen over a host that answers at once and the local service's
// favourite paths, pressed as a user presses, with its pictures in the gallery: both modes, a
// download held by the file-serving peer and the hint of a peer that does not answer.
#include "FakeFilePeer.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/ui/RemoteFileTransferDialogs.h"
#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileTexts.h"
#include "connector/ui/RemoteFileBrowserScreen.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/ui/IconButton.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using test::finish;

namespace {

// The name is what follows the last slash: "/srv/notes.md" has it at index 4, so mid(5) gives
// "notes.md". An id without a slash gives -1 + 1 = 0 and is taken whole. A folder is made without
// a size.
RemoteFileEntry entry(const QString& id, bool dir, std::optional<qint64> size = std::nullopt) {
  RemoteFileEntry e;
  e.id = id;
  e.name = id.mid(id.lastIndexOf(u'/') + 1);
  e.isDirectory = dir;
  e.size = size;
  // A fixed time, so the entries do not change with the day the test runs.
  e.modifiedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
  return e;
}

// The host: /srv holds two folders and three files, or `files` when set; every other folder is
// empty.
struct Host {
  // Folder ids in the order they were asked for. Tests read the last one to see which folder a tap
  // opened, and the count to see that a tap opened none.
  QStringList asked;
  QString machine = QStringLiteral("box");
  // Empty means the five default entries, so this field cannot describe an empty /srv.
  QList<RemoteFileEntry> files;
};

// A coroutine that never suspends in its own body. It keeps the raw Host pointer in its frame, so
// the Host must outlive the task; the folder is passed by value and needs no such care.
core::Task<core::Outcome<RemoteFileListing>> listingOf(Host* host, std::optional<QString> folder) {
  const QString id = folder.value_or(QStringLiteral("/srv"));
  // Recorded after the default is filled in, so a request without a folder shows up as "/srv".
  host->asked << id;
  RemoteFileListing listing;
  // The root id is shown as "/", while any other id is its own path. Its entries stay empty, like
  // those of each folder other than /srv.
  listing.currentPath = id == QLatin1String("::root") ? QStringLiteral("/") : id;
  listing.machineName = host->machine;
  if (id == QLatin1String("/srv") && !host->files.isEmpty())
    listing.entries = host->files;
  else if (id == QLatin1String("/srv"))
    listing.entries = {entry(QStringLiteral("/srv/app"), true),
                       entry(QStringLiteral("/srv/notes.md"), false, 1536),
                       entry(QStringLiteral("/srv/photo.png"), false, 2 * 1048576),
                       entry(QStringLiteral("/srv/logs"), true),
                       entry(QStringLiteral("/srv/report.pdf"), false, 90000)};
  co_return core::Outcome<RemoteFileListing>::success(listing);
}

} // namespace

// One object runs all the tests, and the callbacks given to a screen write into its members
// through this. Each test therefore keeps its screen in a local, gone before the members are
// cleared for the next one.
class RemoteFileBrowserScreenTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::SignedInService> env_;
  // Made with the binder of env_, so it is declared after it and released before it.
  std::unique_ptr<UserFavoritePathService> favorites_;
  Host host_;
  QList<RemoteFilePickResult> results_;

  // Builds a screen over host_ and favorites_ whose results land in results_. The caller owns the
  // returned screen even when a parent is given, so it has to be reset before that parent, which
  // would otherwise delete its child while the pointer still holds it.
  std::unique_ptr<RemoteFileBrowserScreen>
  open(RemoteFilePickTarget target, RemoteFileSelectionMode mode, const QString& baseUrl = {},
       RemoteFileBrowserUi ui = {}, QWidget* parent = nullptr) {
    RemoteFileBrowser config;
    // A plain lambda that hands over to the coroutine: the task holds the address of host_ and a
    // copy of the folder, and nothing of the lambda's own captures. The list options are ignored.
    config.listDirectory = [this](std::optional<QString> folder, RemoteFileListOptions) {
      return listingOf(&host_, folder);
    };
    config.favorites = favorites_.get();
    config.pickTarget = target;
    config.selectionMode = mode;
    config.title = i18n::tr(u"remote_file_picker_title");
    // Tests that transfer files pass their peer's URL; the others get a fixed loopback one.
    config.fileServerBaseUrl = baseUrl.isEmpty() ? QStringLiteral("http://127.0.0.1:1") : baseUrl;
    config.onResult = [this](RemoteFilePickResult r) { results_ << r; };
    // The same clock text for any time given, so subtitles can be compared as whole strings
    // whatever the time zone or locale.
    config.formatTime = [](qint64) { return QStringLiteral("09:30"); };
    auto screen = std::make_unique<RemoteFileBrowserScreen>(config, std::move(ui), parent);
    if (parent) {
      // A parent must already have a layout, as hostWindow gives it. The window is on screen by
      // then, and the layout shows a widget added to a visible parent.
      parent->layout()->addWidget(screen.get());
    } else {
      // Without a parent the screen is a window of its own, so it must be sized and shown here.
      screen->resize(520, 560);
      screen->show();
    }
    return screen;
  }

  // A shown window with the overlay that dialogs and sheets open on, for a screen to fill.
  static std::unique_ptr<QWidget> hostWindow(QSize size) {
    auto root = std::make_unique<QWidget>();
    core::OverlayHost::install(root.get());
    auto* column = new QVBoxLayout(root.get());
    column->setContentsMargins(0, 0, 0, 0);
    root->resize(size);
    root->show();
    // QVERIFY returns without a value and cannot be used in a function that returns one, so
    // failure is reported as null and each caller checks the pointer.
    if (!QTest::qWaitForWindowExposed(root.get())) return nullptr;
    return root;
  }

  // A point in the list viewport's coordinates, at the middle height of a row. By default it lies
  // 80 pixels in from the left, on the row's body; with fromRight it is measured from the right
  // edge. For a row 520 wide starting at 0, right() is 519, so fromRight 20 gives x = 499.
  static QPoint rowPoint(RemoteFileBrowserScreen& s, int row, int fromRight = -1) {
    auto* list = s.findChild<QListView*>(QStringLiteral("remoteFileBrowserRows"));
    const QRect r = list->visualRect(s.rows()->index(row));
    return fromRight < 0 ? QPoint(r.left() + 80, r.center().y())
                         : QPoint(r.right() - fromRight, r.center().y());
  }

private Q_SLOTS:
  // The order matters: preferences and look go back to their defaults before anything reads them,
  // and the signed-in service must be ready before the favourites use its binder. When a check
  // fails here, Qt Test skips the test function.
  void init() {
    core::Preferences::resetForTesting();
    test::applyScreenLook({});
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY(env_->ready());
    favorites_ = std::make_unique<UserFavoritePathService>(nullptr, env_->binder());
    // Both are shared by all tests, and checks such as one folder asked or one result handed back
    // count from zero.
    host_ = Host{};
    results_.clear();
  }
  // The reverse of init: the favourites go before the service they are bound to.
  void cleanup() {
    favorites_.reset();
    env_.reset();
  }

  // Files target: a file tap selects it, a folder tap opens it, the bottom bar counts and
  // confirms in selection order.
  void filesAreSelectedAndFoldersOpened() {
    auto s = open(RemoteFilePickTarget::files, RemoteFileSelectionMode::multiple);
    QTRY_COMPARE(s->rows()->rowCount(), 5);
    auto* list = s->findChild<QListView*>(QStringLiteral("remoteFileBrowserRows"));
    auto* hint = s->findChild<QLabel*>(QStringLiteral("remoteFileBrowserHint"));
    QCOMPARE(hint->text(), i18n::tr(u"remote_file_picker_no_selection"));
    QVERIFY(
        !s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserUseCurrent"))->isVisible());
    // Folders first, by name: app, logs, notes.md, photo.png, report.pdf.
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 4)));
    // The rows are pressed from the bottom up, report.pdf before notes.md, so that selection order
    // and list order differ and the result can tell them apart.
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 2)));
    QTRY_COMPARE(s->controller()->selection().size(), 2);
    auto* clear = s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserClear"));
    QTRY_COMPARE(clear->text(), remoteClearText(2));
    // Index 2 is notes.md in the sorted list, although the host sent it second. Its 1536 bytes are
    // 1.5 times 1024, and the time is the fixed text from open().
    QCOMPARE(s->subtitleOf(s->controller()->entries()[2]), QStringLiteral("1.5 KB · 09:30"));
    QVERIFY(
        test::clickAsUser(s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserConfirm"))));
    // Compared without waiting: the result must have been handed back by the time the click
    // returns.
    QCOMPARE(results_.size(), 1);
    QCOMPARE(results_[0].entries[0].id, QStringLiteral("/srv/report.pdf"));
    QCOMPARE(results_[0].entries[1].id, QStringLiteral("/srv/notes.md"));
    // The same screen is used after the confirm, which must therefore leave it working. Row 0 is
    // the app folder.
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 0)));
    QTRY_COMPARE(host_.asked.last(), QStringLiteral("/srv/app"));
    // The host has no entries for /srv/app, so the empty view must take the place of the rows.
    QTRY_VERIFY(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserEmpty"))->isVisible());
  }

  // Directories target in single mode: file rows take no taps, a folder's radio mark selects it
  // and use-current-folder hands back the shown folder.
  void foldersArePickedByTheirMark() {
    auto s = open(RemoteFilePickTarget::directories, RemoteFileSelectionMode::single);
    QTRY_COMPARE(s->rows()->rowCount(), 5);
    auto* list = s->findChild<QListView*>(QStringLiteral("remoteFileBrowserRows"));
    // Row 3 is photo.png, a file, so the selection has to stay empty.
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 3)));
    QVERIFY(s->controller()->selection().isEmpty());
    // Row 1 is the logs folder, pressed 20 pixels from its right edge, on the mark and not on the
    // body that opens it.
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 1, 20)));
    QTRY_COMPARE(s->controller()->selection().size(), 1);
    QCOMPARE(s->controller()->selection()[0].id, QStringLiteral("/srv/logs"));
    // Still only the first listing: the mark selected the folder without opening it.
    QCOMPARE(host_.asked.size(), 1);
    auto* useCurrent = s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserUseCurrent"));
    QVERIFY(useCurrent->isVisible());
    // The bottom bar follows on the screen's next redraw.
    QTRY_COMPARE(s->findChild<QLabel*>(QStringLiteral("remoteFileBrowserHint"))->text(), QString());
  }

  // The favourites mode lists the effective machine's favourites; the file list's star follows
  // the controller's machine even while the pane shows another.
  void favoritesFollowTheirMachine() {
    // One favourite for each of three machines: the host's "box", another one, and one saved with
    // no machine name.
    QVERIFY(finish(favorites_->add("/srv/app", "app", true, "box")));
    QVERIFY(finish(favorites_->add("/home/u/a.txt", "a.txt", false, "other")));
    QVERIFY(finish(favorites_->add("/tmp/x", "x", true, "")));
    // The machine sheet opens on an overlay, so this test needs a host window. The window is
    // declared before the screen, and locals are destroyed in reverse, so the screen goes first.
    auto root = hostWindow(QSize(520, 560));
    QVERIFY(root);
    auto s =
        open(RemoteFilePickTarget::both, RemoteFileSelectionMode::multiple, {}, {}, root.get());
    QTRY_COMPARE(s->rows()->rowCount(), 5);
    // The state holds the favourites of all machines; narrowing them to one machine is left to the
    // pane, as checked below.
    QTRY_COMPARE(s->state()->favorites().size(), 3);
    QVERIFY(s->state()->isFavorite(QStringLiteral("/srv/app")));
    QVERIFY(
        test::clickAsUser(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavorites"))));
    QVERIFY(s->favoritesMode());
    QTRY_VERIFY(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavorite0")));
    // Of the three favourites only /srv/app belongs to "box", so row 0 exists and row 1 does not.
    QVERIFY(!s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavorite1")));
    // The sheet lists "", "box" and "other" in that order.
    QVERIFY(
        test::clickAsUser(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserMachineRow"))));
    // Assigned inside the retried condition, so each try looks the row up afresh and the press
    // waits until the pointer can really reach it in the opened sheet.
    QWidget* unknown = nullptr;
    QTRY_VERIFY(
        (unknown = root->findChild<QWidget*>(QStringLiteral("remoteFileBrowserMachine0"))) &&
        test::pointerReaches(unknown));
    // Index 2 is the third machine, so this proves that the list is complete.
    QVERIFY(root->findChild<QWidget*>(QStringLiteral("remoteFileBrowserMachine2")));
    QVERIFY(!test::grabScreen(root.get(), QStringLiteral("connector"),
                              QStringLiteral("remote-file-browser-machine-sheet"), QSize(520, 560),
                              false)
                 .isEmpty());
    QVERIFY(test::clickAsUser(unknown));
    QTRY_COMPARE(s->findChild<QLabel*>(QStringLiteral("remoteFileBrowserMachineName"))->text(),
                 i18n::tr(u"remote_file_picker_machine_unknown"));
    // The pane now shows the machine without a name, yet /srv/app is starred through "box", the
    // machine the file list is on.
    QVERIFY(s->state()->isFavorite(QStringLiteral("/srv/app")));
    QVERIFY(test::clickAsUser(
        s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavoriteSelect0"))));
    // Favourites are selected apart from the controller's own selection, which the file list uses.
    QTRY_COMPARE(s->favoriteSelection().size(), 1);
    QVERIFY(
        test::clickAsUser(s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserConfirm"))));
    QCOMPARE(results_.size(), 1);
    // The only favourite saved without a machine name, so the confirm took the pane's selection
    // and not that of the file list.
    QCOMPARE(results_[0].entries[0].id, QStringLiteral("/tmp/x"));
    // Leaving by the toggle forgets the selection.
    QVERIFY(
        test::clickAsUser(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavorites"))));
    QVERIFY(s->favoriteSelection().isEmpty());
  }

  // Takes the file list and the favourites pane in each look and at two sizes. Both favourites are
  // on "box", the host's machine, so the pane shows the two of them without a switch of machine.
  void gallery() {
    QVERIFY(finish(favorites_->add("/srv/app", "app", true, "box")));
    QVERIFY(finish(favorites_->add("/srv/notes.md", "notes.md", false, "box")));
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(520, 560), QSize(700, 800)}) {
        // A fresh screen for each size, so each pass starts in the file list with nothing
        // selected.
        auto s = open(RemoteFilePickTarget::both, RemoteFileSelectionMode::multiple);
        QTRY_COMPARE(s->rows()->rowCount(), 5);
        QTRY_COMPARE(s->state()->favorites().size(), 2);
        // Entry 2 is notes.md, which is also a favourite, so the picture has a row that is both
        // selected and starred.
        s->controller()->toggleSelection(s->controller()->entries()[2]);
        // The selection was changed through the controller and not by a press, so the screen is
        // redrawn before the picture is taken.
        s->refresh();
        QVERIFY(!test::grabScreen(s.get(), QStringLiteral("connector"),
                                  test::screenName(QStringLiteral("remote-file-browser"), look),
                                  size, look.dark)
                     .isEmpty());
        s->toggleFavoritesMode();
        QVERIFY(!test::grabScreen(
                     s.get(), QStringLiteral("connector"),
                     test::screenName(QStringLiteral("remote-file-browser-favorites"), look), size,
                     look.dark)
                     .isEmpty());
      }
    }
    // Puts the default look back. A failed check returns before this line, and then init does it
    // for the next test.
    test::applyScreenLook({});
  }

  // The hint's fixed wording, with the last line of each direction.
  void tailnetHintWording() {
    const QString common =
        QStringLiteral("手机无法通过 Tailscale 网络访问宿主机文件服务。\n\n请检查：\n"
                       "① 手机已安装 Tailscale 并登录\n② 与宿主机在同一 Tailscale 账号下\n"
                       "③ Tailscale 处于已连接状态\n\n");
    // The argument tells the direction: false for a download, true for an upload. Everything
    // before the last sentence must be the same in both.
    QCOMPARE(chat::tailnetHintText(false),
             common + QStringLiteral("完成后重试即可直接下载主机文件。"));
    QCOMPARE(chat::tailnetHintText(true),
             common + QStringLiteral("完成后重试即可直接将文件上传到主机。"));
  }

  // The transfers as they look in the application's window, its dialogs over it: a download the
  // peer holds after its first chunk shows its strip until the screen closes; a peer that does
  // not answer its ping gets the tailnet hint in its download wording.
  // The upload's file chooser, opened the way a user opens it (upload, then "browse files"), in
  // the gallery in light and dark: the stock dialog wears the application's colours, not the
  // look it would inherit from the application's sheet.
  void uploadFileChooserScreens() {
    test::FakeFilePeer peer;
    QVERIFY(peer.start());
    // A home folder with known contents, so that the chooser's picture does not depend on the
    // machine's own files.
    QTemporaryDir home;
    for (const char* dir : {"Documents/Projects", "Documents/Reports"})
      QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(dir)));
    for (const char* file : {"Documents/notes.md", "Documents/budget-2026.xlsx"}) {
      QFile f(home.filePath(QString::fromLatin1(file)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("x");
    }
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // A failed QVERIFY returns from the function at once, so the old value is put back by a scope
    // guard, which holds its own copy, and not by a last statement.
    const auto restoreHome = qScopeGuard([oldHome] { qputenv("HOME", oldHome); });
    for (const bool dark : {false, true}) {
      test::applyScreenLook({dark});
      host_ = Host{};
      auto root = hostWindow(QSize(700, 800));
      QVERIFY(root);
      auto s = open(RemoteFilePickTarget::files, RemoteFileSelectionMode::multiple, peer.baseUrl(),
                    chat::remoteFileBrowserUi(root.get()), root.get());
      QTRY_VERIFY(s->rows()->rowCount() > 0);
      auto* upload = s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserUpload"));
      QVERIFY(upload->isVisible());
      QVERIFY(test::clickAsUser(upload));
      QAbstractButton* browse = nullptr;
      // Searches the whole window, since the dialog opens over the screen and not inside it. The
      // button is known by the start of its text, and hidden buttons are passed over.
      const auto findBrowse = [&] {
        for (auto* b : root->findChildren<QAbstractButton*>())
          if (b->text().startsWith(QStringLiteral("浏览文件")) && b->isVisible()) browse = b;
        return browse != nullptr;
      };
      QTRY_VERIFY(findBrowse());
      QTRY_VERIFY(test::pointerReaches(browse));
      // The chooser runs its own loop until it closes: it is grabbed and closed from in there.
      QString shot;
      // These are filled in by the timer's lambda, by reference, while the chooser is open, and
      // read once the click below has returned.
      bool sawChooser = false;
      QColor actionFill;
      QTimer poll;
      poll.setInterval(10);
      // Fires every 10 ms and does nothing until the active modal widget is a visible file
      // chooser. The cast works only on Qt's own dialog widget, not on a window drawn by the
      // platform.
      connect(&poll, &QTimer::timeout, this, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible()) return;
        // Stopped before the picture is taken, so that events handled meanwhile cannot start this
        // a second time.
        poll.stop();
        sawChooser = true;
        // Naming an existing file is what gives the Open button something to act on. The layout
        // requests still queued are then delivered, so the picture shows the finished arrangement.
        chooser->selectFile(QStringLiteral("notes.md"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        shot = test::grabScreen(chooser, QStringLiteral("connector"),
                                test::screenName(QStringLiteral("upload-file-chooser"), {dark}),
                                QSize(640, 440), dark);
        // The chosen file's action is the filled primary button, as in the application's dialogs.
        auto* box = chooser->findChild<QDialogButtonBox*>();
        QPushButton* open = box ? box->button(QDialogButtonBox::Open) : nullptr;
        // If the button is missing or disabled, the colour stays invalid and the isValid() check
        // below fails.
        if (open && open->isEnabled()) {
          const QImage look = open->grab().toImage();
          // Sampled at half the width and a quarter of the height, on the fill above the centred
          // label: for an image of 80 by 32, the pixel at (40, 8).
          actionFill = look.pixelColor(look.width() / 2, look.height() / 4);
        }
        // Ends the chooser's loop without a choice, which lets the click that opened it return.
        chooser->reject();
      });
      // Must run before the click: the chooser holds that call until it closes, and only this
      // timer closes it.
      poll.start();
      QVERIFY(test::clickAsUser(browse));
      QTRY_VERIFY(sawChooser);
      QVERIFY(!shot.isEmpty());
      // The three channel differences are added up and must stay under 30: 9 off in each gives 27
      // and passes, 10 in each gives 30 and fails.
      const QColor primary = core::themeOf(root.get()).colors.primary;
      QVERIFY2(actionFill.isValid() && qAbs(actionFill.red() - primary.red()) +
                                               qAbs(actionFill.green() - primary.green()) +
                                               qAbs(actionFill.blue() - primary.blue()) <
                                           30,
               qPrintable(actionFill.name()));
      // The dismissed choice has to end the upload before the screen is torn down.
      QTRY_VERIFY(!s->state()->upload().busy);
      s.reset();
      root.reset();
    }
    test::applyScreenLook({});
  }

  void transferScreens() {
    test::FakeFilePeer peer;
    QVERIFY(peer.start());
    // Only the archive is written on the peer. The notes.md listed below needs no contents, since
    // it is never downloaded.
    peer.writeFile(QStringLiteral("srv/build-output.tar.gz"), QByteArray(512 * 1024, 'x'));
    peer.stallPaths << peer.hostPath(QStringLiteral("srv/build-output.tar.gz"));
    QTemporaryDir local;
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(520, 560), QSize(700, 800)}) {
        for (const bool answers : {true, false}) {
          // The status of the peer's ping chooses the branch below: 200 lets the download start,
          // 503 brings up the hint.
          peer.pingStatus = answers ? 200 : 503;
          host_ = Host{};
          // These replace the five default entries. Their ids come from peer.hostPath, so the
          // download asks the peer for the very path it was told to stall. By name the archive
          // sorts first and is row 0.
          host_.files = {
              entry(peer.hostPath(QStringLiteral("srv/build-output.tar.gz")), false, 512 * 1024),
              entry(peer.hostPath(QStringLiteral("srv/notes.md")), false, 1536)};
          auto root = hostWindow(size);
          QVERIFY(root);
          RemoteFileBrowserUi ui = chat::remoteFileBrowserUi(root.get());
          const QString folder = local.path();
          // Answers with the temporary folder in place of a dialog. The lambda is itself a
          // coroutine and reads folder from its closure, so the closure must live until the body
          // has run.
          ui.chooseLocalFolder = [folder]() -> core::Task<std::optional<QString>> {
            co_return folder;
          };
          auto s = open(RemoteFilePickTarget::files, RemoteFileSelectionMode::multiple,
                        peer.baseUrl(), std::move(ui), root.get());
          QTRY_COMPARE(s->rows()->rowCount(), 2);
          auto* list = s->findChild<QListView*>(QStringLiteral("remoteFileBrowserRows"));
          QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 0)));
          QTRY_COMPARE(s->controller()->selection().size(), 1);
          auto* download = s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserDownload"));
          // The button follows the selection on a later redraw, so its state is waited for before
          // the press.
          QTRY_VERIFY(download->isEnabled());
          QVERIFY(test::clickAsUser(download));
          const QString shot =
              test::screenName(answers ? QStringLiteral("remote-file-browser-downloading")
                                       : QStringLiteral("remote-file-browser-tailnet-hint"),
                               look);
          if (answers) {
            auto* strip = s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserDownloadStrip"));
            QTRY_VERIFY(peer.hasStalled() && strip->isVisible());
            // A QProgressBar whose range is 0 to 0 shows a busy state. A maximum above zero means
            // that the total is known and the picture shows real progress.
            QTRY_VERIFY(s->findChild<QProgressBar*>()->maximum() > 0);
            QVERIFY(
                !test::grabScreen(root.get(), QStringLiteral("connector"), shot, size, look.dark)
                     .isEmpty());
            // Closing the screen mid-file cancels the request it holds.
            s.reset();
          } else {
            // The hint opens over the window, so its button and text are looked up from root and
            // not from the screen.
            QPushButton* ok = nullptr;
            QTRY_VERIFY((ok = root->findChild<QPushButton*>(
                             QStringLiteral("remoteFileTailnetHintOk"))) != nullptr);
            // The hint's label is not looked up by name, so it is enough that one label in the
            // window has exactly the download wording.
            bool downloadWording = false;
            for (const QLabel* label : root->findChildren<QLabel*>())
              downloadWording = downloadWording || label->text() == chat::tailnetHintText(false);
            QVERIFY(downloadWording);
            QVERIFY(
                !test::grabScreen(root.get(), QStringLiteral("connector"), shot, size, look.dark)
                     .isEmpty());
            QTRY_VERIFY(test::pointerReaches(ok));
            QVERIFY(test::clickAsUser(ok));
            // Closing the hint must also end the download, or the strip would stay on screen.
            QTRY_VERIFY(!s->state()->download().busy);
            QVERIFY(!s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserDownloadStrip"))
                         ->isVisible());
            s.reset();
          }
          root.reset();
        }
      }
    }
    test::applyScreenLook({});
  }
};

// The include below brings in the meta-object code for the Q_OBJECT class defined in this source
// file; Qt Test finds the test slots through it.
YORB_TEST(RemoteFileBrowserScreenTest)
#include "RemoteFileBrowserScreenTest.moc"
