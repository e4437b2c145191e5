/*
 * Checks which render mode a document gets and which sizes, weights and colours the style sheet
 * derives from an ink colour, a theme and a scale. The mode cases form a table: each row of
 * chooseMode_data feeds one run of chooseMode, which builds a policy from the flag and compares
 * its answer. The small builders at the top make the trees for those rows, and the tests share no
 * state.
 */
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "richtext/ChatMarkdownRenderMode.h"
#include "richtext/ChatMarkdownStyleSheet.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::richtext;
using T = ChatMarkdownNodeType;
using Mode = ChatMarkdownRenderMode;

namespace {

ChatMarkdownNode leaf(T type) {
  return ChatMarkdownNode(type);
}

// The string passed last is the fallback reason. Without it, the raw-HTML child used below would
// send the document to the Markdown widget.
ChatMarkdownNode withReason(T type, ChatMarkdownNode::Children children) {
  return ChatMarkdownNode(type, std::move(children), {}, std::nullopt, true,
                          QStringLiteral("section failed"));
}

ChatMarkdownDocument doc(ChatMarkdownNode::Children children) {
  return ChatMarkdownDocument(std::move(children));
}

ChatMarkdownDocument paragraphOf(ChatMarkdownNode inner) {
  return doc({ChatMarkdownNode(T::paragraph, {std::move(inner)})});
}

} // namespace

// addColumn and QFETCH pass values by meta type. The macro has to stand at global scope, outside
// any namespace.
Q_DECLARE_METATYPE(std::optional<ChatMarkdownDocument>)
Q_DECLARE_METATYPE(std::optional<ChatMarkdownSemantics>)
Q_DECLARE_METATYPE(ChatMarkdownRenderMode)

class MarkdownRenderModeTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void chooseMode_data() {
    // Names and types here must match the QFETCH calls in chooseMode, and each row streams its
    // values in this order.
    QTest::addColumn<bool>("plainWhenHtml");
    QTest::addColumn<std::optional<ChatMarkdownDocument>>("document");
    QTest::addColumn<std::optional<ChatMarkdownSemantics>>("semantics");
    QTest::addColumn<Mode>("mode");
    const ChatMarkdownSemantics none;
    const ChatMarkdownSemantics html = none.with(ChatMarkdownFeature::html);
    const auto ordinary = std::optional(paragraphOf(ChatMarkdownNode::textNode("a")));
    // The raw HTML sits three levels below the document and the semantics stay empty, so only a
    // walk of the whole tree can find it.
    const auto deepHtml = std::optional(doc({ChatMarkdownNode(
        T::blockquote,
        {ChatMarkdownNode(T::list, {ChatMarkdownNode(T::listItem, {leaf(T::htmlBlockText)})})})}));
    // The reason wins: its raw-HTML child is never looked at.
    const auto reasoned =
        std::optional(doc({withReason(T::paragraph, {leaf(T::htmlBlockText), leaf(T::unknown)})}));

