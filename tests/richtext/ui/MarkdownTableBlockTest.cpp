/*
 * Tests Markdown tables in chat messages, from the layout of their cells to the saved picture. A
 * table node, parsed from text or built by hand, becomes a MarkdownTableBlock whose grid sits in a
 * scrolling viewport; the tests read cell boxes and scroll bars and export the grid as a PNG to
 * look at its pixels. The export draws the full grid and not just its visible part, so cell boxes
 * are multiplied by the export ratio to find them in the picture. Each test gets a new window with
 * an overlay host, while the temporary output folder is shared. Whatever finishes later, such as a
 * preview, a save or a scroll bar, is waited for.
 */
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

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
#include "richtext/ui/ExportBoundaryPng.h"
#include "richtext/ui/FullScreenPreviewDialog.h"
#include "richtext/ui/MarkdownTableBlock.h"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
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
using T = ChatMarkdownNodeType;

namespace {

const ChatMarkdownStyleSheet& sheet() {
  static const ChatMarkdownStyleSheet s(QColor(0x22, 0x22, 0x22), theme::Theme::light(), 1.0);
  return s;
}

ChatMarkdownPreparedPtr prepared(const QString& markdown) {
  static ChatMarkdownPipeline pipeline([](const QString&, const ChatMarkdownPrepared&) {});
  return pipeline.prepare(markdown);
}

// The first table of a Markdown text.
ChatMarkdownNode tableOf(const QString& markdown) {
  // The variable keeps the tree alive during the walk, and the table leaves as a copy. Only
  // top-level blocks are searched, so a table inside a list or a quote is not found.
  const auto doc = prepared(markdown);
  if (doc->document())
    for (const ChatMarkdownNode& n : doc->document()->children())
      if (n.type() == T::table) return n;
  // Without a table in the text the caller gets one with no rows, which the block shows as an
  // empty box.
  return ChatMarkdownNode(T::table);
}

// A pipe table of `rows` body rows and `columns` columns.
QString pipeTable(int rows, int columns) {
  // Cells name their place, counted from 0: one row and two columns give the lines "| Column 0 |
  // Column 1 |", "| --- | --- |" and "| r0 c0 | r0 c1 |".
  QString text;
  for (int c = 0; c < columns; ++c)
    text += u"| Column %1 "_s.arg(c);
  text += u"|\n"_s + QString(u"| --- "_s).repeated(columns) + u"|\n"_s;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c)
      text += u"| r%1 c%2 "_s.arg(r).arg(c);
    text += u"|\n"_s;
  }
  return text;
}

// Nodes built by hand skip the parser, so a test can choose the exact shape of the tree.
ChatMarkdownNode textCell(const QString& text) {
  return ChatMarkdownNode(T::tableCell, {ChatMarkdownNode::textNode(text)});
}

// Rows made here may differ in length within one table, which the test of padded rows needs.
ChatMarkdownNode rowOf(int cells) {
  ChatMarkdownNode::Children children;
  for (int i = 0; i < cells; ++i)
    children.push_back(textCell(u"cell %1"_s.arg(i)));
  return ChatMarkdownNode(T::tableRow, std::move(children));
}

// Closed routes do not count, even while the host still lists them.
QList<core::ModalRoute*> openRoutes() {
  QList<core::ModalRoute*> routes;
  if (core::OverlayHost* host = core::OverlayHost::root())
    for (QWidget* w : host->entries())
      if (auto* r = qobject_cast<core::ModalRoute*>(w); r && !r->isClosed()) routes << r;
  return routes;
}

// Null when no route is open or when the last one holds something other than an export preview.
ExportImagePreview* openPreview() {
  const QList<core::ModalRoute*> routes = openRoutes();
  return routes.isEmpty() ? nullptr : qobject_cast<ExportImagePreview*>(routes.last()->content());
}

const core::ToastEntry* lastToast() {
  const auto& q = core::CustomToast::instance().queue();
  return q.isEmpty() ? nullptr : &q.last();
}

