/*
 * Tests display formulas in chat messages: how they are typeset, scrolled, exported as pictures,
 * saved and placed among text. A formula goes into a ChatMathBlock in a fresh window with an
 * overlay host; pressing download opens a preview route on that host, and saving from there writes
 * to a temporary folder and puts the outcome in the toast queue. Tests follow an export by polling
 * the block, the preview's state and the last toast. The window, host and output folder provider
 * are set up before each test and dropped after it. The last test renders whole replies to
 * screenshots in every look.
 */
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/CustomToast.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ToastOverlay.h"
#include "richtext/ChatMarkdownPipeline.h"
#include "richtext/ExportPixelRatio.h"
#include "richtext/OutputDirectory.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatMarkdownView.h"
#include "richtext/ui/ChatMathBlock.h"
#include "richtext/ui/FullScreenPreviewDialog.h"
#include "richtext/ui/TexFormulaView.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::richtext;
using namespace Qt::StringLiterals;

namespace {

const ChatMarkdownStyleSheet& sheet() {
  static const ChatMarkdownStyleSheet s(QColor(0x22, 0x22, 0x22), theme::Theme::light(), 1.0);
  return s;
}

ChatMarkdownPreparedPtr prepared(const QString& markdown) {
  static ChatMarkdownPipeline pipeline([](const QString&, const ChatMarkdownPrepared&) {});
  return pipeline.prepare(markdown);
}

// Routes that the host still lists but that are already closed are left out. Without a root host
// the list is empty.
QList<core::ModalRoute*> openRoutes() {
  QList<core::ModalRoute*> routes;
  if (core::OverlayHost* host = core::OverlayHost::root())
    for (QWidget* w : host->entries())
      if (auto* r = qobject_cast<core::ModalRoute*>(w); r && !r->isClosed()) routes << r;
  return routes;
}

// Looks at the last route only; null means that nothing is open or that the route holds something
// else.
ExportImagePreview* openPreview() {
  const QList<core::ModalRoute*> routes = openRoutes();
  return routes.isEmpty() ? nullptr : qobject_cast<ExportImagePreview*>(routes.last()->content());
}

// Null while the queue is empty. The pointer leads into the queue, so callers fetch it again for
// each read and do not keep it.
const core::ToastEntry* lastToast() {
  const auto& q = core::CustomToast::instance().queue();
  return q.isEmpty() ? nullptr : &q.last();
}

// An agent's reply with inline and display formulas, as the demo agent sends one, in two parts
// that each fit a screen.
QStringList reply(bool chinese) {
  // Backslashes are doubled for C++: "\\neq" in these literals is "\neq" in the message, and a row
  // break takes four.
  const QString intro = chinese ? u"二次方程 $ax^2+bx+c=0$ 的根是 $x_{1,2}$，其中 $a \\neq 0$："_s
                                : u"The roots of $ax^2+bx+c=0$ are $x_{1,2}$, where $a \\neq 0$:"_s;
  const QString sum = chinese
                          ? u"前 $n$ 个平方数之和，均值 $\\bar{x} = \\frac{1}{n}\\sum_i x_i$："_s
                          : u"The sum of the first $n$ squares, with the mean "
                            u"$\\bar{x} = \\frac{1}{n}\\sum_i x_i$:"_s;
  const QString rest = chinese ? u"矩阵、对齐的推导和分段函数："_s
                               : u"A matrix, an aligned derivation and a piecewise function:"_s;
  const QString broken = chinese ? u"一个没写完的分式："_s : u"An unfinished fraction:"_s;
  // Blank lines set each "$$" pair apart as a block of its own. The last formula leaves a brace
  // open and cannot be typeset, so the pictures also show how a rejected one looks.
  return {intro + u"\n\n$$x_{1,2} = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}$$\n\n"_s + sum +
              u"\n\n$$\\sum_{i=1}^{n} i^2 = \\frac{n(n+1)(2n+1)}{6}$$\n\n"_s + rest +
              u"\n\n$$A = \\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix}, \\quad "
              u"\\det A = -2$$"_s,
          u"$$\\begin{align} (a+b)^2 &= (a+b)(a+b) \\\\ &= a^2 + 2ab + b^2 \\end{align}$$\n\n"
          u"$$|x| = \\begin{cases} x & \\text{if } x \\ge 0 \\\\ -x & \\text{otherwise} "
          u"\\end{cases}$$\n\n"_s +
              broken + u"\n\n$$\\frac{1}{$$"_s};
}

// Display formulas of the other shapes agents write, one block each.
QString sampler() {
  const QStringList formulas = {
      u"\\int_{-\\infty}^{\\infty} e^{-x^2}\\,dx = \\sqrt{\\pi}"_s,
      u"\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1, \\quad \\binom{n}{k} = "
      u"\\frac{n!}{k!\\,(n-k)!}"_s,
      u"\\left[ \\begin{array}{cc|c} 1 & 0 & a \\\\ 0 & 1 & b \\end{array} \\right] "
      u"\\xrightarrow{R_1 - R_2} \\overrightarrow{AB}"_s,
      u"\\mathbb{E}[X] = \\sum_{k} k \\, P(X=k), \\quad \\nabla \\cdot \\vec{F} = "
      u"\\frac{\\partial F_x}{\\partial x} + \\cdots"_s,
      u"f(x) = \\begin{dcases} \\frac{1}{x} & x \\neq 0 \\\\ 0 & x = 0 \\end{dcases}, \\; "
      u"\\sqrt[3]{\\frac{a}{b}}, \\; \\color{#D32F2F}{x^2}"_s,
      u"\\hat{\\theta} = \\arg\\max_{\\theta} \\prod_{i=1}^{N} p(x_i \\mid \\theta)"_s,
  };
  QString text;
  // The blank line after each formula keeps neighbours from running together into one paragraph.
  for (const QString& f : formulas)
    text += u"$$"_s + f + u"$$\n\n"_s;
  return text;
}

// A chat-like page: the reply in a bubble on the page background.
class ReplyPage : public QWidget {
public:
  explicit ReplyPage(const QString& text) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The colour is read once, here, so the look has to be applied before the page is built.
    pal.setColor(QPalette::Window, core::themeOf(this).palette.background);
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto* bubble = new Bubble;
    auto* inner = new QVBoxLayout(bubble);
    inner->setContentsMargins(14, 12, 14, 12);
    ChatMarkdownViewInputs in = ChatMarkdownViewInputs::of(*prepared(text));
    // The layouts hand the view to the bubble and the bubble to the page, which deletes them.
    inner->addWidget(new ChatMarkdownView(in));
    column->addWidget(bubble);
    // The stretch takes the spare height, so the bubble keeps the height of its text.
    column->addStretch(1);
  }

private:
  class Bubble : public QWidget {
  protected:
    // Reads the surface colour at each paint, unlike the page background, which is fixed in the
    // constructor.
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(core::themeOf(this).palette.surface);
      p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
  };
};

} // namespace

