/*
 * Shows one display formula as a rounded block with a title and a download button above a sideways
 * scrolling area. The constructor tries once to typeset the formula and falls back to its source
 * text; the later code works on whichever content widget came out of that. Measuring, placing and
 * export painting all start from contentSize() and the same padding constants, so they have to
 * change together. A click on the button runs exportFormula(), which passes exportKey_ to the
 * preview; the Boundary attached to that key draws the area a second time, into an image.
 */
#include "richtext/ui/ChatMathBlock.h"

#include "richtext/ui/ChatTextSelection.h"

#include "core/i18n/Translations.h"
#include "richtext/ChatMarkdownTextFlow.h"
#include "richtext/LatexEnvironments.h"
#include "richtext/ui/BlockDownloadButton.h"
#include "richtext/ui/TexFormulaView.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace yorb::richtext {

namespace {

constexpr int kPadding = 12;
constexpr int kHeaderGap = 8;
constexpr int kAreaPadding = 8;
constexpr int kButtonSize = 24;

// The display style, in the code colour when the text colour would not read on the block's
// fill (the block keeps its light fill in the dark theme, where the text colour is light).
ChatMarkdownTextStyle formulaStyle(const ChatMarkdownStyleSheet& sheet) {
  ChatMarkdownTextStyle style = sheet.displayMath;
  const QColor ink = style.color.value_or(sheet.textColor);
  if (colorContrast(ink, sheet.codeDecoration.fill) < 3)
    style.color = sheet.codeText.color.value_or(QColor(0x2A, 0x22, 0x14));
  return style;
}

} // namespace

// The source between "$$" on one unwrapped line in the code style.
class ChatMathBlock::SourceView : public QWidget, public SelectableFlowSource {
public:
  // At its ideal width the flow has no reason to wrap. Both sides are rounded up, so a width of
  // 100.2 becomes 101 and the last glyph is not cut. The flow is borrowed from source_, which is
  // destroyed before the block's child widgets are, so a destructor here must not touch it.
  SourceView(ChatMarkdownTextFlow* flow, QWidget* parent) : QWidget(parent), flow_(flow) {
    const qreal width = flow_->idealWidth();
    const qreal height = flow_->layout(width);
    setFixedSize(int(std::ceil(width)), int(std::ceil(height)));
  }
  void appendSelectableFlows(QList<SelectableFlow>& out) const override {
    out.append({flow_, const_cast<SourceView*>(this), QPointF(0, 0), {}});
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    flow_->paint(p, QPointF(0, 0), QRectF(rect()));
  }

private:
  ChatMarkdownTextFlow* flow_;
};

// The formula area as the block lays it out: the inner width, 8 pixels above and below the
// content, the content where the scroll view shows it. The block's decoration stays outside.
class ChatMathBlock::Boundary final : public ExportBoundary {
public:
  explicit Boundary(const ChatMathBlock* block) : block_(block) {}

  QSizeF boundarySize() const override {
    // An exporter may hold the boundary longer than the block lives; a vanished block then gives
    // an empty size.
    if (!block_) return {};
    // The scroll bar gets no room, as it is not part of the picture: content 50 high in a view 300
    // wide gives 300 by 66.
    return QSizeF(block_->scroll_->width(), block_->contentSize().height() + 2 * kAreaPadding);
  }

