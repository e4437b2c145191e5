// The introduction's tools as a user meets them on the agent edit page: the expand button opens the
// editor over the page (a panel from 700 logical pixels, the whole window below), its insert
// button opens the id picker over it, a query filters the friends and agents, a row inserts the
// mention, and whatever was typed in the editor is in the page's field after the backdrop closed
// it. The picker's empty and no-match texts; the screens of the editor and the picker.
#include "AgentEditFixture.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "agents/ui/AgentEditPage.h"
#include "agents/ui/IntroductionEditor.h"
#include "core/ui/OverlayHost.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;

namespace {

// Returns the first descendant of a visible overlay entry that has this object name and the type
// T. With no host, or no match, the answer is null, so the tests use it both to wait for a widget
// and to assert that one is absent. findChild looks below the entry, so the entry's own name does
// not match.
template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  QList<QWidget*> entries = overlay->entries();
  // The newest route first: the picker over the editor.
  for (auto it = entries.crbegin(); it != entries.crend(); ++it)
    if ((*it)->isVisible())
      if (T* found = (*it)->findChild<T*>(name)) return found;
  return nullptr;
}

// Hidden entries are left out, and a missing host counts as 0. With the picker over the editor the
// result is 2; after a row is chosen it is 1, and after the backdrop closed the editor it is 0.
int openRoutes() {
  int n = 0;
  if (core::OverlayHost* overlay = core::OverlayHost::root())
    for (QWidget* entry : overlay->entries())
      if (entry->isVisible()) ++n;
  return n;
}

// The id is read as Latin-1 and the name as UTF-8, so a name may hold any script. An empty name
// gives an agent that can be told apart by its id alone, as a2 in seed().
agents::Agent agent(const char* id, const char* name) {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QString::fromUtf8(name);
  return a;
}

// The keys go to whichever widget holds the focus, not to a named one. A caller therefore clicks
// the field or waits for its focus first, and a test that types also proves that the focus went
// where the user expects it.
void type(const QString& text) {
  QTest::keyClicks(QApplication::focusWidget(), text);
}

} // namespace

class AgentEditToolsTest : public QObject {
  Q_OBJECT
private:
  // The fixture is given a raw pointer to this service, and the page works on the fixture's
  // controller. The members are declared in that order, so destruction runs the other way: window,
  // fixture, service.
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<test::AgentEditFixture> f_;
  std::unique_ptr<QWidget> window_;
  // Owned by window_ through the widget tree. It dangles once window_ is reset, which is why
  // cleanup() clears it right after.
  agents::AgentEditPage* page_ = nullptr;

