// The remote file browser screen over a host that answers at once and the local service's
// favourite paths, pressed as a user presses, with its pictures in the gallery.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileTexts.h"
#include "connector/ui/RemoteFileBrowserScreen.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/ui/IconButton.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using test::finish;

namespace {

RemoteFileEntry entry(const QString& id, bool dir, std::optional<qint64> size = std::nullopt) {
  RemoteFileEntry e;
  e.id = id;
  e.name = id.mid(id.lastIndexOf(u'/') + 1);
  e.isDirectory = dir;
  e.size = size;
  e.modifiedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
  return e;
}

// The host: /srv holds two folders and three files; every other folder is empty.
struct Host {
  QStringList asked;
  QString machine = QStringLiteral("box");
};

core::Task<core::Outcome<RemoteFileListing>> listingOf(Host* host, std::optional<QString> folder) {
  const QString id = folder.value_or(QStringLiteral("/srv"));
  host->asked << id;
  RemoteFileListing listing;
  listing.currentPath = id == QLatin1String("::root") ? QStringLiteral("/") : id;
  listing.machineName = host->machine;
  if (id == QLatin1String("/srv"))
    listing.entries = {entry(QStringLiteral("/srv/app"), true),
                       entry(QStringLiteral("/srv/notes.md"), false, 1536),
                       entry(QStringLiteral("/srv/photo.png"), false, 2 * 1048576),
                       entry(QStringLiteral("/srv/logs"), true),
                       entry(QStringLiteral("/srv/report.pdf"), false, 90000)};
  co_return core::Outcome<RemoteFileListing>::success(listing);
}

} // namespace

class RemoteFileBrowserScreenTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<UserFavoritePathService> favorites_;
  Host host_;
  QList<RemoteFilePickResult> results_;

  std::unique_ptr<RemoteFileBrowserScreen> open(RemoteFilePickTarget target,
                                                RemoteFileSelectionMode mode) {
    RemoteFileBrowser config;
    config.listDirectory = [this](std::optional<QString> folder, RemoteFileListOptions) {
      return listingOf(&host_, folder);
    };
    config.favorites = favorites_.get();
    config.pickTarget = target;
    config.selectionMode = mode;
    config.title = i18n::tr(u"remote_file_picker_title");
    config.fileServerBaseUrl = QStringLiteral("http://127.0.0.1:1");
    config.onResult = [this](RemoteFilePickResult r) { results_ << r; };
    config.formatTime = [](qint64) { return QStringLiteral("09:30"); };
    auto screen = std::make_unique<RemoteFileBrowserScreen>(config, RemoteFileBrowserUi{});
    screen->resize(520, 560);
    screen->show();
    return screen;
  }

  static QPoint rowPoint(RemoteFileBrowserScreen& s, int row, int fromRight = -1) {
    auto* list = s.findChild<QListView*>(QStringLiteral("remoteFileBrowserRows"));
    const QRect r = list->visualRect(s.rows()->index(row));
    return fromRight < 0 ? QPoint(r.left() + 80, r.center().y())
                         : QPoint(r.right() - fromRight, r.center().y());
  }

