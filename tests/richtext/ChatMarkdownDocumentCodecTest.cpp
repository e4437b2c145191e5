/*
 * Checks that Markdown node trees survive the way to JSON and back, that odd JSON is read
 * leniently, and that the features used in a tree are found and stored in a stable order. Small
 * trees are built with node() or parsed with fromText(), passed through the codec or the detector,
 * and compared by value. Two tests at the end use very deep trees, which would exhaust the stack
 * if any step went down the tree recursively. The tests share no state.
 */
#include "TestRegistry.h"

#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownSemantics.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;
using Json = nlohmann::ordered_json;
using T = ChatMarkdownNodeType;
using F = ChatMarkdownFeature;

// Both types are used as test table columns, which store their values in a QVariant.
Q_DECLARE_METATYPE(yorb::richtext::ChatMarkdownNode)
Q_DECLARE_METATYPE(QList<yorb::richtext::ChatMarkdownFeature>)

namespace {

// Leaves the source range, the normalized flag and the fallback reason at their defaults, which
// the codec writes as null, true and null.
ChatMarkdownNode node(T type, ChatMarkdownNode::Children children = {}, QVariantMap attrs = {}) {
  return ChatMarkdownNode(type, std::move(children), std::move(attrs));
}

// Only the shape of the JSON may be odd; text that is not JSON at all makes parse throw before the
// codec is reached.
ChatMarkdownNode fromText(const char* json) {
  return ChatMarkdownDocumentCodec::nodeFromJson(Json::parse(json));
}

// Copies the features in iteration order, so the comparisons check their order as well as their
// presence.
QList<F> features(const ChatMarkdownSemantics& s) {
  return QList<F>(s.begin(), s.end());
}

} // namespace

class ChatMarkdownDocumentCodecTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void roundTrip() {
    QVariantMap nested{{QStringLiteral("1"), QVariantList{1, 2.5, QString("x"), QVariant()}}};
    // Each node covers something that could get lost on the way: text outside ASCII, null and
    // boolean attributes, line breaks and tabs, nested values with 2^53 among them, and a node
    // with a range, a cleared normalized flag and a fallback reason.
    const ChatMarkdownDocument doc({
        node(T::heading, {ChatMarkdownNode::textNode(QStringLiteral("Titel ü 😀"))}, {{"level", 2}}),
        node(T::list, {node(T::taskItem, {}, {{"checked", true}})},
             {{"ordered", false}, {"start", QVariant()}, {"containsTaskItems", true}}),
        node(T::codeBlock, {}, {{"language", QVariant()}, {"text", QString("a\n\tb")}}),
        node(T::unknown, {}, {{"meta", nested}, {"big", qint64(1) << 53}}),
        ChatMarkdownNode(T::paragraph, {node(T::hardBreak)}, {}, ChatMarkdownSourceRange{3, 7},
                         false, QStringLiteral("Section parse failed")),
        // A leading U+FEFF is a character of the text, not a marker to drop on the way back.
        node(T::blockquote, {ChatMarkdownNode::textNode(QChar(0xFEFF) + QStringLiteral("quote"))}),
    });
    // Goes through the dumped text and not just the Json value, so escaping and number formats are
    // part of the check.
    const std::string stored = ChatMarkdownDocumentCodec::nodeToJson(doc).dump();
    const ChatMarkdownDocument back =
        ChatMarkdownDocumentCodec::documentFromJson(Json::parse(stored));
    QVERIFY(back == doc);
    // Index 4 is the paragraph with the hard break, the only node given a reason.
    QCOMPARE(back.children().at(4).fallbackReason(),
             std::optional<QString>("Section parse failed"));
  }

  // The comparison is on the exact text: the keys keep a fixed order, and optional fields that are
  // not set are written as null instead of being left out. The attributes come out sorted by name,
  // as in a QVariantMap.
  void jsonShape() {
    const auto leaf = node(T::link, {}, {{"href", QVariant()}, {"title", QString("t")}});
    QCOMPARE(ChatMarkdownDocumentCodec::nodeToJson(leaf).dump(),
             std::string(R"({"type":"link","children":[],"attrs":{"href":null,"title":"t"},)"
                         R"("source_range":null,"normalized":true,"fallback_reason":null})"));
    const auto ranged = ChatMarkdownNode(T::text, {}, {}, ChatMarkdownSourceRange{1, 2}, false);
    QCOMPARE(ChatMarkdownDocumentCodec::nodeToJson(ranged)["source_range"].dump(),
             std::string(R"({"start":1,"end":2})"));
  }

  // A range needs both ends to be readable; when one is missing or unusable, the whole range is
  // dropped instead of keeping half of it.
  void oddInputs_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("range"); // "start..end" or ""
    QTest::addColumn<bool>("normalized");
    QTest::newRow("range number and text")
        << R"({"type":"text","source_range":{"start":3,"end":"7"}})"
        << "text"
        << "3..7" << true;
    QTest::newRow("range letters") << R"({"type":"text","source_range":{"start":3,"end":"x"}})"
                                   << "text"
                                   << "" << true;
    QTest::newRow("range missing end") << R"({"type":"text","source_range":{"start":3}})"
                                       << "text"
                                       << "" << true;
    // Fractions are cut toward zero, so 3.9 becomes 3 and -2.5 becomes -2, not -3.
    QTest::newRow("range truncated floats")
        << R"({"type":"text","source_range":{"start":3.9,"end":-2.5}})"
        << "text"
        << "3..-2" << true;
    // Numbers written as text may have a sign and surrounding spaces.
    QTest::newRow("range signed padded text")
        << R"({"type":"text","source_range":{"start":"+4","end":" -5 "}})"
        << "text"
        << "4..-5" << true;
    QTest::newRow("range bool and null")
        << R"({"type":"text","source_range":{"start":true,"end":null}})"
        << "text"
        << "" << true;
    QTest::newRow("range not object") << R"({"type":"text","source_range":[1,2]})"
                                      << "text"
                                      << "" << true;
    // Type names are matched exactly, so a capital letter is enough to make the node unknown. The
    // node itself is kept.
    QTest::newRow("other case") << R"({"type":"Paragraph"})"
                                << "unknown"
                                << "" << true;
    QTest::newRow("no type") << R"({"children":[]})"
                             << "unknown"
                             << "" << true;
    QTest::newRow("numeric type") << R"({"type":5})"
                                  << "unknown"
                                  << "" << true;
    QTest::newRow("normalized false") << R"({"type":"strong","normalized":false})"
                                      << "strong"
                                      << "" << false;
    // Only the boolean false clears the flag; the text "false" leaves the default of true.
    QTest::newRow("normalized text false") << R"({"type":"strong","normalized":"false"})"
                                           << "strong"
                                           << "" << true;
  }
  void oddInputs() {
    QFETCH(QString, json);
    QFETCH(QString, type);
    QFETCH(QString, range);
    QFETCH(bool, normalized);
    // The temporary from toUtf8() lives until the end of this statement, so the pointer stays
    // valid during the call.
    const auto n = fromText(json.toUtf8().constData());
    QCOMPARE(QString::fromLatin1(nodeTypeName(n.type())), type);
    const auto r = n.sourceRange();
    // A missing range is shown as a null QString, which compares equal to the empty text in the
    // table.
    QCOMPARE(r ? QStringLiteral("%1..%2").arg(r->start).arg(r->end) : QString(), range);
    QCOMPARE(n.isNormalized(), normalized);
  }

  void lenientFields() {
    const auto n = fromText(R"({"type":"paragraph","children":[{"type":"text"},1,"x",null,{}],
                               "attrs":{"m":{"2":{"k":[true]}}},"fallback_reason":5})");
    // Of the five entries only the two objects become children; 1, "x" and null are skipped. The
    // empty object has no type and so becomes an unknown node.
    QCOMPARE(n.children().size(), std::size_t(2));
    QCOMPARE(n.children().at(1).type(), T::unknown);
    const QVariantMap m = n.attr("m").toMap();
    QCOMPARE(m.firstKey(), QStringLiteral("2"));
    // A reason that is not text is turned into text. Null means no reason, while an empty text is
    // kept as a reason that is present but empty.
    QCOMPARE(n.fallbackReason(), std::optional<QString>("5"));
    QVERIFY(fromText(R"({"type":"text","attrs":[1]})").attrs().isEmpty());
    QVERIFY(!fromText(R"({"type":"text","fallback_reason":null})").fallbackReason());
    QCOMPARE(fromText(R"({"type":"text","fallback_reason":""})").fallbackReason(),
             std::optional<QString>(""));
  }

  // A root that is not a document becomes the only child of a new one and keeps its own flags. A
  // document root passes on its children alone; its attributes, range, flag and reason are
  // dropped.
  void documentRoots() {
    const auto wrapped = ChatMarkdownDocumentCodec::documentFromJson(
        Json::parse(R"({"type":"paragraph","attrs":{"a":1},"normalized":false})"));
    QCOMPARE(wrapped.type(), T::document);
    QCOMPARE(wrapped.children().size(), std::size_t(1));
    QCOMPARE(wrapped.children().front().type(), T::paragraph);
    QVERIFY(!wrapped.children().front().isNormalized());

    const auto doc = ChatMarkdownDocumentCodec::documentFromJson(Json::parse(
        R"({"type":"document","children":[{"type":"text"}],"attrs":{"a":1},
            "source_range":{"start":0,"end":1},"normalized":false,"fallback_reason":"r"})"));
    QVERIFY(doc.attrs().isEmpty() && doc.isNormalized() && !doc.sourceRange() &&
            !doc.fallbackReason());
    QCOMPARE(doc.children().size(), std::size_t(1));
  }

  void jsonSafeValues() {
    QMap<int, QString> intKeys{{1, QStringLiteral("a")}, {2, QStringLiteral("b")}};
    // The map sits inside a list to show that nested values are converted too: integer keys become
    // texts and the URL becomes its string.
    const QVariant safe = jsonSafeValue(QVariantList{QVariant::fromValue(intKeys), QUrl("x:y")});
    const QVariantList list = safe.toList();
    QCOMPARE(list.at(0).typeId(), QMetaType::QVariantMap);
    QCOMPARE(list.at(0).toMap().value(QStringLiteral("2")), QVariant(QStringLiteral("b")));
    QCOMPARE(list.at(1), QVariant(QStringLiteral("x:y")));
    QCOMPARE(variantToJson(QVariant::fromValue(intKeys)).dump(),
             std::string(R"({"1":"a","2":"b"})"));
    // A double keeps its fraction part in the output, so it reads back as a floating-point number
    // and not as an integer.
    QCOMPARE(variantToJson(QVariant(17.0)).dump(), std::string("17.0"));
    QCOMPARE(variantToJson(QVariant(17)).dump(), std::string("17"));
  }

  void semanticsJson() {
    const auto s =
        ChatMarkdownSemantics::fromJson(Json::parse(R"({"features":["math","nope","math",null]})"));
    // The unknown name, the repeated "math" and the null are dropped without an error.
    QCOMPARE(features(s), QList<F>{F::math});
    QVERIFY(ChatMarkdownSemantics::fromJson(Json::parse(R"({"features":"math"})")).isEmpty());
    QVERIFY(ChatMarkdownSemantics::fromJson(Json::parse("[]")).isEmpty());
    // "math" is already in the set, so adding it again neither repeats nor moves it; "html" stays
    // second.
    const auto two = s.with(F::html).with(F::math);
    QCOMPARE(two.toJson().dump(), std::string(R"({"features":["math","html"]})"));
    QVERIFY(ChatMarkdownSemantics::fromJson(two.toJson()) == two);
  }

  // Each document is converted to ChatMarkdownNode explicitly, because a table value must have
  // exactly the type of its column.
  void detect_data() {
    QTest::addColumn<ChatMarkdownNode>("document");
    QTest::addColumn<QList<F>>("expected");
    QTest::newRow("table then heading")
        << ChatMarkdownNode(
               ChatMarkdownDocument({node(T::table, {node(T::tableRow)}), node(T::heading)}))
        << QList<F>{F::table, F::heading};
    QTest::newRow("hard break alone")
        << ChatMarkdownNode(ChatMarkdownDocument({node(T::paragraph, {node(T::hardBreak)})}))
        << QList<F>{F::inlineFormatting};
    // A feature is listed where it first appears, parents before children: link, then strong
    // inside it, image, list, task item and formula. The last link adds nothing, as it is already
    // listed.
    QTest::newRow("pre-order")
        << ChatMarkdownNode(ChatMarkdownDocument(
               {node(T::paragraph, {node(T::link, {node(T::strong)}), node(T::image)}),
                node(T::list, {node(T::taskItem, {node(T::mathInline)})}), node(T::link)}))
        << QList<F>{F::link, F::inlineFormatting, F::image, F::list, F::taskList, F::math};
    // Paragraphs, plain text, soft breaks and escaped text stand for no feature, so the result is
    // empty.
    QTest::newRow("plain") << ChatMarkdownNode(ChatMarkdownDocument(
                                  {node(T::paragraph, {ChatMarkdownNode::textNode("x")}),
                                   node(T::softBreak), node(T::escapedText)}))
                           << QList<F>{};
  }
  void detect() {
    QFETCH(ChatMarkdownNode, document);
    QFETCH(QList<F>, expected);
    QCOMPARE(features(ChatMarkdownFeatureDetector::detect(document)), expected);
  }

  // Quotes nested many thousand deep are walked and freed without recursion.
  void deepTree() {
    ChatMarkdownNode inner = node(T::codeBlock);
    // Each round moves the tree so far into a new parent, so the code block ends up below 200000
    // quotes.
    for (int i = 0; i < 200000; ++i)
      inner = node(T::blockquote, {std::move(inner)});
    // The leading :: is needed because the local variable of the same name already hides the
    // helper function inside its own initializer.
    const auto features =
        ::features(ChatMarkdownFeatureDetector::detect(ChatMarkdownDocument({inner})));
    QCOMPARE(features, (QList<F>{F::blockquote, F::codeBlock}));
  }

  // Such trees also go to JSON and back (the prepared-text cache) without recursion.
  void deepTreeJson() {
    constexpr int depth = 100000;
    ChatMarkdownNode inner = node(T::codeBlock, {}, {{"text", QString("x")}});
    for (int i = 0; i < depth; ++i)
      inner = node(T::blockquote, {std::move(inner)});
    // The Json value is handed over directly, without being dumped to text and parsed again.
    const Json json = ChatMarkdownDocumentCodec::nodeToJson(ChatMarkdownDocument({inner}));
    const ChatMarkdownDocument back = ChatMarkdownDocumentCodec::documentFromJson(json);
    int levels = 0;
    const ChatMarkdownNode* n = &back;
    // Follows the first child in a loop, as a recursive walk would hit the depth that this test is
    // about. The pointer refers into back, which outlives it.
    while (!n->children().empty()) {
      n = &n->children().front();
      ++levels;
    }
    // There are 100000 quotes below the document and one code block below them, so 100001 steps
    // down.
    QCOMPARE(levels, depth + 1);
    QCOMPARE(n->type(), T::codeBlock);
    QCOMPARE(n->stringAttr("text"), QStringLiteral("x"));
  }
};

YORB_TEST(ChatMarkdownDocumentCodecTest)
#include "ChatMarkdownDocumentCodecTest.moc"
