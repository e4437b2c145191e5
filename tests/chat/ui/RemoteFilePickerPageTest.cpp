// The remote file picker page: its title, its start in the host's default folder, folders opened
// and files picked through the window, and what the page closes with.
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/ui/RemoteFilePickerPage.h"
#include "core/i18n/Translations.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/PageAppBar.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using connector::RemoteFileEntry;
using connector::RemoteFileListing;

namespace {

// A host with a home folder holding a folder and two files, and an empty folder inside.
struct FakeHost {
  // One entry per listing request, in the order asked. A nullopt entry means the page named no
  // folder and left the choice to the host.
  QList<std::optional<QString>> asked;

  chat::RemoteFilePickerOptions options() {
    chat::RemoteFilePickerOptions o;
    o.agentId = QStringLiteral("a7");
    o.selectionMode = connector::RemoteFileSelectionMode::multiple;
    // The lambda holds a pointer to this FakeHost, so the host must outlive the page that uses
    // these options. The tests ensure it by declaring the host before the page. The folder comes
    // in by value, so the coroutine has its own copy.
    o.listDirectory =
        [this](std::optional<QString> folder,
               connector::RemoteFileListOptions) -> core::Task<core::Outcome<RemoteFileListing>> {
      asked << folder;
      RemoteFileListing listing;
      // No folder gets the home listing, and a named folder gets an empty one under that same
      // path, so a row count of 0 proves that a folder was entered.
      if (!folder) {
        listing.currentPath = QStringLiteral("/home/demo");
        // The folder stands between the two files on purpose: the page has to reorder the entries
        // to show it first. The third field marks a folder.
        listing.entries = {{QStringLiteral("/home/demo/notes.md"), QStringLiteral("notes.md")},
                           {QStringLiteral("/home/demo/src"), QStringLiteral("src"), true},
                           {QStringLiteral("/home/demo/todo.txt"), QStringLiteral("todo.txt")}};
      } else {
        listing.currentPath = *folder;
      }
      co_return core::Outcome<RemoteFileListing>::success(listing);
    };
    return o;
  }
};

QRect rowRect(QListWidget* list, int row) {
  return list->visualItemRect(list->item(row));
}

} // namespace

class RemoteFilePickerPageTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { test::applyScreenLook({}); }

  void picksFilesAndOpensFolders() {
    FakeHost host;
    QStringList result;
    int closes = 0;
    // The callback writes to locals by reference, so both are declared ahead of the page and
    // outlive it.
    chat::RemoteFilePickerPage page(host.options(), nullptr, [&](QStringList paths) {
      result = paths;
      ++closes;
    });
    page.resize(600, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.appBar()->titleLabel()->text(), i18n::tr(u"remote_file_picker_title"));
    auto* list = page.findChild<QListWidget*>(QStringLiteral("remoteFilePickerEntries"));
    auto* confirm = page.findChild<QPushButton*>(QStringLiteral("remoteFilePickerConfirm"));
    QVERIFY(list && confirm);
    // The listing may arrive after the window is shown, so this waits. The row checks below need
    // all three items to exist.
    QTRY_COMPARE(list->count(), 3);
    QCOMPARE(host.asked, QList<std::optional<QString>>{std::nullopt}); // the default folder
    // Folders first.
    QCOMPARE(list->item(0)->text(), QStringLiteral("src"));
    QVERIFY(!confirm->isEnabled());
    // A folder is not picked, only opened.
    QVERIFY(test::clickAsUser(list->viewport(), rowRect(list, 0).center()));
    QVERIFY(!confirm->isEnabled());
    QVERIFY(test::clickAsUser(list->viewport(), rowRect(list, 2).center()));
    QVERIFY(test::clickAsUser(list->viewport(), rowRect(list, 1).center()));
    QVERIFY(confirm->isEnabled());
    QVERIFY(test::clickAsUser(confirm));
    QCOMPARE(closes, 1);
    QCOMPARE(result, (QStringList{"/home/demo/todo.txt", "/home/demo/notes.md"}));

    // The page is still usable after the confirm, so the same window goes on to open src. That
    // must cause exactly one more request, carrying the entry's full path.
    QVERIFY(test::doubleClickAsUser(list->viewport(), rowRect(list, 0).center()));
    QTRY_COMPARE(host.asked.size(), 2);
    QCOMPARE(host.asked.last(), std::optional<QString>(QStringLiteral("/home/demo/src")));
    QTRY_COMPARE(list->count(), 0);
  }

  // Without a chat service the page still opens and says the host could not be asked.
  void withoutAHostTheListingFails() {
    chat::RemoteFilePickerPage page(chat::RemoteFilePickerOptions{}, nullptr, [](QStringList) {});
    page.resize(400, 300);
    page.show();
    auto* status = page.findChild<QLabel*>(QStringLiteral("remoteFilePickerStatus"));
    QVERIFY(status);
    QTRY_VERIFY(status->isVisible() && !status->text().isEmpty());
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        FakeHost host;
        chat::RemoteFilePickerPage page(host.options(), nullptr, [](QStringList) {});
        page.resize(size);
        page.show();
        auto* list = page.findChild<QListWidget*>(QStringLiteral("remoteFilePickerEntries"));
        // Waiting here also protects the next line, since item(2) is null until the listing has
        // filled the list.
        QTRY_COMPARE(list->count(), 3);
        list->item(2)->setSelected(true);
        QVERIFY(!test::grabScreen(&page, QStringLiteral("chat"),
                                  test::screenName(QStringLiteral("remote_file_picker"), look),
                                  size, look.dark)
                     .isEmpty());
      }
    }
    // The look is shared state, so the default is put back after the last picture.
    test::applyScreenLook({});
  }
};

// The class with Q_OBJECT is declared in a .cpp file, so the .moc include below has to follow it
// for its meta-object code to be compiled.
YORB_TEST(RemoteFilePickerPageTest)
#include "RemoteFilePickerPageTest.moc"