  QImage renderBoundary(double pixelRatio) const override {
    const QSizeF size = boundarySize();
    if (!block_ || size.isEmpty()) return {};
    const QSize pixels(int(std::ceil(size.width() * pixelRatio)),
                       int(std::ceil(size.height() * pixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(pixelRatio, pixelRatio);
    p.setClipRect(QRectF(QPointF(0, 0), size));
    block_->paintArea(p);
    p.end();
    // Set after painting: on an image that already had the ratio the painter would scale by it
    // itself, and together with scale() above a ratio of 2 would enlarge by 4.
    image.setDevicePixelRatio(pixelRatio);
    return image;
  }

private:
  QPointer<const ChatMathBlock> block_;
};

ChatMathBlock::ChatMathBlock(const QString& tex, const ChatMarkdownStyleSheet& sheet,
                             QWidget* parent)
    : QWidget(parent), sheet_(sheet), tex_(normalizeLatexEnvironments(tex)) {
  setObjectName(QStringLiteral("chatMathBlock"));
  // Formulas read left to right in any interface.
  setLayoutDirection(Qt::LeftToRight);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag a layout would not ask heightForWidth() and would miss the extra height of a
  // scroll bar at narrow widths.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  title_ = new QLabel(QStringLiteral("Math"), this);
  title_->setObjectName(QStringLiteral("mathTitle"));
  title_->setFont(sheet_.codeLabel.font());
  // A style sheet rather than the palette: the application's style sheet colours every label.
  if (const std::optional<QColor>& c = sheet_.codeLabel.color)
    title_->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4); background: transparent;")
                              .arg(c->red())
                              .arg(c->green())
                              .arg(c->blue())
                              .arg(c->alpha()));

  download_ = makeBlockDownloadButton(sheet_.codeText.color.value_or(QColor(0x2A, 0x22, 0x14)),
                                      i18n::tr(u"chat_math_download"), this);
  download_->setObjectName(QStringLiteral("mathDownload"));
  connect(download_, &QToolButton::clicked, this, [this] { exportFormula(); });

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("mathScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The content keeps its own size, so a wide formula scrolls instead of shrinking.
  scroll_->setWidgetResizable(false);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  scroll_->viewport()->setStyleSheet(QStringLiteral("background:transparent;"));

  const TexLayout layout =
      TexRenderer::shared().layout(tex_, TexMathStyle::display, formulaStyle(sheet_));
  if (layout) {
    formula_ = layout.formula;
    content_ = new TexFormulaView(formula_);
  } else {
    const QString text = QStringLiteral("$$") + tex_ + QStringLiteral("$$");
    source_ = std::make_unique<ChatMarkdownTextFlow>(
        ChatMarkdownSpans{ChatMarkdownSpan{text, sheet_.codeText, {}, {}}}, sheet_.codeText, false);
    content_ = new SourceView(source_.get(), nullptr);
  }
  content_->setObjectName(QStringLiteral("mathContent"));
  content_->setAutoFillBackground(false);
  scroll_->setWidget(content_);
  scroll_->horizontalScrollBar()->setObjectName(QStringLiteral("mathScrollBar"));

  // Attached once for good: the boundary reads the block at export time, so later resizing and
  // scrolling show in the next image.
  boundary_ = std::make_shared<Boundary>(this);
  exportKey_.attach(boundary_);
  place();
}

// Defined here because deleting source_ needs the full ChatMarkdownTextFlow, which the header only
// declares.
ChatMathBlock::~ChatMathBlock() = default;

QString ChatMathBlock::sourceText() const {
  return source_ ? source_->plainText() : QString();
}

QSize ChatMathBlock::contentSize() const {
  return content_->size();
}

int ChatMathBlock::areaHeight(int innerWidth) const {
  const QSize content = contentSize();
  // A bar takes height only where the content overflows: 400 by 50 in an inner width of 300 with a
  // bar of 12 gives 50 + 12 + 16 = 78, and 66 where it fits.
  const int bar =
      content.width() > innerWidth ? scroll_->horizontalScrollBar()->sizeHint().height() : 0;
  return content.height() + bar + 2 * kAreaPadding;
}

int ChatMathBlock::heightForWidth(int width) const {
  const int inner = qMax(0, width - 2 * kPadding);
  return 2 * kPadding + kButtonSize + kHeaderGap + areaHeight(inner);
}

QSize ChatMathBlock::sizeHint() const {
  // Wide enough for the whole content, so the height that goes with it never includes a scroll
  // bar.
  const int width =
      qMax(contentSize().width(), title_->sizeHint().width() + kButtonSize) + 2 * kPadding;
  return {width, heightForWidth(width)};
}

void ChatMathBlock::resizeEvent(QResizeEvent*) {
  place();
}

void ChatMathBlock::place() {
  const int inner = qMax(0, width() - 2 * kPadding);
  title_->setGeometry(kPadding, kPadding, qMax(0, inner - kButtonSize), kButtonSize);
  download_->move(kPadding + inner - kButtonSize, kPadding);
  const int top = kPadding + kButtonSize + kHeaderGap + kAreaPadding;
  // areaHeight() counts the padding, which stays outside the view as empty space, so it is taken
  // off again. With content 50 high and no bar the view runs from 52 to 102, and 8 + 12 below it
  // make the 122 of heightForWidth().
  scroll_->setGeometry(kPadding, top, inner, areaHeight(inner) - 2 * kAreaPadding);
}

void ChatMathBlock::paintArea(QPainter& painter) const {
  const int inner = scroll_->width();
  const QSize content = contentSize();
  // Repeats what the scroll view shows: content 200 wide in 300 starts at 50, while wider content
  // scrolled by 40 starts at -40.
  const qreal x = content.width() <= inner ? (inner - content.width()) / 2.0
                                           : -qreal(scroll_->horizontalScrollBar()->value());
  const QPointF at(x, kAreaPadding);
  if (formula_) {
    formula_->paint(painter, at);
  } else if (source_) {
    source_->paint(painter, at, QRectF(at, QSizeF(content)));
  }
}

void ChatMathBlock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ChatMarkdownDecoration& d = sheet_.codeDecoration;
  frame_.draw(p, size(), qHash(d), [this, &d](QPainter& into) {
    into.setPen(d.borderWidth > 0 ? QPen(d.borderColor, d.borderWidth) : QPen(Qt::NoPen));
    into.setBrush(d.fill);
    // The half pixel inset keeps a border 1 wide inside the widget, since a pen is centred on its
    // path.
    into.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), d.radius, d.radius);
  });
}

