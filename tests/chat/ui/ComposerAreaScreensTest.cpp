// The composer area: empty, with text, expanded, with its sections, with the attachment menu and
// as the forward bar, grabbed at the page sizes in both looks and languages; then the controls
// that follow the upload and the limits, the menu's grid, the forward bar's buttons, the picker's
// rows and the keys typed into the real field.
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agents/AgentService.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ui/ChatAttachmentMenuPanel.h"
#include "chat/composer/ui/ChatComposerArea.h"
#include "chat/composer/ui/ChatForwardBar.h"
#include "chat/composer/ui/ComposerSectionViews.h"
#include "chat/composer/ui/ComposerTextField.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/ui/ThemeScope.h"
#include "im/sessions/SessionListModel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// The page's body above the composer: its background, so the area sits where it would.
class PageHost : public QWidget {
public:
  // The area and the hint both work on the controller given here by reference, so a host must be
  // destroyed before the fixture that owns that controller.
  PageHost(chat::ChatController& c, QWidget* parent = nullptr) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch takes all the spare height, which holds the area to the bottom edge however tall
    // it grows.
    column->addStretch(1);
    area = new chat::ChatComposerArea(
        c, [&c] { c.dismissComposerFocus(); }, this);
    column->addWidget(area);
    // The hint is left out of the column, so it takes no room from the area, and as the later
    // child it is stacked above it.
    dropHint = new chat::ChatComposerDropHint(c, this);
  }
  chat::ChatComposerArea* area;
  chat::ChatComposerDropHint* dropHint;

protected:
  // The theme is looked up at each paint rather than stored, so the fill follows the look in force
  // when the picture is grabbed.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), core::themeOf(this).colors.background);
  }
};

// Type 1 stands for a person; openGroup passes 2 for a1, the member that the group menu screen
// uses as its target agent.
Json member(const QString& id, const QString& name, int type = 1) {
  return Json{
      {"member_id", id.toStdString()}, {"member_type", type}, {"nickname", name.toStdString()}};
}

