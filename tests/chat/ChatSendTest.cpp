// The composer's send, on the chat's own clock: what is refused without a word, the refusals with
// a toast (a second text within 1.2 s, a text over 100000 code points), attachments passing the
// text checks, and what a text send clears, focuses and scrolls.
#include "ChatTestSupport.h"
#include "FakeScrollSurface.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatComposerDelegate.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

namespace {

im::MessageModel message(const QString& id, qint64 at) {
  im::MessageModel m;
  m.msgId = id;
  m.sessionId = QStringLiteral("s1");
  m.senderId = QStringLiteral("42");
  m.senderType = 1;
  m.msgType = 1;
  m.content = QStringLiteral("text of ") + id;
  m.createdAt = at;
  return m;
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so every row starts with its own
// fixture: no earlier text counts for the interval, and the drafts and the message list start
// afresh.
class ChatSendTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;

  chat::ChatController& openConnected() {
    chat::ChatController& c = f_->open();
    f_->h.clock->advance(0);
    // QVERIFY leaves its function with a bare return, which would not compile in one that returns
    // a reference. The void lambda, called on the spot, takes that return; a failed connection is
    // recorded, but the caller still goes on.
    [&] { QVERIFY(f_->h.connectAndAuthenticate()); }();
    return c;
  }
  // The send_msg frames written so far.
  std::vector<Json> sends() {
    // Collected afresh from all the records at each call, so the QTRY macros can poll it until a
    // frame turns up.
    std::vector<Json> out;
    for (const auto& record : f_->h.records)
      for (const Json& frame : record->sent("send_msg"))
        out.push_back(frame);
    return out;
  }
  // True means the composer accepted the text, not that its frame is written yet; tests that
  // expect a frame therefore poll sends().
  bool sendText(const QString& text) {
    f_->type(text);
    return f_->c->submitComposer();
  }

private Q_SLOTS:
  void init() { f_ = std::make_unique<ChatFixture>(); }
  void cleanup() { f_.reset(); }

  void nothingToSendIsRefusedSilently_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("an input method composes") << "ime";
    QTest::newRow("attachments are uploading") << "uploading";
    QTest::newRow("only blanks") << "blank";
    QTest::newRow("no session") << "session";
  }
  void nothingToSendIsRefusedSilently() {
    QFETCH(QString, why);
    ToastCapture toasts;
    if (why == u"session")
      f_->make(QVariantMap{{"title", "nobody"}}).onInit();
    else
      openConnected();
    chat::ChatController& c = *f_->c;
    chat::TextEditingValue value =
        chat::caretAtEnd(why == u"blank" ? QStringLiteral("  \n\t ") : QStringLiteral("hello"));
    if (why == u"ime") {
      // Marks the last two letters of "hello" as still being composed.
      value.composingStart = 3;
      value.composingEnd = 5;
    }
    c.composerText().setValue(value);
    if (why == u"uploading") c.setUploadingAttachments(true);
    QVERIFY(!c.submitComposer());
    QCOMPARE(toasts.size(), 0);
    // Compares the whole value, not just the text: a refusal must leave the caret and the
    // composing range as they were.
    QCOMPARE(c.composerText().value(), value);
    // A frame that must not come cannot be polled for, so the clock first runs 500 ms to let a
    // delayed send show itself.
    f_->h.clock->advance(500);
    QVERIFY(sends().empty());
  }

  void aSecondTextWithinTheIntervalIsRefused_data() {
    QTest::addColumn<qint64>("gapMicros");
    QTest::addColumn<bool>("sent");
    QTest::newRow("1.1 s later") << qint64(1100000) << false;
    QTest::newRow("1 µs short of 1.2 s") << qint64(1199999) << false;
    QTest::newRow("1.2 s later") << qint64(1200000) << true;
    // The elapsed time is negative here and so below 1.2 s; a bare "less than" test would refuse
    // texts until the clock had caught up.
    QTest::newRow("the clock set back an hour") << qint64(-3600000000) << true;
  }
  void aSecondTextWithinTheIntervalIsRefused() {
    QFETCH(qint64, gapMicros);
    QFETCH(bool, sent);
    openConnected();
    ToastCapture toasts;
    const qint64 t0 = f_->h.clock->nowMicros();
    // Pinned to the microsecond, so that the gap between the two sends is exactly the row's;
    // advance() counts in milliseconds and could not stop at 1199999 µs.
    f_->h.clock->setFixedMicros(t0);
    QVERIFY(sendText(QStringLiteral("first")));
    f_->h.clock->setFixedMicros(t0 + gapMicros);
    QCOMPARE(sendText(QStringLiteral("second")), sent);
    QCOMPARE(f_->c->composerText().text(), sent ? QString() : QStringLiteral("second"));
    QCOMPARE(toasts.size(), sent ? 0 : 1);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    if (!sent) QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_send_too_fast"), true}));
    QTRY_COMPARE_WITH_TIMEOUT(int(sends().size()), sent ? 2 : 1, 2000);
  }

  void aTextOverTheLimitIsRefused_data() {
    QTest::addColumn<int>("codePoints");
    QTest::addColumn<bool>("sent");
    // The limit itself still passes. This text is 200000 UTF-16 units long, so a check on
    // QString::size() would already refuse it.
    QTest::newRow("100000 emoji") << 100000 << true;
    QTest::newRow("100001 emoji") << 100001 << false;
  }
  void aTextOverTheLimitIsRefused() {
    QFETCH(int, codePoints);
    QFETCH(bool, sent);
    openConnected();
    ToastCapture toasts;
    // Each emoji is two UTF-16 code units and one code point.
    const QString text = QString::fromUtf8("😀").repeated(codePoints);
    QCOMPARE(sendText(text), sent);
    // A refused text stays in the composer whole, 200002 units for the second row.
    QCOMPARE(f_->c->composerText().text().size(), sent ? 0 : text.size());
    QCOMPARE(toasts.size(), sent ? 0 : 1);
    if (!sent) QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_send_too_long"), true}));
    QTRY_COMPARE_WITH_TIMEOUT(int(sends().size()), sent ? 1 : 0, 5000);
  }