void ChatMathBlock::setExporting(bool exporting) {
  if (exporting_ == exporting) return;
  exporting_ = exporting;
  download_->setEnabled(!exporting);
  Q_EMIT exportingChanged(exporting);
}

namespace {

const BlockImageExportTexts& formulaExportTexts() {
  // Built on first use and kept until the program ends, so a task may hold the reference across a
  // wait.
  static const BlockImageExportTexts texts{QStringLiteral("math_formula_"),
                                           {QStringLiteral("math formula image"),
                                            QStringLiteral("chat_math_save_failed"),
                                            QStringLiteral("chat_math_saved")},
                                           QStringLiteral("chat_math_preview_failed"),
                                           QStringLiteral("chat_math_download_failed")};
  return texts;
}

} // namespace

QString ChatMathBlock::formulaFileName(qint64 msecsSinceEpoch) {
  return blockImageFileName(formulaExportTexts().filePrefix, msecsSinceEpoch);
}

// Not a coroutine itself: the file name takes the time of this call, not the time at which the
// returned task writes.
core::Task<bool> ChatMathBlock::saveMathFormulaImage(QPointer<QWidget> block, QByteArray bytes) {
  return saveBlockImage(std::move(block), std::move(bytes),
                        formulaFileName(QDateTime::currentMSecsSinceEpoch()),
                        formulaExportTexts().save);
}

core::Task<void> ChatMathBlock::exportFormula() {
  // The flag is raised before the first wait, so another click during the preview ends here and
  // opens no second one.
  if (exporting_) co_return;
  setExporting(true);
  co_await core::bindTo(this);
  co_await previewBlockImage(this, exportKey_, formulaExportTexts());
  setExporting(false);
}

} // namespace yorb::richtext
