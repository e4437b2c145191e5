// What the remote file browser writes beside its rows and how its confirmations end it.
#include "connector/remote/RemoteFileTexts.h"
#include "TestRegistry.h"
#include "connector/remote/RemoteFileBrowserController.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb::connector;

namespace {

// The name is whatever follows the last slash. Without a slash `lastIndexOf` gives -1, so `mid(0)`
// keeps the whole text. An empty machine marks a favorite tied to no named machine.
FavoritePath favorite(const QString& path, const QString& machine, bool dir = true) {
  return FavoritePath{path, path, path.mid(path.lastIndexOf(u'/') + 1), dir, machine};
}

// Reduces favorites to their paths, so that a failed comparison prints readable text and order is
// checked too.
QStringList pathsOf(const QList<FavoritePath>& favorites) {
  QStringList out;
  for (const FavoritePath& f : favorites)
    out << f.path;
  return out;
}

// A controller whose host is never asked; its results land in `results`.
struct Ending {
  // Declared before the controller, so the list exists before the callback can run and is
  // destroyed after the controller is gone.
  QList<RemoteFilePickResult> results;
  // The callback captures `this`, so an `Ending` must stay where it was built; copying or moving
  // it would leave the callback writing to the old object.
  RemoteFileBrowserController c{
      RemoteFileBrowserController::Setup{{},
                                         {},
                                         RemoteFileSelectionMode::multiple,
                                         RemoteFilePickTarget::both,
                                         {},
                                         {},
                                         nullptr,
                                         [this](RemoteFilePickResult r) { results << r; }}};
};

} // namespace

// Needed to carry the enum through the `kind` column of the icon table.
Q_DECLARE_METATYPE(RemoteFileKind)

class RemoteFileTextsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void sizes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("below a KB") << qint64(1023) << "1023 B";
    QTest::newRow("one and a half KB") << qint64(1536) << "1.5 KB";
    QTest::newRow("one MB") << qint64(1048576) << "1.0 MB";
    // The unit is picked before rounding: 1073741823 is one byte short of a GB, so it is divided
    // by 1048576, giving 1023.999..., which one decimal rounds to 1024.0.
    QTest::newRow("just below a GB") << qint64(1073741823) << "1024.0 MB";
    // The 3 is widened first because 3 * 1073741824 = 3221225472 does not fit a 32-bit int.
    QTest::newRow("three GB") << qint64(3) * 1073741824 << "3.0 GB";
  }
  void sizes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(formatRemoteFileSize(bytes), text);
  }

  void longPathsKeepTheirEnd() {
    // Fifty characters is the longest path that comes back unchanged; the next case is one longer.
    const QString fifty(50, u'a');
    QCOMPARE(shortenRemotePath(fifty), fifty);
    const QString long51 = QStringLiteral("b") + fifty;
    // Three dots plus the last 47 characters make 50 again, so the leading "b" and three of the
    // "a" are lost.
    QCOMPARE(shortenRemotePath(long51), QStringLiteral("...") + long51.right(47));
    QCOMPARE(shortenRemotePath(long51).size(), 50);
  }

  void typeIcons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime"); // "-": none
    QTest::addColumn<RemoteFileKind>("kind");
    // Name and MIME type contradict each other here on purpose; with matching ones the row could
    // not tell which was used.
    QTest::newRow("MIME wins over the extension") << "a.pdf"
                                                  << "image/png" << RemoteFileKind::image;
    QTest::newRow("upper-case MIME") << "a"
                                     << "VIDEO/MP4" << RemoteFileKind::video;
    QTest::newRow("pdf MIME") << "a.zip"
                              << "application/pdf" << RemoteFileKind::pdf;
    QTest::newRow("compressed MIME") << "a"
                                     << "application/x-7z-compressed" << RemoteFileKind::archive;
    // A generic type does not settle the kind, so the extension is used, compared without regard
    // to case.
    QTest::newRow("unknown MIME falls to the extension")
        << "a.XLSX"
        << "application/octet-stream" << RemoteFileKind::spreadsheet;
    // Only the part after the last dot counts: "gz", not "tar.gz".
    QTest::newRow("last dot") << "a.tar.gz"
                              << "-" << RemoteFileKind::archive;
    QTest::newRow("yaml") << "c.yml"
                          << "-" << RemoteFileKind::structuredText;
    QTest::newRow("markdown") << "README.md"
                              << "-" << RemoteFileKind::plainText;
    QTest::newRow("no dot") << "Makefile"
                            << "-" << RemoteFileKind::other;
    // The dot is there but nothing follows it, so the result is the same as with no dot.
    QTest::newRow("trailing dot") << "a."
                                  << "-" << RemoteFileKind::other;
  }
  void typeIcons() {
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(RemoteFileKind, kind);
    // An absent MIME type is nullopt, which is a different input from an empty string.
    const std::optional<QString> type =
        mime == QLatin1String("-") ? std::nullopt : std::optional<QString>(mime);
    QCOMPARE(remoteFileTypeIcon(name, type), kind);
  }

  void machinesAndTheirFavorites() {
    // Listed out of alphabetical order and with "box" twice, so that sorting and the removal of
    // duplicates both show in the result.
    const QList<FavoritePath> all = {favorite(QStringLiteral("/b1"), QStringLiteral("box")),
                                     favorite(QStringLiteral("/u1"), QString()),
                                     favorite(QStringLiteral("/a1"), QStringLiteral("alpha")),
                                     favorite(QStringLiteral("/b2"), QStringLiteral("box"))};
    // The empty machine name sorts first, and "zeta" appears although no favorite belongs to it,
    // because the machine passed in is always offered.
    QCOMPARE(remoteFavoriteMachineNames(all, QStringLiteral("zeta")),
             (QStringList{QString(), QStringLiteral("alpha"), QStringLiteral("box"),
                          QStringLiteral("zeta")}));
    // "box" already has favorites, so passing it in adds nothing: empty, alpha and box make 3.
    QCOMPARE(remoteFavoriteMachineNames(all, QStringLiteral("box")).size(), 3);
    // An empty machine name is not added by itself; it appears above only because a favorite
    // carries it.
    QCOMPARE(remoteFavoriteMachineNames({}, QString()), QStringList());
    // nullopt means no filter, whereas the empty string further down is a filter that matches
    // favorites without a machine.
    QCOMPARE(pathsOf(visibleRemoteFavorites(all, std::nullopt)), pathsOf(all));
    QCOMPARE(pathsOf(visibleRemoteFavorites(all, QStringLiteral("box"))),
             (QStringList{QStringLiteral("/b1"), QStringLiteral("/b2")}));
    QCOMPARE(pathsOf(visibleRemoteFavorites(all, QString())), QStringList{QStringLiteral("/u1")});
  }

  void clearTextCountsTheSelection() {
    // The number follows the translated label directly, with no space, so the check holds in
    // whichever language is active.
    QCOMPARE(remoteClearText(3),
             yorb::i18n::tr(u"remote_file_picker_clear") + QStringLiteral("(3)"));
  }

  void confirmationsEndTheBrowserOnlyWithSomething() {
    Ending e;
    // With no selection, no folder loaded and no favorites, each confirmation returns false and
    // must not call the result callback.
    QVERIFY(!e.c.confirmSelection());
    QVERIFY(!e.c.useCurrentFolder());
    QVERIFY(!e.c.confirmFavorites({}));
    QVERIFY(e.results.isEmpty());

    RemoteFileEntry a{QStringLiteral("/a"), QStringLiteral("a"), false, 1, {}, {}};
    RemoteFileEntry b{QStringLiteral("/b"), QStringLiteral("b"), false, 1, {}, {}};
    // `b` is chosen before `a`; the result keeps the order of choosing, not that of the ids.
    e.c.toggleSelection(b);
    e.c.toggleSelection(a);
    QVERIFY(e.c.confirmSelection());
    QCOMPARE(e.results.size(), 1);
    QCOMPARE(e.results[0].entries, (QList<RemoteFileEntry>{b, a}));

    FavoritePath file = favorite(QStringLiteral("/srv/n.txt"), QStringLiteral("box"), false);
    // Given an id unlike its path so the check below can tell them apart: the entry's id must be
    // the path.
    file.id = QStringLiteral("fav-7");
    QVERIFY(e.c.confirmFavorites({file, favorite(QStringLiteral("/srv"), QString())}));
    QCOMPARE(e.results.size(), 2);
    const RemoteFileEntry& first = e.results[1].entries[0];
    QCOMPARE(first.id, QStringLiteral("/srv/n.txt"));
    QCOMPARE(first.name, QStringLiteral("n.txt"));
    // A favorite stores no size, time or MIME type, so these stay unset instead of becoming zero
    // or empty.
    QVERIFY(!first.isDirectory && !first.size && !first.modifiedAt && !first.mimeType);
    QVERIFY(e.results[1].entries[1].isDirectory);
  }
};

YORB_TEST(RemoteFileTextsTest)
#include "RemoteFileTextsTest.moc"
