// The remote file picker dialog as a user drives it: pick by pointer, dismiss, and the
// fingerprint question of a tailnet host's HTTPS peer; the dialog and the question are grabbed
// into the gallery.
#include "FakeFilePeer.h"
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "TestTlsIdentity.h"
#include "UserPointer.h"

#include "chat/ui/RemoteFilePickerDialog.h"
#include "chat/ui/RemoteFileTransferDialogs.h"
#include "connector/remote/RemoteFileBrowserController.h"
#include "connector/remote/RemoteFileBrowserState.h"
#include "core/i18n/Translations.h"
#include "core/net/TailnetAuthorityPin.h"
#include "core/net/TailnetHttpOverrides.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using connector::RemoteFileEntry;
using core::Outcome;
using core::Task;

namespace {

// Runs the remote file picker against a fixed listing held in memory. A test shows a root window,
// starts the picker as a task, waits for the dialog to turn up under that root, acts on it, and
// then finishes the task to read the result. The root must exist before the picker opens, and the
// task must be kept until the dialog has closed. The fingerprint test leaves the picker out and
// starts a download through the browser state, against a local TLS peer.
RemoteFileEntry entry(const QString& id, bool directory) {
  RemoteFileEntry e;
  e.id = id;
  // The name is what follows the last slash: in "/home/demo/notes.md" that slash is at 10, so the
  // name starts at 11. Without a slash the index is -1 and the whole id is the name.
  e.name = id.mid(id.lastIndexOf(u'/') + 1);
  e.isDirectory = directory;
  if (!directory) e.size = 2048;
  return e;
}

// Answers any path and options with the same successful listing, so going into a folder would show
// these four entries again.
connector::RemoteListDirectory demoHost() {
  return [](std::optional<QString>,
            connector::RemoteFileListOptions) -> Task<Outcome<connector::RemoteFileListing>> {
    connector::RemoteFileListing listing;
    listing.currentPath = QStringLiteral("/home/demo");
    listing.machineName = QStringLiteral("demo-workstation");
    // Tests address rows by index and rely on this order: folders in rows 0 and 1, files in rows 2
    // and 3.
    listing.entries = {entry("/home/demo/Documents", true), entry("/home/demo/projects", true),
                       entry("/home/demo/notes.md", false), entry("/home/demo/todo.txt", false)};
    co_return Outcome<connector::RemoteFileListing>::success(listing);
  };
}

// Null until the dialog exists, which lets callers poll it.
QWidget* dialogOf(QWidget& root) {
  return root.findChild<QWidget*>(QStringLiteral("remoteFilePickerDialog"));
}

// Null when nothing is open or the topmost entry is not a modal route. Callers wait for the dialog
// before they use the result.
core::ModalRoute* topRoute() {
  const auto entries = core::OverlayHost::root()->entries();
  return entries.isEmpty() ? nullptr : qobject_cast<core::ModalRoute*>(entries.last());
}

} // namespace

class RemoteFilePickerDialogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> root_;
  QTemporaryDir prefs_;

  void showRoot(QSize size = {1000, 760}) {
    // The assignment destroys the previous root, so a loop may call this once per look, provided
    // the earlier picker has finished.
    root_ = std::make_unique<QWidget>();
    core::OverlayHost::install(root_.get());
    root_->resize(size);
    root_->show();
    QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
  }

  // The task stays pending while the dialog is open. Its own optional is empty when the user
  // picked nothing, and finish() adds an outer one, so tests check both levels.
  Task<std::optional<connector::RemoteFilePickResult>>
  openPicker(connector::RemoteFileSelectionMode mode, QString baseUrl = {}) {
    return chat::showRemoteFilePicker(
        root_.get(), {}, nullptr, demoHost(), connector::RemoteFilePickTarget::both, mode,
        QStringLiteral("remote_file_picker_last_path_attach_t"), baseUrl);
  }