private Q_SLOTS:
  void init() {
    core::Preferences::resetForTesting();
    test::applyScreenLook({});
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY(env_->ready());
    favorites_ = std::make_unique<UserFavoritePathService>(nullptr, env_->binder());
    host_ = Host{};
    results_.clear();
  }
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
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 2)));
    QTRY_COMPARE(s->controller()->selection().size(), 2);
    auto* clear = s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserClear"));
    QTRY_COMPARE(clear->text(), remoteClearText(2));
    QCOMPARE(s->subtitleOf(s->controller()->entries()[2]), QStringLiteral("1.5 KB · 09:30"));
    QVERIFY(
        test::clickAsUser(s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserConfirm"))));
    QCOMPARE(results_.size(), 1);
    QCOMPARE(results_[0].entries[0].id, QStringLiteral("/srv/report.pdf"));
    QCOMPARE(results_[0].entries[1].id, QStringLiteral("/srv/notes.md"));
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 0)));
    QTRY_COMPARE(host_.asked.last(), QStringLiteral("/srv/app"));
    QTRY_VERIFY(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserEmpty"))->isVisible());
  }

  // Directories target in single mode: file rows take no taps, a folder's radio mark selects it
  // and use-current-folder hands back the shown folder.
  void foldersArePickedByTheirMark() {
    auto s = open(RemoteFilePickTarget::directories, RemoteFileSelectionMode::single);
    QTRY_COMPARE(s->rows()->rowCount(), 5);
    auto* list = s->findChild<QListView*>(QStringLiteral("remoteFileBrowserRows"));
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 3)));
    QVERIFY(s->controller()->selection().isEmpty());
    QVERIFY(test::clickAsUser(list->viewport(), rowPoint(*s, 1, 20)));
    QTRY_COMPARE(s->controller()->selection().size(), 1);
    QCOMPARE(s->controller()->selection()[0].id, QStringLiteral("/srv/logs"));
    QCOMPARE(host_.asked.size(), 1);
    auto* useCurrent = s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserUseCurrent"));
    QVERIFY(useCurrent->isVisible());
    QCOMPARE(s->findChild<QLabel*>(QStringLiteral("remoteFileBrowserHint"))->text(), QString());
  }

  // The favourites mode lists the effective machine's favourites; the file list's star follows
  // the controller's machine even while the pane shows another.
  void favoritesFollowTheirMachine() {
    QVERIFY(finish(favorites_->add("/srv/app", "app", true, "box")));
    QVERIFY(finish(favorites_->add("/home/u/a.txt", "a.txt", false, "other")));
    QVERIFY(finish(favorites_->add("/tmp/x", "x", true, "")));
    auto s = open(RemoteFilePickTarget::both, RemoteFileSelectionMode::multiple);
    QTRY_COMPARE(s->rows()->rowCount(), 5);
    QTRY_COMPARE(s->state()->favorites().size(), 3);
    QVERIFY(s->state()->isFavorite(QStringLiteral("/srv/app")));
    QVERIFY(
        test::clickAsUser(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavorites"))));
    QVERIFY(s->favoritesMode());
    QTRY_VERIFY(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavorite0")));
    QVERIFY(!s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavorite1")));
    s->chooseMachine(QString());
    QTRY_COMPARE(s->findChild<QLabel*>(QStringLiteral("remoteFileBrowserMachineName"))->text(),
                 i18n::tr(u"remote_file_picker_machine_unknown"));
    QVERIFY(s->state()->isFavorite(QStringLiteral("/srv/app")));
    QVERIFY(test::clickAsUser(
        s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavoriteSelect0"))));
    QTRY_COMPARE(s->favoriteSelection().size(), 1);
    QVERIFY(
        test::clickAsUser(s->findChild<QPushButton*>(QStringLiteral("remoteFileBrowserConfirm"))));
    QCOMPARE(results_.size(), 1);
    QCOMPARE(results_[0].entries[0].id, QStringLiteral("/tmp/x"));
    // Leaving by the toggle forgets the selection.
    QVERIFY(
        test::clickAsUser(s->findChild<QWidget*>(QStringLiteral("remoteFileBrowserFavorites"))));
    QVERIFY(s->favoriteSelection().isEmpty());
  }

  void gallery() {
    QVERIFY(finish(favorites_->add("/srv/app", "app", true, "box")));
    QVERIFY(finish(favorites_->add("/srv/notes.md", "notes.md", false, "box")));
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(520, 560), QSize(700, 800)}) {
        auto s = open(RemoteFilePickTarget::both, RemoteFileSelectionMode::multiple);
        QTRY_COMPARE(s->rows()->rowCount(), 5);
        QTRY_COMPARE(s->state()->favorites().size(), 2);
        s->controller()->toggleSelection(s->controller()->entries()[2]);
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
    test::applyScreenLook({});
  }
};

YORB_TEST(RemoteFileBrowserScreenTest)
#include "RemoteFileBrowserScreenTest.moc"
