/*
 * Builds a Markdown table as widgets: a header line above a framed scroll area, which holds a grid
 * laid out at its whole size. build() makes the children anew from the stored node and style, and
 * place() sets their geometry from the grid's measured size. Whether the grid overflows downwards
 * is read back from the scroll bar on a zero timer, and applyOverflow() then changes the bar and
 * places again. An export runs from exportTable() through the export key to Boundary, which draws
 * the grid into an image without regard to the scroll position.
 */
#include "richtext/ui/MarkdownTableBlock.h"

#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/theme/ThemePalette.h"
#include "core/views/CachedFramePainting.h"
#include "richtext/ChatMarkdownElement.h"
#include "richtext/ChatMarkdownInlineBuilder.h"
#include "richtext/ui/BlockDownloadButton.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatTextSelection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace yorb::richtext {

namespace {

// Also the width that place() keeps free at the right end of the header line for the download
// button.
constexpr int kHeaderHeight = 24;
constexpr int kHeaderGap = 8;
constexpr int kBorder = 1;
constexpr int kRadius = 8;
constexpr int kCellPaddingX = 12;
constexpr int kCellPaddingY = 10;
constexpr int kLine = 1;
// Used both in the bars' style sheet and in the size calculations; were the two to differ, the
// reserved room would not match the drawn bar.
constexpr int kScrollBar = 8;
// The header line's label and button.
constexpr int kMinWidth = 120;

// Alpha is written as 0 to 255, which Qt style sheets accept: opaque black gives
// "rgba(0,0,0,255)".
QString colorCss(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(c.alpha());
}

} // namespace