  void theFocusComesBackAfterASendUntilTheUserDismissesIt() {
    chat::ChatController& c = openConnected();
    QVERIFY(sendText(QStringLiteral("hello")));
    // The send button took the focus.
    c.composerFocus().setHasFocus(false);
    c.composer().refocusAfterSend();
    QVERIFY(c.composerFocus().hasFocus());
    // Dismissed at once: neither the next frame nor the 300 ms timer brings it back.
    c.dismissComposerFocus();
    // Runs past both later attempts; a check before 300 ms would miss the timer's.
    f_->h.clock->advance(400);
    QVERIFY(!c.composerFocus().hasFocus());
  }

  void attachmentsWithoutTextPassTheTextChecks() {
    chat::ChatController& c = openConnected();
    ToastCapture toasts;
    // This text starts the 1.2 s interval. The submit below comes 10 ms later with an empty
    // composer, so the interval check or the blank check would refuse it if either applied to
    // attachments.
    QVERIFY(sendText(QStringLiteral("a text")));
    c.startReply(message(QStringLiteral("m1"), 1766200000000));
    c.setVisibleToSelection({QStringLiteral("7")});
    chat::ChatPendingAttachment file;
    file.fileName = QStringLiteral("a.txt");
    file.bytes = "abc";
    c.setStagedAttachments({file});
    f_->h.clock->advance(10);
    // Accepted although the upload fails later: the result tells only that the submit was taken.
    QVERIFY(c.submitComposer());
    // No text check refused it: the only toast is the upload's (there is no object store here).
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"oss_upload_failed"));
    // The upload owns the staged files; the reply and the visible-to choice go with it.
    QCOMPARE(c.stagedAttachments().size(), 1);
    QVERIFY(!c.replyTarget());
    QVERIFY(c.visibleToSelection().isEmpty());
  }

  void aTextSendClearsFocusesAndScrollsToTheNewMessage() {
    chat::ChatController& c = openConnected();
    for (int i = 0; i < 30; ++i)
      f_->add(message(QStringLiteral("m%1").arg(i), 1766200000000 + i));
    FakeScrollSurface surface(c);
    // Goes to the bottom first and then wheels away, so the list is known to be unpinned and only
    // the send can pin it again.
    c.viewport().requestScrollToBottom(true);
    f_->h.clock->advance(50);
    surface.wheelTo(100);
    f_->h.clock->advance(50);
    QVERIFY(!c.viewport().isPinnedToBottom());

    c.startReply(message(QStringLiteral("m3"), 1766200000003));
    // The reply is typed next; the focus is dropped again, so that the send is seen to take it.
    QVERIFY(c.composerFocus().hasFocus());
    c.composerFocus().unfocus();
    // The blanks around 7 must be trimmed: the choice is looked up as "7" below, and the frame
    // carries "7" too.
    c.setVisibleToSelection({QStringLiteral(" 7 "), QStringLiteral("9")});
    QVERIFY(c.visibleToChosen(QStringLiteral("7")).value());
    c.setVisibleToPickerOpen(true);
    f_->type(QStringLiteral("  hello there  "));
    f_->h.clock->advance(2000);
    // The draft has to be in the store before the send, or the check for an empty one afterwards
    // would prove nothing. It keeps the blanks that the sent content loses.
    QTRY_COMPARE_WITH_TIMEOUT(f_->stored(QStringLiteral("chat_draft_1001_s1")).value_or(QString()),
                              QStringLiteral("  hello there  "), 2000);
    QVERIFY(!c.composerFocus().hasFocus());

    QVERIFY(c.submitComposer());
    QTRY_COMPARE_WITH_TIMEOUT(int(sends().size()), 1, 2000);
    const Json payload = sends().front()["payload"];
    QCOMPARE(payload.value("content", ""), std::string("hello there"));
    QCOMPARE(payload.value("quoted_message_id", ""), std::string("m3"));
    QCOMPARE(payload["visible_to"], (Json{"7", "9"}));
    QCOMPARE(c.composerText().text(), QString());
    QVERIFY(!c.replyTarget());
    QVERIFY(c.visibleToSelection().isEmpty());
    QVERIFY(!c.visibleToChosen(QStringLiteral("7")).value());
    QVERIFY(!c.bindableVisibleToPickerOpen().value());
    QVERIFY(c.composerFocus().hasFocus());
    // A removed key and a stored empty text both count as a cleared draft.
    QTRY_COMPARE_WITH_TIMEOUT(f_->stored(QStringLiteral("chat_draft_1001_s1")).value_or(QString()),
                              QString(), 2000);

    // The list goes to the new message 100 ms after the send, animated.
    f_->h.clock->advance(99);
    QVERIFY(!c.viewport().isPinnedToBottom());
    f_->h.clock->advance(1);
    QVERIFY(c.viewport().isPinnedToBottom());
    // Counted just before the frames run, so the difference of one is the scroll that the send
    // caused.
    const int animations = surface.animations;
    f_->h.clock->advance(2 * chat::ChatViewportDelegate::kFrameMs);
    QCOMPARE(surface.animations, animations + 1);
    QVERIFY(surface.atEnd());
  }
};

// The .moc include below is needed because a Q_OBJECT class is declared in a .cpp file.
YORB_TEST(ChatSendTest)
#include "ChatSendTest.moc"