    // With a tree the HTML is literal text of it: the Markdown around it still renders.
    QTest::newRow("html in a message body")
        << true << ordinary << std::optional(html) << Mode::nativeAst;
    // The one row that expects plain text: the flag is set, HTML was seen and there is no tree.
    QTest::newRow("html, unparsed, message body") << true << std::optional<ChatMarkdownDocument>()
                                                  << std::optional(html) << Mode::fallbackPlainText;
    QTest::newRow("html outside a chat")
        << false << ordinary << std::optional(html) << Mode::nativeAst;
    QTest::newRow("ordinary") << true << ordinary << std::optional(none) << Mode::nativeAst;
    QTest::newRow("raw html deep in the tree")
        << true << deepHtml << std::optional(none) << Mode::fallbackMarkdownWidget;
    QTest::newRow("escaped text") << false << std::optional(paragraphOf(leaf(T::escapedText)))
                                  << std::optional(none) << Mode::fallbackMarkdownWidget;
    QTest::newRow("unknown node") << false << std::optional(paragraphOf(leaf(T::unknown)))
                                  << std::optional(none) << Mode::fallbackMarkdownWidget;
    QTest::newRow("node with a fallback reason")
        << false << reasoned << std::optional(none) << Mode::nativeAst;
    // Same flag and again no tree, but without the HTML feature the answer is the Markdown widget.
    QTest::newRow("no document") << true << std::optional<ChatMarkdownDocument>()
                                 << std::optional(none) << Mode::fallbackMarkdownWidget;
    // Missing semantics are not the same as empty ones: this tree is native with the empty set.
    QTest::newRow("no semantics") << false << ordinary << std::optional<ChatMarkdownSemantics>()
                                  << Mode::fallbackMarkdownWidget;
  }
  void chooseMode() {
    QFETCH(bool, plainWhenHtml);
    QFETCH(std::optional<ChatMarkdownDocument>, document);
    QFETCH(std::optional<ChatMarkdownSemantics>, semantics);
    QFETCH(Mode, mode);
    const ChatMarkdownRenderPolicy policy{plainWhenHtml};
    QCOMPARE(policy.chooseMode(document, semantics), mode);
  }

  // Renderability walks with a stack: a tree far deeper than the call stack is answered.
  void deepTreesAreWalked() {
    // The unknown leaf lies under 200000 blockquotes, so the walk must reach the very bottom to
    // answer false.
    ChatMarkdownNode node = leaf(T::unknown);
    for (int i = 0; i < 200000; ++i)
      node = ChatMarkdownNode(T::blockquote, {node});
    QVERIFY(!isNativeRenderable(node));
  }

  void styleSheetFollowsScaleAndColour() {
    const QColor ink(0x10, 0x20, 0x30);
    const ChatMarkdownStyleSheet sheet(ink, theme::Theme::light(), 1.25);
    // Sizes include the scale: 17.5 is 14 × 1.25, and 25.0 below is 20 × 1.25.
    QCOMPARE(*sheet.body.size, 17.5);
    QCOMPARE(*sheet.body.lineHeight, 1.42);
    QCOMPARE(*sheet.heading(1).size, 25.0);
    QCOMPARE(*sheet.heading(1).weight, 700);
    QCOMPARE(*sheet.heading(1).lineHeight, 1.32);
    QCOMPARE(*sheet.heading(3).weight, 600);
    // Levels outside 1 to 6 take the style of level 6, even 0 and -3, which lie nearer to level 1.
    for (int outside : {0, 7, -3})
      QCOMPARE(sheet.heading(outside), sheet.heading(6));
    QCOMPARE(*sheet.heading(6).size, 17.5);
    QCOMPARE(*sheet.inlineCode.size, 12.5 * 1.25);
    QCOMPARE(*sheet.codeText.color, QColor(0x2A2214));
    QCOMPARE(sheet.codeDecoration.fill, QColor(0xFFFCF5));
    // Alpha is compared with a tolerance because colour channels are stored as integers: 0.28 in 8
    // bits is 71/255, about 0.2784.
    QVERIFY(qAbs(sheet.quoteBarColor.alphaF() - 0.28) < 0.005);
    QCOMPARE(sheet.quoteBarColor.rgb(), ink.rgb());
    QCOMPARE(*sheet.link.color, theme::Theme::light().palette.accent);
    QVERIFY(*sheet.link.underline);
    QCOMPARE(*sheet.codeClassStyle(QStringLiteral("comment"))->color, QColor(0x696969));
    QCOMPARE(*sheet.codeClassStyle(QStringLiteral("regexp"))->color, QColor(0xD91E18));
    QCOMPARE(*sheet.codeClassStyle(QStringLiteral("params"))->color, QColor(0xAA5D00));
    // An unknown class gives no style, so callers must test the result before dereferencing it.
    QVERIFY(!sheet.codeClassStyle(QStringLiteral("no-such-class")));
  }
};

YORB_TEST(MarkdownRenderModeTest)
#include "MarkdownRenderModeTest.moc"
