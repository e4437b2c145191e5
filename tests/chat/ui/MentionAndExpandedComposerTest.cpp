// The mention suggestion list above the composer and the expanded composer, through the real
// page parts: "@" typed into the field opens the list, arrows and Enter or a tap pick, rows and
// list keep their heights; the expand button opens the editor on the same document, which sends
// with Control/Meta+Enter and closes, keeps plain Enter as a new line, waits for an input method
// and switches between card and full page at 700 pixels. Screens in both looks and languages.
#include "ChatTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/composer/ChatComposerState.h"
#include "chat/composer/ui/ChatComposerArea.h"
#include "chat/composer/ui/ComposerMentionList.h"
#include "chat/composer/ui/ComposerTextField.h"
#include "chat/composer/ui/ExpandedComposer.h"
#include "chat/composer/ui/ToolbarSelectSheet.h"
#include "core/i18n/Translations.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

// Drives the chat composer as a user would, in a small page whose hooks connect the expand button
// and the mention list back to the controller. A test opens a chat on the fixture, then builds the
// page over the fixture's controller, then types or clicks and compares the controller's text with
// what the field shows. The inline field and the expanded editor work on one document, so an edit
// in either is checked through the same controller text. Widgets that appear or vanish later are
// polled for. The page has to go before the fixture, since it refers to the controller.
class PageHost : public QWidget {
public:
  explicit PageHost(chat::ChatController& c) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The stretch takes the spare height, so the composer sits at the bottom edge with the page's
    // empty area above it.
    column->addStretch(1);
    area = new chat::ChatComposerArea(
        c, [&c] { c.dismissComposerFocus(); }, this);
    column->addWidget(area);
    // The overlay host belongs to this page, so the editor and the sheets can be found later as
    // descendants of host_.
    core::OverlayHost::install(this);
    chat::ComposerTextField* field = area->textField();
    // The hook is stored in the controller's state but holds a plain pointer to this page's field,
    // so it may run only while the page exists. A new page replaces it with its own.
    c.composerState().hooks.openExpandedEditor = [&c, field] {
      // The result is dropped on purpose: the hook returns without waiting for the editor to
      // close, and the tests poll for its appearance and disappearance.
      auto opening = chat::openExpandedComposer(c, field, 1.0);
      Q_UNUSED(opening);
    };
    // A pick goes back through the controller, which is why the tests can read the result from
    // composerText() and mentionEntries().
    c.composerState().hooks.applyMentionCandidate = [&c](const Json& m) {
      c.pickMentionSuggestion(m);
    };
  }
  chat::ChatComposerArea* area;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The colour is read on each paint, so the page behind the composer follows the look in use
    // when a screen is grabbed.
    p.fillRect(rect(), core::themeOf(this).colors.background);
  }
};

// The type defaults to 1 for people; the helper agent is passed as 2.
Json member(const QString& id, const QString& name, int type = 1) {
  return Json{
      {"member_id", id.toStdString()}, {"member_type", type}, {"nickname", name.toStdString()}};
}

} // namespace

class MentionAndExpandedComposerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  // Declared after f_ and so destroyed before it, which keeps the controller alive for as long as
  // the page refers to it.
  std::unique_ptr<PageHost> host_;

  // The signed-in user has id 1001, the same as the first member. That member gets no row in the
  // mention list, so the four standard members give three rows plus the one for everyone.
  chat::ChatController& openGroup(bool chinese = false, int extra = 0) {
    f_->user = auth::AuthUser{};
    f_->user->id = QStringLiteral("1001");
    chat::ChatController& c = f_->openAs(QStringLiteral("group"));
    QList<Json> members =
        chinese ? QList<Json>{member("1001", "我"), member("7", "王小明"), member("8", "李雷"),
                              member("a1", "代码助手", 2)}
                : QList<Json>{member("1001", "Me"), member("7", "Ann Lee"),
                              member("8", "Bob Stone"), member("a1", "Code Helper", 2)};
    // Extra ids start at 100, clear of the fixed ids 7, 8 and 1001. With extra = 8 they run from
    // 100 to 107.
    for (int i = 0; i < extra; ++i)
      members.append(member(QString::number(100 + i), QStringLiteral("Member %1").arg(i)));
    c.setMembers(members);
    return c;
  }
  // A chat must be open first, because f_->c is dereferenced here. An earlier page is destroyed
  // only after the new one has been built and assigned.
  PageHost& show(QSize size) {
    host_ = std::make_unique<PageHost>(*f_->c);
    host_->resize(size);
    host_->show();
    // QVERIFY leaves its function with a bare return, which a function returning a reference
    // cannot contain. Inside the lambda a failure is still recorded, but show() carries on.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(host_.get())); }();
    return *host_;
  }
  // Null means that no editor is open, so the tests use this both to find it and to check that it
  // has closed.
  chat::ExpandedComposer* editor() { return host_->findChild<chat::ExpandedComposer*>(); }
  // The inline composer and the expanded editor have separate lists; the parent passed in decides
  // which one is found.
  chat::ComposerMentionList* listIn(QWidget* parent) {
    return parent->findChild<chat::ComposerMentionList*>();
  }
  // Opens the editor through the real button with three lines of text. It can return null when a
  // step fails, so callers check the pointer before using it.
  chat::ExpandedComposer* openEditor() {
    f_->type(QStringLiteral("one\ntwo\nthree"));
    [&] {
      // The click is sent once, so the button must already be where a pointer can hit it; the wait
      // gives the layout time to get there.
      QTRY_VERIFY(pointerReaches(host_->area->expandButton()));
      QVERIFY(clickAsUser(host_->area->expandButton()));
    }();
    chat::ExpandedComposer* e = nullptr;
    // The assignment inside the condition repeats the lookup on every poll, and e keeps the last
    // result. The extra parentheses mark the assignment as intended.
    [&] { QTRY_VERIFY((e = editor()) != nullptr); }();
    return e;
  }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  // The page goes first because it refers to the fixture's controller. Emptying the translation
  // table keeps one test's language out of the next.
  void cleanup() {
    host_.reset();
    f_.reset();
    i18n::setTranslationTable({});
  }

  // A row is 48 high at scale 1.0 and the list may take 30 % of the window. Twelve rows would need
  // 576 but get 0.3 × 600 = 180; two need 96 and fit. Scaled rows stay within 44 and 56: 48 × 0.9
  // = 43.2 becomes 44, and 48 × 1.3 = 62.4 becomes 56. In a window 100 high the share is 30, less
  // than a row, so one whole row of 48 is kept.
  void listHeights_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("height");
    QTest::newRow("twelve rows, 600 high") << 12 << 1.0 << 600 << 180;
    QTest::newRow("two rows") << 2 << 1.0 << 600 << 96;
    QTest::newRow("small text keeps 44") << 1 << 0.9 << 600 << 44;
    QTest::newRow("large text stops at 56") << 1 << 1.3 << 600 << 56;
    QTest::newRow("a very low window keeps a row") << 3 << 1.0 << 100 << 48;
  }
  void listHeights() {
    QFETCH(int, count);
    QFETCH(double, scale);
    QFETCH(int, window);
    QFETCH(int, height);
    QCOMPARE(chat::mentionListHeight(count, scale, window), height);
  }

  void typedAtOpensTheListAndKeysPick() {
    chat::ChatController& c = openGroup(false, 8);
    show(QSize(700, 600));
    chat::ComposerTextField* field = host_->area->textField();
    chat::ComposerMentionList* list = listIn(host_->area);
    // The list widget exists from the start and is merely hidden, so the pointer can be kept for
    // the whole test.
    QVERIFY(list && !list->isVisible());
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("hi @"));
    QTRY_VERIFY(list->isVisible());
    // Everyone, two people, the agent and eight more: twelve rows, 30 % of 600, scrolling.
    QCOMPARE(list->rows().size(), 12);
    QCOMPARE(list->rows().front()->height(), 48);
    // The height is taken from the scroll area's parent, the visible frame, and not from the rows,
    // which together are 576 high.
    QCOMPARE(list->scrollArea()->parentWidget()->height(), 180);
    QVERIFY(list->rows().front()->isHighlighted());
    // The keys go to the text field, which keeps the focus while the list is open. The first row
    // starts highlighted, so two steps lead from everyone past Ann Lee to Bob Stone at index 2.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QVERIFY(list->rows().at(2)->isHighlighted());
    // With the list open, Return picks the highlighted row and adds no line break. The typed "@"
    // is replaced by the name and a trailing space, while "hi " before it stays.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(c.composerText().text(), QStringLiteral("hi @Bob Stone "));
    QCOMPARE(field->toPlainText(), QStringLiteral("hi @Bob Stone "));
    QTRY_VERIFY(!list->isVisible());
    // The entry ties the visible name to the member's id, which the text alone does not carry.
    QCOMPARE(c.mentionEntries(), (QList<chat::MentionEntry>{{"8", "Bob Stone"}}));
  }

  void aTapOnARowPicksIt() {
    chat::ChatController& c = openGroup();
    show(QSize(700, 600));
    // "co" in lower case matches Code Helper and no other member, so exactly one row is left.
    f_->type(QStringLiteral("@co"));
    chat::ComposerMentionList* list = listIn(host_->area);
    QTRY_VERIFY(list->isVisible() && list->rows().size() == 1);
    QTRY_VERIFY(pointerReaches(list->rows().front()));
    QVERIFY(clickAsUser(list->rows().front()));
    QCOMPARE(c.composerText().text(), QStringLiteral("@Code Helper "));
  }

  void noListInAPrivateChat() {
    f_->open();
    show(QSize(700, 600));
    f_->type(QStringLiteral("@"));
    // The list widget exists in this chat too, which is why it can be asked for its visibility;
    // typing "@" just leaves it hidden.
    QVERIFY(!listIn(host_->area)->isVisible());
  }

  // Keys and modifiers travel as int columns and are cast back at the key click. Keypad Enter is a
  // key of its own in Qt, and on macOS Qt reports the Control key as Meta, so the rows are
  // separate cases.
  void theEditorSharesTheDocumentAndSendsWithControlEnter_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::newRow("Control+Return") << int(Qt::ControlModifier) << int(Qt::Key_Return);
    QTest::newRow("Meta+Return") << int(Qt::MetaModifier) << int(Qt::Key_Return);
    QTest::newRow("Control+keypad Enter")
        << int(Qt::ControlModifier | Qt::KeypadModifier) << int(Qt::Key_Enter);
  }
  void theEditorSharesTheDocumentAndSendsWithControlEnter() {
    QFETCH(int, modifiers);
    QFETCH(int, key);
    chat::ChatController& c = openGroup();
    show(QSize(1280, 800));
    chat::ExpandedComposer* e = openEditor();
    QVERIFY(e);
    // This compares pointers: both fields must use the very same document, not two with equal
    // text.
    QCOMPARE(e->field()->document(), host_->area->textField()->document());
    QTRY_VERIFY(e->field()->hasFocus());
    QTest::keyClicks(e->field(), QStringLiteral(" four"));
    QCOMPARE(c.composerText().text(), QStringLiteral("one\ntwo\nthree four"));
    // Without a modifier and with no list open, Return adds a line break and the editor stays. A
    // few lines below, the same key picks from the list because "@ann" has opened it.
    QTest::keyClick(e->field(), Qt::Key_Return);
    QCOMPARE(c.composerText().text(), QStringLiteral("one\ntwo\nthree four\n"));
    QVERIFY(editor());
    // "@" in the editor shows its own list; Enter picks there too.
    QTest::keyClicks(e->field(), QStringLiteral("@ann"));
    QTRY_VERIFY(listIn(e)->isVisible());
    QTest::keyClick(e->field(), Qt::Key_Return);
    QCOMPARE(c.composerText().text(), QStringLiteral("one\ntwo\nthree four\n@Ann Lee "));
    // The pick has closed the list, so this key reaches the submit path. A sent message shows as
    // an emptied text and a closed editor.
    QTest::keyClick(e->field(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!editor());
    QVERIFY(c.composerText().text().isEmpty());
    QVERIFY(!c.isExpandedComposerOpen());
    // The inline field shows the emptied text and takes over again.
    QCOMPARE(host_->area->textField()->toPlainText(), QString());
    // Typing once more shows that the document outlived the editor that shared it and is still
    // connected to the inline field.
    f_->type(QStringLiteral("again"));
    QCOMPARE(host_->area->textField()->toPlainText(), QStringLiteral("again"));
  }

  void controlEnterWaitsForAnInputMethodAndCollapseKeepsTheText() {
    chat::ChatController& c = openGroup();
    show(QSize(1280, 800));
    chat::ExpandedComposer* e = openEditor();
    QVERIFY(e);
    chat::TextEditingValue v = c.composerText().value();
    // A composing range of 0 to 3 covers "one" and stands for an input method still at work. While
    // it is set, Control+Return must neither send nor close; -1 for both ends means that nothing
    // is being composed.
    v.composingStart = 0;
    v.composingEnd = 3;
    c.composerText().setValue(v);
    QTest::keyClick(e->field(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(editor());
    v.composingStart = v.composingEnd = -1;
    c.composerText().setValue(v);
    // Opening again while open does nothing.
    c.composerState().hooks.openExpandedEditor();
    QCOMPARE(host_->findChildren<chat::ExpandedComposer*>().size(), 1);
    // Collapsing closes without sending. The text needs no copying back, as both fields show one
    // document.
    QVERIFY(clickAsUser(e->collapseButton()));
    QTRY_VERIFY(!editor());
    QCOMPARE(c.composerText().text(), QStringLiteral("one\ntwo\nthree"));
    QCOMPARE(host_->area->textField()->toPlainText(), QStringLiteral("one\ntwo\nthree"));
  }

  void theSendButtonFollowsTheLimitsAndTheUpload() {
    chat::ChatController& c = openGroup();
    show(QSize(1280, 800));
    chat::ExpandedComposer* e = openEditor();
    QVERIFY(e && e->sendButton()->isEnabled());
    c.composerState().setUploadingAttachments(true);
    QVERIFY(!e->sendButton()->isEnabled());
    QVERIFY(e->sendButton()->isUploading());
    QVERIFY(e->field()->isReadOnly());
    // The upload is ended before the length check, so that the disabled button below can be due to
    // the text's length alone.
    c.composerState().setUploadingAttachments(false);
    f_->type(QString(100001, u'x'));
    QVERIFY(!e->sendButton()->isEnabled());
    // The keyboard's submit still runs and refuses; the editor stays.
    QTest::keyClick(e->field(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(editor());
  }

  void theLayoutSwitchesAt700() {
    openGroup();
    show(QSize(1280, 800));
    chat::ExpandedComposer* e = openEditor();
    QVERIFY(e);
    QVERIFY(e->isWide());
    // The card is 720 wide when there is room. At 700 it is still a card but shrinks to 652, which
    // leaves 24 on either side; at 699 the editor fills the page. The card's height stays 640 in
    // both wide cases.
    QCOMPARE(e->size(), QSize(720, 640));
    host_->resize(699, 800);
    QTRY_VERIFY(!e->isWide());
    QTRY_COMPARE(e->size(), QSize(699, 800));
    host_->resize(700, 800);
    QTRY_VERIFY(e->isWide());
    QCOMPARE(e->size(), QSize(652, 640));
  }

  void contextMenuSpeaksTheApplicationLanguage() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      // The last round has already destroyed its page, so the old controller can go. The new
      // fixture is created after the look is applied, so that it starts in that look's language.
      f_.reset();
      f_ = std::make_unique<ChatFixture>();
      f_->open();
      show(QSize(700, 600));
      chat::ComposerTextField* field = host_->area->textField();
      f_->type(QStringLiteral("hello"));
      // A scroll area receives its mouse and context menu events through the viewport, so the
      // event is sent there, with the same point in local and in global coordinates.
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10),
                              field->viewport()->mapToGlobal(QPoint(20, 10)));
      QApplication::sendEvent(field->viewport(), &event);
      QMenu* menu = nullptr;
      QTRY_VERIFY((menu = field->findChild<QMenu*>(QStringLiteral("chat_input_context_menu"))));
      QStringList labels;
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) labels << action->text();
      QCOMPARE(labels,
               (QStringList{i18n::tr(u"chat_input_menu_undo"), i18n::tr(u"chat_input_menu_redo"),
                            i18n::tr(u"chat_input_menu_cut"), i18n::tr(u"common_copy"),
                            i18n::tr(u"chat_input_menu_paste"), i18n::tr(u"common_delete"),
                            i18n::tr(u"common_select_all")}));
      // Comparing with i18n::tr() alone would also pass if both sides were untranslated; a literal
      // Chinese label rules that out. Index 4 is the paste entry once separators are left out.
      if (look.locale == u"zh_CN") QCOMPARE(labels.at(4), QStringLiteral("粘贴"));
      menu->findChild<QAction*>(QStringLiteral("select_all"));
      for (QAction* action : menu->actions())
        if (action->objectName() == u"select_all") action->trigger();
      QVERIFY(field->textCursor().hasSelection());
      menu->close();
      // The page is destroyed here because the next round starts by replacing the fixture it
      // refers to.
      host_.reset();
    }
  }

  // The query is trimmed and compared without case against key and name. Spaces alone therefore
  // show everything, "docs" is found only in the key write-docs, and "code" only in the name Code
  // review.
  void selectSheetFiltersAndPicks_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("blank") << "  " << QStringList{"review", "deploy", "write-docs", "lint"};
    QTest::newRow("trimmed, any case") << "  DEP " << QStringList{"deploy"};
    QTest::newRow("by key") << "docs" << QStringList{"write-docs"};
    QTest::newRow("by name") << "code" << QStringList{"review"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
  }
  void selectSheetFiltersAndPicks() {
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    const QList<chat::ToolbarSelectOption> options{{"review", "Code review", false},
                                                   {"deploy", "Deploy", false},
                                                   {"write-docs", "Write documentation", true},
                                                   {"lint", "Lint", false}};
    // The current value has spaces around it and a capital letter, yet must still mark the row
    // whose key is deploy.
    chat::ToolbarSelectSheet sheet(QStringLiteral("Skills"), options, QStringLiteral(" Deploy "));
    sheet.resize(400, 500);
    sheet.show();
    QTest::keyClicks(sheet.searchField(), query);
    QStringList keys;
    for (chat::ToolbarSelectRow* row : sheet.rows())
      keys << row->option().key;
    QCOMPARE(keys, shown);
    QCOMPARE(sheet.emptyText()->isVisible(), shown.isEmpty());
    QStringList picked;
    connect(&sheet, &chat::ToolbarSelectSheet::picked, this,
            [&](const QString& k) { picked << k; });
    // Every visible row is clicked, the disabled one included. For the blank query the picks must
    // be review, deploy and lint, in that order.
    for (chat::ToolbarSelectRow* row : sheet.rows()) {
      // The current skill is known by its display name; the disabled one cannot be picked.
      QCOMPARE(row->isCurrent(), row->option().key == u"deploy");
      QTest::mouseClick(row, Qt::LeftButton);
    }
    QStringList enabled = shown;
    enabled.removeAll(QStringLiteral("write-docs"));
    QCOMPARE(picked, enabled);
  }

  void selectSheetOpensOnceAndHandsThePickOnAfterClosing() {
    f_->open();
    show(QSize(700, 800));
    QStringList picked;
    const QList<chat::ToolbarSelectOption> options{{"a", "Alpha", false}, {"b", "Beta", false}};
    chat::showToolbarSelectSheet(
        host_.get(), "a", [&](QString k) { picked << k; }, options, "T");
    // The second call comes while the first sheet is still open and must not add another one.
    chat::showToolbarSelectSheet(
        host_.get(), "a", [&](QString k) { picked << k; }, options, "T");
    QCOMPARE(host_->findChildren<chat::ToolbarSelectSheet*>().size(), 1);
    auto* sheet = host_->findChild<chat::ToolbarSelectSheet*>();
    QTRY_VERIFY(pointerReaches(sheet->rows().at(1)));
    QVERIFY(clickAsUser(sheet->rows().at(1)));
    // The pick has been handed over by the time the click returns, whereas the sheet's widget may
    // take longer to go, hence the polling below.
    QCOMPARE(picked, QStringList{"b"});
    QTRY_VERIFY(host_->findChildren<chat::ToolbarSelectSheet*>().isEmpty());
  }

  void screens() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      const bool chinese = look.locale == u"zh_CN";
      // The two widths fall on either side of the editor's limit at 700, so both the card and the
      // full page are pictured.
      for (const QSize& size : {QSize(1280, 800), QSize(600, 800)}) {
        host_.reset();
        f_.reset();
        f_ = std::make_unique<ChatFixture>();
        openGroup(chinese);
        PageHost& host = show(size);
        f_->type(QStringLiteral("@"));
        QVERIFY(!grabScreen(&host, QStringLiteral("composer"),
                            screenName(QStringLiteral("composer-mentions"), look), size, look.dark)
                     .isEmpty());
        f_->type(chinese ? QStringLiteral("第一行：把排序移到循环外面。\n第二行：再测一次。\n@李雷 "
                                          "看看内存占用有没有下降。")
                         : QStringLiteral("First: move the sort out of the loop.\nSecond: "
                                          "measure again.\n@Bob Stone please check the memory."));
        // The button's path is tried above; here the editor only has to be there.
        f_->c->composerState().hooks.openExpandedEditor();
        QTRY_VERIFY(editor());
        QTest::qWait(200); // the fade-in
        QVERIFY(!grabScreen(&host, QStringLiteral("composer"),
                            screenName(QStringLiteral("expanded-composer"), look), size, look.dark)
                     .isEmpty());
        // The string holds the whole current text plus a new line with "@", so the picture shows
        // the list over a filled editor.
        f_->type(f_->c->composerText().text() + QStringLiteral("\n@"));
        QVERIFY(!grabScreen(&host, QStringLiteral("composer"),
                            screenName(QStringLiteral("expanded-composer-mentions"), look), size,
                            look.dark)
                     .isEmpty());
      }
      host_.reset();
      // The sheet needs no chat, so it gets a bare window with an overlay host of its own.
      auto window = std::make_unique<QWidget>();
      window->resize(700, 800);
      window->show();
      core::OverlayHost::install(window.get());
      QList<chat::ToolbarSelectOption> skills;
      for (const char* name : {"Code review", "Deploy", "Write documentation", "Lint", "Refactor",
                               "Explain", "Test writer", "Translate", "Summarise"})
        skills.append({QString::fromLatin1(name).toLower(), QString::fromLatin1(name),
                       QByteArray(name) == "Lint"});
      // The pick callback is empty, as no row is chosen here.
      chat::showToolbarSelectSheet(window.get(), "deploy", {}, skills,
                                   chinese ? QStringLiteral("选择技能") : QStringLiteral("Skills"));
      QVERIFY(!grabScreen(window.get(), QStringLiteral("composer"),
                          screenName(QStringLiteral("skill-select-sheet"), look), QSize(700, 800),
                          look.dark)
                   .isEmpty());
      // None of the nine names contains "zz", so the sheet shows its empty state.
      window->findChild<chat::ToolbarSelectSheet*>()->searchField()->setText("zz");
      QVERIFY(!grabScreen(window.get(), QStringLiteral("composer"),
                          screenName(QStringLiteral("skill-select-sheet-empty"), look),
                          QSize(700, 800), look.dark)
                   .isEmpty());
      // Escape must close the sheet by itself, before the window is destroyed at the end of the
      // round.
      QTest::keyClick(window->findChild<chat::ToolbarSelectSheet*>()->searchField(),
                      Qt::Key_Escape);
      QTRY_VERIFY(!window->findChild<chat::ToolbarSelectSheet*>());
    }
  }
};

// The test class is defined in a .cpp file, so its moc output has to be included after it, as the
// next line does.
YORB_TEST(MentionAndExpandedComposerTest)
#include "MentionAndExpandedComposerTest.moc"