class ChatMathBlockTest : public QObject {
  Q_OBJECT

  ChatMathBlock* show(const QString& tex, int width = 420) {
    // The window owns the block once the layout has taken it, so tests use the pointer without
    // deleting it.
    auto* block = new ChatMathBlock(tex, sheet());
    column_->insertWidget(0, block);
    // 48 is the layout's two side margins of 24, which leaves the block the asked width: 420 makes
    // a window of 468.
    window_->resize(width + 48, 600);
    window_->show();
    // Pending layout requests are delivered first, so the geometry is settled when the block is
    // returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    return block;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(downloads_.isValid()); }
  void init() {
    // Needed before each test, because replyScreens() leaves its last look applied.
    test::applyScreenLook({});
    window_ = std::make_unique<QWidget>();
    column_ = new QVBoxLayout(window_.get());
    column_->setContentsMargins(24, 24, 24, 24);
    column_->addStretch(1);
    // openRoutes() finds previews through the root host, so one must be in place before a download
    // is pressed.
    core::OverlayHost::install(window_.get());
    setOutputDirectoryProvider([this] { return QStringList{downloads_.path()}; });
  }
  void cleanup() {
    // The provider may refer to locals of a test that has returned, so it goes first. After the
    // window is gone the event loop runs what is still posted, before the next test starts.
    setOutputDirectoryProvider({});
    window_.reset();
    QApplication::processEvents();
  }

  // The header, then the typeset formula centred in its scroll view, or the normalised source
  // between "$$" in the code style when the renderer rejects it.
  void showsTheFormulaOrItsSource_data() {
    QTest::addColumn<QString>("tex");
    QTest::addColumn<QString>("source"); // empty: typeset
    QTest::newRow("fraction") << u"$$ \\frac{a}{b} $$"_s << QString();
    QTest::newRow("align becomes aligned")
        << u"\\begin{align} a &= b \\\\ c &= d \\end{align}"_s << QString();
    // The source comes back normalised: the blanks next to the "$$" are gone while the unclosed
    // brace stays as written.
    QTest::newRow("unclosed fraction") << u"$$ \\frac{1}{ $$"_s << u"$$\\frac{1}{$$"_s;
  }
  void showsTheFormulaOrItsSource() {
    QFETCH(QString, tex);
    QFETCH(QString, source);
    ChatMathBlock* block = show(tex);
    QCOMPARE(block->titleLabel()->text(), u"Math"_s);
    QCOMPARE(block->titleLabel()->font().pixelSize(), sheet().codeLabel.font().pixelSize());
    QCOMPARE(block->downloadButton()->size(), QSize(24, 24));
    QCOMPARE(block->downloadButton()->iconSize(), QSize(14, 14));
    QCOMPARE(block->downloadButton()->toolTip(), u"Download formula image"_s);
    // The block holds either a typeset formula or a source text, and the row's source column says
    // which.
    QCOMPARE(block->formula() == nullptr, !source.isEmpty());
    QCOMPARE(block->sourceText(), source);
    // "{aligned}" does not match here, as the closing brace is part of the search text.
    QVERIFY(!block->normalizedTex().contains(u"{align}"_s));
    // Centred below the header, 12 from the block's edges.
    QWidget* content = block->content();
    // The content sits inside the scroll view, so its position is mapped to the block's
    // coordinates first.
    const QRect at(content->mapTo(block, QPoint(0, 0)), content->size());
    // The sum is 52: 12 from the edge, 24 for the button, then 8 and 8 of spacing down to the
    // formula.
    QVERIFY(at.top() >= 12 + 24 + 8 + 8);
    // One pixel of slack, because integer centres are rounded.
    QVERIFY(std::abs(at.center().x() - block->width() / 2) <= 1);
  }

  // A formula wider than the block scrolls sideways inside it instead of widening the message.
  void wideFormulaScrollsSideways() {
    // Forty terms from x_{0} to x_{39}, far more than 300 px can show.
    QString wide;
    for (int i = 0; i < 40; ++i)
      wide += u"x_{%1} + "_s.arg(i);
    ChatMathBlock* block = show(wide + u"y"_s, 300);
    QVERIFY(block->formula());
    QVERIFY(block->content()->width() > block->scrollView()->viewport()->width());
    QVERIFY(block->scrollView()->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(block->width(), 300);
  }

  // The download opens one preview of the formula area however often it is pressed, saves it as
  // math_formula_<ms>.png, and is back once the preview closes.
  void downloadPreviewsAndSaves() {
    ChatMathBlock* block = show(u"\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}"_s);
    QVERIFY(test::clickAsUser(block->downloadButton()));
    // click() does nothing on a disabled button, so this second press is ignored. The direct call
    // after it goes past the button and shows that the block itself refuses a second export.
    block->downloadButton()->click();
    block->exportFormula();
    QCOMPARE(openRoutes().size(), 1);
    QVERIFY(block->exporting());
    QVERIFY(!block->downloadButton()->isEnabled());
    ExportImagePreview* preview = openPreview();
    QVERIFY(preview);
    // The picture is made after the route has opened, so its bytes are read only in the loaded
    // state.
    QTRY_COMPARE_WITH_TIMEOUT(preview->state(), ExportImagePreview::State::loaded, 5000);
    QImage image;
    QVERIFY(image.loadFromData(*preview->bytes(), "PNG"));
    // The exported area is the block less 12 on either side, and the formula plus 8 above and
    // below: a block 420 wide gives 396. Sizes are rounded up so that a part of a pixel is not cut
    // off.
    const double ratio =
        computeExportPixelRatio(block->width() - 24, block->content()->height() + 16, 1.0);
    QCOMPARE(image.width(), int(std::ceil((block->width() - 24) * ratio)));
    QCOMPARE(image.height(), int(std::ceil((block->content()->height() + 16) * ratio)));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // the decoration stays outside
    // One nearly opaque pixel is enough; an empty picture of the right size would pass all the
    // checks before this.
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; y += 2)
      for (int x = 0; x < image.width() && !inked; x += 2)
        inked = image.pixelColor(x, y).alpha() > 200;
    QVERIFY(inked);

    preview->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(lastToast() && lastToast()->text.startsWith(u"Formula saved: "_s),
                             5000);
    QVERIFY(!lastToast()->isError);
    // What follows the prefix in the toast is the path of the written file.
    const QString path = lastToast()->text.mid(u"Formula saved: "_s.size());
    QVERIFY(QFile::exists(path));
    QVERIFY(QRegularExpression(u"^math_formula_\\d{13}\\.png$"_s)
                .match(QFileInfo(path).fileName())
                .hasMatch());

    QTest::mouseClick(preview->closeButton(), Qt::LeftButton);
    // The flag falls only after the preview has closed, so the button and the routes are read
    // after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(!block->exporting(), 5000);
    QVERIFY(block->downloadButton()->isEnabled());
    QVERIFY(openRoutes().isEmpty());
  }

  // A save that cannot write is logged and told as an error while the block is shown; once the
  // block has gone the file is still written but nothing is told.
  void saveFailuresAndAGoneBlock_data() {
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("blockShown");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("toast"); // empty: none
    QTest::newRow("unwritable") << false << true << false
                                << u"Could not save the formula. Please try again later."_s;
    // False does not mean that nothing was written: this row expects the file to be there.
    QTest::newRow("block gone") << true << false << false << QString();
  }
  void saveFailuresAndAGoneBlock() {
    QFETCH(bool, writable);
    QFETCH(bool, blockShown);
    QFETCH(bool, result);
    QFETCH(QString, toast);
    QTemporaryDir dir;
    // A plain file where a folder is expected makes the write fail for every user, even one whose
    // rights override folder permissions.
    const QString file = dir.filePath(u"not-a-folder"_s);
    if (!writable) {
      QFile blocker(file);
      QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // Replaces the provider from init(). It refers to locals, and cleanup() drops it right after
    // this test.
    setOutputDirectoryProvider([&] { return QStringList{writable ? dir.path() : file}; });
    // Any widget will do, as the save takes just a QPointer<QWidget> to see whether the block is
    // still there.
    auto* block = new QWidget;
    QPointer<QWidget> pointer(block);
    // The QPointer turns null here, as it does when a message is rebuilt under its preview.
    if (!blockShown) delete block;
    const qsizetype before = core::CustomToast::instance().queue().size();
    // Starts as the opposite of the expected result, so a save that does not report back cannot
    // pass.
    bool saved = !result;
    bool done = false;
    // State comes in as parameters, which the coroutine keeps for itself. Captures would live in
    // the lambda object, which is gone after this statement while the save may still be suspended.
    [](QPointer<QWidget> b, bool* out, bool* finished) -> core::Task<void> {
      *out = co_await ChatMathBlock::saveMathFormulaImage(b, QByteArray("png"));
      *finished = true;
    }(pointer, &saved, &done);
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    QCOMPARE(saved, result);
    if (toast.isEmpty()) {
      // The queue is shared and may still hold toasts of earlier tests, so only the change counts.
      QCOMPARE(core::CustomToast::instance().queue().size(), before);
      QCOMPARE(QDir(dir.path()).entryList({u"math_formula_*.png"_s}, QDir::Files).size(), 1);
    } else {
      QVERIFY(lastToast());
      QCOMPARE(lastToast()->text, toast);
      QVERIFY(lastToast()->isError);
    }
    // Does nothing when the block was deleted above, as the pointer is then null.
    delete pointer.data();
  }

  // In a message the display formula becomes the block and an inline one a formula in the line;
  // an inline formula the renderer rejects stays as its source between "$". A rebuild of the
  // message takes its formulas from the renderer's cache.
  void messagesPlaceFormulas() {
    const auto doc = prepared(u"Let $x^2$ and $\\frac{1}{$ be.\n\n$$\\frac{a}{b}$$"_s);
    ChatMarkdownAstView view(*doc->document(), sheet(), ChatMarkdownCardContext{});
    view.resize(400, view.heightForWidth(400));
    view.show();
    int blocks = 0, inlines = 0;
    for (QWidget* w : view.embeddedWidgets()) {
      blocks += qobject_cast<ChatMathBlock*>(w) != nullptr;
      inlines += dynamic_cast<TexFormulaView*>(w) != nullptr;
    }
    // The rejected inline formula makes no widget and raises neither count; it is looked for as
    // text below.
    QCOMPARE(blocks, 1);
    QCOMPARE(inlines, 1);
    bool sourceShown = false;
    for (const auto& laid : view.laidElements())
      sourceShown = sourceShown || laid.text.contains(u"$\\frac{1}{$"_s);
    QVERIFY(sourceShown);

    // Building the message again typesets nothing.
    const qint64 typeset = TexRenderer::shared().typesetCount();
    // The count was read after the first view was laid out and shown, so any increase now comes
    // from this second one.
    ChatMarkdownAstView again(*doc->document(), sheet(), ChatMarkdownCardContext{});
    again.resize(400, again.heightForWidth(400));
    QCOMPARE(TexRenderer::shared().typesetCount(), typeset);
  }

  void replyScreens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      // Chinese looks get the Chinese reply, so its glyphs and line breaks are in the pictures
      // too.
      const QStringList parts = reply(look.locale.startsWith(u"zh"));
      for (qsizetype part = 0; part < parts.size(); ++part) {
        for (QSize size : {QSize(1280, 800), QSize(600, 800)}) {
          ReplyPage page(parts[part]);
          core::OverlayHost::install(&page);
          // A reply taller than the window would be cut off in the picture, so that fails before
          // one is taken.
          QVERIFY(page.layout()->totalHeightForWidth(size.width()) <= size.height());
          const QString path = test::grabScreen(
              &page, u"richtext"_s, test::screenName(u"math-reply-%1"_s.arg(part + 1), look), size,
              look.dark);
          QVERIFY(!path.isEmpty());
        }
      }
      // The formulas hold no translated words, so the same text serves every locale.
      ReplyPage page(sampler());
      core::OverlayHost::install(&page);
      QVERIFY(page.layout()->totalHeightForWidth(600) <= 800);
      QVERIFY(!test::grabScreen(&page, u"richtext"_s, test::screenName(u"math-shapes"_s, look),
                                QSize(600, 800), look.dark)
                   .isEmpty());
    }
  }

private:
  // Shared by all tests of the class, so saved files gather here; a test finds its own by the path
  // in the toast.
  QTemporaryDir downloads_;
  std::unique_ptr<QWidget> window_;
  // Belongs to window_ and is invalid between cleanup() and the next init().
  QVBoxLayout* column_ = nullptr;
};

YORB_TEST(ChatMathBlockTest)
#include "ChatMathBlockTest.moc"