// The grid alone: columns as wide as their widest cell, rows as tall as their tallest, 1-px
// lines between them, the head's rows filled. Laid out at its whole size whatever the viewport
// shows, so the export draws every column and row.
class MarkdownTableGrid : public QWidget, public SelectableFlowSource {
public:
  MarkdownTableGrid(const MarkdownTableRows& rows, const ChatMarkdownStyleSheet& sheet,
                    QWidget* parent)
      : QWidget(parent), borderColor_(sheet.tableBorderColor), headerFill_(sheet.tableHeaderFill) {
    setObjectName(QStringLiteral("markdown_table_export_boundary"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    const ChatMarkdownInlineBuilder inlines(sheet);
    const int columns = rows.columnCount;
    cells_.resize(rows.rows.size());
    for (qsizetype r = 0; r < rows.rows.size(); ++r) {
      const MarkdownTableRow& row = rows.rows[r];
      header_.push_back(row.isHeader);
      // Short rows are filled up with null, so that every row can be indexed by the same column
      // range; cells past columnCount are dropped. With 3 columns, a row of 2 cells ends in one
      // null.
      cells_[r].resize(columns, nullptr);
      for (int c = 0; c < columns && c < row.cells.size(); ++c) {
        const ChatMarkdownNode& cell = row.cells[c];
        // An empty cell stays null but still takes its padding in measure().
        if (cell.children().empty()) continue;
        ChatMarkdownElement text = ChatMarkdownElement::ofKind(ChatMarkdownElement::Kind::richText);
        text.style = row.isHeader ? sheet.strong : sheet.tableBody;
        text.spans = inlines.spansOfRun(cell.children(), text.style);
        text.alignment = markdownTableCellAlignment(&cell);
        // The grid owns the view as its parent; cells_ only points to it.
        auto* view =
            new ChatMarkdownAstView(std::move(text), sheet, ChatMarkdownCardContext{}, this);
        view->setObjectName(QStringLiteral("markdown_table_cell"));
        cells_[r][c] = view;
      }
    }
    measure();
  }

  int rowCount() const { return int(cells_.size()); }
  int columnCount() const { return int(columnWidths_.size()); }
  QSize gridSize() const { return size_; }
  QWidget* cellContent(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return cells_[row][column];
  }
  // Includes the cell's padding but not the lines around it; an index out of range gives a null
  // rectangle.
  QRect cellRect(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
    return QRect(columnX_[column], rowY_[row], columnWidths_[column], rowHeights_[row]);
  }

  // Measures again when a cell's content changed its size (a picture arrived).
  void measure() {
    // The constructor brought all rows to one length, so the first speaks for the others.
    const int columns = cells_.empty() ? 0 : int(cells_.front().size());
    // The starting value is the padding alone, so a column without any content is 24 pixels wide.
    columnWidths_.assign(columns, 2 * kCellPaddingX);
    for (const auto& row : cells_)
      for (int c = 0; c < columns; ++c)
        if (row[c])
          columnWidths_[c] =
              std::max(columnWidths_[c], row[c]->sizeHint().width() + 2 * kCellPaddingX);
    // A cell's height depends on its width, so rows are measured only after all column widths are
    // final. A row of empty cells is 20 pixels tall.
    rowHeights_.assign(cells_.size(), 2 * kCellPaddingY);
    for (size_t r = 0; r < cells_.size(); ++r)
      for (int c = 0; c < columns; ++c)
        if (QWidget* cell = cells_[r][c])
          rowHeights_[r] =
              std::max(rowHeights_[r], cell->heightForWidth(columnWidths_[c] - 2 * kCellPaddingX) +
                                           2 * kCellPaddingY);
    columnX_.assign(columns, 0);
    int x = 0;
    for (int c = 0; c < columns; ++c) {
      columnX_[c] = x;
      // A line follows each column but the last: widths 50 and 70 put the columns at 0 and 51 and
      // make the grid 121 wide.
      x += columnWidths_[c] + (c + 1 < columns ? kLine : 0);
    }
    rowY_.assign(cells_.size(), 0);
    int y = 0;
    for (size_t r = 0; r < cells_.size(); ++r) {
      rowY_[r] = y;
      y += rowHeights_[r] + (r + 1 < cells_.size() ? kLine : 0);
    }
    size_ = QSize(x, y);
    for (size_t r = 0; r < cells_.size(); ++r)
      for (int c = 0; c < columns; ++c)
        if (QWidget* cell = cells_[r][c]) {
          const int inner = columnWidths_[c] - 2 * kCellPaddingX;
          // At the top of its row, over the column's whole width: the flow aligns its lines.
          cell->setGeometry(columnX_[c] + kCellPaddingX, rowY_[r] + kCellPaddingY, inner,
                            cell->heightForWidth(inner));
        }
    // The scroll area does not resize its widget, so its scroll ranges come from this size.
    setFixedSize(size_);
  }

  // While set, paints the plain rectangle of an export instead of the frame's rounded corners.
  void setExportPainting(bool exporting) { exportPainting_ = exporting; }

  // The cells' flows in reading order, each cut to what the viewport shows of it.
  void appendSelectableFlows(QList<SelectableFlow>& out) const override {
    // The viewport's rectangle in grid coordinates, which moves with the scroll position. A grid
    // without a parent counts as wholly shown.
    const QWidget* port = parentWidget();
    const QRect shown = port ? QRect(mapFrom(port, QPoint(0, 0)), port->size()) : rect();
    for (const auto& row : cells_)
      for (ChatMarkdownAstView* cell : row) {
        if (!cell) continue;
        // From grid to cell coordinates: with a cell at x 100 and a viewport showing from x 150,
        // the visible part starts at 50 in the cell.
        const QRect inCell = shown.translated(-cell->pos()).intersected(cell->rect());
        if (inCell.isEmpty()) continue;
        QList<SelectableFlow> flows;
        cell->appendSelectableFlows(flows);
        for (SelectableFlow& f : flows) {
          // A flow that brings no visible area of its own takes the cell's shown part; one that
          // does is narrowed to it.
          f.visible = f.visible.isEmpty() ? QRectF(inCell) : f.visible.intersected(inCell);
          if (!f.visible.isEmpty()) out.append(f);
        }
      }
  }

protected:
  bool event(QEvent* e) override {
    // The viewport, scroll area and frame lie between the grid and the block, so the request is
    // handed on to the block explicitly; otherwise its height would stay that of the old grid. It
    // is posted, so the block places itself after this handler has returned.
    if (e->type() == QEvent::LayoutRequest) {
      measure();
      for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<MarkdownTableBlock*>(w)) {
          QCoreApplication::postEvent(w, new QEvent(QEvent::LayoutRequest));
          break;
        }
    }
    return QWidget::event(e);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // On screen the frame's rounded inner edge cuts the head's corners; its shape in the grid's
    // coordinates.
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    if (!exportPainting_) {
      if (const QWidget* area = scrollArea()) {
        QPainterPath rounded;
        // The area's rectangle is mapped at every paint, so the rounding stays at the frame's
        // corners while the grid scrolls beneath it. The inner edge of a 1-pixel border of radius
        // 8 has radius 7.
        rounded.addRoundedRect(QRectF(mapFrom(area, QPoint(0, 0)), QSizeF(area->size())),
                               kRadius - kBorder, kRadius - kBorder);
        shape = shape.intersected(rounded);
      }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(headerFill_);
    for (int r = 0; r < rowCount(); ++r) {
      if (!header_[r]) continue;
      QPainterPath band;
      band.addRect(QRectF(0, rowY_[r], size_.width(), rowHeights_[r]));
      p.drawPath(band.intersected(shape));
    }
    // Without antialiasing the lines fill whole pixels instead of blurring over two.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(borderColor_);
    // Only between rows, and below likewise between columns: the outer edge belongs to the frame,
    // so an exported grid has no outline.
    for (int r = 0; r + 1 < rowCount(); ++r)
      p.drawRect(0, rowY_[r] + rowHeights_[r], size_.width(), kLine);
    for (int c = 0; c + 1 < columnCount(); ++c)
      p.drawRect(columnX_[c] + columnWidths_[c], 0, kLine, size_.height());
  }

private:
  // The scroll area around the viewport that holds the grid.
  const QWidget* scrollArea() const {
    const QWidget* port = parentWidget();
    return port ? port->parentWidget() : nullptr;
  }

  QColor borderColor_;
  QColor headerFill_;
  // By row, then column; null marks an empty cell.
  std::vector<std::vector<ChatMarkdownAstView*>> cells_;
  // One flag for each row, in the order of cells_.
  std::vector<bool> header_;
  // This and the members down to size_ are written by measure() and are valid only until a cell
  // changes its size. Widths and heights include the padding, positions also count the lines
  // before them.
  std::vector<int> columnWidths_;
  std::vector<int> rowHeights_;
  std::vector<int> columnX_;
  std::vector<int> rowY_;
  QSize size_;
  bool exportPainting_ = false;
};

// The grid, drawn whole into a transparent image at the export's pixel ratio. The picture is shown
// on the preview's light paper and mostly looked at on white, so a grid drawn in light ink (the
// dark theme) is drawn again for it in the light theme's ink.
class MarkdownTableBlock::Boundary final : public ExportBoundary {
public:
  explicit Boundary(MarkdownTableBlock* block) : block_(block) {}

  QSizeF boundarySize() const override {
    return block_ && block_->grid_ ? QSizeF(block_->grid_->gridSize()) : QSizeF();
  }

  // Gives a null image when the block is gone, has no grid or the image cannot be allocated.
  QImage renderBoundary(double pixelRatio) const override {
    if (!block_ || !block_->grid_) return {};
    std::unique_ptr<MarkdownTableGrid> light;
    MarkdownTableGrid* grid = block_->grid_;
    // Contrast is taken against the preview's paper, not the message's background, since the
    // picture ends up on the former.
    if (colorContrast(block_->sheet_.textColor, blockPreviewBackground()) < 3) {
      const ChatMarkdownStyleSheet sheet(theme::Theme::light().palette.text, theme::Theme::light(),
                                         block_->sheet_.fontScale);
      // Has no parent and is never shown; it is freed on return. It is measured by itself, so its
      // size, not the visible grid's, sets the image size below.
      light = std::make_unique<MarkdownTableGrid>(block_->rows_, sheet, nullptr);
      grid = light.get();
    }
    const QSizeF size(grid->gridSize());
    if (size.isEmpty()) return {};
    // Rounded up, so that a fraction of a pixel does not cut the last column or row: 101 pixels at
    // ratio 1.5 need 152.
    const QSize pixels(int(std::ceil(size.width() * pixelRatio)),
                       int(std::ceil(size.height() * pixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.scale(pixelRatio, pixelRatio);
      // render() paints before it returns, so the flag is back to false before the grid's next
      // paint on screen.
      grid->setExportPainting(true);
      // DrawChildren without the window background leaves the image transparent where the grid
      // paints nothing.
      grid->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
      grid->setExportPainting(false);
    }
    // Set only after drawing: a painter on an image that already had the ratio would scale by it a
    // second time.
    image.setDevicePixelRatio(pixelRatio);
    return image;
  }

private:
  // The boundary is shared and may outlive the block, hence the guarded pointer and the null
  // checks above.
  QPointer<MarkdownTableBlock> block_;
};

// The rounded 1-px border; the scroll area sits inside it.
class MarkdownTableBlock::Frame : public QWidget {
public:
  Frame(QColor border, QWidget* parent) : QWidget(parent), border_(border) {
    setObjectName(QStringLiteral("markdown_table_frame"));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    frame_.draw(p, size(), border_.rgba(), [this](QPainter& into) {
      into.setPen(QPen(border_, kBorder));
      into.setBrush(Qt::NoBrush);
      // The half-pixel inset puts the middle of the 1-pixel pen on pixel centres and keeps the
      // stroke inside the widget; 7.5 is the radius halfway between the outer 8 and the inner 7.
      into.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5,
                           kRadius - 0.5);
    });
  }

private:
  QColor border_;
  core::CachedFramePainting frame_{"markdown_table_frame"};
};

MarkdownTableBlock::MarkdownTableBlock(const ChatMarkdownNode& node,
                                       const ChatMarkdownStyleSheet& sheet, QWidget* parent)
    : QWidget(parent), node_(node), sheet_(sheet) {
  setObjectName(QStringLiteral("markdownTableBlock"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  build();
  scheduleOverflowCheck();
}

MarkdownTableBlock::~MarkdownTableBlock() = default;

void MarkdownTableBlock::setInputs(const ChatMarkdownNode& node,
                                   const ChatMarkdownStyleSheet& sheet) {
  // Compared before node_ is overwritten. The same node is built again too, because its style may
  // have changed.
  const bool otherTable = !node.isSameNode(node_);
  node_ = node;
  sheet_ = sheet;
  build();
  if (otherTable) scheduleOverflowCheck();
}

// Safe to call repeatedly only because each child pointer is reset here; hasVerticalOverflow_ and
// exporting_ are kept and applied to the new children.
void MarkdownTableBlock::build() {
  delete title_;
  delete download_;
  // Takes the scroll area and the grid with it, as they are its descendants; their pointers are
  // therefore only cleared below.
  delete frame_;
  title_ = nullptr;
  download_ = nullptr;
  frame_ = nullptr;
  scroll_ = nullptr;
  grid_ = nullptr;
  boundary_.reset();
  rows_ = MarkdownTableRows::extractRows(node_);
  // Without a grid all sizes are 0, and the layout is told so that the block collapses.
  if (rows_.rows.isEmpty() || rows_.columnCount == 0) {
    updateGeometry();
    return;
  }

  title_ = new QLabel(QStringLiteral("Table"), this);
  title_->setObjectName(QStringLiteral("markdown_table_title"));
  title_->setFont(sheet_.codeLabel.font());
  // A style sheet rather than the palette: the application's style sheet colours every label.
  if (const std::optional<QColor>& c = sheet_.codeLabel.color)
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorCss(*c)));

  // The table has no fill of its own: where the code ink would not read on the message (the
  // dark theme), the button takes the message's text colour.
  QColor ink = sheet_.codeText.color.value_or(QColor(0x2A, 0x22, 0x14));
  // The message's background is not known here, so its text colour serves as the measure: ink that
  // stands out strongly from the text is likely close to the background.
  if (colorContrast(ink, sheet_.textColor) > 3) ink = sheet_.textColor;
  download_ = makeBlockDownloadButton(ink, i18n::tr(u"chat_table_download"), this);
  download_->setObjectName(QStringLiteral("markdown_table_download"));
  // A rebuild during an export must not bring back an enabled button.
  download_->setEnabled(!exporting_);
  connect(download_, &QToolButton::clicked, this, [this] { exportTable(); });

  frame_ = new Frame(sheet_.tableBorderColor, this);
  scroll_ = new QScrollArea(frame_);
  scroll_->setObjectName(QStringLiteral("markdown_table_viewport"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Never "as needed": applyOverflow() alone switches the bar. Its range is kept up even while it
  // is hidden, which is how the overflow is noticed. The known state is carried over, so a rebuild
  // does not drop the bar.
  scroll_->setVerticalScrollBarPolicy(hasVerticalOverflow_ ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  QColor thumb = sheet_.textColor;
  thumb.setAlphaF(0.32f);
  QColor track = sheet_.textColor;
  track.setAlphaF(0.06f);
  // colorCss() writes no percent signs, so a later arg() cannot replace anything inside an
  // inserted colour. Half the bar's thickness as radius gives round ends.
  scroll_->setStyleSheet(
      QStringLiteral("QScrollArea{background:transparent;border:none;}"
                     "QScrollBar:vertical{width:%1px;background:%2;border:none;margin:0;"
                     "border-radius:%3px;}"
                     "QScrollBar:horizontal{height:%1px;background:%2;border:none;margin:0;"
                     "border-radius:%3px;}"
                     "QScrollBar::handle{background:%4;border-radius:%3px;min-height:24px;"
                     "min-width:24px;}"
                     "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;border:none;}"
                     "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
          .arg(kScrollBar)
          .arg(colorCss(track))
          .arg(kScrollBar / 2)
          .arg(colorCss(thumb)));
  scroll_->viewport()->setStyleSheet(QStringLiteral("background:transparent;"));
  scroll_->verticalScrollBar()->setObjectName(QStringLiteral("markdown_table_vertical_bar"));
  scroll_->horizontalScrollBar()->setObjectName(QStringLiteral("markdown_table_horizontal_bar"));

  // Created without a parent because setWidget() takes ownership.
  grid_ = new MarkdownTableGrid(rows_, sheet_, nullptr);
  scroll_->setWidget(grid_);
  // Scrolling or a new extent: the overflow is looked at once the frame is drawn.
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
          [this] { scheduleOverflowCheck(); });
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { scheduleOverflowCheck(); });

  boundary_ = std::make_shared<Boundary>(this);
  exportKey_.attach(boundary_);
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(download_),
                     static_cast<QWidget*>(frame_)})
    if (isVisible()) w->show(); // else shown with the block, polished once in its final place
  updateGeometry();
  // Placed at once, as no resize event comes when the block keeps its size.
  place();
}

QWidget* MarkdownTableBlock::grid() const {
  return grid_;
}

QRect MarkdownTableBlock::cellRect(int row, int column) const {
  return grid_ ? grid_->cellRect(row, column) : QRect();
}

QWidget* MarkdownTableBlock::cellContent(int row, int column) const {
  return grid_ ? grid_->cellContent(row, column) : nullptr;
}

// The height is that of the grid plus a horizontal bar if one is needed, capped at 360. A 500 x
// 300 grid in a block 402 wide has 400 inside, needs the bar and gets 308.
int MarkdownTableBlock::areaHeight(int width) const {
  if (!grid_) return 0;
  const QSize grid = grid_->gridSize();
  const int inner = std::max(0, width - 2 * kBorder);
  const bool tall = grid.height() > kMaxViewportHeight;
  // `tall` foresees the vertical bar before the first check has run. The flag covers what it
  // misses: a grid 355 high with a horizontal bar wants 363, gets 360, and so overflows although
  // it is below the limit.
  const int shownWidth = inner - (hasVerticalOverflow_ || tall ? kScrollBar : 0);
  const int bar = grid.width() > shownWidth ? kScrollBar : 0;
  return std::min(grid.height() + bar, kMaxViewportHeight);
}

int MarkdownTableBlock::heightForWidth(int width) const {
  if (!grid_) return 0;
  return kHeaderHeight + kHeaderGap + areaHeight(width) + 2 * kBorder;
}

QSize MarkdownTableBlock::sizeHint() const {
  if (!grid_) return {0, 0};
  const bool bar = hasVerticalOverflow_ || grid_->gridSize().height() > kMaxViewportHeight;
  // The vertical bar's width is added, or the bar would cover part of the grid and force a
  // horizontal one. A 200 x 500 grid asks for 210 and, at that width, scrolls only downwards.
  const int width = grid_->gridSize().width() + 2 * kBorder + (bar ? kScrollBar : 0);
  return {width, heightForWidth(width)};
}

void MarkdownTableBlock::resizeEvent(QResizeEvent*) {
  place();
}

bool MarkdownTableBlock::event(QEvent* e) {
  // The grid measured again (a picture in a cell arrived).
  if (e->type() == QEvent::LayoutRequest && grid_) {
    updateGeometry();
    place();
  }
  return QWidget::event(e);
}

void MarkdownTableBlock::place() {
  if (!grid_) return;
  // A grid narrower than the message keeps its frame at its own width, so a small table is not
  // drawn in a wide empty box; the header line keeps room for its label and button.
  const int width = std::min(this->width(), sizeHint().width());
  // In a block 600 wide, a table 80 wide gets a header of 120: the label takes 96 and the button
  // starts at 96. A block narrower than 120 limits the header to its own width.
  const int header = std::min(this->width(), std::max(width, kMinWidth));
  title_->setGeometry(0, 0, std::max(0, header - kHeaderHeight), kHeaderHeight);
  download_->move(std::max(0, header - kHeaderHeight), 0);
  const int area = areaHeight(width);
  frame_->setGeometry(0, kHeaderHeight + kHeaderGap, width, area + 2 * kBorder);
  scroll_->setGeometry(kBorder, kBorder, std::max(0, width - 2 * kBorder), area);
}

void MarkdownTableBlock::scheduleOverflowCheck() {
  // Requests made before the timer fires are merged into one check.
  if (checkScheduled_) return;
  checkScheduled_ = true;
  // A zero timer runs once the events of this turn, the pending paint among them, are done; it
  // dies with the block.
  QTimer::singleShot(0, this, [this] {
    // Cleared first, so that a range change caused by applyOverflow() can schedule a further
    // check.
    checkScheduled_ = false;
    applyOverflow();
  });
}

void MarkdownTableBlock::applyOverflow() {
  // A block without a grid has no overflow, which also clears a flag left from an earlier table.
  const bool overflow = scroll_ && scroll_->verticalScrollBar()->maximum() > 0;
  // Ends the round of checks: placing again may change the range and schedule another, which stops
  // here once the answer is the same.
  if (overflow == hasVerticalOverflow_) return;
  hasVerticalOverflow_ = overflow;
  if (scroll_)
    scroll_->setVerticalScrollBarPolicy(overflow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  updateGeometry();
  place();
  if (grid_) grid_->update();
  // Emitted last, so that a slot finds the new flag and geometry in place.
  Q_EMIT verticalOverflowChanged(overflow);
}

void MarkdownTableBlock::setExporting(bool exporting) {
  if (exporting_ == exporting) return;
  exporting_ = exporting;
  if (download_) download_->setEnabled(!exporting);
  Q_EMIT exportingChanged(exporting);
}

namespace {

const BlockImageExportTexts& tableExportTexts() {
  // Built on the first call and kept; the file prefix here also serves tableFileName().
  static const BlockImageExportTexts texts{QStringLiteral("markdown_table_"),
                                           {QStringLiteral("markdown table image"),
                                            QStringLiteral("chat_table_save_failed"),
                                            QStringLiteral("chat_table_saved")},
                                           QStringLiteral("chat_table_preview_failed"),
                                           QStringLiteral("chat_table_download_failed")};
  return texts;
}

} // namespace

QString MarkdownTableBlock::tableFileName(qint64 msecsSinceEpoch) {
  return blockImageFileName(tableExportTexts().filePrefix, msecsSinceEpoch);
}

core::Task<bool> MarkdownTableBlock::saveMarkdownTableImage(QPointer<QWidget> block,
                                                            QByteArray bytes) {
  // The name carries the time of saving, not that of the rendering, so saving the same preview
  // again later gives another name.
  return saveBlockImage(std::move(block), std::move(bytes),
                        tableFileName(QDateTime::currentMSecsSinceEpoch()),
                        tableExportTexts().save);
}

core::Task<void> MarkdownTableBlock::exportTable() {
  if (exporting_) co_return;
  // Set before the first suspension, so a second call meanwhile ends at the check above.
  setExporting(true);
  // Ties the coroutine to the block: if the block is destroyed during the preview, the line after
  // the wait does not touch it.
  co_await core::bindTo(this);
  co_await previewBlockImage(this, exportKey_, tableExportTexts());
  setExporting(false);
}

} // namespace yorb::richtext
