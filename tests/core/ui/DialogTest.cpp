/*
 * Opens confirm, text input and action sheet dialogs over a small page and checks their answers,
 * sizes, focus and pictures. A test first calls openWindow(), which puts the page in root_ and
 * installs the overlay host on it. Showing a dialog returns a task while the dialog is still open;
 * openRoute() and button() then find it through the host's entries. The test acts on it by key,
 * mouse or dismiss() and only afterwards waits for the task, because waiting first would leave
 * nobody to close the dialog.
 */
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using core::ModalRoute;
using core::OverlayHost;

namespace {

// The line edit matters to confirmAnswers(), which gives it the focus and watches it for stray
// keys. The layout and the widgets in it belong to the page, so the returned pointer owns them
// all.
std::unique_ptr<QWidget> samplePage(QSize size) {
  auto page = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(page.get());
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  for (const char* line : {"Conversations", "Agents", "Contacts", "Settings"}) {
    auto* label = new QLabel(QString::fromLatin1(line));
    layout->addWidget(label);
  }
  layout->addWidget(new QLineEdit(QStringLiteral("A field on the page")));
  layout->addStretch(1);
  page->resize(size);
  page->show();
  return page;
}

// The last entry is taken as the open dialog. Null when the host has no entries or when the last
// one is not a ModalRoute, which is how callers tell that nothing is open.
ModalRoute* openRoute() {
  const QList<QWidget*> entries = OverlayHost::root()->entries();
  return entries.isEmpty() ? nullptr : qobject_cast<ModalRoute*>(entries.last());
}

// Looks by object name at any depth inside the open route, so a button of the page below is not
// found. Null when no route is open or it has no such button.
QPushButton* button(const char* name) {
  ModalRoute* route = openRoute();
  return route ? route->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

class DialogTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> root_;

  // May be called more than once in a test, as gallery() does: the new page is built and shown
  // before the assignment destroys the old one. The window must be active before a dialog opens,
  // because the focus checks and key presses need a real focus widget. A failed QVERIFY here
  // leaves only this helper; the calling test goes on.
  void openWindow(QSize size) {
    root_ = samplePage(size);
    OverlayHost::install(root_.get());
    QApplication::setActiveWindow(root_.get());
    QVERIFY(QTest::qWaitForWindowActive(root_.get()));
  }

private Q_SLOTS:
  void init() { test::applyScreenLook({}); }
  void cleanup() { root_.reset(); }

  void confirmAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Enter") << "enter" << true;
    QTest::newRow("keypad Enter") << "keypad" << true;
    QTest::newRow("confirm button") << "confirm" << true;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("cancel button") << "cancel" << false;
    // No branch in the test names this value; it is handled by the final else.
    QTest::newRow("click beside the dialog") << "barrier" << false;
  }
  void confirmAnswers() {
    QFETCH(QString, how);
    openWindow({800, 600});
    QLineEdit* pageField = root_->findChild<QLineEdit*>();
    // Gives the page's field the focus before the dialog opens, so that the check at the end can
    // tell that it was given back.
    pageField->setFocus();
    // textEdited reports edits by the user and not those made by setText(), so it suits a watch
    // for typed keys.
    QSignalSpy pageEdits(pageField, &QLineEdit::textEdited);
    core::Task<bool> answer = core::showConfirmDialog(root_.get(), QStringLiteral("Delete it?"),
                                                      QStringLiteral("Delete"));
    QVERIFY(openRoute());
    QVERIFY(!answer.isFinished());
    // Keys are sent to whatever has the focus, as a real keyboard would do, and that must already
    // be inside the dialog without a click.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && openRoute()->isAncestorOf(focused));
    // The last branch clicks the route itself at (5, 5), a corner of the 800 x 600 window away
    // from the centred panel.
    if (how == u"enter")
      QTest::keyClick(focused, Qt::Key_Return);
    else if (how == u"keypad")
      QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
    else if (how == u"escape")
      QTest::keyClick(focused, Qt::Key_Escape);
    else if (how == u"confirm")
      QTest::mouseClick(button("confirmButton"), Qt::LeftButton);
    else if (how == u"cancel")
      QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    else
      QTest::mouseClick(openRoute(), Qt::LeftButton, {}, QPoint(5, 5));
    // The outer optional says whether the task gave a result at all, the value in it is the
    // answer; they are checked one after the other.
    const std::optional<bool> result = test::finish(answer);
    QVERIFY(result);
    QTEST(*result, "expected");
    QVERIFY(OverlayHost::root()->entries().isEmpty());
    QCOMPARE(QApplication::focusWidget(), pageField); // the focus goes back
    QCOMPARE(pageEdits.count(), 0);                   // no key reached the page
  }