// The message is only built, not put into the open list; prepare hands it to startReply. Use
// addText when the view has to show the message.
im::MessageModel message(const QString& id, const QString& sender, const QString& content) {
  im::MessageModel m;
  m.msgId = id;
  m.sessionId = QStringLiteral("s1");
  m.senderId = sender;
  m.senderType = 1;
  m.content = content;
  m.status = QStringLiteral("success");
  return m;
}

} // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup and the _data functions. The
// helpers above them are ordinary methods, so they have to stay outside the slots section.
class ComposerAreaScreensTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  // The reference belongs to the current fixture. It is fetched anew at each use because some
  // tests replace f_ midway.
  chat::ChatComposerState& state() { return f_->c->composerState(); }

  // The signed-in user has the id 1001 and is also one of the six members, so the picker has
  // somebody to leave out: its rows are the other five.
  void openGroup(bool chinese) {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    f_->openAs(QStringLiteral("group"));
    f_->c->setMembers(chinese
                          ? QList<Json>{member("1001", "我"), member("7", "王小明"),
                                        member("8", "李雷"), member("9", "韩梅梅"),
                                        member("10", "张伟"), member("a1", "代码助手", 2)}
                          : QList<Json>{member("1001", "Me"), member("7", "Ann Lee"),
                                        member("8", "Bob Stone"), member("9", "Cy Park"),
                                        member("10", "Dee Ross"), member("a1", "Code Helper", 2)});
  }
  // Session, agent and flags are all in place before the chat opens. The session's peerId and the
  // agent's id are both a7, which ties the open chat to this agent.
  void openAgentChat() {
    im::SessionModel s;
    s.sessionId = QStringLiteral("s1");
    s.type = QStringLiteral("private");
    s.peerId = QStringLiteral("a7");
    s.peerType = 2;
    s.peerNickname = QStringLiteral("Voice Helper");
    f_->h.im->sessionList().append(s);
    // The registry takes ownership of the service; the returned pointer is only for filling it in
    // and is good for as long as the fixture lives.
    auto* agents = f_->h.registry.put(std::make_unique<agents::AgentService>());
    agents::Agent agent;
    agent.id = QStringLiteral("a7");
    agent.providerType = 4;
    agents->agents = QList<agents::Agent>{agent};
    auto* flags = f_->h.registry.put(std::make_unique<core::FeatureFlagService>());
    flags->bindableFeatures().setValue(
        {QStringLiteral("voice_call"), QStringLiteral("voice_brain")});
    f_->open();
  }

  // A text message of another user in the open list, shown in the view.
  im::MessageModel addText(const char* id) {
    // The view is rebuilt after the message is added, so callers can select the returned message
    // at once. An id of "1" gives the text "Message 1".
    im::MessageModel m;
    m.msgId = QString::fromLatin1(id);
    m.senderId = QStringLiteral("7");
    m.content = QStringLiteral("Message ") + m.msgId;
    f_->add(m);
    f_->c->rebuildMessageView();
    return m;
  }

  // Sets the screen's state on a freshly opened chat.
  void prepare(const QString& screen, bool chinese) {
    // Exactly one branch opens the chat, and the steps below then add to it. "empty" matches none
    // of them and stays as opened, and so would a new name that is given no step here.
    if (screen == u"menu-private") {
      openAgentChat();
    } else if (screen.startsWith(u"sections") || screen.startsWith(u"picker") ||
               screen == u"menu-group") {
      openGroup(chinese);
    } else {
      f_->open();
    }
    if (screen == u"text")
      f_->type(chinese ? QStringLiteral("今晚八点在老地方见？")
                       : QStringLiteral("See you at eight?"));
    if (screen == u"expanded")
      f_->type(chinese
                   ? QStringLiteral("第一行：把排序移到循环外面。\n第二行：再测一次。\n第三行："
                                    "看看内存占用有没有下降，然后把结果发给我。\n第四行\n第五行")
                   : QStringLiteral("First: move the sort out of the loop.\nSecond: measure "
                                    "again.\nThird: check whether memory use went down and "
                                    "send me the numbers.\nFourth\nFifth"));
    if (screen == u"sections") {
      // The state is new, so each toggle adds its member. With all five selected, plus a queued
      // edit, a revoked text and a reply, the sections show together.
      state().toggleVisibleToMember(QStringLiteral("7"));
      state().toggleVisibleToMember(QStringLiteral("8"));
      state().toggleVisibleToMember(QStringLiteral("9"));
      state().toggleVisibleToMember(QStringLiteral("10"));
      state().toggleVisibleToMember(QStringLiteral("a1"));
      state().setEditingQueuedEventId(QStringLiteral("q1"));
      state().setRevokedText(QStringLiteral("draft"));
      f_->c->startReply(message("m1", "7",
                                chinese ? QStringLiteral("明天的评审改到下午三点，记得带上设计稿。")
                                        : QStringLiteral("The review moved to 3 pm tomorrow; "
                                                         "bring the design drafts.")));
    }
    if (screen == u"picker") {
      // Two of the five rows are selected, so the picture holds both selected and unselected rows.
      state().toggleVisibleToMember(QStringLiteral("8"));
      state().toggleVisibleToMember(QStringLiteral("a1"));
      state().setVisibleToPickerOpen(true);
    }
    if (screen == u"menu-group") {
      state().setGroupTargetAgentId(QStringLiteral("a1"));
      f_->c->setAttachmentMenuOpen(true);
    }
    if (screen == u"menu-private") f_->c->setAttachmentMenuOpen(true);
    if (screen == u"uploading") {
      f_->type(QStringLiteral("…"));
      state().setUploadingAttachments(true);
      // The menu is opened through the controller because the attach button is disabled during an
      // upload and a click on it would do nothing.
      f_->c->setAttachmentMenuOpen(true);
    }
    if (screen == u"drop") state().setDragHover(true);
    if (screen == u"forward") {
      // The argument is evaluated first, so each message is in the list before it is selected. The
      // bar ends up with two selected messages.
      f_->c->enterSelectionMode(addText("1"));
      f_->c->toggleSelected(addText("2"));
    }
  }

