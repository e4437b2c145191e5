// The composer's keys on an open chat: line breaks, the keyboard send, the input-method
// composition, the mention suggestions and the paste shortcut; then the visible-to selection, the
// revoked-text re-edit, the attachment menu's toggle and the focus after a keyboard send.
#include "ChatTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatComposerDelegate.h"
#include "chat/composer/ChatComposerState.h"
#include "core/i18n/Translations.h"

#include <QKeyEvent>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using chat::ComposerKeyInput;
using chat::ComposerKeyKind;

namespace {

// Carries no modifiers. A test that needs Control or Meta held presses it as a key of its own
// first, and releases it with the kind up.
ComposerKeyInput key(int k, ComposerKeyKind kind = ComposerKeyKind::down) {
  ComposerKeyInput in;
  in.key = k;
  in.kind = kind;
  return in;
}

Json member(const QString& id, const QString& name) {
  return Json{
      {"member_id", id.toStdString()}, {"member_type", 1}, {"nickname", name.toStdString()}};
}

} // namespace

class ComposerKeysTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  int sends_ = 0;
  // What the send hook answers: false stands for nothing to send, true for a message sent. The
  // composer uses the answer to decide about the focus.
  bool sendResult_ = false;
  QList<Json> applied_;

  chat::ChatComposerState& state() { return f_->c->composerState(); }
  // True means the composer dealt with the key, false that it goes on to the text field or input
  // method. The same keyState() is passed each time, so a modifier pressed in one call still
  // counts in the next.
  bool press(const ComposerKeyInput& in) {
    return chat::handleComposerKey(in, state().keyState(), state());
  }
  // The hooks only record. The send hook does not clear the text and the mention hook does not
  // insert a name, so what the tests see in the field is the composer's own doing.
  void openWithHooks() {
    f_->open();
    state().hooks.send = [this] {
      ++sends_;
      return sendResult_;
    };
    state().hooks.applyMentionCandidate = [this](const Json& c) { applied_ << c; };
  }