  void sizesAtTheCompactEdge_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("frameWidth");
    QTest::addColumn<bool>("compact");
    // At 599 the frame wants 567 but the panel, 12 px from each edge, leaves 599 - 24 - 48.
    QTest::newRow("599") << 599 << 527 << true;
    // From here on the window no longer limits the frame: 600 - 24 - 48 leaves 528, more than the
    // 480 it wants.
    QTest::newRow("600") << 600 << 480 << false;
    QTest::newRow("1280") << 1280 << 480 << false;
  }
  void sizesAtTheCompactEdge() {
    QFETCH(int, width);
    QFETCH(bool, compact);
    openWindow({width, 700});
    // This is the wish before the panel's margins are taken off: 599 - 32 = 567 in a compact
    // window, a fixed 480 otherwise. The frame's real width is checked separately below.
    QCOMPARE(core::appDialogConstraints(root_.get(), core::AppDialogSize::standard).maxWidth,
             compact ? 567.0 : 480.0);
    core::ConfirmDialogOptions options;
    options.destructive = true;
    core::Task<bool> answer = core::showConfirmDialog(root_.get(), QStringLiteral("Sure?"),
                                                      QStringLiteral("Leave"), options);
    ModalRoute* route = openRoute();
    QVERIFY(route);
    auto* frame = route->findChild<core::DialogFrame*>();
    QTEST(frame->width(), "frameWidth");
    QWidget* panel = route->content();
    QVERIFY(panel->geometry().left() >= 12);
    // right() is the last column inside the panel, left + width - 1. At 599 the panel is 527 + 48
    // = 575 wide and starts at 12, so right() is 586, within the limit of 587.
    QVERIFY(panel->geometry().right() <= width - 12);
    // At most 80 percent of the window's height, here 560 of 700.
    QVERIFY(panel->height() <= 0.8 * 700);
    QPushButton* confirm = button("confirmButton");
    QPushButton* cancel = button("cancelButton");
    // Only the confirming button carries the mark; cancelling a destructive action is harmless.
    QCOMPARE(confirm->property("destructive").toBool(), true);
    QCOMPARE(cancel->property("destructive").toBool(), false);
    // The options set no label, so the button falls back to the translated default.
    QCOMPARE(confirm->text(), i18n::tr(u"common_confirm"));
    if (compact) {
      QVERIFY(confirm->width() >= 64 && confirm->height() >= 48);
      QVERIFY(cancel->width() >= 64 && cancel->height() >= 48);
    }
    // A narrower window later gives the dialog less room: 400 - 2 x 12 - 2 x 24.
    root_->resize(400, 700);
    // Read with no wait in between, so the new width has to reach the frame during the resize
    // itself.
    QCOMPARE(frame->width(), 328);
    route->dismiss();
    // Dismissing counts as a refusal. The expected value is an optional that holds false, so an
    // empty result would fail here too.
    QCOMPARE(test::finish(answer), std::optional<bool>(false));
  }

  void textInput_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Enter keeps the blanks") << "  new name "
                                            << "enter" << true;
    // Saving an empty text must stay distinct from cancelling: the first gives an optional holding
    // an empty string, the second an empty optional.
    QTest::newRow("empty is a valid answer") << ""
                                             << "enter" << true;
    QTest::newRow("save button") << "x"
                                 << "save" << true;
    QTest::newRow("Escape cancels") << "x"
                                    << "escape" << false;
    QTest::newRow("cancel button") << "x"
                                   << "cancel" << false;
  }
  void textInput() {
    QFETCH(QString, typed);
    QFETCH(QString, how);
    openWindow({800, 600});
    core::TextInputDialogOptions options;
    options.maxLength = 255;
    options.helpText = QStringLiteral("Leave empty to use the default name.");
    // The inner optional is the dialog's answer: the text when saved, nothing when cancelled.
    core::Task<std::optional<QString>> entered =
        core::showTextInputDialog(root_.get(), QStringLiteral("Name"), QStringLiteral("old"),
                                  QStringLiteral("Rename"), options);
    auto* field = openRoute()->findChild<QLineEdit*>(QStringLiteral("textInputField"));
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->maxLength(), 255);
    // Clears the initial "old" so that the field holds just what is typed. In the empty row
    // keyClicks() sends nothing and the field stays blank.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    auto* counter = openRoute()->findChild<QLabel*>(QStringLiteral("textInputCounter"));
    // The counter follows the typing and counts blanks: "  new name " has 11 characters, so it
    // reads 11/255.
    QCOMPARE(counter->text(), QStringLiteral("%1/255").arg(typed.size()));
    if (how == u"enter")
      QTest::keyClick(field, Qt::Key_Return);
    else if (how == u"escape")
      QTest::keyClick(field, Qt::Key_Escape);
    else if (how == u"save")
      QTest::mouseClick(button("saveButton"), Qt::LeftButton);
    else
      QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    // Two layers: the outer optional comes from waiting for the task, the inner one from the
    // dialog. The text is read through both only in the rows that save.
    const std::optional<std::optional<QString>> result = test::finish(entered);
    QVERIFY(result);
    QFETCH(bool, saved);
    QCOMPARE(result->has_value(), saved);
    if (saved) QCOMPARE(**result, typed);
  }

  void actionSheet_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sheet");
    // The same edge as for the dialogs above: 599 is still compact, 600 is not.
    QTest::newRow("599 opens a bottom sheet") << 599 << true;
    QTest::newRow("600 opens a dialog") << 600 << false;
  }
  void actionSheet() {
    QFETCH(int, width);
    QFETCH(bool, sheet);
    openWindow({width, 700});
    // The actions capture these locals by reference, so the test must not return before the task
    // has finished.
    bool ranAfterClose = false;
    int ran = 0;
    QList<core::ActionSheetItem> items;
    items.append({QStringLiteral("Take photo"), theme::AppIcon::camera, [&] { ++ran; }});
    items.append({QStringLiteral("Choose from album"), theme::AppIcon::photoLibrary, [&] {
                    ++ran;
                    // Records whether the host was already empty when the action ran. An action
                    // that opens a dialog of its own then does not find the sheet still there.
                    ranAfterClose = OverlayHost::root()->entries().isEmpty();
                  }});
    core::Task<void> closed = core::showActionSheet(root_.get(), items);
    ModalRoute* route = openRoute();
    QVERIFY(route);
    QCOMPARE(route->placement() == ModalRoute::Placement::bottom, sheet);
    const QList<core::ActionRow*> rows = route->findChildren<core::ActionRow*>();
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0]->geometry().top() < rows[1]->geometry().top());
    // Both rows are on the sheet or dialog, which sits where it belongs.
    const QRect content = route->content()->geometry();
    // The row's corner is mapped into the route's coordinates to compare it with the content's
    // geometry. If the last row fits, the one above it is not cut off at the bottom either.
    QVERIFY(content.contains(QRect(rows[1]->mapTo(route, QPoint()), rows[1]->size())));
    if (sheet) {
      // bottom() is the last pixel row inside, so a sheet resting on the lower edge of a 700 px
      // window ends at 699.
      QCOMPARE(content.bottom(), 699);
      QCOMPARE(content.width(), width);
    } else {
      QCOMPARE(content.width(), 480);
    }
    QTest::mouseClick(rows[1], Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(closed.isFinished(), 5000);
    // Both actions add to the same counter, but only the second sets ranAfterClose. A count of 1
    // with that flag set means that the clicked row ran, once, and the other did not.
    QCOMPARE(ran, 1);
    QVERIFY(ranAfterClose);
  }

  // A bottom sheet held narrower than the widest sheet stands in the middle of the window.
  void narrowSheetIsCentred() {
    openWindow({1280, 700});
    core::DialogBuilder builder = [](core::DialogContext&) -> QWidget* {
      auto* panel = new QWidget;
      // This limit is what keeps the sheet narrow; without it the panel would be free to grow
      // wider. The minimum height gives the otherwise empty panel something to show.
      panel->setMaximumWidth(400);
      panel->setMinimumHeight(120);
      return panel;
    };
    ModalRoute* route =
        core::openRootRoute(root_.get(), builder, {}, ModalRoute::Placement::bottom);
    QVERIFY(route);
    QTRY_COMPARE(route->content()->geometry().width(), 400);
    // With the route as wide as the 1280 px window this is (1280 - 400) / 2 = 440.
    QCOMPARE(route->content()->geometry().x(), (route->width() - 400) / 2);
    route->dismiss();
  }

  void tabStaysInsideTheDialog() {
    openWindow({800, 600});
    core::Task<bool> answer =
        core::showConfirmDialog(root_.get(), QStringLiteral("Go on?"), QStringLiteral("Title"));
    ModalRoute* route = openRoute();
    // Six presses are more than the confirm and cancel buttons together, so the focus has to come
    // round again and not just take one step. It is checked after each press, since a brief trip
    // to the page's field would otherwise go unseen.
    for (int i = 0; i < 6; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY(route->isAncestorOf(QApplication::focusWidget()));
    }
    route->dismiss();
    // Checks only that the task ended: an optional holding false still counts as true here.
    QVERIFY(test::finish(answer));
  }

  void gallery() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      const bool zh = look.locale.startsWith(QLatin1String("zh"));
      // Takes the picture of the open dialog, then closes it and handles pending events, so that
      // the next dialog opens on a page with nothing over it. Call it right after the dialog is
      // shown.
      auto shoot = [&](const char* name, QSize size) {
        QVERIFY(!test::grabScreen(root_.get(), QStringLiteral("core"),
                                  test::screenName(QString::fromLatin1(name), look), size,
                                  look.dark)
                     .isEmpty());
        if (ModalRoute* route = openRoute()) route->dismiss();
        QApplication::processEvents();
      };
      // One size on each side of the compact edge, so both layouts are pictured.
      for (const QSize size : {QSize(600, 500), QSize(599, 700)}) {
        openWindow(size);
        core::ConfirmDialogOptions destructive;
        destructive.destructive = true;
        // The returned task is dropped, as only the open dialog is wanted here; shoot() closes it.
        core::showConfirmDialog(
            root_.get(),
            zh ? QStringLiteral("删除后，这个会话的全部消息都会从本机移除，且无法恢复。")
               : QStringLiteral("All messages of this conversation will be removed from this "
                                "device. This cannot be undone."),
            zh ? QStringLiteral("删除会话") : QStringLiteral("Delete conversation"), destructive);
        shoot("confirm-dialog", size);

        core::TextInputDialogOptions input;
        input.maxLength = 255;
        input.helpText = zh ? QStringLiteral("留空则使用默认名称。")
                            : QStringLiteral("Leave it empty to use the default name.");
        core::showTextInputDialog(
            root_.get(), zh ? QStringLiteral("会话名称") : QStringLiteral("Chat name"),
            zh ? QStringLiteral("周末计划") : QStringLiteral("Weekend plans"),
            zh ? QStringLiteral("重命名会话") : QStringLiteral("Rename chat"), input);
        shoot("text-input-dialog", size);

        QList<core::ActionSheetItem> items;
        // The actions are left empty because the rows are only pictured, not clicked.
        items.append({zh ? QStringLiteral("拍照") : QStringLiteral("Take photo"),
                      theme::AppIcon::camera,
                      {}});
        items.append({zh ? QStringLiteral("从相册选择") : QStringLiteral("Choose from album"),
                      theme::AppIcon::photoLibrary,
                      {}});
        items.append({zh ? QStringLiteral("删除头像") : QStringLiteral("Remove avatar"),
                      theme::AppIcon::deleteForever,
                      {}});
        core::showActionSheet(root_.get(), items);
        shoot("action-sheet", size);
      }
    }
    // The look is shared by the whole process, so the default is put back for whatever runs next.
    test::applyScreenLook({});
  }
};

YORB_TEST(DialogTest)
#include "DialogTest.moc"
