/*
 * Shows one block of code under an optional language label and copy button. The constructor lays
 * the text out once at its natural width, so a narrower widget adds only the height of a scroll
 * bar and the code itself is not measured again. Each resize runs place(), which puts the button
 * and bar where they belong. Painting and text selection both derive their origin from codeArea()
 * and the bar's value, so the two must change together.
 */
#include "richtext/ui/ChatMarkdownCodeBlock.h"

#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/toast/ToastSink.h"
#include "richtext/ChatMarkdownCodeHighlight.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>

namespace yorb::richtext {

ChatMarkdownCopyButton::ChatMarkdownCopyButton(QColor color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
  setFixedSize(ChatMarkdownCodeBlock::kButtonSize, ChatMarkdownCodeBlock::kButtonSize);
  setCursor(Qt::PointingHandCursor);
  // Tab can reach the button, but a click leaves keyboard focus where it was.
  setFocusPolicy(Qt::TabFocus);
}

void ChatMarkdownCopyButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse() || isDown()) {
    QColor hover = color_;
    hover.setAlphaF(isDown() ? 0.18 : 0.10);
    p.setPen(Qt::NoPen);
    p.setBrush(hover);
    p.drawEllipse(QRectF(rect()));
  }
  p.setPen(color_);
  p.setFont(theme::iconFont(18));
  p.drawText(QRectF(rect()), Qt::AlignCenter, theme::iconGlyph(theme::AppIcon::copy));
}

