// The message body's text rules: the cut preview of very long texts, a streaming reply from the
// pending indicator to Markdown, JSON replies, cards, attachments, quotes and the double-tap rule.
#include "FakeImScheduler.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "chat/MessageBodyState.h"
#include "core/async/Awaiters.h"
#include "im/messages/StreamingTextStore.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ChatMarkdownRenderMode.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

#include <vector>

using namespace yorb;
using namespace yorb::chat;
using Store = im::StreamingTextStore;

namespace {

// Ids unique to each test row: the streaming store and the Markdown cache are process-wide.
QString uniqueId(const char* name) {
  // A test without data rows has a null data tag, which becomes an empty string here, so its ids
  // simply contain two dashes in a row.
  return QStringLiteral("body-") + QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
         QString::fromLatin1(QTest::currentDataTag()) + u'-' + QString::fromLatin1(name);
}

// Only the id, text and streaming flag are set; tests that need a quote, attachments or a growth
// callback fill in those fields themselves.
MessageBodyInputs inputs(QString id, QString text, bool streaming = false) {
  MessageBodyInputs in;
  in.messageId = std::move(id);
  in.displayText = std::move(text);
  in.streaming = streaming;
  return in;
}

// A loader that must not be asked.
MessageBodyState::QuotedLoader noLoad() {
  // The co_return after qFatal is what makes this lambda a coroutine. Without it the body would be
  // an ordinary function that returns no task.
  return [](QString) -> core::Task<std::optional<im::MessageModel>> {
    qFatal("unexpected quote read");
    co_return std::nullopt;
  };
}

// A reply that names HTML tags in its prose, around a list, a formula and a fence.
const QString kHtmlReply = QStringLiteral(
    "Wrap the form in a <div> and end each line with <br>; a <script>alert(1)</script> in a "
    "reply is never run.\n\n- one\n- two\n\n$$\nE = mc^2\n$$\n\n```js\nconsole.log(1);\n```");

// The node types of a tree, in document order, and the texts of its text nodes joined.
struct TreeShape {
  QList<int> types;
  QString text;
};
// Walks the tree with its own stack instead of recursion. Children are pushed last to first so
// that the first one is popped next, which gives document order: a root holding a list and then a
// paragraph yields root, list, the list's items, paragraph. The stack points into the tree, so the
// tree must stay alive during the call.
TreeShape shapeOf(const richtext::ChatMarkdownNode& root) {
  TreeShape shape;
  std::vector<const richtext::ChatMarkdownNode*> pending{&root};
  while (!pending.empty()) {
    const richtext::ChatMarkdownNode* node = pending.back();
    pending.pop_back();
    shape.types.append(int(node->type()));
    if (node->type() == richtext::ChatMarkdownNodeType::text)
      shape.text += node->stringAttr(QStringLiteral("text"));
    for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
      pending.push_back(&*it);
  }
  return shape;
}

} // namespace

// Each test drives a MessageBodyState through its inputs, through update() and, for streamed
// replies, through the store entry with the same message id. Time in the store is moved by hand
// with flush(), while quote reads run on the real event loop.
class MessageBodyStateTest : public QObject {
  Q_OBJECT

  std::shared_ptr<test::FakeImScheduler> clock_ = std::make_shared<test::FakeImScheduler>();
  // The store hands appended text on only after its flush delay, so a test calls this between
  // appendText() and checking the body.
  void flush() { clock_->advance(Store::kFlushMs); }

private Q_SLOTS:
  void initTestCase() { Store::setScheduler(clock_); }
  // The store's scheduler is static and would outlive this class, so the fake clock is taken out
  // again for tests that run later.
  void cleanupTestCase() { Store::setScheduler(nullptr); }