private Q_SLOTS:
  // Runs before each test and each data row. The hooks that tests install refer to their local
  // variables, so a fixture must not be carried over into the next test.
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() {
    f_.reset();
    // The translation table is not part of the fixture and would outlast it, so it is emptied
    // separately to keep one test's language out of the next.
    i18n::setTranslationTable({});
  }

  void screens() {
    const QStringList screens{"empty",      "text",         "expanded",  "sections", "picker",
                              "menu-group", "menu-private", "uploading", "drop",     "forward"};
    for (const QString& screen : screens) {
      for (const ScreenLook& look : allScreenLooks()) {
        // The look is applied before the fixture and the widgets are made, so they are built with
        // this language and theme from the start.
        applyScreenLook(look);
        for (const QSize& size : {QSize(1280, 800), QSize(700, 800)}) {
          // The old chat saves its draft when it closes: before the new one starts.
          f_.reset();
          f_ = std::make_unique<ChatFixture>();
          prepare(screen, look.locale == u"zh_CN");
          // Declared inside the loop, the host is gone at the end of each pass, before the next
          // pass resets the fixture whose controller it uses.
          PageHost host(*f_->c);
          // Three of the screens open the menu. Ending its animation here makes the picture show
          // the final height instead of a moment on the way.
          host.area->finishMenuAnimation();
          const QString path =
              grabScreen(&host, QStringLiteral("composer"),
                         screenName(QStringLiteral("composer-") + screen, look), size, look.dark);
          QVERIFY(!path.isEmpty());
        }
      }
    }
  }

  void sourceSheetReportsTheChoice() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      // The outer optional tells whether the callback ran, the inner one what was chosen. Cancel
      // therefore leaves a filled outer value holding an empty inner one, while no call at all
      // leaves the outer one empty.
      std::optional<std::optional<chat::ChatAttachmentSourceAction>> chosen;
      // The sheet comes without a parent, so the test owns it. It is declared after chosen and so
      // destroyed first, which keeps the callback's reference valid.
      std::unique_ptr<QWidget> sheet(chat::buildChatAttachmentSourceSheet(
          [&](std::optional<chat::ChatAttachmentSourceAction> a) { chosen.emplace(a); }));
      // Grabbed on its own, the sheet has no page behind it and has to fill its own background.
      sheet->setAutoFillBackground(true);
      QVERIFY(!grabScreen(sheet.get(), QStringLiteral("composer"),
                          screenName(QStringLiteral("source-sheet"), look), QSize(700, 180),
                          look.dark)
                   .isEmpty());
      // The value is not cleared between clicks. Each check still proves a new call, because
      // gallery, camera and none all differ from the value before.
      sheet->findChild<QAbstractButton*>(QStringLiteral("chat_attachment_source_gallery"))->click();
      QVERIFY(chosen && *chosen == chat::ChatAttachmentSourceAction::gallery);
      sheet->findChild<QAbstractButton*>(QStringLiteral("chat_attachment_source_camera"))->click();
      QVERIFY(chosen && *chosen == chat::ChatAttachmentSourceAction::camera);
      sheet->findChild<QAbstractButton*>(QStringLiteral("chat_attachment_source_cancel"))->click();
      QVERIFY(chosen.has_value() && !chosen->has_value());
    }
  }

  void controlsFollowTheLimitsAndTheUpload() {
    f_->open();
    chat::ChatComposerArea area(*f_->c, {});
    // Typing through the fixture replaces the text, so each length is exact. The expand button is
    // hidden at 90 characters and appears at 91.
    f_->type(QString(90, u'x'));
    // The area is never shown, so isVisible would be false throughout. isVisibleTo asks whether
    // the button would appear if the area were shown.
    QVERIFY(!area.expandButton()->isVisibleTo(&area));
    f_->type(QString(91, u'x'));
    QVERIFY(area.expandButton()->isVisibleTo(&area));
    // The limit is inclusive: 100000 characters can still be sent, and one more disables the
    // button.
    f_->type(QString(100000, u'x'));
    QVERIFY(area.sendButton()->isEnabled());
    f_->type(QString(100001, u'x'));
    QVERIFY(!area.sendButton()->isEnabled());
    // Brings the text back under the limit; a disabled send button would ignore the click below.
    f_->type(QStringLiteral("hi"));
    int sends = 0;
    state().hooks.send = [&] { return ++sends > 0; };
    area.sendButton()->click();
    QCOMPARE(sends, 1);

    state().setUploadingAttachments(true);
    QVERIFY(!area.sendButton()->isEnabled());
    QVERIFY(area.sendButton()->isUploading());
    QVERIFY(!area.attachToggle()->isEnabled());
    QVERIFY(area.textField()->isReadOnly());
    // In Qt, click does nothing on a disabled button, so the menu has to stay closed.
    area.attachToggle()->click();
    QVERIFY(!f_->c->attachmentMenuOpen());
    // Opened before the upload began, its entries show but do nothing.
    state().setUploadingAttachments(false);
    area.attachToggle()->click();
    QVERIFY(f_->c->attachmentMenuOpen());
    state().setUploadingAttachments(true);
    int files = 0;
    state().hooks.pickAndSendFile = [&] { ++files; };
    // The cells stay in the open menu but are disabled. Clicking each of them, the file entry
    // included, must leave the file count at 0.
    for (chat::ChatAttachmentMenuCell* cell : area.menuPanel()->cells()) {
      QVERIFY(!cell->isEnabled());
      QTest::mouseClick(cell, Qt::LeftButton);
    }
    QCOMPARE(files, 0);
  }

  void menuGridKeepsItsCells() {
    chat::ChatAttachmentMenuPanel panel;
    panel.resize(panel.sizeHint());
    // Searches the current cells at every call, since setInputs can change them. An id that is not
    // there gives an empty rectangle.
    const auto cellOf = [&](const QString& id) -> QRect {
      for (chat::ChatAttachmentMenuCell* cell : panel.cells())
        if (cell->objectName() == id) return cell->geometry();
      return {};
    };
    // Taken before any inputs are set and compared again at seven cells: the panel keeps one
    // height however many entries it has, so the composer need not move.
    const int fixedHeight = panel.sizeHint().height();
    chat::ChatAttachmentMenuInputs in;
    panel.setInputs(in);
    QCOMPARE(panel.cells().size(), 3);
    // A copy of the place file has among three cells; the later checks measure its move against
    // it.
    const QRect file = cellOf(QStringLiteral("chat_attachment_menu_file_button"));
    QCOMPARE(file.top(), cellOf(QStringLiteral("chat_attachment_menu_image_button")).top());
    in.isGroup = true;
    panel.setInputs(in);
    // The visible-to entry first pushes file to the fourth cell of the first row.
    QCOMPARE(panel.cells().first()->objectName(),
             QStringLiteral("chat_attachment_menu_hide_send_button"));
    QVERIFY(cellOf(QStringLiteral("chat_attachment_menu_file_button")).left() > file.left());
    QCOMPARE(cellOf(QStringLiteral("chat_attachment_menu_file_button")).top(), file.top());
    // An entry appears once its callback is set. Three callbacks added to the group's four cells
    // make seven, so with four to a row the voice brain entry falls into the second row.
    in.onBrowseRemote = [] {};
    in.onVoiceCall = [] {};
    in.onVoiceBrain = [] {};
    panel.setInputs(in);
    QCOMPARE(panel.cells().size(), 7);
    QVERIFY(cellOf(QStringLiteral("chat_attachment_menu_voice_brain_button")).top() > file.top());
    QCOMPARE(panel.sizeHint().height(), fixedHeight);
  }

  // The bar stands in for the composer while messages are selected and counts them; it goes
  // when the last one is unselected, and its cancel ends the selection.
  void forwardBarFollowsTheSelection() {
    f_->open();
    chat::ChatComposerArea area(*f_->c, {});
    const im::MessageModel first = addText("1");
    const im::MessageModel second = addText("2");
    f_->c->enterSelectionMode(first);
    QVERIFY(area.forwardBar()->isVisibleTo(&area));
    QVERIFY(!area.textField()->isVisibleTo(&area));
    // One selected message is already enough for both ways of forwarding.
    QVERIFY(area.forwardBar()->mergeButton()->isEnabled());
    QVERIFY(area.forwardBar()->separateButton()->isEnabled());
    f_->c->toggleSelected(second);
    // The expected text goes through the same translation call, so the check holds in whichever
    // language is loaded.
    QCOMPARE(area.forwardBar()->countLabel()->text(),
             i18n::tr(u"chat_forward_selected_count", {{"count", "2"}}));
    // Both messages are selected at this point. The first toggle leaves one, and the second takes
    // away the last and ends the selection mode.
    f_->c->toggleSelected(first);
    f_->c->toggleSelected(second);
    QVERIFY(!f_->c->selectionMode());
    QVERIFY(!area.forwardBar()->isVisibleTo(&area));
    QVERIFY(area.textField()->isVisibleTo(&area));
    f_->c->enterSelectionMode(second);
    area.forwardBar()->cancelButton()->click();
    QVERIFY(!f_->c->selectionMode());
    QCOMPARE(f_->c->selectedCount(), 0);
    QVERIFY(area.textField()->isVisibleTo(&area));
  }

  void pickerListsEveryoneButTheUser() {
    openGroup(false);
    chat::ComposerVisibleToPicker picker(*f_->c);
    QVERIFY(!picker.isVisibleTo(nullptr) || !state().visibleToPickerOpen());
    state().setVisibleToPickerOpen(true);
    // The rows keep the order of the member list, with 1001 left out.
    QCOMPARE(picker.rowIds(), (QStringList{"7", "8", "9", "10", "a1"}));
    // Row 1 is member 8 and row 0 is member 7. The selection keeps the order of the taps, giving 8
    // then 7, not the order of the rows.
    picker.tapRow(1);
    picker.tapRow(0);
    QCOMPARE(state().visibleToSelection(), (QStringList{"8", "7"}));
    // A private chat never shows the picker.
    f_.reset();
    f_ = std::make_unique<ChatFixture>();
    f_->open();
    chat::ComposerVisibleToPicker privatePicker(*f_->c);
    f_->c->composerState().setVisibleToPickerOpen(true);
    QVERIFY(privatePicker.isHidden());
  }

  // Typed lines all show while they fit the largest height; beyond it the field scrolls and keeps
  // the caret's line in view.
  void fieldGrowsWithItsLines_data() {
    QTest::addColumn<int>("lines");
    // Two and three lines must fit without scrolling; nine must go past the largest height.
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
    QTest::newRow("beyond the largest height") << 9;
  }
  void fieldGrowsWithItsLines() {
    QFETCH(int, lines);
    f_->open();
    QWidget window;
    auto* field = new chat::ComposerTextField(*f_->c, &window);
    field->setFixedWidth(500);
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int i = 1; i <= lines; ++i) {
      // Shift+Return breaks the line. It is pressed before every line but the first, so three
      // lines take two presses.
      if (i > 1) QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(field, QStringLiteral("line %1").arg(i));
    }
    // Lets queued layout and scroll work finish, so the sizes below are the settled ones.
    QCoreApplication::processEvents();
    QTest::qWait(0);
    QVERIFY(field->height() <= chat::ComposerTextField::kMaxHeight);
    // cursorRect is in viewport coordinates, so lying inside the viewport's rectangle means that
    // the caret is in view.
    const QRect caret = field->cursorRect();
    QVERIFY(field->viewport()->rect().contains(caret));
    // With nine lines the field stands at its largest height and has scrolled, so the checks on
    // the first line below do not apply.
    if (lines > 3) {
      QCOMPARE(field->height(), chat::ComposerTextField::kMaxHeight);
      return;
    }
    QCOMPARE(field->verticalScrollBar()->value(), 0);
    // A new cursor on the document starts at position 0, so its rectangle marks the first line.
    QTextCursor first(field->document());
    QVERIFY(field->viewport()->rect().contains(field->cursorRect(first)));
  }

  void keysTypedIntoTheField() {
    f_->open();
    chat::ComposerTextField field(*f_->c);
    int sends = 0;
    // Returning false reports that nothing was sent, and the field must then keep its text, as
    // checked after Control+Return.
    state().hooks.send = [&] {
      ++sends;
      return false;
    };
    QTest::keyClicks(&field, QStringLiteral("ab"));
    QTest::keyClick(&field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&field, QStringLiteral("c"));
    // The controller's text and the field's own text are both checked, since typing has to reach
    // the one through the other.
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("ab\nc"));
    QCOMPARE(field.toPlainText(), QStringLiteral("ab\nc"));
    QTest::keyPress(&field, Qt::Key_Control);
    QTest::keyClick(&field, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyRelease(&field, Qt::Key_Control);
    // One call in all: Control+Return sends, and the earlier Shift+Return only broke the line.
    QCOMPARE(sends, 1);
    QCOMPARE(field.toPlainText(), QStringLiteral("ab\nc"));
    // Text inserted by other parts lands at the caret of the field.
    QTextCursor cursor = field.textCursor();
    // Position 1 lies between a and b. The X inserted through the composer lands there, and the
    // caret moves behind it to 2.
    cursor.setPosition(1);
    field.setTextCursor(cursor);
    f_->c->composer().insertText(QStringLiteral("X"));
    QCOMPARE(field.toPlainText(), QStringLiteral("aXb\nc"));
    QCOMPARE(field.textCursor().position(), 2);
  }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included below, after
// its definition.
YORB_TEST(ComposerAreaScreensTest)
#include "ComposerAreaScreensTest.moc"
