/*
 * Checks the chat's Markdown widgets from the outside: code blocks, images, the view built from a
 * parsed tree and the view that picks a renderer. Markdown goes through one shared pipeline into a
 * tree, the tree into a real widget, and the tests then read heights, laid elements, painted
 * pixels or the effect of a mouse click. Tests that look at positions first give the view its
 * height for a width and show it, because its elements have no places before that. The parsed
 * views share one style sheet, so their sizes can be compared.
 */
#include "MarkdownParserTreeText.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatMarkdownCodeBlock.h"
#include "richtext/ui/ChatMarkdownImage.h"
#include "richtext/ui/ChatMarkdownView.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::richtext;
using Kind = ChatMarkdownElement::Kind;

namespace {

// Built on the first call and kept to the end of the program, so it outlives every widget that is
// handed a reference to it.
const ChatMarkdownStyleSheet& sheet() {
  static const ChatMarkdownStyleSheet s(QColor(0x22, 0x22, 0x22), theme::Theme::light(), 1.0);
  return s;
}

// The pipeline is shared by all calls and its callback is left empty: the tests use only what
// prepare() returns.
ChatMarkdownPreparedPtr prepared(const QString& markdown) {
  static ChatMarkdownPipeline pipeline([](const QString&, const ChatMarkdownPrepared&) {});
  return pipeline.prepare(markdown);
}

std::unique_ptr<ChatMarkdownAstView> viewOf(const QString& markdown, int width = 400) {
  // The tree is dereferenced unchecked, so the text must be one the pipeline can parse.
  auto view = std::make_unique<ChatMarkdownAstView>(*prepared(markdown)->document(), sheet(),
                                                    ChatMarkdownCardContext{});
  // The height is asked for at the very width the view then gets, so nothing is cut off below.
  view->resize(width, view->heightForWidth(width));
  view->show(); // places the elements
  return view;
}

QImage picture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x4A, 0x90, 0xD9));
  return image;
}

// The links under points of the view's first rich text, in the order they are met.
QStringList linksAlong(const ChatMarkdownAstView& view, QList<QPointF>* where = nullptr) {
  QStringList out;
  for (const auto& laid : view.laidElements()) {
    if (laid.kind != Kind::richText) continue;
    // Probes points 4 px apart down and 2 px across, starting 2 px below the top. A rect from 0 to
    // 20 is probed at 2, 6, 10, 14 and 18, so even a single line of text is met several times.
    for (qreal y = laid.rect.top() + 2; y < laid.rect.bottom(); y += 4)
      for (qreal x = laid.rect.left(); x < laid.rect.right(); x += 2) {
        const QString link = view.linkAt(QPointF(x, y));
        // A link covers many points; only the first one met is kept, so both lists grow in step.
        if (!link.isEmpty() && !out.contains(link)) {
          out << link;
          if (where) where->append(QPointF(x, y));
        }
      }
    break;
  }
  return out;
}

} // namespace

class ChatMarkdownViewTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { core::installApplicationTheme(); }

  void codeBlockHeader_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("copy");
    // Either a language or some code is enough for the header, but the copy button needs code to
    // copy.
    QTest::newRow("code and language") << "x = 1"
                                       << "python" << true << true;
    QTest::newRow("code only") << "x = 1"
                               << "" << true << true;
    QTest::newRow("language only") << ""
                                   << "python" << true << false;
    QTest::newRow("neither") << ""
                             << "" << false << false;
  }
  void codeBlockHeader() {
    QFETCH(QString, code);
    QFETCH(QString, language);
    QFETCH(bool, header);
    QFETCH(bool, copy);
    ChatMarkdownCodeBlock block(code, language, sheet());
    block.resize(300, block.heightForWidth(300));
    QCOMPARE(block.hasHeader(), header);
    QCOMPARE(block.copyButton() != nullptr, copy);
    const QMargins pad = ChatMarkdownCodeBlock::kPadding;
    // Without a header the code starts right below the top padding.
    QCOMPARE(block.codeArea().top() == pad.top(), !header);
    if (copy) {
      QCOMPARE(block.copyButton()->size(), QSize(28, 28));
      QCOMPARE(block.copyButton()->toolTip(), i18n::tr(u"chat_copy"));
    }
    // Without code the code area collapses to zero height, also below a header.
    if (code.isEmpty()) QCOMPARE(block.codeArea().height(), 0);
  }

  void copyPutsTheCodeOnTheClipboard() {
    // Capturing starts before the click, so the toast it raises is caught.
    test::ToastCapture toasts;
    ChatMarkdownCodeBlock block(QStringLiteral("print(1)\n"), QStringLiteral("py"), sheet());
    block.resize(300, block.heightForWidth(300));
    block.show();
    QTest::mouseClick(block.copyButton(), Qt::LeftButton);
    // The trailing newline survives: the clipboard gets the code as given.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("print(1)\n"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_copy_success"), false}));
  }

  void longCodeScrollsSideways() {
    // 300 letters without a space offer no word break, so at 200 px the line runs out of view.
    ChatMarkdownCodeBlock block(QString(300, u'x'), QStringLiteral("text"), sheet());
    block.resize(200, block.heightForWidth(200));
    block.show();
    QVERIFY(block.scrollBar() && block.scrollBar()->isVisible());
    // The code has one line at either width, so the two heights differ by the scroll bar alone.
    QCOMPARE(block.heightForWidth(200), block.heightForWidth(5000) + block.scrollBar()->height());
    block.resize(5000, block.heightForWidth(5000));
    QVERIFY(!block.scrollBar()->isVisible());
  }

  void imagesTakeTheirBoxes() {
    ChatMarkdownImage block(QStringLiteral("https://img.example/a.png"), {}, false);
    ChatMarkdownImage inlined(QStringLiteral("https://img.example/a.png"), {}, true);
    // Before the picture arrives: the placeholders.
    QCOMPARE(block.heightForWidth(400), 150);
    QVERIFY(block.sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
    QCOMPARE(inlined.sizeHint(), QSize(120, 96));
    // A tall picture is bounded by the height of its kind.
    block.setImage(picture(100, 1000));
    inlined.setImage(picture(100, 1000));
    // 100 by 1000 scaled to the block limit of 280 high is 28 wide, a factor of 0.28. The inline
    // limit is 120. The offered width of 400 changes nothing, because the height is the tighter
    // bound.
    QCOMPARE(block.heightForWidth(400), 280);
    QCOMPARE(block.sizeHint(), QSize(28, 280));
    QCOMPARE(inlined.heightForWidth(400), 120);
    // Addresses it may not load show their text.
    ChatMarkdownImage data(QStringLiteral("data:image/png;base64,AAAA"), {}, false);
    // With no alternative text the address itself is shown; the next image has one and shows that
    // instead.
    QVERIFY(data.showsText());
    QCOMPARE(data.shownText(), QStringLiteral("data:image/png;base64,AAAA"));
    ChatMarkdownImage named(QStringLiteral("file:///etc/x.png"), QStringLiteral("chart"), false);
    QCOMPARE(named.shownText(), QStringLiteral("chart"));
  }

  void imageAloneIsTheBlockElement() {
    const auto alone = viewOf(QStringLiteral("![a](https://img.example/a.png)"));
    const auto between = viewOf(QStringLiteral("see ![a](https://img.example/a.png) here"));
    // value(0) is null for a view without embedded widgets and the cast passes null on, so the
    // check below covers both a missing and a wrong widget.
    const auto* block = qobject_cast<ChatMarkdownImage*>(alone->embeddedWidgets().value(0));
    const auto* inlined = qobject_cast<ChatMarkdownImage*>(between->embeddedWidgets().value(0));
    QVERIFY(block && inlined);
    QVERIFY(!block->isInline());
    QVERIFY(inlined->isInline());
    QCOMPARE(block->width(), 400); // the block placeholder fills the width
    QCOMPARE(inlined->size(), QSize(120, 96));
  }

  void blocksStandWhereTheirGapsSay() {
    const auto view = viewOf(QStringLiteral("one\n\ntwo\n\n- a\n  - b\n"));
    QList<QRectF> texts;
    for (const auto& laid : view->laidElements())
      if (laid.kind == Kind::richText) texts << laid.rect;
    // Guards the indexing below, where texts[0] is "one" and texts[1] is "two".
    QVERIFY(texts.size() >= 2);
    QCOMPARE(texts[1].top(), texts[0].bottom() + 10);
    // The nested list's marker stands 10 px right of where the outer item's text starts.
    QRectF outerText, innerMarker;
    for (const auto& laid : view->laidElements()) {
      if (laid.text == u"a") outerText = laid.rect;
      // Both list levels may carry the same bullet, so the nested one is picked by height: a
      // bullet within 20 px below "two" is passed over.
      if (laid.text == u"•" && laid.rect.top() > texts[1].bottom() + 20) innerMarker = laid.rect;
    }
    QVERIFY(!outerText.isNull() && !innerMarker.isNull());
    QCOMPARE(innerMarker.left(), outerText.left() + 10);
  }

  void linksOpenOnlyWhenAllowed() {
    QList<QUrl> launched;
    // Records the address instead of handing it to a browser.
    core::setUrlLauncher([&launched](const QUrl& url) {
      launched << url;
      return true;
    });
    const auto view = viewOf(
        QStringLiteral("[safe](https://example.com/a) [anchor](#x) [script](javascript:alert(1))"),
        600);
    view->show();
    QList<QPointF> where;
    // All three links are probed but only the https one answers, so the anchor and the script
    // offer nothing to click.
    QCOMPARE(linksAlong(*view, &where), QStringList{"https://example.com/a"});
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, where.front().toPoint());
    // The launch may come after the click has returned, so it is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(launched.size(), 1, 2000);
    QCOMPARE(launched.front(), QUrl(QStringLiteral("https://example.com/a")));
    core::setUrlLauncher({});
  }

  void viewChoosesItsRenderer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plainWhenHtml");
    QTest::addColumn<int>("mode");
    QTest::newRow("markdown") << "**bold**" << true << int(ChatMarkdownRenderMode::nativeAst);
    // HTML in the text does not force the fallback, even with plainTextWhenHtml set: the parsed
    // tree still goes to the native renderer.
    QTest::newRow("html in a body")
        << "<b>x</b> y" << true << int(ChatMarkdownRenderMode::nativeAst);
    // The empty text is only a marker; the test body swaps in its own input for it.
    QTest::newRow("unparsed") << "" << false << int(ChatMarkdownRenderMode::fallbackMarkdownWidget);
  }
  void viewChoosesItsRenderer() {
    QFETCH(QString, text);
    QFETCH(bool, plainWhenHtml);
    QFETCH(int, mode);
    ChatMarkdownViewInputs in = ChatMarkdownViewInputs::of(*prepared(text));
    if (text.isEmpty()) { // what the pipeline left unparsed: a text without a tree
      in.text = QStringLiteral("# Title\n\n<b>kept</b> as the reader shows it");
      // Without a tree the view has just the text, and that makes it choose the fallback widget.
      in.document.reset();
    }
    in.policy.plainTextWhenHtml = plainWhenHtml;
    ChatMarkdownView view(in);
    QCOMPARE(int(view.mode()), mode);
    QVERIFY(view.content());
    QVERIFY(view.heightForWidth(300) > 0);
  }

  // Paragraphs longer than the parser's first text buffers are laid out and painted whole.
  void longParagraphsRender_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("1 100 letters") << QString(1100, u'x');
    QTest::newRow("60 sentences on one line")
        << QStringLiteral("Hello, this is a normal sentence. ").repeated(60);
    QTest::newRow("a list item of 3 000 letters") << QStringLiteral("- ") + QString(3000, u'y');
  }
  void longParagraphsRender() {
    QFETCH(QString, text);
    const ChatMarkdownPreparedPtr p = prepared(text);
    QVERIFY(p->document());
    // The expected text drops the list marker and the outer blanks. The repeated sentence is 34
    // characters with its final space, so 60 of them are 2040 and 2039 remain after trimming; one
    // lost or doubled character fails the row.
    QCOMPARE(testing::allText(*p->document()), text.mid(text.startsWith(u'-') ? 2 : 0).trimmed());
    ChatMarkdownView view(ChatMarkdownViewInputs::of(*p));
    const int height = view.heightForWidth(400);
    // More than 100 px at a width of 400 means that the text has wrapped over several lines.
    QVERIFY2(height > 100, qPrintable(QString::number(height)));
    view.resize(400, height);
    view.show();
    const QImage image = view.grab().toImage();
    // grab() returns device pixels: at a ratio of 2 a view 400 wide gives an image 800 wide.
    QCOMPARE(image.size(), QSize(400, height) * image.devicePixelRatio());
    int inked = 0;
    // Every second column of every fourth row is sampled, and a pixel darker than mid grey counts
    // as part of a letter.
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 2)
        inked += qGray(image.pixel(x, y)) < 128;
    QVERIFY(inked > 0);
  }

  // Measuring at the width laid out last costs nothing and gives the same height.
  void heightsFollowTheWidth() {
    const auto view = viewOf(QString(40, u'w') + QStringLiteral(" words ") + QString(60, u'v'));
    const int wide = view->heightForWidth(2000);
    const int narrow = view->heightForWidth(120);
    QVERIFY(narrow > wide);
    // Asked again after the narrow width, so a height remembered from 120 would be noticed here.
    QCOMPARE(view->heightForWidth(2000), wide);
  }
};

// The class carries Q_OBJECT in a source file, so the moc file included below has to follow its
// definition.
YORB_TEST(ChatMarkdownViewTest)
#include "ChatMarkdownViewTest.moc"