private Q_SLOTS:
  void init() {
    // QtTest runs all slots on one object, so the counters and the answer of the send hook have to
    // be reset along with the fixture.
    f_ = std::make_unique<ChatFixture>();
    sends_ = 0;
    sendResult_ = false;
    applied_.clear();
  }
  void cleanup() { f_.reset(); }

  void enterInsertsALineBreakWithOrWithoutShift() {
    openWithHooks();
    f_->type(QStringLiteral("ab"));
    QVERIFY(press(key(Qt::Key_Return)));
    ComposerKeyInput shifted = key(Qt::Key_Return);
    QVERIFY(press(shifted));
    ComposerKeyInput keypad = key(Qt::Key_Enter);
    keypad.keypad = true;
    QVERIFY(press(keypad));
    // Three presses, three line breaks: the keypad's Enter behaves like Return.
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("ab\n\n\n"));
    QCOMPARE(sends_, 0);
    // The field's own submit action after a handled Enter changes nothing.
    chat::handleComposerSubmitted(state().keyState(), state());
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("ab\n\n\n"));
  }

  void controlOrMetaEnterSends_data() {
    QTest::addColumn<int>("modifier");
    QTest::newRow("control") << int(Qt::Key_Control);
    QTest::newRow("meta") << int(Qt::Key_Meta);
  }
  void controlOrMetaEnterSends() {
    QFETCH(int, modifier);
    openWithHooks();
    // Nothing to send: nothing is sent, nothing inserted, the focus is not restored.
    QVERIFY(!press(key(modifier)));
    // The modifier went on to the field, yet the composer remembered it, so this Return is a send.
    // The hook is called even with an empty text; its answer false is what leaves the focus alone.
    QVERIFY(press(key(Qt::Key_Return)));
    QCOMPARE(sends_, 1);
    QCOMPARE(f_->c->composerText().text(), QString());
    QVERIFY(!f_->c->composerFocus().hasFocus());
    QVERIFY(!f_->c->isInputActive());
    // Something sent: the composer takes the focus back.
    sendResult_ = true;
    f_->type(QStringLiteral("hi"));
    QVERIFY(press(key(Qt::Key_Return)));
    QCOMPARE(sends_, 2);
    // The text is still there because emptying it is left to the send hook, and the one used here
    // does not do so.
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("hi"));
    QVERIFY(f_->c->composerFocus().hasFocus());
    QVERIFY(f_->c->isInputActive());
    // Checks again 300 ms later, so that a delayed change of focus after the send would be
    // noticed.
    f_->h.clock->advance(300);
    QVERIFY(f_->c->composerFocus().hasFocus());
    // Once released, Enter inserts a line break again.
    QVERIFY(!press(key(modifier, ComposerKeyKind::up)));
    QVERIFY(press(key(Qt::Key_Return)));
    QCOMPARE(sends_, 2);
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("hi\n"));
  }

  void enterDuringACompositionGoesToTheInputMethod() {
    openWithHooks();
    chat::TextEditingValue v = chat::caretAtEnd(QStringLiteral("ni"));
    // The range 0 to 2 covers the whole of "ni", so the composition is open and Enter belongs to
    // the input method, which uses it to accept the text.
    v.composingStart = 0;
    v.composingEnd = 2;
    f_->c->composerText().setValue(v);
    QVERIFY(!press(key(Qt::Key_Return)));
    // The field may report a submit for the same Enter. It must not add a line break or send
    // either, or the half-composed text would be disturbed.
    chat::handleComposerSubmitted(state().keyState(), state());
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("ni"));
    QCOMPARE(sends_, 0);
  }

  void mentionSuggestionsTakeTheArrowsAndEnter() {
    openWithHooks();
    f_->type(QStringLiteral("@"));
    // Three candidates with the last one, index 2, highlighted. Down therefore wraps to 0, and Up
    // from there wraps back to 2, so Enter picks the candidate with id 3.
    state().setMentionSuggestions(true, {Json{{"id", 1}}, Json{{"id", 2}}, Json{{"id", 3}}}, 2);
    QVERIFY(press(key(Qt::Key_Down)));
    QCOMPARE(state().highlightedMention(), 0);
    QVERIFY(press(key(Qt::Key_Up)));
    QCOMPARE(state().highlightedMention(), 2);
    QVERIFY(press(key(Qt::Key_Return)));
    QCOMPARE(applied_, (QList<Json>{Json{{"id", 3}}}));
    // Enter was used up by the suggestion: no line break follows the @, and nothing is sent.
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("@"));
    QCOMPARE(sends_, 0);
    // Without suggestions the arrows go on to the field.
    state().setMentionSuggestions(false, {});
    QVERIFY(!press(key(Qt::Key_Up)));
    QVERIFY(!press(key(Qt::Key_Down)));
  }

  void thePasteShortcutIsAlwaysTheComposers() {
    openWithHooks();
    int pastes = 0;
    state().hooks.pasteFromClipboard = [&] { ++pastes; };
    // Goes through composerKeyInput() with a real key event, since the paste flag is worked out
    // there from the key and its modifier and not set by key().
    const QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(chat::composerKeyInput(paste).isPaste);
    QVERIFY(press(chat::composerKeyInput(paste)));
    QCOMPARE(pastes, 1);
    // A plain V, and every other key but Enter and the arrows, goes on to the field.
    QVERIFY(!press(chat::composerKeyInput(QKeyEvent(QEvent::KeyPress, Qt::Key_V, {}))));
    QVERIFY(!press(key(Qt::Key_A)));
    // An Enter that repeats because it is held down is not handled, unlike the first press.
    QVERIFY(!press(key(Qt::Key_Return, ComposerKeyKind::repeat)));
  }

  void visibleToSelectionKeepsTapOrder() {
    f_->openAs(QStringLiteral("group"));
    f_->c->setMembers({member("7", "Ann"), member("8", "Bob"), member("9", "Cy")});
    // The blanks are trimmed, so this is the same member as "7" below. The taps give 7, 8, 9; the
    // fourth removes 7, and the fifth adds it again at the end: 8, 9, 7.
    state().toggleVisibleToMember(QStringLiteral(" 7 "));
    state().toggleVisibleToMember(QStringLiteral("8"));
    state().toggleVisibleToMember(QStringLiteral("9"));
    state().toggleVisibleToMember(QStringLiteral("7"));
    QVERIFY(!state().visibleToFlagFor(QStringLiteral("7")).value());
    state().toggleVisibleToMember(QStringLiteral("7"));
    QCOMPARE(state().visibleToSelection(), (QStringList{"8", "9", "7"}));
    QVERIFY(state().visibleToFlagFor(QStringLiteral("7")).value());
    // The translation table is shared by the whole program, so it is saved here and put back after
    // the names have been compared.
    const i18n::TranslationTable saved = i18n::translationTable();
    i18n::setTranslationTable({{QStringLiteral("common_names_separator"), QStringLiteral("、")}});
    QCOMPARE(state().visibleToNames(), QStringLiteral("Bob、Cy、Ann"));
    i18n::setTranslationTable(saved);
    // An empty id can never be chosen.
    state().toggleVisibleToMember(QStringLiteral("  "));
    QCOMPARE(state().visibleToSelection().size(), 3);
    // Clearing the selection also closes the picker, so it is opened first to make that visible.
    state().setVisibleToPickerOpen(true);
    state().clearVisibleToSelection();
    QVERIFY(state().visibleToSelection().isEmpty());
    QVERIFY(!state().visibleToPickerOpen());
    QVERIFY(!state().visibleToFlagFor(QStringLiteral("8")).value());
  }

  void reeditReplacesTheHalfTypedText() {
    f_->open();
    f_->type(QStringLiteral("half typed"));
    // With no revoked text stored, the re-edit must leave what the user has typed.
    state().reeditRevokedMessage();
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("half typed"));
    state().setRevokedText(QStringLiteral("the revoked text"));
    state().reeditRevokedMessage();
    QCOMPARE(f_->c->composerText().text(), QStringLiteral("the revoked text"));
    // The new text has 16 characters, so the caret stands at its end.
    QCOMPARE(f_->c->composerText().value().selectionBase, 16);
    // The stored text is used up by the re-edit, so a second one would have nothing to put over
    // later typing.
    QVERIFY(state().revokedText().isEmpty());
  }

  void theMenuToggleWaitsForAnUpload() {
    f_->open();
    // The composer has the focus at the start, so that opening the menu has one to take away.
    f_->c->composerFocus().requestFocus();
    state().setUploadingAttachments(true);
    state().toggleAttachmentMenu();
    QVERIFY(!f_->c->attachmentMenuOpen());
    state().setUploadingAttachments(false);
    state().toggleAttachmentMenu();
    // Open, and the focus it took away did not close it again.
    QVERIFY(f_->c->attachmentMenuOpen());
    QVERIFY(!f_->c->composerFocus().hasFocus());
    state().toggleAttachmentMenu();
    QVERIFY(!f_->c->attachmentMenuOpen());
  }

  void forwardingNothingShowsTheHint() {
    f_->open();
    int forwards = 0;
    QStringList forwarded;
    state().hooks.forwardSelectedMessages = [&](const QList<im::MessageModel>& list, bool merged) {
      ++forwards;
      for (const im::MessageModel& m : list)
        forwarded << m.msgId;
      QVERIFY(merged);
    };
    ToastCapture toasts;
    // Nothing is selected, so the forward hook is not called and the only effect is the toast.
    state().forwardSelected(true);
    QCOMPARE(forwards, 0);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_forward_select_hint"), false}));
    // Selected in any order, forwarded oldest first; one still sending stays behind.
    const auto add = [&](const QString& id, qint64 at, const QString& status) {
      im::MessageModel m;
      m.msgId = id;
      m.senderId = QStringLiteral("7");
      m.content = QStringLiteral("text ") + id;
      m.createdAt = at;
      m.status = status;
      f_->add(m);
    };
    add(QStringLiteral("1"), 1000, QStringLiteral("success"));
    add(QStringLiteral("2"), 2000, QStringLiteral("sending"));
    add(QStringLiteral("3"), 3000, QStringLiteral("success"));
    f_->c->rebuildMessageView();
    // Read after the rebuild, so that the list holds the three messages just added.
    const auto& shown = f_->c->messageView().messages;
    // All three are selected, starting from the last index. The result 1, 3 therefore shows both
    // rules: the order comes from the messages and not from the taps, and message 2 is left out
    // because it is still sending.
    f_->c->enterSelectionMode(shown.at(2));
    f_->c->toggleSelected(shown.at(1));
    f_->c->toggleSelected(shown.at(0));
    state().forwardSelected(true);
    QCOMPARE(forwards, 1);
    QCOMPARE(forwarded, (QStringList{"1", "3"}));
  }
};

YORB_TEST(ComposerKeysTest)
#include "ComposerKeysTest.moc"