  // Builds a new window with the page filling it, without margins, so the size passed in is the
  // size the page lays itself out for. The page reads the controller of the current fixture, so f_
  // must be set, and filled if the text matters, before this call.
  void showPage(QSize size) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new agents::AgentEditPage(f_->c(), {}, nullptr, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    // The editor and the picker open as entries of the overlay host; onOverlay() and openRoutes()
    // look through this host, so it has to be in place before a button is pressed.
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  template <class T = QWidget> T* onPage(const char* name) const {
    return page_->findChild<T*>(QString::fromLatin1(name));
  }
  // u1 has both a nickname and a remark name, and the tests expect the remark, "Ann Lee", in the
  // search and in the mention. u3 and a2 have no name at all, and a3 is a shared agent, so the
  // picker's lists are covered with their nameless cases. It may be called while the picker is
  // open.
  void seed() {
    contacts::Friend ann = test::friendNamed(QStringLiteral("u1"), QStringLiteral("Ann"));
    ann.remarkName = QStringLiteral("Ann Lee");
    f_->friends = {ann, test::friendNamed(QStringLiteral("u2"), QString::fromUtf8("小明")),
                   test::friendNamed(QStringLiteral("u3"), QString())};
    agents_->agents = QList<agents::Agent>{agent("a1", "Research notes"), agent("a2", "")};
    agents_->sharedAgents = QList<agents::Agent>{agent("a3", "Writer")};
  }
  // Waits for the editor's fade to end, so a grab sees it as the user does.
  static bool editorShown() {
    // Null until the route is there, and the checks below stop at null, so this can be polled from
    // the moment the expand button was pressed.
    auto* editor = onOverlay(QStringLiteral("introductionEditor"));
    return editor && test::pointerReaches(editor) && !editor->parentWidget()->graphicsEffect();
  }

private Q_SLOTS:
  void initTestCase() { test::applyScreenLook({}); }
  void init() {
    agents_ = std::make_unique<agents::AgentService>();
    f_ = std::make_unique<test::AgentEditFixture>(agents_.get());
  }
  void cleanup() {
    // The page goes first, because it refers to the fixture's controller, and the fixture goes
    // before the service it was given.
    window_.reset();
    page_ = nullptr;
    f_.reset();
    agents_.reset();
    test::applyScreenLook({});
  }

  void introductionToolsAsAUser() {
    seed();
    showPage(QSize(1280, 800));
    QVERIFY(test::clickAsUser(onPage("agent_name_field")));
    type(QStringLiteral("Scout"));
    QCOMPARE(f_->c().profile.nameController.text(), QStringLiteral("Scout"));
    QVERIFY(test::clickAsUser(onPage("agent_introduction_field")));
    type(QStringLiteral("hello"));

    QVERIFY(test::clickAsUser(onPage("agent_introduction_expand_button")));
    QTRY_VERIFY(editorShown());
    auto* field = onOverlay<QTextEdit>(QStringLiteral("agent_introduction_expanded_field"));
    QCOMPARE(field->toPlainText(), QStringLiteral("hello"));
    // The focus arrives some time after the editor is visible. Typing before that would send the
    // text to another widget.
    QTRY_VERIFY(QApplication::focusWidget() == field);
    // The caret is put at the end by hand, so " world" follows "hello" wherever the opening editor
    // left the caret.
    QTextCursor end = field->textCursor();
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);
    type(QStringLiteral(" world"));
    // The editor is still open here: the page's field follows the typing and does not wait for the
    // editor to close.
    QCOMPARE(onPage<QPlainTextEdit>("agent_introduction_field")->toPlainText(),
             QStringLiteral("hello world"));

    QVERIFY(test::clickAsUser(onOverlay(QStringLiteral("agent_insert_id_button_expanded"))));
    QTRY_VERIFY(test::pointerReaches(onOverlay(QStringLiteral("contact_picker_item_u1"))));
    QCOMPARE(openRoutes(), 2);
    QVERIFY(onOverlay(QStringLiteral("agent_picker_item_a3")));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(),
                 QStringLiteral("contact_agent_picker_search_field"));
    // Matches "Ann Lee" in spite of the case. The names 小明 and "Research notes" do not contain it,
    // so the rows of u2 and a1 go while that of u1 stays to be pressed.
    type(QStringLiteral("LEE"));
    QTRY_VERIFY(!onOverlay(QStringLiteral("contact_picker_item_u2")));
    QVERIFY(!onOverlay(QStringLiteral("agent_picker_item_a1")));
    QVERIFY(test::clickAsUser(onOverlay(QStringLiteral("contact_picker_item_u1"))));
    QTRY_COMPARE(openRoutes(), 1);
    // The mention is inserted at the caret with the shown name and one space after it, so the next
    // typed character does not run into the name.
    QCOMPARE(field->toPlainText(), QStringLiteral("hello world @Ann Lee "));
    // Typing goes on after the mention.
    QTRY_VERIFY(QApplication::focusWidget() == field);
    type(QStringLiteral("!"));
    QCOMPARE(field->toPlainText(), QStringLiteral("hello world @Ann Lee !"));

    // The backdrop beside the panel closes the editor; the page has the text.
    QVERIFY(test::clickAsUser(window_.get(), QPoint(8, 400)));
    QTRY_COMPARE(openRoutes(), 0);
    QCOMPARE(onPage<QPlainTextEdit>("agent_introduction_field")->toPlainText(),
             QStringLiteral("hello world @Ann Lee !"));
    // The field shows names, but the saved text carries ids: "@Ann Lee" becomes "@u1", and the
    // text around it, with the space before the exclamation mark, is kept.
    QCOMPARE(f_->c().introductionForSave(), QStringLiteral("hello world @u1 !"));