private Q_SLOTS:
  void cleanup() { root_.reset(); }

  // Two files chosen with the pointer, then confirm: the dialog closes with them in order.
  void picksWithThePointer() {
    showRoot();
    auto picking = openPicker(connector::RemoteFileSelectionMode::multiple);
    QTRY_VERIFY(dialogOf(*root_));
    QWidget* dialog = dialogOf(*root_);
    QCOMPARE(dialog->size(), QSize(chat::kRemoteFilePickerWidth, chat::kRemoteFilePickerHeight));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("remoteFilePickerEntries"));
    // The listing comes from a task, so the rows can arrive after the dialog itself.
    QTRY_COMPARE(list->count(), 4);
    for (int row : {2, 3}) {
      // The item's rectangle is in viewport coordinates, which is why the click goes to the
      // viewport and not to the list.
      const QRect r = list->visualItemRect(list->item(row));
      QTRY_VERIFY(pointerReaches(list->viewport(), r.center()));
      QVERIFY(clickAsUser(list->viewport(), r.center()));
    }
    auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("remoteFilePickerConfirm"));
    QTRY_VERIFY(confirm->isEnabled());
    QVERIFY(clickAsUser(confirm));
    const auto result = finish(picking);
    QVERIFY(result && *result);
    QStringList ids;
    for (const RemoteFileEntry& e : (*result)->entries)
      ids << e.id;
    // Both files must be there, so the second plain click may not replace the first choice.
    QCOMPARE(ids, (QStringList{"/home/demo/notes.md", "/home/demo/todo.txt"}));
  }

  // The close button and Escape give nothing.
  void dismissingGivesNothing() {
    showRoot();
    auto picking = openPicker(connector::RemoteFileSelectionMode::single);
    QTRY_VERIFY(dialogOf(*root_));
    auto* close = dialogOf(*root_)->findChild<QAbstractButton*>(
        QStringLiteral("remoteFilePickerDialogClose"));
    QTRY_VERIFY(pointerReaches(close));
    QVERIFY(clickAsUser(close));
    const auto result = finish(picking);
    // The outer value shows that the task ended, the empty inner one that nothing was picked.
    QVERIFY(result && !*result);
  }

  // The dialog with a peer (download and upload offered) in every look, and in a small window.
  void dialogScreens() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      showRoot();
      // The address only makes the dialog offer its transfer actions; no transfer is started here.
      auto picking = openPicker(connector::RemoteFileSelectionMode::multiple,
                                QStringLiteral("http://127.0.0.1:9"));
      QTRY_VERIFY(dialogOf(*root_));
      auto* list = dialogOf(*root_)->findChild<QListWidget*>("remoteFilePickerEntries");
      QTRY_COMPARE(list->count(), 4);
      // Selects notes.md so that the picture includes a chosen row.
      list->item(2)->setSelected(true);
      QVERIFY(!grabScreen(root_.get(), QStringLiteral("chat"),
                          screenName("remote-file-picker", look), {1000, 760}, look.dark)
                   .isEmpty());
      // Dismissing ends the picker task, which is finished before the next showRoot() destroys the
      // window its dialog belongs to.
      topRoute()->dismiss();
      QVERIFY(finish(picking));
    }
    showRoot({560, 520});
    auto small = openPicker(connector::RemoteFileSelectionMode::single);
    QTRY_VERIFY(dialogOf(*root_));
    // The window is smaller than usual, and the dialog has to shrink to fit inside it.
    QVERIFY(dialogOf(*root_)->width() <= 560 && dialogOf(*root_)->height() <= 520);
    QVERIFY(!grabScreen(root_.get(), QStringLiteral("chat"), "remote-file-picker-small", {560, 520},
                        false)
                 .isEmpty());
    topRoute()->dismiss();
    QVERIFY(finish(small));
  }

  // A download from an HTTPS tailnet peer under an unknown tailnet authority asks about the
  // root's fingerprint; trusted with the pointer, the ping goes through under the pinned root.
  void httpsPeerAsksAboutTheFingerprint() {
    const TestTlsIdentity& identity = testTlsIdentity();
    QVERIFY2(identity.ok(), qPrintable(identity.error));
    core::TailnetHttpOverrides::install();
    core::resetTailnetAuthorityForTests();
    // Makes the loopback address count as a tailnet host, so a peer on this machine goes through
    // the authority check.
    core::TailnetHttpOverrides::setAddressRuleForTests(
        [](QStringView host) { return host == u"127.0.0.1"; });
    FakeFilePeer peer;
    // The peer presents its own certificate followed by the authority that issued it; that
    // authority is the one to be pinned.
    peer.useTls({identity.certificate, identity.authority}, identity.key);
    QVERIFY(peer.start());
    peer.writeFile("a.txt", "alpha");
    QTemporaryDir target, profile;

    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      showRoot({900, 700});
      // Accepting pins the authority, so without this reset the second look would get no question
      // and the wait for the button would fail.
      core::resetTailnetAuthorityForTests();
      // Parent of the controller and the state. It is declared before the download task and
      // therefore destroyed after it.
      QObject owner;
      connector::RemoteFileBrowserController::Setup setup;
      setup.listDirectory = demoHost();
      auto* controller = new connector::RemoteFileBrowserController(std::move(setup), &owner);
      QVERIFY(finish(controller->loadDirectory()));
      // The selected file is one the peer really holds, not an entry of the demo listing.
      controller->toggleSelection(entry(peer.hostPath("a.txt"), false));
      connector::RemoteFileBrowserUi ui = chat::remoteFileBrowserUi(root_.get());
      bool chose = false;
      ui.chooseLocalFolder = [&]() -> Task<std::optional<QString>> {
        chose = true;
        co_return std::nullopt; // the test stops at the folder choice
      };
      auto* state =
          new connector::RemoteFileBrowserState(controller, peer.baseUrl(), nullptr, ui, &owner);
      state->peer()->setAuthorityFolder(profile.path());
      // The download pauses at the question until the button is pressed, so it is only started
      // here and finished after the click.
      auto downloading = state->downloadSelected();
      QPushButton* trust = nullptr;
      // The button is found by its translated text because the language changes with the look.
      // Hidden buttons are skipped, and the pointer starts as null for each look.
      QTRY_VERIFY([&] {
        for (auto* b : root_->findChildren<QPushButton*>())
          if (b->text() == i18n::tr(u"remote_file_picker_trust_accept") && b->isVisible())
            trust = b;
        return trust != nullptr;
      }());
      QVERIFY(!grabScreen(root_.get(), QStringLiteral("chat"),
                          screenName("tailnet-trust-prompt", look), {900, 700}, look.dark)
                   .isEmpty());
      QTRY_VERIFY(pointerReaches(trust));
      QVERIFY(clickAsUser(trust));
      QVERIFY(finish(downloading));
      // The folder is asked for only once the peer has been accepted, so this shows that the flow
      // got past the question.
      QVERIFY(chose);
      // The pinned certificate is the authority, not the peer's own.
      QCOMPARE(core::pinnedTailnetAuthority(), identity.authority);
      root_.reset();
    }
    // The pin and the address rule are shared by the whole process, so both are put back for later
    // tests.
    core::resetTailnetAuthorityForTests();
    core::TailnetHttpOverrides::setAddressRuleForTests({});
  }
};

YORB_TEST(RemoteFilePickerDialogTest)
#include "RemoteFilePickerDialogTest.moc"