// Where a widget paints anything, in its own coordinates.
QRect inkOf(QWidget* widget) {
  // The canvas starts transparent and the render leaves out the window background, so what has
  // alpha afterwards was painted by the widget or its children.
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // Grows pixel by pixel to the smallest rect around everything painted, and stays empty when
  // nothing is.
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
  return ink;
}

// The writer's reply with the two tables in the demo seed.
QString demoTableReply() {
  QFile file(QStringLiteral(YORB_SOURCE_DIR "/tools/devservice/demo-seed.json"));
  // An unreadable file gives an empty text, which demoReplyScreens() catches with its first check.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray raw = file.readAll();
  const auto seed = nlohmann::json::parse(raw.constData(), raw.constData() + raw.size());
  // "accounts" has to be there, as at() throws without it; sessions and messages may be missing
  // and then count as empty lists.
  for (const auto& account : seed.at("accounts"))
    for (const auto& session : account.value("sessions", nlohmann::json::array()))
      for (const auto& m : session.value("messages", nlohmann::json::array()))
        if (m.value("msg_id", "") == "918002")
          return QString::fromStdString(m.at("content").get<std::string>());
  return {};
}

// A chat-like page: the reply in a bubble on the page background.
class ReplyPage : public QWidget {
public:
  explicit ReplyPage(const QString& text) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The theme is read while the page is built, so the look must be set before that.
    pal.setColor(QPalette::Window, core::themeOf(this).palette.background);
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto* bubble = new Bubble;
    auto* inner = new QVBoxLayout(bubble);
    inner->setContentsMargins(14, 12, 14, 12);
    view = new ChatMarkdownView(ChatMarkdownViewInputs::of(*prepared(text)));
    inner->addWidget(view);
    column->addWidget(bubble);
    column->addStretch(1);
  }
  // Searches at every depth, since the blocks are embedded inside the view and not direct children
  // of the page.
  QList<MarkdownTableBlock*> blocks() const { return findChildren<MarkdownTableBlock*>(); }

  ChatMarkdownView* view = nullptr;

