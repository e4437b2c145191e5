/*
 * Follows Markdown from the received text to a prepared result, and from there into its stored
 * payload and back. The first tests cover length limits, fences, normalisation, features, sections
 * and the memory cache; the later ones compare the payload writer with an ordered JSON tree, and
 * the specialised readers with the tree reader, which serves as the reference. Those readers
 * answer on two levels: an empty optional leaves the payload to another reader, while a null
 * pointer inside it means the payload was refused. Tests that look at cached keys or persisted
 * entries use a pipeline of their own, the others the shared one.
 */
#include "TestRegistry.h"

#include "MarkdownParserTreeText.h"
#include "core/json/JsonReaders.h"
#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownPayloadReader.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ChatMarkdownSections.h"
#include "richtext/ChatMarkdownWrittenPayloadReader.h"

#include <QtTest/QtTest>

#include <nlohmann/json.hpp>

using namespace yorb::richtext;
using namespace yorb::richtext::testing;
using T = ChatMarkdownNodeType;
using F = ChatMarkdownFeature;
using Json = nlohmann::ordered_json;

// Lets the pointer be a column of a test table and be fetched again. The macro has to stand
// outside every namespace, with the type's full name.
Q_DECLARE_METATYPE(yorb::richtext::ChatMarkdownPreparedPtr)

namespace {

// The payload as it was written through an ordered tree: the text every stored row has.
std::string treePayload(const ChatMarkdownPrepared& p) {
  // An ordered object keeps its members as they are inserted, so the order of the lines below is
  // the order of the members in the expected text.
  Json out = Json::object();
  out["version"] = 1;
  out["original_text"] = p.originalText().toStdString();
  out["normalized_text"] = p.normalizedText().toStdString();
  out["should_use_markdown"] = p.shouldUseMarkdown();
  // A missing tree is written as null; the member itself stays.
  out["document"] = p.document() ? ChatMarkdownDocumentCodec::nodeToJson(*p.document()) : Json();
  out["semantics"] = p.semantics() ? p.semantics()->toJson() : Json();
  // Compact output, with characters outside ASCII left as UTF-8. The replace handler substitutes
  // malformed bytes instead of throwing.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool samePrepared(const ChatMarkdownPreparedPtr& a, const ChatMarkdownPreparedPtr& b) {
  // Two refused payloads count as the same result; one refused and one read do not. The validation
  // report is left out below because the payload has no member for it.
  if (!a || !b) return !a && !b;
  return a->originalText() == b->originalText() && a->normalizedText() == b->normalizedText() &&
         a->shouldUseMarkdown() == b->shouldUseMarkdown() && a->document() == b->document() &&
         a->semantics() == b->semantics();
}

ChatMarkdownNode node(T type, ChatMarkdownNode::Children children = {}, QVariantMap attrs = {}) {
  return ChatMarkdownNode(type, std::move(children), std::move(attrs));
}

// Wraps a hand-made node without going through the parser, so a payload can be tested with
// attributes that Markdown text would not give.
ChatMarkdownPreparedPtr preparedWith(ChatMarkdownNode child) {
  ChatMarkdownDocument document({std::move(child)});
  // Detection has to run in a statement of its own before the document is moved from below; the
  // order in which arguments are evaluated is not fixed.
  const ChatMarkdownSemantics semantics = ChatMarkdownFeatureDetector::detect(document);
  return std::make_shared<const ChatMarkdownPrepared>("o", "n", true, std::move(document),
                                                      semantics, std::nullopt);
}

// A pipeline of its own that counts what it would write to the database.
struct CountingPipeline {
  // Declared before the pipeline so that it is built first and destroyed last, since the callback
  // writes to it. The callback holds this object's address, so the struct has to stay where it was
  // built.
  QStringList persisted;
  ChatMarkdownPipeline pipeline{
      [this](const QString& key, const ChatMarkdownPrepared&) { persisted << key; }};
};

// Missing semantics and semantics without features both give an empty list, so a test that cares
// about the difference has to check for semantics itself.
QStringList featureNames(const ChatMarkdownPrepared& p) {
  QStringList names;
  if (p.semantics())
    for (F f : *p.semantics())
      names << featureName(f);
  return names;
}

// The range is half open: keys(1, 2) holds just the key of number 1. The keys are bold text, so
// preparing one gives a result that uses Markdown.
QStringList keys(int from, int to) {
  QStringList out;
  for (int i = from; i < to; ++i)
    out << QStringLiteral("**text %1**").arg(i);
  return out;
}

} // namespace

class ChatMarkdownPipelineTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The limit holds for the light text and for the normalised one; a plain result shows the
  // text whose length broke it.
  void lengthLimits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("shown");
    const QString head = QStringLiteral("**b**\r");
    // The head is six UTF-16 units long, so the filler brings the text to exactly 100000. The lone
    // carriage return becomes one line feed, which leaves the length as it was.
    const QString exact = head + QString(100000 - head.size(), u'a');
    const QString over = head + QString(100001 - head.size(), u'a');
    // The opening line has six units, so the text is 99998 long and within the limit.
    // Normalisation closes the fence with a line break and three backticks, which makes it 100002.
    const QString fence = QStringLiteral("```js\n") + QString(99998 - 6, u'a');
    QTest::newRow("exactly 100000") << exact << true << QString(exact).replace(u'\r', u'\n');
    QTest::newRow("100001") << over << false << QString(over).replace(u'\r', u'\n');
    QTest::newRow("normalisation pushes past the limit")
        << fence << false << fence + QStringLiteral("\n```");
  }
  void lengthLimits() {
    QFETCH(QString, text);
    QFETCH(bool, parsed);
    QFETCH(QString, shown);
    const ChatMarkdownPreparedPtr p = ChatMarkdownPipeline::shared().prepare(text);
    QCOMPARE(p->originalText(), text);
    // For the text that is too long as received, this is the text with its line breaks rewritten;
    // for the fence it is the text with the closing line added.
    QCOMPARE(p->normalizedText(), shown);
    QCOMPARE(p->shouldUseMarkdown(), parsed);
    QCOMPARE(p->document().has_value(), parsed);
    // A text refused for its length carries no report, unlike one refused for its fence info.
    QCOMPARE(p->validation().has_value(), parsed);
  }

  void unsupportedFenceInfo_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unsupported");
    // The backtick stands in the info of a fence that is itself made of backticks.
    QTest::newRow("backtick in the info") << "```a`b\ncode\n```" << true;
    // A bar is accepted as the first character, even with more bars after it; the next row has it
    // after a letter and is unsupported.
    QTest::newRow("info beginning with a bar") << "```|x|y|\ncode\n```" << false;
    QTest::newRow("bar after other characters") << "```a|b\ncode\n```" << true;
    QTest::newRow("plain language") << "```python\ncode\n```" << false;
    // Four backticks would be long enough to close the fence of three, but the line carries info,
    // and that info is checked although a fence is open.
    QTest::newRow("info on a closing-length line inside the fence")
        << "```\nx\n````a`b\n```" << true;
    QTest::newRow("other marker inside the fence is passed over") << "~~~\n```a`b\n~~~" << false;
    // The fence was opened with four backticks, so the run of three is content and its bar does
    // not matter.
    QTest::newRow("shorter run inside the fence is passed over") << "````\n```a|b\n````" << false;
    // The closing line has to be noticed, or the tildes would be taken for content of the first
    // fence.
    QTest::newRow("after the fence closed, a new one opens") << "```\nx\n```\n~~~a|b" << true;
    QTest::newRow("four spaces of indent is no fence") << "    ```a`b" << false;
    QTest::newRow("info around a line separator is no fence line") << "```a`b\u2028" << false;
  }
  void unsupportedFenceInfo() {
    QFETCH(QString, text);
    QFETCH(bool, unsupported);
    QCOMPARE(ChatMarkdownPipeline::hasUnsupportedFenceInfo(text), unsupported);
  }

  void unsupportedFenceInfoGivesPlainWithReport() {
    const ChatMarkdownPreparedPtr p =
        ChatMarkdownPipeline::shared().prepare(QStringLiteral("**a**\r\n```a`b\r\ncode\r\n```"));
    QVERIFY(!p->shouldUseMarkdown());
    // The line breaks are rewritten even though the result is plain; the fence itself is left
    // alone.
    QCOMPARE(p->normalizedText(), QStringLiteral("**a**\n```a`b\ncode\n```"));
    QVERIFY(!p->document() && !p->semantics());
    QVERIFY(p->validation().has_value());
  }

  // Normalisation that adds two code blocks is an error: the text as received is used when it
  // has features of its own, else the normalised result keeps the error.
  void codeBlockGainFallsBackToTheOriginal() {
    // Normalisation turns each run of tildes into a fenced block, so the text goes from no code
    // blocks to two.
    const QString glued = QStringLiteral("Run this: ~~~bash ls -la~~~\r\nThen: ~~~bash pwd~~~");
    // The bold word gives the text as received a feature of its own, which is the condition for
    // falling back.
    const QString withFeature = glued + QStringLiteral("\r\n\r\n**done**");
    const ChatMarkdownPreparedPtr original = ChatMarkdownPipeline::shared().prepare(withFeature);
    const QString light =
        QString(withFeature).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // After the fallback even the original text is the one with rewritten line breaks, not the one
    // received with carriage returns.
    QCOMPARE(original->originalText(), light);
    QCOMPARE(original->normalizedText(), light);
    QVERIFY(original->shouldUseMarkdown());
    // The error belonged to the normalised text that was thrown away, so the result has no report.
    QVERIFY(!original->validation());
    QVERIFY(nodesOfType(*original->document(), T::codeBlock).empty());

    const ChatMarkdownPreparedPtr normalised = ChatMarkdownPipeline::shared().prepare(glued);
    // Without the fallback the original text keeps its carriage returns, in contrast to the case
    // above.
    QCOMPARE(normalised->originalText(), glued);
    QVERIFY(normalised->validation() && normalised->validation()->hasErrors());
    QCOMPARE(nodesOfType(*normalised->document(), T::codeBlock).size(), std::size_t(2));

    // Raw preparation never falls back.
    const ChatMarkdownPreparedPtr raw = ChatMarkdownPipeline::shared().prepareRaw(withFeature);
    QCOMPARE(raw->originalText(), withFeature);
    // Raw preparation still rewrites the line breaks but leaves the tildes where they are.
    QCOMPARE(raw->normalizedText(), light);
  }

  void features_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QStringList>("features");
    QTest::addColumn<bool>("hasDocument");
    // Empty text gets a document too. Having no features makes the result plain, but does not take
    // its tree away.
    QTest::newRow("empty") << "" << false << QStringList() << true;
    QTest::newRow("prose keeps its tree") << "just words" << false << QStringList() << true;
    QTest::newRow("html tag") << "a <div>b</div>" << false << QStringList{"html"} << true;
    QTest::newRow("comment") << "a <!-- b -->" << false << QStringList{"html"} << true;
    // The tag name is matched whatever its case, and the source tag adds nothing of its own, so
    // video is the only feature.
    QTest::newRow("media tags are no html") << "a <VIDEO src=\"v.mp4\"></video> <source src=\"x\">"
                                            << false << QStringList{"video"} << true;
    // The whole name has to match; a comparison by prefix would pass this tag over as a video.
    QTest::newRow("a tag named like a media tag is html")
        << "a <videos>" << false << QStringList{"html"} << true;
    // The same kind of tag as in the row named "html tag", but the raw flag keeps the html feature
    // out.
    QTest::newRow("raw adds no html") << "a <div>b</div>" << true << QStringList() << true;
    QTest::newRow("features in order")
        << "| a |\n|---|\n| b |\n\n# h" << false << QStringList{"table", "heading"} << true;
  }
  void features() {
    QFETCH(QString, text);
    QFETCH(bool, raw);
    QFETCH(QStringList, features);
    QFETCH(bool, hasDocument);
    const ChatMarkdownPreparedPtr p = ChatMarkdownPipeline::shared().prepareText(text, raw);
    // Compared as lists, so the order of the features counts as well as their presence.
    QCOMPARE(featureNames(*p), features);
    QCOMPARE(p->shouldUseMarkdown(), !features.isEmpty());
    QCOMPARE(p->document().has_value(), hasDocument);
    QVERIFY(p->semantics().has_value());
  }

  void emptyCodeBlocksAreDropped() {
    // Three blocks without content: one holding a single space, one inside a list item and a
    // mermaid block, followed by a block with text.
    const ChatMarkdownDocument doc = ChatMarkdownPipeline::dropEmptyCodeBlocks(
        ChatMarkdownParser::parse(u"```\n \n```\n\n- item\n\n  ```js\n  ```\n\n"
                                  u"```mermaid\n```\n\n```\nkept\n```"));
    // The first goes, and so does the one in the list item, which shows that nested nodes are
    // searched. The empty mermaid block stays.
    QCOMPARE(outline(doc), QStringLiteral("list(listItem(paragraph('item'))) mermaidBlock "
                                          "codeBlock"));
    QVERIFY(doc.isNormalized());
    // A tree without empty blocks comes back as it was.
    const ChatMarkdownDocument plain = ChatMarkdownParser::parse(u"# a\n\nb");
    // Compares identity, not content: an equal copy would fail. Unchanged nodes are handed back
    // without being rebuilt.
    QVERIFY(ChatMarkdownPipeline::dropEmptyCodeBlocks(plain).children().front().isSameNode(
        plain.children().front()));
  }

  void sectionSplitter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sections");
    QTest::newRow("empty") << "" << QStringList();
    // A single line break is no boundary. The spaces at both ends remain, so a text that is not
    // cut is not trimmed either.
    QTest::newRow("no boundary keeps the text whole") << " a\nb " << QStringList{" a\nb "};
    // A longer run of line breaks is still one cut and gives no empty section in between.
    QTest::newRow("three newlines") << "a\n\n\nb" << QStringList{"a", "b"};
    QTest::newRow("blank sections are dropped") << "\n\n  \n\nb\n\n" << QStringList{"b"};
    // The fence's segment holds its closing line's line break, so a blank line right after the
    // fence is no boundary either.
    QTest::newRow("no cut inside a fence")
        << "a\n\n```\nx\n\ny\n```\n\nb\n\nc" << QStringList{"a", "```\nx\n\ny\n```\n\nb", "c"};
  }
  void sectionSplitter() {
    QFETCH(QString, text);
    QFETCH(QStringList, sections);
    QStringList got;
    for (const ChatMarkdownSection& s : ChatMarkdownSectionSplitter::split(text))
      got << s.text;
    QCOMPARE(got, sections);
  }

  void sectionParser() {
    // Two sections of plain prose contain nothing that needs Markdown, so the parser returns
    // nothing.
    QVERIFY(!ChatMarkdownSectionParser::parse(QStringLiteral("a\n\nb")));
    const auto doc = ChatMarkdownSectionParser::parse(QStringLiteral("a\n\n# b"));
    QVERIFY(doc);
    // The sections end up side by side in one document, and the prose before the heading is kept.
    QCOMPARE(outline(*doc), QStringLiteral("paragraph('a') heading('b')"));
    // prepareFromOriginal gives nothing for prose, the tree for Markdown.
    QVERIFY(!ChatMarkdownPipeline::shared().prepareFromOriginal(QStringLiteral("a\n\nb")));
    const auto p = ChatMarkdownPipeline::shared().prepareFromOriginal(QStringLiteral("*a*"));
    QVERIFY(p && p->shouldUseMarkdown() && !p->validation());
  }

  void memoryCacheKeepsInsertionOrder() {
    CountingPipeline c;
    ChatMarkdownPipeline& p = c.pipeline;
    const auto value = ChatMarkdownPrepared::plain(QStringLiteral("v"), QStringLiteral("v"));
    // 65 entries go into a cache that holds 64, so the first key is pushed out and keys 1 to 64
    // remain, oldest first.
    for (const QString& key : keys(0, 65))
      p.rememberPrepared(key, value);
    QCOMPARE(p.cachedKeys(), keys(1, 65));
    QVERIFY(!p.lookupPrepared(keys(0, 1).front()));

    // Remembering again replaces the value in place; a lookup makes the entry the newest.
    const auto other = ChatMarkdownPrepared::plain(QStringLiteral("w"), QStringLiteral("w"));
    p.rememberPrepared(keys(1, 2).front(), other);
    // Has to be checked before the lookup in the next line, because that lookup moves the key to
    // the back.
    QCOMPARE(p.cachedKeys().front(), keys(1, 2).front());
    QCOMPARE(p.lookupPrepared(keys(1, 2).front()), other);
    QCOMPARE(p.cachedKeys().back(), keys(1, 2).front());
    p.rememberPrepared(QStringLiteral("new"), value);
    // The lookup moved key 1 to the back and left key 2 the oldest. The new entry pushed key 2
    // out, so key 3 is now in front.
    QCOMPARE(p.cachedKeys().front(), keys(3, 4).front());

    // The question may also come wrapped in a JSON object; the key is then the value of its "text"
    // member.
    QVERIFY(p.isPrepared(QStringLiteral("{\"text\": \"new\"}")));
    QVERIFY(!p.isPrepared(QStringLiteral("unknown")));
    QVERIFY(!p.isPrepared(QString()));
  }

  void warmUpBatch_data() {
    QTest::addColumn<int>("cachedAmongFirstTen");
    QTest::addColumn<int>("prepared");
    // One batch prepares at most ten texts; the remaining five are left as they are.
    QTest::newRow("15 uncached") << 0 << 10;
    // Texts that are cached already use up places in the batch: three of the ten are found, so
    // only seven are prepared.
    QTest::newRow("3 cached among the first 10") << 3 << 7;
  }
  void warmUpBatch() {
    QFETCH(int, cachedAmongFirstTen);
    QFETCH(int, prepared);
    CountingPipeline c;
    QStringList texts = keys(0, 15);
    // Passed over without counting: an empty key and an over-long text.
    texts.insert(2, QString());
    texts.insert(4, QString(100001, u'a'));
    // Marks keys 0, 3 and 6 as cached, spread out so that the batch meets cached and uncached
    // texts in turn.
    for (int i = 0; i < cachedAmongFirstTen; ++i)
      c.pipeline.rememberPrepared(keys(i * 3, i * 3 + 1).front(),
                                  ChatMarkdownPrepared::plain("v", "v"));
    c.pipeline.warmUpBatch(texts);
    // Counts calls of the persist callback. Seven in the second row also shows that
    // rememberPrepared does not persist by itself.
    QCOMPARE(c.persisted.size(), prepared);
    QCOMPARE(c.pipeline.cachedKeys().size(), 10);
    for (const QString& key : keys(0, 10))
      QVERIFY2(c.pipeline.isPrepared(key), qPrintable(key));
    // Key 1 is not among those remembered beforehand in either row, so this result must come from
    // the batch.
    const auto p = c.pipeline.lookupPrepared(keys(1, 2).front());
    QVERIFY(p && p->shouldUseMarkdown());
  }

  // The stored form and what reading it accepts.
  void payloadRoundTrip() {
    const ChatMarkdownPreparedPtr p =
        ChatMarkdownPipeline::shared().prepare(QStringLiteral("# Title\n\n- [x] done `code`"));
    // An ordered object is needed here: the plain nlohmann object sorts its keys and would hide a
    // wrong order of members.
    const nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(p->toPayloadJson().toStdString());
    QStringList keysInOrder;
    for (const auto& [k, v] : json.items())
      keysInOrder << QString::fromStdString(k);
    QCOMPARE(keysInOrder, (QStringList{"version", "original_text", "normalized_text",
                                       "should_use_markdown", "document", "semantics"}));
    QCOMPARE(json["version"].get<int>(), 1);
    const ChatMarkdownPreparedPtr back = ChatMarkdownPrepared::fromPayloadJson(p->toPayloadJson());
    QVERIFY(back);
    QCOMPARE(back->originalText(), p->originalText());
    QCOMPARE(back->normalizedText(), p->normalizedText());
    QCOMPARE(back->shouldUseMarkdown(), true);
    QCOMPARE(*back->document(), *p->document());
    QCOMPARE(*back->semantics(), *p->semantics());
    // The report is not stored, so a result read back has none even though it uses Markdown.
    QVERIFY(!back->validation());

    const ChatMarkdownPreparedPtr plain = ChatMarkdownPrepared::plain("a", "a");
    const auto plainBack = ChatMarkdownPrepared::fromPayloadJson(plain->toPayloadJson());
    QVERIFY(plainBack && !plainBack->document() && !plainBack->semantics());
  }

  // Written straight to text, the payload is byte for byte the one the ordered tree gave.
  void payloadWriting_data() {
    QTest::addColumn<ChatMarkdownPreparedPtr>("prepared");
    const auto prepare = [](const QString& text) {
      return ChatMarkdownPipeline::shared().prepare(text);
    };
    QTest::newRow("mixed Markdown") << prepare(
        "# T\n\n| a | b |\n|---|:-:|\n| `x` | [l](u \"t\") |\n\n- [x] *e* **s** ~~d~~\n\n"
        "```py\nprint(\"a\\tb\\\\\")\n```\n\n$$x^2$$ and $y$ ![i](s.png) <b>x</b>[^1]\n\n[^1]: n");
    // Characters on which JSON writers tend to differ: controls with a short escape, controls
    // without one, the delete character and the line separator.
    QTest::newRow("escapes and controls")
        << prepare(QStringLiteral("a \"q\" \\ b\tc\x01\x1f\x7f\u2028 **x**\r\nd\f\b"));
    // The emoji takes two UTF-16 units and has to be written as one UTF-8 sequence of four bytes.
    QTest::newRow("other scripts") << prepare(QStringLiteral("**收到** 😀 ü é \u200b"));
    // The letter between them keeps the two surrogates from forming a pair, so both have to be
    // replaced just as in the tree's text.
    QTest::newRow("lone surrogate")
        << prepare(QStringLiteral("**a**") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC01));
    QTest::newRow("leading byte order mark") << prepare(QChar(0xFEFF) + QStringLiteral("*a*"));
    QTest::newRow("plain") << ChatMarkdownPrepared::plain("o \"", "n\n");
    // QVariantMap sorts its keys, so "a" is written before "b" whatever the order given here.
    QVariantMap nested{{"b", QVariantList{1, -2, 2.5, QVariant(), true, QString("s")}},
                       {"a", QVariantMap{{"k", QStringList{"x", "y"}}}}};
    // Numbers at the edges of their types: a whole double, a fraction with no exact binary form,
    // the smallest step below zero, NaN, which JSON cannot express, and an unsigned value too
    // large for a signed 64-bit integer.
    QTest::newRow("numbers") << preparedWith(
        node(T::unknown, {},
             {{"one", 1.0},
              {"tenth", 0.1},
              {"big", 1e20},
              {"tiny", -5e-324},
              {"nan", std::numeric_limits<double>::quiet_NaN()},
              {"float", 1.5f},
              {"max", std::numeric_limits<quint64>::max()},
              {"min", std::numeric_limits<qint64>::min()}}));
    // The last key holds a line break, so keys have to be escaped as values are.
    QTest::newRow("lists and maps") << preparedWith(
        node(T::unknown, {}, {{"nested", nested}, {"bytes", QByteArray("b\"y")}, {"ü\n", 1}}));
    // Uses the full constructor to set the range and the reason, which the node helper leaves at
    // their defaults. The quotes in the reason need escaping.
    QTest::newRow("range and reason") << preparedWith(
        ChatMarkdownNode(T::paragraph, {node(T::text, {}, {{"text", "x"}})}, {},
                         ChatMarkdownSourceRange{-3, 7}, false, QStringLiteral("Section \"f\"")));
  }
  void payloadWriting() {
    QFETCH(ChatMarkdownPreparedPtr, prepared);
    // Compared as bytes, so a different but equivalent spelling of a number or an escape fails
    // too.
    QCOMPARE(prepared->toPayloadJson().toStdString(), treePayload(*prepared));
  }

  // simdjson reads every payload as the tree reader does; what it refuses, the tree reader takes.
  void payloadReaders_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("direct"); // read by simdjson, not handed to the tree reader
    // The feature list mixes a number, a null, an unknown name and a repeated one into the valid
    // names, so each row built on this also tests how those are treated.
    const QString doc = QStringLiteral(
        "{\"normalized_text\":\"n\",\"should_use_markdown\":true,\"document\":{\"type\":"
        "\"document\",\"children\":[%1]},\"semantics\":{\"features\":[\"math\",7,null,"
        "\"nope\",\"math\",\"link\"]}}");
    // Both readers have to settle on the same value for a repeated key, at the top, in a node, in
    // its attributes and in a map within them.
    QTest::newRow("repeated keys")
        << QStringLiteral(
               "{\"normalized_text\":\"a\",\"original_text\":\"o\",\"normalized_text\":\"b\","
               "\"document\":{\"type\":\"text\",\"type\":\"heading\",\"attrs\":{\"level\":1,"
               "\"x\":{\"k\":1,\"k\":2},\"level\":2}}}")
        << true;
    // Neither text is a string. What the readers make of the number and the object has to agree,
    // including the final zero of 12.50 and the order of "b" before "a".
    QTest::newRow("texts of other values")
        << QStringLiteral(
               "{\"normalized_text\":12.50,\"original_text\":{\"b\":[1,2.5e3,null,\"\\u00e9\"],"
               "\"a\":true}}")
        << true;
    QTest::newRow("escapes")
        << QStringLiteral("{\"normalized_text\":\"\\ud83d\\ude00 \\u0000 \\\" \\/ \\t \u00fc\","
                          "\"original_text\":\"\\ufeffo\"}")
        << true;
    QTest::newRow("leading U+FEFF of a text")
        << QStringLiteral("{\"normalized_text\":\"\\ufeffn\"}") << true;
    // Covers children that are no objects, a type name in the wrong case, flags and reasons of
    // other types, and the largest unsigned and smallest signed 64-bit integers, which simdjson
    // still reads itself.
    QTest::newRow("node fields")
        << doc.arg(QStringLiteral(
               "{\"type\":\"paragraph\",\"children\":[1,\"x\",{\"type\":\"Text\"},"
               "{\"attrs\":{\"text\":\"\u00fc\",\"\u00fc\":[1,{\"a\":null}],\"u\":"
               "18446744073709551615,\"i\":-9223372036854775808,\"d\":-0.0}}],\"normalized\":false,"
               "\"fallback_reason\":{\"z\":1,\"a\":2}},"
               "{\"type\":\"text\",\"normalized\":0,\"fallback_reason\":3.0},"
               "{\"type\":\"text\",\"fallback_reason\":null,\"source_range\":null},"
               "{\"type\":\"document\",\"attrs\":{\"a\":1},\"fallback_reason\":\"r\"}"))
        << true;
    // Bounds given as text, fractions, booleans and numbers far outside the integer range, along
    // with ranges that are incomplete or no object at all.
    QTest::newRow("ranges")
        << doc.arg(
               QStringLiteral("{\"source_range\":{\"start\":3,\"end\":\" +7 \"}},"
                              "{\"source_range\":{\"start\":-2.9,\"end\":1e300}},"
                              "{\"source_range\":{\"start\":18446744073709551615,\"end\":-1e300}},"
                              "{\"source_range\":{\"start\":true,\"end\":1}},"
                              "{\"source_range\":{\"start\":\"\",\"end\":1}},"
                              "{\"source_range\":{\"start\":1,\"end\":2,\"end\":\"x\"}},"
                              "{\"source_range\":{\"end\":2}},{\"source_range\":[1,2]}"))
        << true;
    QTest::newRow("a root node that is no document")
        << QStringLiteral("{\"normalized_text\":\"n\",\"document\":{\"type\":\"strong\"},"
                          "\"semantics\":[]}")
        << true;
    QString deep = QStringLiteral("{\"type\":\"codeBlock\"}");
    // Each round adds two levels of JSON, an object and its children array, so 1500 rounds give
    // about 3000.
    for (int i = 0; i < 1500; ++i)
      deep =
          QStringLiteral("{\"type\":\"blockquote\",\"children\":[") + deep + QStringLiteral("]}");
    // The last column is true although the payload is refused: the simdjson reader gives that
    // verdict itself instead of passing the payload on.
    QTest::newRow("1500 levels deep, refused") << doc.arg(deep) << true;
    QTest::newRow("not JSON") << QStringLiteral("{\"normalized_text\":\"n\"") << false;
    // Valid JSON of the wrong shape is refused directly, whereas the broken JSON above is left to
    // the tree reader.
    QTest::newRow("not an object") << QStringLiteral("[\"n\"]") << true;
    QTest::newRow("byte order mark")
        << QChar(0xFEFF) + QStringLiteral("{\"normalized_text\":\"n\"}") << false;
    // One digit string too long for 64 bits is enough to hand the whole payload over.
    QTest::newRow("integer past 64 bits")
        << doc.arg(
               QStringLiteral("{\"type\":\"text\",\"attrs\":{\"n\":123456789012345678901234567890},"
                              "\"source_range\":{\"start\":99999999999999999999,\"end\":1}}"))
        << false;
  }
  void payloadReaders() {
    QFETCH(QString, payload);
    QFETCH(bool, direct);
    const std::string utf8 = payload.toStdString();
    const std::optional<ChatMarkdownPreparedPtr> read = readPreparedPayload(utf8);
    QCOMPARE(read.has_value(), direct);
    const ChatMarkdownPreparedPtr tree = ChatMarkdownPrepared::fromPayloadJsonTree(utf8);
    // The general entry point has to agree with the tree reader whichever reader it ends up using.
    QVERIFY(samePrepared(ChatMarkdownPrepared::fromPayloadJson(payload), tree));
    // Checks the simdjson reader on its own, since the line above does not show which reader
    // answered.
    if (read) QVERIFY(samePrepared(*read, tree));
  }

  // The writer's own form is read by the reader made for it, as the general reader reads it;
  // anything else is left to the general reader.
  void writtenPayloads_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("written");
    // Real output of the writer, which the rows below alter in one respect each. The text has a
    // heading, a link, quotes, an accented letter and code so that the replacements find something
    // to match.
    const QByteArray base =
        ChatMarkdownPipeline::shared()
            .prepare(QStringLiteral("# T\n\n**b** `c` [l](u \"t\")\n\n- [x] \u00e9 \"q\"\n\n"
                                    "```py\na\\tb\n```"))
            ->toPayloadUtf8();
    // Every occurrence is replaced, so one row can alter many nodes. The searched text has to
    // occur in the base: if it does not, the row is the same as the one named "as written".
    const auto with = [&base](const char* from, const char* to) {
      QByteArray p = base;
      return p.replace(from, to);
    };
    QTest::newRow("as written") << base << true;
    QTest::newRow("upper-case escape") << with("\\n", "\\u000A") << true;
    QTest::newRow("range and reason")
        << with(R"("source_range":null,"normalized":true,"fallback_reason":null})",
                R"("source_range":{"start":-3,"end":7},"normalized":false,"fallback_reason":"r"})")
        << true;
    // The pattern runs up to "semantics", so it matches only the end of the root document and not
    // the other nodes.
    QTest::newRow("a document's own fields, dropped")
        << with(
               R"("attrs":{},"source_range":null,"normalized":true,"fallback_reason":null},"semantics")",
               R"("attrs":{"x":1},"source_range":{"start":0,"end":1},"normalized":false,"fallback_reason":"r"},"semantics")")
        << true;
    QTest::newRow("a repeated attribute") << with("\"level\":1", "\"level\":1,\"level\":2") << true;
    // From here on the payload departs from the writer's form. Some rows are still valid JSON,
    // like this one, but the special reader must decline all of them.
    QTest::newRow("white space") << with("\"version\":1", "\"version\": 1") << false;
    QTest::newRow("another version") << with("\"version\":1", "\"version\":2") << false;
    QTest::newRow("minus zero") << with("\"level\":1", "\"level\":-0") << false;
    // The value would fit into 64 bits; it is the number of digits that makes the reader decline.
    QTest::newRow("19 digits") << with("\"level\":1", "\"level\":1000000000000000000") << false;
    QTest::newRow("a fraction") << with("\"level\":1", "\"level\":1.0") << false;
    QTest::newRow("a surrogate pair") << with("\\\"q\\\"", "\\ud83d\\ude00") << false;
    QTest::newRow("a trailing comma") << with("}],\"attrs\"", "},],\"attrs\"") << false;
    QTest::newRow("text after the end") << base + " " << false;
    // The pair of bytes is the accented letter in UTF-8. Dropping the second leaves a lead byte
    // with nothing to follow it.
    QTest::newRow("malformed UTF-8") << with("\xc3\xa9", "\xc3") << false;
  }
  void writtenPayloads() {
    QFETCH(QByteArray, payload);
    QFETCH(bool, written);
    const std::string utf8 = payload.toStdString();
    const std::optional<ChatMarkdownPreparedPtr> read = readWrittenPayload(utf8);
    QCOMPARE(read.has_value(), written);
    const ChatMarkdownPreparedPtr tree = ChatMarkdownPrepared::fromPayloadJsonTree(utf8);
    if (read) QVERIFY(samePrepared(*read, tree));
    // Stored bytes read as their text always read, copied or in place.
    const ChatMarkdownPreparedPtr asText =
        ChatMarkdownPrepared::fromPayloadJson(QString::fromUtf8(payload));
    // Holds for the malformed row too: reading the bytes must give what decoding them to a QString
    // first would give.
    QVERIFY(samePrepared(ChatMarkdownPrepared::fromPayloadUtf8(payload), asText));
    QVERIFY(samePrepared(
        ChatMarkdownPrepared::fromPayloadUtf8(ChatMarkdownPrepared::paddedPayload(utf8)), asText));
  }

  // The texts of a read tree share their room: each still ends in a zero, outlives the tree and
  // changes alone, across many blocks' worth of texts. A node taken from the tree outlives it too.
  void writtenPayloadTextsStandAlone() {
    QStringList paragraphs;
    for (int i = 0; i < 3000; ++i)
      paragraphs << QStringLiteral("p%1 *e%1* `c%1`").arg(i);
    const QByteArray payload =
        ChatMarkdownPipeline::shared().prepare(paragraphs.join(u"\n\n"))->toPayloadUtf8();
    QStringList texts;
    // Declared outside the block below so that it is still alive when the tree has been destroyed.
    ChatMarkdownNode lastParagraph;
    {
      // The string passed in is a temporary that is gone after this statement, so nothing in the
      // result may point into the input.
      const std::optional<ChatMarkdownPreparedPtr> read = readWrittenPayload(payload.toStdString());
      QVERIFY(read && *read && (*read)->document());
      lastParagraph = (*read)->document()->children().back();
      // Walks the tree with a stack of its own. The last child comes first, which does no harm
      // because the texts are only compared with their own copies.
      std::vector<const ChatMarkdownNode*> pending{&*(*read)->document()};
      while (!pending.empty()) {
        const ChatMarkdownNode* n = pending.back();
        pending.pop_back();
        if (n->hasAttr(QStringLiteral("text"))) texts << n->stringAttr(QStringLiteral("text"));
        for (const ChatMarkdownNode& c : n->children())
          pending.push_back(&c);
      }
    }
    // Each paragraph has at least its leading text and its emphasised one, which makes 6000 for
    // 3000 paragraphs.
    QVERIFY(texts.size() >= 6000);
    // The copy shares its characters with the originals until they are changed. An append that
    // wrote in place would show up in the second loop, here or in a neighbouring text.
    QStringList expected = texts;
    for (QString& t : texts) {
      // Read before the append, which may move the text to a buffer of its own.
      QCOMPARE(t.utf16()[t.size()], u'\0');
      t.append(u'!');
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
      QCOMPARE(texts[i], expected[i] + u'!');
    QCOMPARE(lastParagraph.type(), ChatMarkdownNodeType::paragraph);
    // The node was copied out before its tree went away, and its children and their texts must
    // still be readable.
    QCOMPARE(lastParagraph.children().front().stringAttr(QStringLiteral("text")),
             QStringLiteral("p2999 "));
  }

  // A payload nested deeper than a socket frame may be (its text held as JSON, an attribute, a
  // reason, the tree itself) is refused by every reader alike, whichever would take it: reading it
  // recursed once per level. The parser's deepest trees stay far below (lengthSweep covers them).
  void deepPayloadsAreRefused_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("read");
    // A depth of 2 gives [[1]]: the number itself adds no level.
    const auto nested = [](int depth) {
      return QString(depth, u'[') + QStringLiteral("1") + QString(depth, u']');
    };
    // The payload's object is the first level, so a text member adds its own levels to one.
    const QString text = QStringLiteral("{\"normalized_text\":\"n\",\"original_text\":%1}");
    const QString normalized = QStringLiteral("{\"normalized_text\":%1}");
    // payload, document, its children, the node, its attributes: five levels above the value.
    const QString attr = QStringLiteral(
        "{\"normalized_text\":\"n\",\"document\":{\"type\":\"document\",\"children\":[{"
        "\"type\":\"text\",\"attrs\":{\"text\":\"t\",\"x\":%1}%2}]}}");
    // Payload, document, children and node make four levels above the reason, one fewer than for
    // an attribute.
    const QString reason = QStringLiteral(
        "{\"normalized_text\":\"n\",\"document\":{\"type\":\"document\",\"children\":[{"
        "\"type\":\"text\",\"fallback_reason\":%1}]}}");
    // The rows for texts, attributes and reasons at the bound follow this constant; the two trees
    // at and past the bound use fixed counts and have to be adjusted by hand if it changes.
    const int bound = yorb::json::kMaxJsonTextDepth;
    // The payload's one level and bound - 1 arrays reach the bound exactly; the next row goes one
    // past it.
    QTest::newRow("text at the bound") << text.arg(nested(bound - 1)) << true;
    QTest::newRow("text past the bound") << text.arg(nested(bound)) << false;
    QTest::newRow("text 100 000 deep") << text.arg(nested(100000)) << false;
    QTest::newRow("normalised text 100 000 deep") << normalized.arg(nested(100000)) << false;
    QTest::newRow("attribute at the bound") << attr.arg(nested(bound - 5), QString()) << true;
    QTest::newRow("attribute past the bound") << attr.arg(nested(bound - 4), QString()) << false;
    QTest::newRow("map attribute 100 000 deep")
        << attr.arg(QStringLiteral("{\"a\":").repeated(100000) + u'1' + QString(100000, u'}'),
                    QString())
        << false;
    // An integer past 64 bits leaves the payload to the tree reader, which refuses it as well.
    QTest::newRow("attribute 100 000 deep, tree reader")
        << attr.arg(nested(100000), QStringLiteral(",\"source_range\":{\"start\":"
                                                   "99999999999999999999,\"end\":1}"))
        << false;
    QTest::newRow("reason at the bound") << reason.arg(nested(bound - 4)) << true;
    QTest::newRow("reason 100 000 deep") << reason.arg(nested(100000)) << false;
    // Trees in the writer's own form, each node two levels below its parent.
    const auto tree = [](int levels) {
      ChatMarkdownNode inner = node(T::codeBlock, {}, {{"text", QString("x")}});
      // Starts at 1 because the code block is already the first level: tree(126) is a code block
      // within 125 blockquotes.
      for (int i = 1; i < levels; ++i)
        inner = node(T::blockquote, {std::move(inner)});
      return preparedWith(inner)->toPayloadJson();
    };
    // The document, then 126 nodes: the code block's attributes lie at the 255th level.
    QTest::newRow("tree at the bound") << tree(126) << true;
    // Node number k lies at level 2 + 2k and its attributes one deeper, so the 127th node takes
    // them to level 257.
    QTest::newRow("tree past the bound") << tree(127) << false;
    QTest::newRow("tree 20 000 deep") << tree(20000) << false;
  }
  void deepPayloadsAreRefused() {
    QFETCH(QString, payload);
    QFETCH(bool, read);
    const std::string utf8 = payload.toStdString();
    QCOMPARE(bool(ChatMarkdownPrepared::fromPayloadJsonTree(utf8)), read);
    QCOMPARE(bool(ChatMarkdownPrepared::fromPayloadJson(payload)), read);
    QCOMPARE(bool(ChatMarkdownPrepared::fromPayloadUtf8(payload.toUtf8())), read);
    QCOMPARE(bool(ChatMarkdownPrepared::fromPayloadUtf8(ChatMarkdownPrepared::paddedPayload(utf8))),
             read);
    // This reader may decline a payload, so it is held to the verdict only when it gives one.
    if (const std::optional<ChatMarkdownPreparedPtr> direct = readPreparedPayload(utf8))
      QCOMPARE(bool(*direct), read);
    // A payload that is too deep has to be declined here, so an answer from this reader must come
    // with a tree, and only where reading is allowed.
    if (const std::optional<ChatMarkdownPreparedPtr> written = readWrittenPayload(utf8))
      QVERIFY(read && *written);
  }

  void payloadReading_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("original");
    QTest::addColumn<bool>("useMarkdown");
    QTest::addColumn<QString>("outline");
    QTest::newRow("not JSON") << "{" << false << "" << false << "";
    QTest::newRow("not an object") << "[1]" << false << "" << false << "";
    QTest::newRow("no normalised text")
        << "{\"original_text\":\"a\"}" << false << "" << false << "";
    // An empty normalised text counts as a missing one and refuses the payload.
    QTest::newRow("empty normalised text")
        << "{\"normalized_text\":\"\"}" << false << "" << false << "";
    // The normalised text stands in for the missing original.
    QTest::newRow("no original text")
        << "{\"normalized_text\":\"n\",\"should_use_markdown\":true}" << true << "n" << true << "";
    // Only a JSON true sets the flag; the number 1 and the text "true" leave it off without
    // refusing the payload.
    QTest::newRow("flag 1") << "{\"normalized_text\":\"n\",\"should_use_markdown\":1}" << true
                            << "n" << false << "";
    QTest::newRow("flag text true")
        << "{\"normalized_text\":\"n\",\"should_use_markdown\":\"true\"}" << true << "n" << false
        << "";
    // A root of another type is not refused: the paragraph becomes the content of the document.
    QTest::newRow("a paragraph as the document")
        << "{\"normalized_text\":\"n\",\"original_text\":\"o\",\"document\":{\"type\":"
           "\"paragraph\",\"children\":[{\"type\":\"text\",\"attrs\":{\"text\":\"x\"}}]}}"
        << true << "o" << false << "paragraph('x')";
  }
  void payloadReading() {
    QFETCH(QString, payload);
    QFETCH(bool, decodes);
    QFETCH(QString, original);
    QFETCH(bool, useMarkdown);
    QFETCH(QString, outline);
    const ChatMarkdownPreparedPtr p = ChatMarkdownPrepared::fromPayloadJson(payload);
    QCOMPARE(bool(p), decodes);
    // A refused payload has nothing more to compare; the line above has already checked that the
    // refusal was expected.
    if (!p) return;
    QCOMPARE(p->originalText(), original);
    QCOMPARE(p->normalizedText(), QStringLiteral("n"));
    QCOMPARE(p->shouldUseMarkdown(), useMarkdown);
    // An empty outline in the table stands for a payload without a document.
    QCOMPARE(p->document().has_value(), !outline.isEmpty());
    // The fetched column is a local variable that hides the function of the same name, hence the
    // qualified call.
    if (p->document()) QCOMPARE(testing::outline(*p->document()), outline);
  }
};

YORB_TEST(ChatMarkdownPipelineTest)
#include "ChatMarkdownPipelineTest.moc"