  // Texts over 100000 UTF-16 units are cut to the first 2000. A kept value of -1 marks a row that
  // must not be cut.
  void tooLongTextShowsACutPreview_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kept");
    QTest::newRow("plain") << QString(150000, u'a') << 2000;
    // The emoji is a surrogate pair at units 1999 and 2000. A cut at 2000 would keep only its
    // first half, so the preview stops at 1999.
    QString pair = QString(1999, u'b') + QStringLiteral("😀") + QString(120000, u'c');
    QTest::newRow("pair across the cut") << pair << 1999;
    // Exactly at the limit is still rendered.
    QTest::newRow("at the limit") << QString(100000, u'd') << -1;
  }
  void tooLongTextShowsACutPreview() {
    QFETCH(QString, text);
    QFETCH(int, kept);
    MessageBodyState body(inputs(uniqueId("m"), text), noLoad());
    // Only the displayed text is shortened; the full text stays available.
    QCOMPARE(body.fullText(), text);
    if (kept < 0) {
      QVERIFY(!body.tooLong());
      QCOMPARE(body.displayedText(), text);
      return;
    }
    QVERIFY(body.tooLong());
    QVERIFY(!body.renderAsMarkdown());
    QCOMPARE(body.displayedText(), text.left(kept) + QStringLiteral("\n…"));
    QVERIFY(body.hasContent());
  }

  void streamingReplyGrowsThenTurnsMarkdown() {
    const QString id = uniqueId("r");
    // Declared before the body because the growth callback refers to it, so it is destroyed after
    // the body.
    QStringList grown;
    MessageBodyInputs in = inputs(id, QString(), true);
    in.onStreamGrowth = [&](const QString& msgId) { grown.append(msgId); };
    MessageBodyState body(in, noLoad());
    QVERIFY(body.waiting());
    QVERIFY(!body.isFinal());

    // The JSON object is left open here and closed by the next append. Until it parses, the raw
    // characters are shown; afterwards only the value of its text field is.
    Store::appendText(id, QStringLiteral("{\"text\": \"**Hel"));
    flush();
    // Not JSON yet: shown as it came, as plain text.
    QVERIFY(!body.waiting());
    QVERIFY(!body.renderAsMarkdown());
    QCOMPARE(body.displayedText(), QStringLiteral("{\"text\": \"**Hel"));
    Store::appendText(id, QStringLiteral("lo** there\"}"));
    flush();
    QCOMPARE(body.displayedText(), QStringLiteral("**Hello** there"));
    // A value that unwraps to the same text changes nothing.
    Store::appendText(id, QStringLiteral("  "));
    flush();
    // Three flushes but two reports: growth is reported when the displayed text changes, not
    // whenever the store does.
    QCOMPARE(grown, (QStringList{id, id}));

    // Completing with an empty text keeps what was streamed. The body turns final at once, with no
    // flush in between.
    Store::complete(id, QString());
    QVERIFY(body.isFinal());
    QVERIFY(body.renderAsMarkdown());
    QCOMPARE(body.prepared()->originalText(), QStringLiteral("**Hello** there"));
    // Shown once as streamed; not kept in the cache of history texts.
    QVERIFY(
        !richtext::ChatMarkdownPipeline::shared().isPrepared(QStringLiteral("**Hello** there")));

    // The final message arrives: the same id, no longer streaming, blank content.
    body.update(inputs(id, QString(), false));
    QVERIFY(body.isFinal());
    // For the same id, blank content does not wipe the streamed text. Otherwise the reply would
    // vanish when its final message comes without text.
    QCOMPARE(body.displayedText(), QStringLiteral("**Hello** there"));
    QVERIFY(body.renderAsMarkdown());
    QCOMPARE(grown.size(), 2);
  }

  // The HTML shows as literal text inside the rendered Markdown, the same when the reply was just
  // streamed, when its chat opens again and when it comes back from the render cache.
  void htmlInAReplyRendersAlikeLiveAndReloaded() {
    using richtext::ChatMarkdownNodeType;
    using richtext::ChatMarkdownRenderMode;
    // The unique tail keeps the text from having been prepared by another test, so the body below
    // has to render it afresh.
    const QString reply = kHtmlReply + QStringLiteral("\n\n") + uniqueId("text");
    const QString id = uniqueId("live");
    MessageBodyState live(inputs(id, QString(), true), noLoad());
    Store::appendText(id, reply);
    flush();
    Store::complete(id, QString());
    QVERIFY(live.renderAsMarkdown());

    MessageBodyState reloaded(inputs(uniqueId("stored"), reply), noLoad());
    QVERIFY(reloaded.renderAsMarkdown());
    // Stands in for the render cache: the prepared result is written out as a payload and read
    // back, and must give the same tree.
    const richtext::ChatMarkdownPreparedPtr cached =
        richtext::ChatMarkdownPrepared::fromPayloadUtf8(
            richtext::ChatMarkdownPrepared::paddedPayload(
                reloaded.prepared()->toPayloadUtf8().toStdString()));
    QVERIFY(cached && cached->document());

    QVERIFY(live.prepared()->document() && reloaded.prepared()->document());
    const TreeShape shape = shapeOf(*live.prepared()->document());
    // Makes sure the reply really was parsed into rich blocks; without this the comparisons below
    // could also pass on two equally plain trees.
    for (const ChatMarkdownNodeType type :
         {ChatMarkdownNodeType::list, ChatMarkdownNodeType::mathBlock,
          ChatMarkdownNodeType::codeBlock})
      QVERIFY2(shape.types.contains(int(type)), qPrintable(QString::number(int(type))));
    // The texts of all text nodes are joined first, so a tag still matches when the parser has
    // split it over several nodes.
    for (const char* literal : {"<div>", "<br>", "<script>alert(1)</script>"})
      QVERIFY2(shape.text.contains(QString::fromLatin1(literal)), qPrintable(shape.text));
    QVERIFY2(!shape.text.contains(u"**"), qPrintable(shape.text));
    QCOMPARE(shapeOf(*reloaded.prepared()->document()).types, shape.types);
    QCOMPARE(shapeOf(*reloaded.prepared()->document()).text, shape.text);
    QCOMPARE(shapeOf(*cached->document()).types, shape.types);
    QCOMPARE(shapeOf(*cached->document()).text, shape.text);

    QVERIFY(live.renderMode() != ChatMarkdownRenderMode::fallbackPlainText);
    QCOMPARE(reloaded.renderMode(), live.renderMode());
    // The mode is chosen again from the restored document and semantics, so both must survive the
    // round trip.
    QCOMPARE(MessageBodyState::renderPolicy().chooseMode(cached->document(), cached->semantics()),
             live.renderMode());
  }

  void streamingBodyStartsFromTheGivenText() {
    // No store entry (a list rebuilt mid-stream): the row's text is shown at once.
    MessageBodyState body(inputs(uniqueId("r"), QStringLiteral("partial ```code"), true), noLoad());
    // Text given with the inputs is enough to end waiting, even though streaming goes on and the
    // code fence is still open.
    QVERIFY(!body.waiting());
    QCOMPARE(body.displayedText(), QStringLiteral("partial ```code"));
  }

  void finalJsonReplyIsUnwrappedAndCached() {
    // The unique part makes the cache check below meaningful, since no other test can have
    // prepared this text. It holds no quotes or backslashes, so it can be pasted into the JSON as
    // it is.
    const QString reply = QStringLiteral("**done** ") + uniqueId("x");
    const QString json = QStringLiteral("{\"text\": \"") + reply + QStringLiteral("\"}");
    MessageBodyState body(inputs(uniqueId("m"), json), noLoad());
    QVERIFY(body.renderAsMarkdown());
    QCOMPARE(body.fullText(), reply);
    QCOMPARE(body.prepared()->originalText(), reply);
    // The cache is keyed by the unwrapped reply, not by the JSON around it. Unlike a reply that
    // was just streamed, a final message is kept there.
    QVERIFY(richtext::ChatMarkdownPipeline::shared().isPrepared(reply));
  }

  // A body is bare, without its frame, when it holds just a card; a quote or a conversation card
  // brings the frame back. Content is absent only in the row whose text is nothing but the
  // attached image; an empty text without attachments still counts as content, so that message is
  // not left with nothing to show.
  void cardsAttachmentsAndFrame_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withAttachment");
    QTest::addColumn<bool>("withQuote");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<bool>("hasContent");
    const QString thinking = QStringLiteral("yorb://card/thinking?content=hm");
    const QString conversation =
        QStringLiteral("yorb://card/conversation?session_id=s1&session_type=group&title=Team");
    const QString image = QStringLiteral("![image](<https://cdn.example/a.png>)");
    QTest::newRow("card alone is bare") << thinking << false << false << true << true << true;
    QTest::newRow("conversation card keeps the frame")
        << conversation << false << false << true << false << true;
    QTest::newRow("card with a quote keeps the frame")
        << thinking << false << true << true << false << true;
    QTest::newRow("attachments only: no text block")
        << image << true << false << false << false << false;
    QTest::newRow("text and attachments")
        << "look\n" + image << true << false << false << false << true;
    QTest::newRow("empty text without attachments")
        << "" << false << false << false << false << true;
  }
  void cardsAttachmentsAndFrame() {
    QFETCH(QString, text);
    QFETCH(bool, withAttachment);
    QFETCH(bool, withQuote);
    QFETCH(bool, card);
    QFETCH(bool, bare);
    QFETCH(bool, hasContent);
    MessageBodyInputs in = inputs(uniqueId("m"), text);
    if (withAttachment)
      in.extra = nlohmann::json::parse("{\"attachments\": [{\"media_url\": "
                                       "\"https://cdn.example/a.png\", \"attachment_type\": "
                                       "\"image\"}]}");
    if (withQuote) {
      // The quoted message is supplied along with its id, so the body has no need of the loader,
      // which would abort the test.
      in.quotedMessageId = QStringLiteral("q1");
      in.quotedMessage = im::MessageModel{};
    }
    MessageBodyState body(in, noLoad());
    QCOMPARE(body.card().has_value(), card);
    QCOMPARE(body.isBare(), bare);
    QCOMPARE(body.hasContent(), hasContent);
    // The image link and the line break before it are removed from the text, since the attachment
    // already shows the picture.
    if (withAttachment && hasContent) QCOMPARE(body.displayedText(), QStringLiteral("look"));
  }

  void quotedMessageIsReadOnce() {
    int reads = 0;
    std::optional<im::MessageModel> stored;
    auto loader = [&](QString msgId) -> core::Task<std::optional<im::MessageModel>> {
      ++reads;
      // Suspends the read, so that the loading state can be seen before the result arrives.
      co_await core::delay(1);
      if (msgId != QStringLiteral("q1")) co_return std::nullopt;
      co_return stored;
    };
    im::MessageModel quote;
    quote.content = QStringLiteral("the question");
    stored = quote;
    MessageBodyInputs in = inputs(uniqueId("m"), QStringLiteral("answer"));
    in.quotedMessageId = QStringLiteral("q1");
    MessageBodyState body(in, loader);
    QVERIFY(body.loadingQuoted());
    QTRY_VERIFY_WITH_TIMEOUT(!body.loadingQuoted(), 2000);
    QCOMPARE(body.quoted()->content, QStringLiteral("the question"));
    // Another quote id that is not stored: the header stays empty once read.
    in.quotedMessageId = QStringLiteral("gone");
    // The message id stays the same; the changed quote id alone starts a new read.
    body.update(in);
    QVERIFY(body.loadingQuoted());
    // The previous quote is dropped as soon as the id changes, so it is never shown under the new
    // one while loading.
    QVERIFY(!body.quoted());
    QTRY_VERIFY_WITH_TIMEOUT(!body.loadingQuoted(), 2000);
    QVERIFY(!body.quoted());
    // One read for each quote id; a quote that was not found is not asked for again here.
    QCOMPARE(reads, 2);
  }

  // The second press must come less than 400 ms after the first, so 399 still counts and 400 does
  // not.
  void doubleTapTurnsSelectionBackOn_data() {
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("300 ms") << 300 << true;
    QTest::newRow("399 ms") << 399 << true;
    QTest::newRow("400 ms") << 400 << false;
    QTest::newRow("500 ms") << 500 << false;
  }
  void doubleTapTurnsSelectionBackOn() {
    QFETCH(int, gapMs);
    QFETCH(bool, enabled);
    MessageBodyState body(inputs(uniqueId("m"), QStringLiteral("hi")), noLoad());
    QVERIFY(body.selectionEnabled());
    // A fresh body starts with selection on, so it has to be switched off before the double tap
    // can show an effect.
    body.selectionCleared();
    QVERIFY(!body.selectionEnabled());
    body.pointerDown(10000);
    body.pointerDown(10000 + gapMs);
    QCOMPARE(body.selectionEnabled(), enabled);
  }

  void anotherMessageStartsOver() {
    MessageBodyState body(inputs(uniqueId("a"), QStringLiteral("first")), noLoad());
    QSignalSpy changed(&body, &MessageBodyState::changed);
    // A different id resets the body: the length limit is applied to the new text, and this one is
    // over it.
    body.update(inputs(uniqueId("b"), QString(150001, u'x')));
    QVERIFY(!changed.isEmpty());
    QVERIFY(body.tooLong());
    // Selection starts off for a reused body; the double tap turns it on.
    QVERIFY(!body.selectionEnabled());
    // The old text never stands in for the new message's blank one.
    body.update(inputs(uniqueId("c"), QString()));
    // Blank text keeps the old content only while the id stays the same, as for a finished stream.
    // Here the id changed, so nothing is carried over.
    QCOMPARE(body.displayedText(), QString());
  }
};

YORB_TEST(MessageBodyStateTest)
#include "MessageBodyStateTest.moc"