private:
  class Bubble : public QWidget {
  protected:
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

class MarkdownTableBlockTest : public QObject {
  Q_OBJECT

  MarkdownTableBlock* show(const ChatMarkdownNode& table, int width = 420) {
    auto* block = new MarkdownTableBlock(table, sheet());
    // Position 0 puts the block above the stretch, and the layout makes the window its owner.
    column_->insertWidget(0, block);
    // The extra 48 are the two side margins of 24, so the block comes out at the asked width.
    window_->resize(width + 48, 700);
    window_->show();
    // Settles the layout before the block is returned, as the tests read sizes at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    return block;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(downloads_.isValid()); }
  void init() {
    // demoReplyScreens() leaves its last look applied, so each test sets the default one again.
    test::applyScreenLook({});
    window_ = std::make_unique<QWidget>();
    column_ = new QVBoxLayout(window_.get());
    column_->setContentsMargins(24, 24, 24, 24);
    column_->addStretch(1);
    core::OverlayHost::install(window_.get());
    setOutputDirectoryProvider([this] { return QStringList{downloads_.path()}; });
  }
  void cleanup() {
    // Dropped before anything else, as a test may have set a provider that refers to its own
    // locals.
    setOutputDirectoryProvider({});
    window_.reset();
    QApplication::processEvents();
  }

  // Rows of 2, 4 and 3 cells make 4 columns; the short rows end in empty cells that keep their
  // padding. Only the head's rows are filled, so the body stays transparent in the export.
  void gridPadsShortRowsAndFillsTheHead() {
    // The third row hangs directly under the table, outside head and body, and still becomes row 2
    // of the grid.
    const ChatMarkdownNode table(T::table, {ChatMarkdownNode(T::tableHead, {rowOf(2)}),
                                            ChatMarkdownNode(T::tableBody, {rowOf(4)}), rowOf(3)});
    MarkdownTableBlock* block = show(table);
    QCOMPARE(block->titleLabel()->text(), u"Table"_s);
    QCOMPARE(block->downloadButton()->size(), QSize(24, 24));
    QCOMPARE(block->downloadButton()->toolTip(), u"Download table image"_s);
    QCOMPARE(block->viewport()->objectName(), u"markdown_table_viewport"_s);
    // The widest row decides: the largest of 2, 4 and 3.
    QCOMPARE(block->rows().columnCount, 4);
    QCOMPARE(block->rows().rows.size(), 3);
    // Rows count from the head down. A padded cell has a box but no content widget: row 0 has
    // content in columns 0 and 1, row 2 in columns 0 to 2.
    QVERIFY(block->cellContent(1, 3));
    QVERIFY(!block->cellContent(0, 2));
    QVERIFY(!block->cellContent(2, 3));
    // The empty cell's box: the padding on either side, its row's height.
    QVERIFY(block->cellRect(0, 2).width() >= 24);
    QCOMPARE(block->cellRect(0, 2).height(), block->cellRect(0, 0).height());
    // Padded or filled, the cells of one column start at the same x.
    QCOMPARE(block->cellRect(2, 3).left(), block->cellRect(1, 3).left());

    const auto png = test::awaitTask(exportBoundaryToPng(block, block->exportKey()));
    QVERIFY(png && png->ok() && png->value());
    QImage image;
    QVERIFY(image.loadFromData(*png->value(), "PNG"));
    const QSize grid = block->grid()->size();
    // The picture is the grid times this ratio, rounded up: at a ratio of 2.5 a grid 101 wide
    // would give 253 pixels, not 252.
    const double ratio = computeExportPixelRatio(grid.width(), grid.height(), 1.0);
    QCOMPARE(image.size(),
             QSize(int(std::ceil(grid.width() * ratio)), int(std::ceil(grid.height() * ratio))));
    // A corner of the head's first cell is filled (no rounding in the export); the body's empty
    // cell is not.
    QVERIFY(image.pixelColor(1, 1).alpha() > 0);
    // cellRect() is in grid coordinates, so the centre is scaled to find its pixel in the picture.
    const QPoint empty = block->cellRect(2, 3).center() * ratio;
    QCOMPARE(image.pixelColor(empty).alpha(), 0);
  }

  // The picture goes onto the preview's light paper: a table shown in the dark theme's light ink
  // is exported in dark ink, and its download button takes the message's text colour.
  void darkThemeExportsInDarkInk() {
    const ChatMarkdownStyleSheet dark(theme::Theme::dark().palette.text, theme::Theme::dark(), 1.0);
    // Built here and not through show(), which always uses the light sheet.
    auto* block = new MarkdownTableBlock(tableOf(pipeTable(2, 2)), dark);
    column_->insertWidget(0, block);
    window_->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto png = test::awaitTask(exportBoundaryToPng(block, block->exportKey()));
    QVERIFY(png && png->ok() && png->value());
    QImage image;
    QVERIFY(image.loadFromData(*png->value(), "PNG"));
    // Only nearly opaque pixels are judged, as smoothed letter edges and faint fills would blur
    // the count. A lightness below 0.35 is dark ink and one above 0.8 is light ink; a pixel of 0.5
    // adds 0 to lightInk and so counts as neither.
    int darkInk = 0, lightInk = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.alpha() < 230) continue;
        (c.lightnessF() < 0.35 ? darkInk : lightInk) +=
            c.lightnessF() < 0.35 || c.lightnessF() > 0.8;
      }
    QVERIFY(darkInk > 100);
    // Some light pixels are tolerated: 100 of them need at least 1010 dark ones.
    QVERIFY2(lightInk < darkInk / 10,
             qPrintable(u"%1 light, %2 dark"_s.arg(lightInk).arg(darkInk)));
    const QImage icon = block->downloadButton()->icon().pixmap(14).toImage();
    // The icon sits on the dark message and not on the export's paper, so its brightest solid
    // pixel has to be light.
    float brightest = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x)
        if (icon.pixelColor(x, y).alpha() > 150)
          brightest = std::max(brightest, icon.pixelColor(x, y).lightnessF());
    QVERIFY(brightest > 0.6);
  }

  // A table without rows or columns takes no room.
  void emptyTableIsAnEmptyBox() {
    MarkdownTableBlock* block = show(ChatMarkdownNode(T::table, {ChatMarkdownNode(T::tableBody)}));
    QCOMPARE(block->heightForWidth(400), 0);
    QVERIFY(!block->viewport());
    QVERIFY(!block->downloadButton());
    const auto png = test::awaitTask(exportBoundaryToPng(block, block->exportKey()));
    // Having nothing to draw is a success without bytes, not an error, so callers must check for
    // both.
    QVERIFY(png && png->ok() && !png->value());
  }

  // A table narrower than its header line is framed at its own width: no empty box beside the
  // columns, while the header line keeps its label and button apart.
  void narrowTableIsFramedAtItsOwnWidth() {
    const ChatMarkdownNode table(
        T::table,
        {ChatMarkdownNode(T::tableHead, {ChatMarkdownNode(T::tableRow, {textCell(u"a"_s)})}),
         ChatMarkdownNode(T::tableBody, {ChatMarkdownNode(T::tableRow, {textCell(u"1"_s)})})});
    MarkdownTableBlock* block = show(table);
    QWidget* frame = block->viewport()->parentWidget();
    QVERIFY(block->grid()->width() < 100);
    // The frame adds a border of one pixel on each side of the grid.
    QCOMPARE(frame->width(), block->grid()->width() + 2);
    // The button starts at 96 or further right although the grid is under 100 wide, so the header
    // line does not shrink with the table.
    QVERIFY(block->downloadButton()->x() >= 96);
  }

  // A cell's text stands where its column's alignment puts it.
  void cellsFollowTheirAlignment_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("where");
    QTest::newRow("left") << 0 << u"left"_s;
    QTest::newRow("center") << 1 << u"center"_s;
    QTest::newRow("right") << 2 << u"right"_s;
    // Three plain dashes set no alignment, and such a column falls back to the left.
    QTest::newRow("other") << 3 << u"left"_s;
  }
  void cellsFollowTheirAlignment() {
    QFETCH(int, column);
    QFETCH(QString, where);
    // A long text in the row below widens every column, which gives the "x" under test room to
    // stand left, centred or right.
    const QString wide = u"a much wider cell than the others"_s;
    MarkdownTableBlock* block =
        show(tableOf(u"| L | C | R | N |\n| :-- | :-: | --: | --- |\n"
                     u"| x | x | x | x |\n| "_s +
                     wide + u" | "_s + wide + u" | "_s + wide + u" | "_s + wide + u" |\n"_s),
             1400);
    QWidget* cell = block->cellContent(1, column);
    QVERIFY(cell);
    const QRect ink = inkOf(cell);
    QVERIFY(!ink.isEmpty());
    // With the cell over four times as wide as its letter, the three positions cannot be mistaken
    // for each other.
    QVERIFY(cell->width() > 4 * ink.width());
    if (where == u"left") QVERIFY(ink.left() <= 2);
    // QRect::right() is the last pixel inside the rect, so a difference of 3 means two blank
    // columns: in a cell 100 wide the ink ends at 97, and 98 and 99 are free.
    if (where == u"right") QVERIFY(cell->width() - ink.right() <= 3);
    if (where == u"center") QVERIFY(std::abs(ink.center().x() - cell->width() / 2) <= 2);
  }

  // Above 360 pixels the grid scrolls inside the frame and its bar stays once the frame has been
  // drawn; a shorter table (new inputs) loses it again.
  void tallTableKeepsItsBarUntilItIsShort() {
    MarkdownTableBlock* block = show(tableOf(pipeTable(30, 3)));
    QScrollBar* bar = block->viewport()->verticalScrollBar();
    // Neither the overflow nor the bar has to be there as soon as the block is shown, so each is
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(block->hasVerticalOverflow(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
    QVERIFY(block->viewport()->height() <= MarkdownTableBlock::kMaxViewportHeight);
    // Thirty body rows of over 20 px each make more than 600 px, well above the viewport's limit.
    QVERIFY(block->grid()->height() > 30 * 20);
    QCOMPARE(bar->width(), 8);
    // The bar's thumb drags the grid.
    QVERIFY(test::dragAsUser(bar, QPoint(4, 12), QPoint(4, 200)));
    // Any movement will do; how far the grid travels for a drag of 188 px depends on the length of
    // the thumb.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 5000);

    block->setInputs(tableOf(pipeTable(2, 3)), sheet());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTRY_VERIFY_WITH_TIMEOUT(!block->hasVerticalOverflow(), 5000);
    // The viewport is asked for again and the earlier bar pointer left alone, so the check holds
    // even if the new inputs rebuilt it.
    QVERIFY(!block->viewport()->verticalScrollBar()->isVisible());
    // With no overflow the viewport is as high as the grid and leaves no blank strip below it.
    QCOMPARE(block->viewport()->height(), block->grid()->height());
  }

  // A wide grid scrolls sideways within the block's width, and the export still holds every
  // column.
  void wideTableScrollsSidewaysAndExportsWhole() {
    MarkdownTableBlock* block = show(tableOf(pipeTable(3, 12)), 300);
    QCOMPARE(block->width(), 300);
    // Twelve columns need more than 900 px in a block of 300.
    QVERIFY(block->grid()->width() > 3 * block->width());
    QTRY_VERIFY_WITH_TIMEOUT(block->viewport()->horizontalScrollBar()->maximum() > 0, 5000);
    // The horizontal bar takes height of its own, which must not make a short table count as too
    // tall.
    QVERIFY(!block->hasVerticalOverflow());
    const auto png = test::awaitTask(exportBoundaryToPng(block, block->exportKey()));
    QVERIFY(png && png->ok() && png->value());
    QImage image;
    QVERIFY(image.loadFromData(*png->value(), "PNG"));
    // Computed from the full grid; a picture of the visible 300 px alone would fail the width
    // check below.
    const double ratio =
        computeExportPixelRatio(block->grid()->width(), block->grid()->height(), 1);
    QCOMPARE(image.width(), int(std::ceil(block->grid()->width() * ratio)));
    // The last column's text is drawn.
    const QRect last = block->cellRect(1, 11);
    // Column 11 is the last of twelve. Its box is scaled to picture pixels and searched until the
    // first solid one.
    bool inked = false;
    for (int y = int(last.top() * ratio); y < int(last.bottom() * ratio) && !inked; ++y)
      for (int x = int(last.left() * ratio); x < int(last.right() * ratio) && !inked; ++x)
        inked = image.pixelColor(x, y).alpha() > 200;
    QVERIFY(inked);
  }

  // However often it is pressed, the download opens one preview of the grid; saving writes
  // markdown_table_<ms>.png and tells where; the button is back once the preview closes.
  void downloadPreviewsOnceAndSaves() {
    MarkdownTableBlock* block = show(tableOf(pipeTable(4, 3)));
    QVERIFY(test::clickAsUser(block->downloadButton()));
    // The button is disabled by now and ignores click(); the direct call reaches past it to the
    // block's own guard.
    block->downloadButton()->click();
    block->exportTable();
    QCOMPARE(openRoutes().size(), 1);
    QVERIFY(block->exporting());
    QVERIFY(!block->downloadButton()->isEnabled());
    ExportImagePreview* preview = openPreview();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(preview->state(), ExportImagePreview::State::loaded, 5000);
    QImage image;
    QVERIFY(image.loadFromData(*preview->bytes(), "PNG"));
    // A grid of this size is exported at a ratio of 3, so 200 px would become 600.
    QCOMPARE(image.width(), int(std::ceil(block->grid()->width() * 3.0)));

    QVERIFY(test::clickAsUser(preview->saveButton()));
    QTRY_VERIFY_WITH_TIMEOUT(lastToast() && lastToast()->text.startsWith(u"Table saved: "_s), 5000);
    QVERIFY(!lastToast()->isError);
    const QString path = lastToast()->text.mid(u"Table saved: "_s.size());
    QVERIFY(QFile::exists(path));
    // Both sides go through QFileInfo, so they are compared as absolute paths in the same
    // notation.
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(downloads_.path()).absoluteFilePath());
    QVERIFY(QRegularExpression(u"^markdown_table_\\d{13}\\.png$"_s)
                .match(QFileInfo(path).fileName())
                .hasMatch());
    // A second save in the same millisecond keeps the first file.
    const QString name = QFileInfo(path).fileName();
    // Writing under a name already taken has to pick another: "x.png" becomes "x(1).png", where
    // chopped(4) removes the ".png" before the number is added.
    const auto again = writeToOutputDirectory(*preview->bytes(), name);
    QVERIFY(again.ok());
    QCOMPARE(QFileInfo(again.value().path).fileName(), name.chopped(4) + u"(1).png"_s);
    QVERIFY(QFile::exists(path));

    QVERIFY(test::clickAsUser(preview->closeButton()));
    // The flag falls only after the preview has closed, so the button and the routes are read
    // after this wait.
    QTRY_VERIFY_WITH_TIMEOUT(!block->exporting(), 5000);
    QVERIFY(block->downloadButton()->isEnabled());
    QVERIFY(openRoutes().isEmpty());
  }

  // A save that cannot write is logged and told as an error while the block is shown; once the
  // block has gone (the message list rebuilt under the preview) the file is still written but
  // nothing is told.
  void saveFailuresAndAGoneBlock_data() {
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("blockShown");
    QTest::addColumn<QString>("toast"); // empty: none
    // There is no column for the result: both rows expect false, also the one that does write its
    // file.
    QTest::newRow("unwritable") << false << true
                                << u"Could not save the table. Please try again later."_s;
    QTest::newRow("block gone") << true << false << QString();
  }
  void saveFailuresAndAGoneBlock() {
    QFETCH(bool, writable);
    QFETCH(bool, blockShown);
    QFETCH(QString, toast);
    QTemporaryDir dir;
    // A plain file in the folder's place makes the write fail without a change to any permissions.
    const QString file = dir.filePath(u"not-a-folder"_s);
    if (!writable) {
      QFile blocker(file);
      QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    setOutputDirectoryProvider([&] { return QStringList{writable ? dir.path() : file}; });
    MarkdownTableBlock* block = show(tableOf(pipeTable(1, 2)));
    QPointer<QWidget> pointer(block);
    // Deleting the block clears the QPointer and takes it out of the window's children, so
    // cleanup() does not delete it again.
    if (!blockShown) delete block;
    // Earlier tests may have left toasts in the shared queue, so the count is compared and not
    // expected to be 0.
    const qsizetype before = core::CustomToast::instance().queue().size();
    // Starts after the block has been built and shown, so it holds what is logged from the save
    // on.
    test::LogCapture log;
    const auto saved =
        test::awaitTask(MarkdownTableBlock::saveMarkdownTableImage(pointer, QByteArray("png")));
    QVERIFY(saved);
    QVERIFY(!*saved);
    if (toast.isEmpty()) {
      QCOMPARE(core::CustomToast::instance().queue().size(), before);
      QCOMPARE(QDir(dir.path()).entryList({u"markdown_table_*.png"_s}, QDir::Files).size(), 1);
    } else {
      QVERIFY(lastToast());
      QCOMPARE(lastToast()->text, toast);
      QVERIFY(lastToast()->isError);
      // Exactly one entry: the failure is neither silent nor logged twice.
      QCOMPARE(log.count(u"Failed to save markdown table image: "_s), 1);
    }
  }

  // In a message a table becomes the block, with its cells' inline styles.
  void messagesPlaceTableBlocks() {
    const auto doc =
        prepared(u"Before\n\n| **a** | `b` |\n| --- | --- |\n| [c](https://x.org) | d |"_s);
    ChatMarkdownAstView view(*doc->document(), sheet(), ChatMarkdownCardContext{});
    view.resize(400, view.heightForWidth(400));
    view.show();
    QList<MarkdownTableBlock*> blocks;
    for (QWidget* w : view.embeddedWidgets())
      if (auto* b = qobject_cast<MarkdownTableBlock*>(w)) blocks << b;
    QCOMPARE(blocks.size(), 1);
    QVERIFY(view.hasBlockEmbeds());
    QCOMPARE(blocks[0]->width(), 400);
    // The content of this cell is a small Markdown view of its own, so its link is found with
    // linkAt() in the cell's coordinates.
    auto* link = qobject_cast<ChatMarkdownAstView*>(blocks[0]->cellContent(1, 0));
    QVERIFY(link);
    // 3 px across and 8 down falls on the link's single letter.
    QCOMPARE(link->linkAt(QPointF(3, 8)), u"https://x.org"_s);
  }

  // The demo reply's wide and tall tables as the chat shows them, and the preview of the wide
  // one.
  void demoReplyScreens() {
    const QString reply = demoTableReply();
    // Fails early when the seed cannot be read or does not hold this reply.
    QVERIFY(reply.contains(u"| Region |"_s));
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        ReplyPage page(reply);
        core::OverlayHost::install(&page);
        // This grab gives the page its size, so the blocks are looked up and measured after it. A
        // second one follows once the tall table has reported its overflow.
        QVERIFY(!test::grabScreen(&page, u"richtext"_s, test::screenName(u"table-reply"_s, look),
                                  size, look.dark)
                     .isEmpty());
        const QList<MarkdownTableBlock*> blocks = page.blocks();
        QCOMPARE(blocks.size(), 2);
        // The tables are told apart by their column count, so the order in which findChildren()
        // returns them does not matter.
        MarkdownTableBlock* wide = blocks[0]->rows().columnCount > 4 ? blocks[0] : blocks[1];
        MarkdownTableBlock* tall = wide == blocks[0] ? blocks[1] : blocks[0];
        QTRY_VERIFY(tall->hasVerticalOverflow());
        QVERIFY(!wide->hasVerticalOverflow());
        // It fits the wide window; the narrow one scrolls it sideways.
        QCOMPARE(wide->viewport()->horizontalScrollBar()->maximum() > 0, size.width() < 1000);
        QVERIFY(!test::grabScreen(&page, u"richtext"_s, test::screenName(u"table-reply"_s, look),
                                  size, look.dark)
                     .isEmpty());
        wide->exportTable();
        // The overlay host is installed on the page, so the preview is found among the page's
        // children. The null check comes first because the preview may take a moment to appear.
        QTRY_VERIFY(page.findChild<ExportImagePreview*>() &&
                    page.findChild<ExportImagePreview*>()->state() ==
                        ExportImagePreview::State::loaded);
        QVERIFY(!test::grabScreen(&page, u"richtext"_s, test::screenName(u"table-preview"_s, look),
                                  size, look.dark)
                     .isEmpty());
        QTest::mouseClick(page.findChild<ExportImagePreview*>()->closeButton(), Qt::LeftButton);
        // The page is destroyed at the end of this pass, so the export is allowed to finish first.
        QTRY_VERIFY(!wide->exporting());
      }
    }
  }

private:
  // One folder for all tests of the class, removed together with the test object.
  QTemporaryDir downloads_;
  std::unique_ptr<QWidget> window_;
  // Owned by window_; init() sets it anew together with the window.
  QVBoxLayout* column_ = nullptr;
};

YORB_TEST(MarkdownTableBlockTest)
#include "MarkdownTableBlockTest.moc"
