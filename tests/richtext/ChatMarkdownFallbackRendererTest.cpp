/*
 * Renders short Markdown texts with the fallback renderer and checks the element tree that comes
 * back: block kinds, spans, embeds, link targets and styles. A test renders its text against one
 * shared style sheet, then flattens the tree in document order and picks out the elements of one
 * kind, or the spans of the rich text elements. Elements are handed around as pointers into the
 * tree, so a test that looks at elements keeps the root in a local variable while it uses them.
 * Expected colours and heading sizes are read from the same sheet, while the sizes of formulas are
 * given as numbers.
 */
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "richtext/ChatMarkdownFallbackRenderer.h"
#include "richtext/LatexEnvironments.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::richtext;
using Kind = ChatMarkdownElement::Kind;

namespace {

const ChatMarkdownStyleSheet& sheet() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid and the light theme is not asked for during static initialisation.
  static const ChatMarkdownStyleSheet s(QColor(0x22, 0x22, 0x22), theme::Theme::light(), 1.0);
  return s;
}

ChatMarkdownElement render(const QString& text) {
  return ChatMarkdownFallbackRenderer(sheet()).build(text);
}

// The elements of the tree in document order.
void collect(const ChatMarkdownElement& e, QList<const ChatMarkdownElement*>& out) {
  // A parent goes in before its children, which is what gives document order. The pointers are
  // borrowed from the tree.
  out.append(&e);
  for (const ChatMarkdownElement& child : e.children)
    collect(child, out);
}

// The result points into root, so root has to outlive it. Passing the temporary that render
// returns would leave the pointers dangling after the statement.
QList<const ChatMarkdownElement*> ofKind(const ChatMarkdownElement& root, Kind kind) {
  QList<const ChatMarkdownElement*> all, out;
  collect(root, all);
  for (const ChatMarkdownElement* e : all)
    if (e->kind == kind) out.append(e);
  return out;
}

// The spans are appended to a list of their own, so here a temporary root is fine. Spans of
// neighbouring elements run together with no mark between them.
ChatMarkdownSpans spansOf(const ChatMarkdownElement& root) {
  ChatMarkdownSpans out;
  for (const ChatMarkdownElement* e : ofKind(root, Kind::richText))
    out.append(e->spans);
  return out;
}

} // namespace

class ChatMarkdownFallbackRendererTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void preTakesItsLanguageFromTheClass_data() {
    QTest::addColumn<QString>("text");
    // The kind travels as an int, which Qt's meta type system knows already, and is cast back in
    // the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("code");
    // A fence without a language is reported as dart. The code keeps its bare less-than sign and
    // loses the line break before the closing fence.
    QTest::newRow("unlabelled") << "```\nlet a = 1 < 2;\n```" << int(Kind::codeBlock) << "dart"
                                << "let a = 1 < 2;";
    QTest::newRow("labelled") << "```python\nprint(1)\n```" << int(Kind::codeBlock) << "python"
                              << "print(1)";
    // Four spaces of indent make the code block. The entity must come out undecoded, since code is
    // shown as typed.
    QTest::newRow("indented") << "    x &amp; y" << int(Kind::codeBlock) << "dart"
                              << "x &amp; y";
    // Mermaid gets an element kind of its own, so looking for a code block would find nothing
    // here.
    QTest::newRow("mermaid") << "```mermaid\ngraph TD; A-->B\n```" << int(Kind::mermaid)
                             << "mermaid"
                             << "graph TD; A-->B";
  }
  void preTakesItsLanguageFromTheClass() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, language);
    QFETCH(QString, code);
    const ChatMarkdownElement root = render(text);
    const auto blocks = ofKind(root, Kind(kind));
    // A failed QCOMPARE leaves the test, which also keeps front() from being called on an empty
    // list.
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.front()->language, language);
    QCOMPARE(blocks.front()->text, code);
  }

  // Raw HTML stays the text it is, between the blocks around it.
  void rawHtmlIsShownAsText() {
    const ChatMarkdownElement root =
        render(QStringLiteral("<div onclick=\"x()\">hi &amp; bye</div>\n\npara <b>bold</b>"));
    const auto texts = ofKind(root, Kind::richText);
    QCOMPARE(texts.size(), 2);
    QString first;
    // The spans are joined before comparing, so the test holds however the renderer cuts the text
    // into spans.
    for (const ChatMarkdownSpan& s : texts[0]->spans)
      first += s.text;
    QCOMPARE(first, QStringLiteral("<div onclick=\"x()\">hi &amp; bye</div>"));
    QString second;
    for (const ChatMarkdownSpan& s : texts[1]->spans)
      second += s.text;
    QCOMPARE(second, QStringLiteral("para <b>bold</b>"));
    // Nothing stands above the first block, and the space between the two is the block margin
    // counted twice.
    QCOMPARE(root.gaps, (std::vector<int>{0, 2 * ChatMarkdownFallbackRenderer::kBlockMargin}));
  }

  void linksFollowOnlyAllowedTargets_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("blank");
    // The label gives two spans, the plain "a " and the bold "b". The last column says whether a
    // blank span follows them.
    QTest::newRow("https") << "[a **b**](https://example.com/x)"
                           << "https://example.com/x" << true;
    QTest::newRow("script") << "[a **b**](javascript:alert(1))"
                            << "" << false;
    QTest::newRow("file") << "[a **b**](file:///etc/passwd)"
                          << "" << false;
  }
  void linksFollowOnlyAllowedTargets() {
    QFETCH(QString, text);
    QFETCH(QString, target);
    QFETCH(bool, blank);
    const ChatMarkdownSpans spans = spansOf(render(text));
    // An accepted link has a third span, a single space after the label; a refused one has just
    // the two of its label.
    QCOMPARE(spans.size(), blank ? 3 : 2);
    // Every child is tappable (or none is), each in the link's look.
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(spans[i].linkTarget, target);
      // Checked for the refused targets too: they lose the action but keep the link's colour.
      QCOMPARE(spans[i].style.color, sheet().link.color);
    }
    // The bold of the inner text has to survive the link's style being laid over it.
    QCOMPARE(spans[1].style.weight, std::optional<int>(700));
    if (blank) {
      QCOMPARE(spans[2].text, QStringLiteral(" "));
      // The added space carries no target, so a tap beside the label does not open the link.
      QVERIFY(spans[2].linkTarget.isEmpty());
    }
  }

  void imageInsideALinkIsTappable() {
    const ChatMarkdownSpans spans = spansOf(
        render(QStringLiteral("see [![pic](https://img.example/p.png)](https://a.example/)")));
    const auto image = std::find_if(spans.cbegin(), spans.cend(),
                                    [](const ChatMarkdownSpan& s) { return s.isEmbed(); });
    // Stops the test before the iterator is dereferenced when no embed was found.
    QVERIFY(image != spans.cend());
    QCOMPARE(image->embed->kind, ChatMarkdownEmbedKind::image);
    // The embed takes the target of the link around it, not the address of the picture.
    QCOMPARE(image->linkTarget, QStringLiteral("https://a.example/"));
  }

  void cardLinksBecomeCards() {
    const ChatMarkdownSpans good =
        spansOf(render(QStringLiteral("x [card](yorb://card/thinking?content=a) y")));
    const auto card = std::find_if(good.cbegin(), good.cend(),
                                   [](const ChatMarkdownSpan& s) { return s.isEmbed(); });
    QVERIFY(card != good.cend());
    QCOMPARE(card->embed->kind, ChatMarkdownEmbedKind::card);
    QVERIFY(card->embed->card.has_value());
    QVERIFY(!card->embed->centred);
    // One that does not read as a card stays its text, without an action.
    const ChatMarkdownSpans bad = spansOf(render(QStringLiteral("[card](yorb://card/)")));
    QCOMPARE(bad.size(), 1);
    QVERIFY(!bad.front().isEmbed());
    QVERIFY(bad.front().linkTarget.isEmpty());
  }

  void latexBlockRewritesItsEnvironments() {
    const QString tex = QStringLiteral("\\begin{align} a &= b \\\\ c &= d \\end{align}");
    const ChatMarkdownElement root = render(QStringLiteral("$$\n") + tex + QStringLiteral("\n$$"));
    const auto math = ofKind(root, Kind::mathBlock);
    QCOMPARE(math.size(), 1);
    // "align" does not contain "aligned", so the source as typed would fail this.
    QVERIFY2(math.front()->text.contains(u"aligned"), qPrintable(math.front()->text));
    // Normalising a second time must change nothing, which shows that the element already holds
    // the finished form.
    QCOMPARE(math.front()->text, normalizeLatexEnvironments(math.front()->text));
  }

  void inlineMathFailsToItsSource() {
    const ChatMarkdownSpans spans = spansOf(render(QStringLiteral("so $x^2$ here")));
    const auto math = std::find_if(spans.cbegin(), spans.cend(),
                                   [](const ChatMarkdownSpan& s) { return s.isEmbed(); });
    QVERIFY(math != spans.cend());
    QCOMPARE(math->embed->kind, ChatMarkdownEmbedKind::mathInline);
    QCOMPARE(math->embed->tex, QStringLiteral("x^2"));
    // The formula is stored without its dollar signs, the fallback text with them, so a formula
    // that cannot be drawn reads as it was typed.
    QCOMPARE(math->embed->fallbackText, QStringLiteral("$x^2$"));
    QCOMPARE(math->embed->fallbackStyle.monospace, std::optional<bool>(true));
    QCOMPARE(math->embed->fallbackStyle.size, std::optional<qreal>(13));
  }

  // Formulas keep their sizes whatever the chat's font scale.
  void formulasKeepTheirSizes_data() {
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("1.25") << 1.25;
  }
  void formulasKeepTheirSizes() {
    QFETCH(qreal, scale);
    const ChatMarkdownStyleSheet scaled(QColor(0x22, 0x22, 0x22), theme::Theme::light(), scale);
    const ChatMarkdownStyleSheet fixed = ChatMarkdownFallbackRenderer::fallbackSheet(scaled);
    QCOMPARE(fixed.displayMath.size, std::optional<qreal>(16));
    QCOMPARE(fixed.inlineMath.size, std::optional<qreal>(14));
    // The body size is the counterpart: it comes through unchanged from the scaled sheet, while
    // the two sizes above are the same in both rows.
    QCOMPARE(fixed.body.size, scaled.body.size);
  }

  void blocksGetTheirPlainLooks() {
    const ChatMarkdownElement root = render(QStringLiteral(
        "# Title\n\n> quoted\n\n1. one\n2. two\n\n---\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
        "![alone](https://img.example/a.png)"));
    QCOMPARE(ofKind(root, Kind::quote).size(), 1);
    QCOMPARE(ofKind(root, Kind::divider).size(), 1);
    QCOMPARE(ofKind(root, Kind::table).size(), 1);
    // A picture alone in its paragraph becomes a block of its own, not an embed within rich text.
    QCOMPARE(ofKind(root, Kind::image).size(), 1);
    const auto rows = ofKind(root, Kind::itemRow);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1]->marker, QStringLiteral("2."));
    const auto texts = ofKind(root, Kind::richText);
    // The title is the first block and the list is in document order, so the front element is the
    // heading.
    QCOMPARE(texts.front()->style.size, sheet().heading(1).size);
  }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the Q_OBJECT members would have no definition.
YORB_TEST(ChatMarkdownFallbackRendererTest)
#include "ChatMarkdownFallbackRendererTest.moc"
