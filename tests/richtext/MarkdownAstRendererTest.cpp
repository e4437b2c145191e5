/*
 * Builds small Markdown node trees, renders them and inspects the element tree that results:
 * kinds, gaps, markers, spans and embeds. Most cases assemble the nodes by hand, which allows
 * attribute types and malformed blocks to be set directly; the nested-list case goes through the
 * pipeline from Markdown text. Rendering and expectations share one style sheet, so styles can be
 * compared for equality. Helpers flatten spans to text and search the element tree, keeping the
 * checks independent of details they do not test.
 */
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "richtext/ChatMarkdownAstRenderer.h"
#include "richtext/ChatMarkdownPipeline.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::richtext;
using T = ChatMarkdownNodeType;
using Kind = ChatMarkdownElement::Kind;

namespace {

// Children and attributes are taken by value and moved on, so a test can pass temporaries or reuse
// its own copies.
ChatMarkdownNode n(T type, ChatMarkdownNode::Children children = {}, QVariantMap attrs = {}) {
  return ChatMarkdownNode(type, std::move(children), std::move(attrs));
}
ChatMarkdownNode text(const QString& t) {
  return ChatMarkdownNode::textNode(t);
}

// A fixed colour and the light theme make the styles the same on each run. The static keeps the
// sheet alive for the renderers that are given a reference to it.
const ChatMarkdownStyleSheet& sheet() {
  static const ChatMarkdownStyleSheet s(QColor(0x22, 0x22, 0x22), theme::Theme::light(), 1.0);
  return s;
}

ChatMarkdownElement render(const ChatMarkdownNode::Children& blocks) {
  return ChatMarkdownAstRenderer(sheet(), {}).build(ChatMarkdownDocument(blocks));
}

// The document of a Markdown text as the pipeline prepares it.
ChatMarkdownElement renderText(const QString& markdown) {
  // The pipeline wants a callback; this one accepts whatever arguments it is called with and
  // ignores them.
  const ChatMarkdownPreparedPtr prepared = ChatMarkdownPipeline([](auto&&...) {}).prepare(markdown);
  return ChatMarkdownAstRenderer(sheet(), {}).build(*prepared->document());
}

QString spansText(const ChatMarkdownSpans& spans) {
  QString out;
  for (const ChatMarkdownSpan& s : spans)
    out += s.isEmbed() ? QStringLiteral("[embed]") : s.text;
  return out;
}

// The first element of a kind, depth first.
const ChatMarkdownElement* findKind(const ChatMarkdownElement& e, Kind kind) {
  if (e.kind == kind) return &e;
  for (const ChatMarkdownElement& c : e.children)
    if (const ChatMarkdownElement* hit = findKind(c, kind)) return hit;
  return nullptr;
}

// Collects parents before children, which lists the indents from the outermost level inwards.
QList<int> indentsOf(const ChatMarkdownElement& e) {
  QList<int> out;
  if (e.kind == Kind::indent) out.append(e.indent);
  for (const ChatMarkdownElement& c : e.children)
    out.append(indentsOf(c));
  return out;
}

} // namespace

class MarkdownAstRendererTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void paragraphsAreSeparatedByBlockGaps() {
    const ChatMarkdownElement doc =
        render({n(T::paragraph, {text("one")}), n(T::paragraph), n(T::paragraph, {text("three")})});
    QCOMPARE(doc.kind, Kind::column);
    QCOMPARE(doc.children.size(), std::size_t(3));
    // There is one gap per child, measured before it, and the first is 0. The empty paragraph
    // therefore still separates its neighbours by 10 + 10.
    QCOMPARE(doc.gaps, (std::vector<int>{0, 10, 10}));
    // An empty paragraph is a zero-size element that still takes part in the gaps.
    QCOMPARE(doc.children[1].kind, Kind::empty);
    QCOMPARE(spansText(doc.children[2].spans), QStringLiteral("three"));
  }

  void listMarkers_data() {
    QTest::addColumn<QVariantMap>("attrs");
    QTest::addColumn<QStringList>("markers");
    // Attributes count only in their proper type: "ordered" must be a real bool and "start" a real
    // number. The text "true" leaves a bullet list, and the text "7" falls back to counting from
    // 1.
    QTest::newRow("ordered from 3")
        << QVariantMap{{"ordered", true}, {"start", 3}} << QStringList{"3.", "4."};
    QTest::newRow("ordered, no start") << QVariantMap{{"ordered", true}} << QStringList{"1.", "2."};
    // A start number alone does not make a list ordered.
    QTest::newRow("ordered absent") << QVariantMap{{"start", 3}} << QStringList{"•", "•"};
    QTest::newRow("ordered as text") << QVariantMap{{"ordered", "true"}} << QStringList{"•", "•"};
    QTest::newRow("start as text")
        << QVariantMap{{"ordered", true}, {"start", "7"}} << QStringList{"1.", "2."};
  }
  void listMarkers() {
    QFETCH(QVariantMap, attrs);
    QFETCH(QStringList, markers);
    // One item wraps its text in a paragraph and the other holds it directly; both must give a row
    // with a marker.
    const ChatMarkdownElement doc = render(
        {n(T::list, {n(T::listItem, {n(T::paragraph, {text("a")})}), n(T::listItem, {text("b")})},
           attrs)});
    const ChatMarkdownElement& list = doc.children.front();
    QCOMPARE(list.gaps, (std::vector<int>{0, 4}));
    QStringList shown;
    for (const ChatMarkdownElement& row : list.children)
      shown << row.marker;
    QCOMPARE(shown, markers);
  }

  void nestedListsIndentTenPerDepth() {
    const ChatMarkdownElement doc = renderText(QStringLiteral("- a\n  - b\n    - c\n"));
    // The top list adds no indent element. Each deeper one carries ten times its depth, so the
    // third level holds 20 and not another step of 10.
    QCOMPARE(indentsOf(doc), (QList<int>{10, 20}));
  }

  void itemWithTextListAndTextGapsAsAFlow() {
    const ChatMarkdownElement doc = render(
        {n(T::list, {n(T::listItem, {text("before"), n(T::list, {n(T::listItem, {text("inner")})}),
                                     text("after")})})});
    // The path leads from the document to the list, then to its single item row and to that row's
    // body.
    const ChatMarkdownElement& body = doc.children.front().children.front().children.front();
    QCOMPARE(body.kind, Kind::column);
    QCOMPARE(body.children.size(), std::size_t(3));
    QCOMPARE(body.children[0].kind, Kind::richText);
    QCOMPARE(body.children[1].kind, Kind::indent); // the nested list, one level deeper
    QCOMPARE(body.children[1].indent, 10);
    QCOMPARE(spansText(body.children[2].spans), QStringLiteral("after"));
    // The nested list has a gap of 4 above it, while the text after it follows with no gap.
    QCOMPARE(body.gaps, (std::vector<int>{0, 4, 0}));
  }

  void taskItemsTickOnlyOnTrue_data() {
    QTest::addColumn<QVariant>("checked");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("false") << QVariant(false) << false;
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << false;
    // A number is not accepted as a tick although QVariant could convert 1 to true.
    QTest::newRow("one") << QVariant(1) << false;
    QTest::newRow("absent") << QVariant() << false;
  }
  void taskItemsTickOnlyOnTrue() {
    QFETCH(QVariant, checked);
    QFETCH(bool, ticked);
    QVariantMap attrs;
    // An invalid QVariant stands for the absent attribute, so the key must not be inserted at all.
    if (checked.isValid()) attrs.insert(QStringLiteral("checked"), checked);
    const ChatMarkdownElement doc = render({n(T::list, {n(T::taskItem, {text("todo")}, attrs)})});
    const ChatMarkdownElement* row = findKind(doc, Kind::itemRow);
    // The checkbox has to be present even when unticked, because that is what tells a task from an
    // ordinary item. Checking it first also guards the dereference below.
    QVERIFY(row && row->checkbox);
    QCOMPARE(*row->checkbox, ticked);
  }

  // Both kinds of break become a newline, and the text node right after it loses its leading
  // blanks. After the hard break that node is all blanks and disappears, but the next one, "  c",
  // keeps its two spaces, so the trimming covers one node only.
  void softBreakDropsTheBlanksAfterIt() {
    const ChatMarkdownElement doc =
        render({n(T::paragraph, {text("a"), n(T::softBreak), text("  \tb"), n(T::hardBreak),
                                 text("   "), text("  c")})});
    QCOMPARE(spansText(doc.children.front().spans), QStringLiteral("a\nb\n  c"));
  }

  // A paragraph holding nothing but an image turns into an image block. With text around it, the
  // same node becomes an embed within the line, in second place between the two text spans.
  void imageAloneIsABlockImage() {
    const QVariantMap src{{"src", "https://example.com/a.png"}, {"alt", "pic"}};
    const ChatMarkdownElement alone = render({n(T::paragraph, {n(T::image, {}, src)})});
    QCOMPARE(alone.children.front().kind, Kind::image);
    QCOMPARE(alone.children.front().media->src, QStringLiteral("https://example.com/a.png"));

    const ChatMarkdownElement between =
        render({n(T::paragraph, {text("see "), n(T::image, {}, src), text(" here")})});
    const ChatMarkdownElement& flow = between.children.front();
    QCOMPARE(flow.kind, Kind::richText);
    QCOMPARE(spansText(flow.spans), QStringLiteral("see [embed] here"));
    QCOMPARE(flow.spans[1].embed->kind, ChatMarkdownEmbedKind::image);
  }

  // Styling and tapping are separate: a link may look like one and still have no target. Here
  // https and mailto addresses get a target, while an anchor, a script address and an address
  // without a scheme keep the link style but do nothing when tapped.
  void links_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("linkStyled");
    QTest::addColumn<QString>("target"); // empty: not tappable
    QTest::newRow("https") << "https://example.com/x?q=1"
                           << "site"
                           << "site" << true << "https://example.com/x?q=1";
    // With no label to show, the address itself becomes the visible text.
    QTest::newRow("mailto") << "mailto:a@b.c"
                            << ""
                            << "mailto:a@b.c" << true << "mailto:a@b.c";
    QTest::newRow("anchor") << "#x"
                            << "jump"
                            << "jump" << true << "";
    QTest::newRow("script") << "javascript:alert(1)"
                            << "run"
                            << "run" << true << "";
    QTest::newRow("no scheme") << "example.com"
                               << "x"
                               << "x" << true << "";
    // The card scheme is recognised despite leading blanks and capitals. As the rest names no
    // valid card, the label is shown as plain text without link style or target.
    QTest::newRow("broken card link") << "  YORB://card/nonsense"
                                      << "card"
                                      << "card" << false << "";
  }
  void links() {
    QFETCH(QString, href);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(bool, linkStyled);
    QFETCH(QString, target);
    ChatMarkdownNode::Children children;
    // An empty label means a link without children, not one with an empty text node.
    if (!label.isEmpty()) children.push_back(text(label));
    const ChatMarkdownElement doc = render(
        {n(T::paragraph, {n(T::link, std::move(children), {{QStringLiteral("href"), href}})})});
    const ChatMarkdownSpans& spans = doc.children.front().spans;
    QCOMPARE(spans.size(), 1);
    QCOMPARE(spans[0].text, shown);
    QCOMPARE(spans[0].linkTarget, target);
    QCOMPARE(spans[0].style.underline.value_or(false), linkStyled);
    // The comparison works in both directions: for the broken card link the colour must differ
    // from the link colour.
    QCOMPARE(spans[0].style.color == sheet().link.color, linkStyled);
  }

  void validCardLinkBecomesACard() {
    const QString card = QStringLiteral("yorb://card/user_profile?user_id=42&nickname=Ann");
    const ChatMarkdownElement doc =
        render({n(T::paragraph, {n(T::link, {text("Ann")}, {{QStringLiteral("href"), card}})})});
    const ChatMarkdownSpans& spans = doc.children.front().spans;
    QCOMPARE(spans.size(), 1);
    // The card replaces the label, so the paragraph has a single embed span and no text beside it.
    QVERIFY(spans[0].embed && spans[0].embed->card);
    QVERIFY(!spans[0].embed->centred);
  }

  void inlineStylesNest() {
    const ChatMarkdownElement doc =
        render({n(T::paragraph, {n(T::strong, {text("b"), n(T::emphasis, {text("bi")})}),
                                 n(T::strike, {text("s")}),
                                 n(T::inlineCode, {}, {{QStringLiteral("text"), "x()"}}),
                                 n(T::footnoteRef, {}, {{QStringLiteral("label"), " 1 "}}),
                                 n(T::mathInline, {}, {{QStringLiteral("tex"), "x^2"}})})});
    const ChatMarkdownSpans& s = doc.children.front().spans;
    // The strong node yields two spans, "b" and "bi", and the other four nodes one each. The
    // nested "bi" has to keep the weight of its parent while adding italic.
    QCOMPARE(s.size(), 6);
    QCOMPARE(*s[0].style.weight, 700);
    QCOMPARE(*s[1].style.weight, 700);
    QVERIFY(s[1].style.italic.value_or(false));
    QVERIFY(s[2].style.lineThrough.value_or(false));
    QVERIFY(s[3].style.monospace.value_or(false));
    QCOMPARE(s[3].style.background, sheet().inlineCode.background);
    // The blanks around the footnote label " 1 " are trimmed before the brackets are added.
    QCOMPARE(s[4].text, QStringLiteral("[1]"));
    // The formula carries its source in dollar signs, in monospace, as the text to show if it
    // cannot be drawn.
    QCOMPARE(s[5].embed->fallbackText, QStringLiteral("$x^2$"));
    QVERIFY(s[5].embed->fallbackStyle.monospace.value_or(false));
  }

  void blocksByType() {
    const ChatMarkdownElement doc = render(
        {n(T::heading, {text("H")}, {{QStringLiteral("level"), 9}}), n(T::thematicBreak),
         n(T::blockquote, {n(T::paragraph, {text("q")})}),
         n(T::codeBlock, {}, {{QStringLiteral("text"), "a"}, {QStringLiteral("language"), "js"}}),
         n(T::mermaidBlock, {}, {{QStringLiteral("text"), "graph TD"}}),
         n(T::footnoteDef, {n(T::paragraph, {text("note")})}, {{QStringLiteral("id"), "fn-2"}}),
         n(T::footnoteDef, {}, {{QStringLiteral("id"), "x"}}), n(T::tableRow), n(T::unknown),
         n(T::htmlBlockText, {}, {{QStringLiteral("text"), "<b>"}})});
    // Ten blocks go in and seven come out: the stray table row, the unknown node and the HTML text
    // at the end leave no element, not even an empty one that would add a gap.
    QCOMPARE(doc.children.size(), std::size_t(7));
    // Level 9 is beyond the deepest heading and gets the style of level 6.
    QCOMPARE(doc.children[0].style, sheet().heading(6));
    QCOMPARE(doc.children[1].kind, Kind::divider);
    QCOMPARE(doc.children[2].kind, Kind::quote);
    QCOMPARE(doc.children[3].language, QStringLiteral("js"));
    QCOMPARE(doc.children[4].kind, Kind::mermaid);
    // The "fn-" prefix is cut from the id to form the marker. An id without it, such as "x", is
    // used as it stands, and that definition is kept although it has no content.
    QCOMPARE(doc.children[5].marker, QStringLiteral("2."));
    QCOMPARE(doc.children[6].marker, QStringLiteral("x."));
  }

  void fallbackReasonShowsPlainText() {
    // A node with a fallback reason is not laid out by its type; the text gathered from its
    // descendants is shown in body style instead.
    const ChatMarkdownNode broken(T::table, {n(T::tableRow, {n(T::tableCell, {text("a")})})}, {},
                                  std::nullopt, true, QStringLiteral("bad table"));
    const ChatMarkdownNode empty(T::table, {}, {}, std::nullopt, true, QStringLiteral("bad"));
    const ChatMarkdownElement doc = render({broken, empty});
    // The second table has no text to fall back on and is left out, unlike an empty paragraph,
    // which keeps its place.
    QCOMPARE(doc.children.size(), std::size_t(1));
    QCOMPARE(spansText(doc.children.front().spans), QStringLiteral("a"));
    QCOMPARE(doc.children.front().spans.front().style, sheet().body);
  }

  // Hostile nesting is cut off as plain text instead of recursing without end.
  void deepNestingStaysBounded() {
    ChatMarkdownNode node = n(T::paragraph, {text("deep")});
    // Blocks and inline nodes are nested separately, because the limit must hold for both kinds of
    // recursion and the innermost text must survive in each.
    for (int i = 0; i < 5000; ++i)
      node = n(T::blockquote, {node});
    ChatMarkdownNode inlineNode = text("x");
    for (int i = 0; i < 5000; ++i)
      inlineNode = n(T::emphasis, {inlineNode});
    const ChatMarkdownElement doc = render({node, n(T::paragraph, {inlineNode})});
    QCOMPARE(doc.children.size(), std::size_t(2));
    // This search is recursive as well, so it relies on the renderer having kept the element tree
    // shallow.
    QVERIFY(findKind(doc.children[0], Kind::richText));
    QCOMPARE(spansText(doc.children[1].spans), QStringLiteral("x"));
  }
};

YORB_TEST(MarkdownAstRendererTest)
#include "MarkdownAstRendererTest.moc"