    // The page's own insert button puts the mention at the field's caret.
    QVERIFY(test::clickAsUser(onPage("agent_insert_id_button")));
    QTRY_VERIFY(test::pointerReaches(onOverlay(QStringLiteral("agent_picker_item_a2"))));
    QVERIFY(test::clickAsUser(onOverlay(QStringLiteral("agent_picker_item_a2"))));
    QTRY_COMPARE(openRoutes(), 0);
    // The caret stood at the end, so the mention follows "!" directly. a2 has no name and is still
    // saved by its id, and the saved text ends with that id, without a space.
    QCOMPARE(f_->c().introductionForSave(), QStringLiteral("hello world @u1 !@a2"));
  }

  // One label serves two cases: no friends or agents at all, and a query that matches none of
  // them. The object name is the same in both, so the text is what tells them apart. The expected
  // texts are translation keys.
  void pickerEmptyAndNoMatch() {
    showPage(QSize(1280, 800));
    QVERIFY(test::clickAsUser(onPage("agent_insert_id_button")));
    QTRY_VERIFY(onOverlay(QStringLiteral("idPickerEmpty")));
    QCOMPARE(onOverlay<QLabel>(QStringLiteral("idPickerEmpty"))->text(),
             QStringLiteral("ai_agent_insert_id_empty"));
    // Filled while the picker is open, so the rows must come from the changed lists without
    // reopening it. The row waited for is u3, which shows that a friend without a name is listed
    // too.
    seed();
    // The lists changed under the open sheet.
    QTRY_VERIFY(onOverlay(QStringLiteral("contact_picker_item_u3")));
    type(QStringLiteral("zz"));
    QTRY_VERIFY(onOverlay(QStringLiteral("idPickerEmpty")));
    QCOMPARE(onOverlay<QLabel>(QStringLiteral("idPickerEmpty"))->text(),
             QStringLiteral("conversations_no_match"));
  }

  // The name field counts code points: 100 emoji fit.
  void nameFieldTakesHundredEmoji() {
    showPage(QSize(1280, 800));
    QVERIFY(test::clickAsUser(onPage("agent_name_field")));
    const QString emoji = QString::fromUtf8("😀");
    QApplication::clipboard()->setText(emoji.repeated(120));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    // Each of these emoji takes two UTF-16 units, so the 100 that are kept have a QString length
    // of 200. A limit on that length would have stopped at 50 emoji. The other 20 pasted ones are
    // cut.
    QCOMPARE(f_->c().profile.nameController.text(), emoji.repeated(100));
    QCOMPARE(onPage<QLineEdit>("agent_name_field")->text(), emoji.repeated(100));
  }

  void screens() {
    seed();
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800), QSize(600, 800)}) {
        // Replaces the controller with its text for every look and size. This destroys the former
        // fixture, so the window of the round before must already be gone; the reset at the end of
        // the loop sees to that.
        f_ = std::make_unique<test::AgentEditFixture>(agents_.get(), false);
        // The friends live in the fixture, so a new one starts without those set before the loop.
        seed();
        f_->c().profile.nameController.setText(QStringLiteral("Research notes"));
        f_->c().profile.introductionController.setText(
            look.locale == u"en_US"
                ? QStringLiteral("Reads the papers you send and answers with a short summary.\n\n"
                                 "Ask @Ann Lee before sharing drafts.")
                : QString::fromUtf8(
                      "阅读你发来的论文，并给出简短的摘要。\n\n分享草稿之前先问问 @Ann Lee。"));
        showPage(size);
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agent-edit-page"), look), size,
                                  look.dark)
                     .isEmpty());
        QVERIFY(test::clickAsUser(onPage("agent_introduction_expand_button")));
        QTRY_VERIFY(editorShown());
        // The boundary belongs to the panel: the widths 1280 and 700 give a panel, while 600 gives
        // the editor the whole window.
        QCOMPARE(
            onOverlay<agents::IntroductionEditor>(QStringLiteral("introductionEditor"))->isPanel(),
            size.width() >= 700);
        QVERIFY(
            !test::grabScreen(window_.get(), "agents",
                              test::screenName(QStringLiteral("agent-introduction-editor"), look),
                              size, look.dark)
                 .isEmpty());
        QVERIFY(test::clickAsUser(onOverlay(QStringLiteral("agent_insert_id_button_expanded"))));
        // Waits until the row can be pressed, so the picture is not taken while the picker is
        // still covered or on its way in.
        QTRY_VERIFY(test::pointerReaches(onOverlay(QStringLiteral("agent_picker_item_a3"))));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agent-id-picker"), look), size,
                                  look.dark)
                     .isEmpty());
        window_.reset();
      }
    }
  }
};

// The class with Q_OBJECT is defined in this .cpp, so the .moc include below is needed for its
// meta object and for the test slots to be found.
YORB_TEST(AgentEditToolsTest)
#include "AgentEditToolsTest.moc"