ChatMarkdownCodeBlock::ChatMarkdownCodeBlock(QString code, QString language,
                                             const ChatMarkdownStyleSheet& sheet, QWidget* parent)
    : QWidget(parent), code_(std::move(code)), language_(std::move(language)),
      labelStyle_(sheet.codeLabel), decoration_(sheet.codeDecoration) {
  setObjectName(QStringLiteral("chatMarkdownCodeBlock"));
  // Code reads left to right in any interface.
  setLayoutDirection(Qt::LeftToRight);
  ChatMarkdownTextStyle lines = sheet.codeText;
  lines.lineHeight.reset();
  flow_ =
      std::make_unique<ChatMarkdownTextFlow>(highlightLines(code_, language_, sheet), lines, false);
  // Laying out at the ideal width keeps lines unwrapped. The resulting height holds for any widget
  // width.
  codeHeight_ = flow_->layout(flow_->idealWidth());
  if (!language_.isEmpty()) labelHeight_ = QFontMetricsF(labelStyle_.font()).height();
  // Empty code leaves copy_ null, which the header, placement and label code all test for.
  if (!code_.isEmpty()) {
    copy_ = new ChatMarkdownCopyButton(*sheet.codeLabel.color, this);
    copy_->setObjectName(QStringLiteral("chatMarkdownCodeCopy"));
    copy_->setToolTip(i18n::tr(u"chat_copy"));
    connect(copy_, &QAbstractButton::clicked, this, &ChatMarkdownCodeBlock::copy);
  }
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

ChatMarkdownCodeBlock::~ChatMarkdownCodeBlock() = default;

ChatMarkdownSpans ChatMarkdownCodeBlock::highlightLines(const QString& code,
                                                        const QString& language,
                                                        const ChatMarkdownStyleSheet& sheet) {
  return highlightCodeLines(code, language, sheet);
}

ChatMarkdownSpans ChatMarkdownCodeBlock::highlightLine(const QString& line, const QString& language,
                                                       const ChatMarkdownStyleSheet& sheet) {
  return highlightCodeLine(line, language, sheet);
}

void ChatMarkdownCodeBlock::copy() {
  if (code_.isEmpty()) return;
  QApplication::clipboard()->setText(code_);
  core::requestToast(i18n::tr(u"chat_copy_success"), false);
}

// The taller of label and button wins, rounded up: a 17.2 px label beside the button gives 28, and
// the same label without code gives 18.
int ChatMarkdownCodeBlock::headerHeight() const {
  if (!hasHeader()) return 0;
  return int(std::ceil(qMax<qreal>(labelHeight_, copy_ ? kButtonSize : 0)));
}

int ChatMarkdownCodeBlock::codeWidth() const {
  return int(std::ceil(flow_->idealWidth()));
}

// With 24 px of side padding, a width of 300 leaves 276: code 276 wide fits, 277 scrolls.
bool ChatMarkdownCodeBlock::scrolls(int width) const {
  return codeWidth() > width - kPadding.left() - kPadding.right();
}

int ChatMarkdownCodeBlock::scrollBarHeight() const {
  return kScrollBarHeight;
}

// With a 28 px header and 60 px of code this is 8 + 28 + 60 + 6 = 102, or 116 once the bar is
// needed.
int ChatMarkdownCodeBlock::heightForWidth(int width) const {
  const int bar = scrolls(width) ? scrollBarHeight() : 0;
  return kPadding.top() + headerHeight() + int(std::ceil(codeHeight_)) + bar + kPadding.bottom();
}

QSize ChatMarkdownCodeBlock::sizeHint() const {
  const int width = codeWidth() + kPadding.left() + kPadding.right();
  return {width, heightForWidth(width)};
}

QRect ChatMarkdownCodeBlock::codeArea() const {
  const int top = kPadding.top() + headerHeight();
  return QRect(kPadding.left(), top, qMax(0, width() - kPadding.left() - kPadding.right()),
               int(std::ceil(codeHeight_)));
}

void ChatMarkdownCodeBlock::place() {
  const int header = headerHeight();
  // A header with a button is at least as tall as the button, so the centring offset is never
  // negative.
  if (copy_)
    copy_->move(width() - kPadding.right() - kButtonSize,
                kPadding.top() + (header - kButtonSize) / 2);
  const QRect area = codeArea();
  const int overflow = codeWidth() - area.width();
  if (overflow > 0) {
    // Made only for code that is wider than its block: most blocks never need one.
    if (!bar_) {
      bar_ = new QScrollBar(Qt::Horizontal, this);
      connect(bar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // The bar's value is the scroll offset in pixels: code 500 wide in an area of 276 gives 0 to
    // 224. Shrinking the range also pulls the value back, so a widened block does not stay
    // scrolled past the end.
    bar_->setRange(0, overflow);
    bar_->setPageStep(area.width());
    bar_->setSingleStep(20);
    // QRect::bottom() is the last row inside the area, hence the + 1 to start just below the code.
    bar_->setGeometry(area.left(), area.bottom() + 1, area.width(), scrollBarHeight());
    bar_->show();
  } else if (bar_) {
    // Painting and selection read the value even from a hidden bar, so without this reset the code
    // would stay shifted.
    bar_->setValue(0);
    bar_->hide();
  }
}

void ChatMarkdownCodeBlock::resizeEvent(QResizeEvent*) {
  place();
}

void ChatMarkdownCodeBlock::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const bool sideways =
      delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier && delta.y() != 0);
  if (!bar_ || !bar_->isVisible() || !sideways) {
    event->ignore(); // up and down belong to the list around the message
    return;
  }
  const int step = delta.x() != 0 ? delta.x() : delta.y();
  // A delta of 120 moves the code 60 px, and a positive one goes back towards the line start. The
  // bar clamps the result to its range.
  bar_->setValue(bar_->value() - step / 2);
  event->accept();
}

// The origin moves with scrolling while the visible rectangle stays put: scrolled by 50, the
// origin's x is 12 - 50 = -38. The flow remains owned by this block, so the entry must not outlive
// it.
void ChatMarkdownCodeBlock::appendSelectableFlows(QList<SelectableFlow>& out) const {
  const QRect area = codeArea();
  const QPointF origin(area.left() - (bar_ ? bar_->value() : 0), area.top());
  out.append({flow_.get(), const_cast<ChatMarkdownCodeBlock*>(this), origin, QRectF(area)});
}

void ChatMarkdownCodeBlock::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  frame_.draw(p, size(), qHash(decoration_), [this](QPainter& into) {
    // A stroke is centred on its path, so insetting by half the border width keeps it inside the
    // widget.
    const qreal half = decoration_.borderWidth / 2;
    into.setPen(decoration_.borderWidth > 0 ? QPen(decoration_.borderColor, decoration_.borderWidth)
                                            : QPen(Qt::NoPen));
    into.setBrush(decoration_.fill);
    into.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), decoration_.radius,
                         decoration_.radius);
  });
  if (!language_.isEmpty()) {
    const int header = headerHeight();
    const int right = copy_ ? kButtonSize : 0;
    const QRectF labelBox(kPadding.left(), kPadding.top(),
                          qMax(0, width() - kPadding.left() - kPadding.right() - right), header);
    p.setFont(labelStyle_.font());
    p.setPen(labelStyle_.color.value_or(Qt::black));
    const QString shown =
        p.fontMetrics().elidedText(language_, Qt::ElideRight, int(labelBox.width()));
    p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
  }
  const QRect area = codeArea();
  // Clipping keeps scrolled code out of the padding. It comes after the label, which lies outside
  // this area and would be cut off.
  p.setClipRect(area);
  const QPointF origin(area.left() - (bar_ ? bar_->value() : 0), area.top());
  flow_->paint(p, origin, QRectF(event->rect()).intersected(area));
}

} // namespace yorb::richtext
