/*
 * Supplies the building blocks of message cards: self-painted text, tinted panels and pills,
 * icons, result banners, a wrapping row and a progress circle. Panels stack their content in one
 * column. The banner, the labeled block and the numbered list read their colors from the parent's
 * theme while they are constructed, so a light surface has to be marked before they are built. The
 * text and the wrapping row each use one routine for both measuring and showing, so the height
 * reported to the layout matches what appears.
 */
#include "cards/ui/ChatCardPieces.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/theme/TextStyles.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointerEvent>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::cards {

namespace {
// Dynamic property that marks a widget, and with it everything below it, as lying on a light
// surface.
constexpr const char* kLightSurfaceProperty = "yorbCardLightSurface";

// Watches every press of the application; lives as long as its card.
class TouchOutsideFocusRelease : public QObject {
public:
  // The card is the parent, so the watcher is deleted with it, and Qt drops a destroyed filter
  // from the application by itself.
  explicit TouchOutsideFocusRelease(QWidget* card) : QObject(card), card_(card) {
    qApp->installEventFilter(this);
  }

protected:
  // Returns false on every path: the press is only observed and still reaches its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // A second quick tap arrives as a double click.
    if (type != QEvent::TouchBegin && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonDblClick && type != QEvent::TabletPress)
      return false;
    // The application filter also sees presses delivered to window objects; only widgets go on,
    // which the cast to QWidget further down relies on.
    if (!watched->isWidgetType()) return false;
    const auto* pointer = static_cast<QPointerEvent*>(event);
    const QPointingDevice* device = pointer->pointingDevice();
    // The device decides, not the event type: a mouse or touchpad press leaves the focus where it
    // is, while a touch or a pen goes on.
    if (!device || device->type() == QInputDevice::DeviceType::Mouse ||
        device->type() == QInputDevice::DeviceType::TouchPad || pointer->points().isEmpty())
      return false;
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !card_->isAncestorOf(focused)) return false;
    // An unaccepted press travels up to the window, so the place pressed decides, not the
    // receiver.
    const QPoint at =
        card_->mapFromGlobal(pointer->points().constFirst().globalPosition().toPoint());
    // Both tests are needed: a popup lying over the card has a point inside the card's rectangle
    // but belongs to another window, so pressing it counts as outside.
    if (static_cast<QWidget*>(watched)->window() == card_->window() && card_->rect().contains(at))
      return false;
    focused->clearFocus();
    return false;
  }

private:
  QWidget* card_;
};
} // namespace

// The watcher needs no handle, as the card owns it. Every call adds another one, so one call per
// card is enough.
void releaseFocusOnTouchOutside(QWidget* card) {
  new TouchOutsideFocusRelease(card);
}

// The widget itself counts too, and a marked ancestor at any distance wins over the theme in
// scope.
const theme::Theme& cardThemeOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w->property(kLightSurfaceProperty).toBool()) return theme::Theme::light();
  return core::themeOf(widget);
}

// Sets only the mark and repaints nothing: pieces that already took their colors keep them.
void setCardLightSurface(QWidget* host) {
  host->setProperty(kLightSurfaceProperty, true);
}

QFont cardFont(qreal size, int weight, qreal letterSpacing, bool monospace) {
  theme::TextStyle style;
  style.size = size;
  style.weight = weight;
  QFont font = monospace ? theme::monospaceFontFor(style) : theme::fontFor(style);
  if (monospace) font.setFamilies(QStringList{QStringLiteral("monospace")} + font.families());
  // The size is set in whole pixels, 12.6 becoming 13, because ChatCardText reads pixelSize() for
  // its line height. At least 1, since Qt refuses a pixel size of 0.
  font.setPixelSize(qMax(1, qRound(size)));
  if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return font;
}

// A code point without a known icon shows the info outline instead of nothing.
theme::AppIcon cardIcon(char32_t codePoint) {
  return theme::iconForCodePoint(codePoint).value_or(theme::AppIcon::infoOutline);
}

// ChatCardText

ChatCardText::ChatCardText(QString text, QFont font, QColor color, qreal lineHeight, int maxLines,
                           QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)),
      lineHeight_(lineHeight), maxLines_(maxLines) {
  setFont(font_);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  // Without this flag the parent layout would not ask heightForWidth(), and wrapped text would get
  // the height of its hint.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Presses pass through to the widget beneath, so text does not block clicks meant for its card.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The distance between two baselines in whole pixels. A 14 px font with a line height of 1.3 gives
// 18.2, so 19; a font that is itself taller than that uses its own height, so that lines do not
// overlap.
int ChatCardText::lineStep() const {
  const QFontMetricsF fm(font_);
  return qMax(qCeil(fm.height()), qCeil(font_.pixelSize() * lineHeight_));
}

// Breaks the text into the rows shown at a width. Nothing is cached: measuring, painting and
// isCut() each run it again. An empty text gives no rows and so a height of 0.
ChatCardText::Lines ChatCardText::linesFor(int width) const {
  Lines out;
  if (text_.isEmpty()) return out;
  const QFontMetricsF fm(font_);
  const int w = qMax(1, width);
  // Each paragraph wraps on its own; the limit counts the lines of all of them.
  const QStringList paragraphs = text_.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  for (qsizetype p = 0; p < paragraphs.size(); ++p) {
    const QString& para = paragraphs[p];
    QTextLayout layout(para, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(w);
      ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    // A paragraph counts as at least one row, so "a", an empty line and "b" take three.
    if (ranges.isEmpty()) ranges.append({0, 0});
    for (qsizetype i = 0; i < ranges.size(); ++i) {
      // True at the last row the limit allows; a limit of 0 or less never gets here. With a limit
      // of 2 and five rows, the first is added whole and the second is built from all the text
      // that remains.
      if (maxLines_ > 0 && out.texts.size() == maxLines_ - 1) {
        const bool more = i + 1 < ranges.size() || p + 1 < paragraphs.size();
        if (more) {
          // The rest of this paragraph and all later ones are joined by spaces, so that the elided
          // row stays a single line.
          QStringList rest{para.mid(ranges[i].first)};
          for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
            rest << paragraphs[q];
          const QString tail = rest.join(u' ');
          QString elided = fm.elidedText(tail, Qt::ElideRight, w);
          // A tail that fits whole still loses what follows: show that something does.
          if (elided == tail) elided = tail + QChar(0x2026);
          out.texts.append(elided);
          out.cut = true;
          return out;
        }
      }
      out.texts.append(para.mid(ranges[i].first, ranges[i].second));
    }
  }
  return out;
}

// Answers for the current width, so the result can change with each resize.
bool ChatCardText::isCut() const {
  return linesFor(width()).cut;
}

int ChatCardText::heightForWidth(int width) const {
  return int(linesFor(width).texts.size()) * lineStep();
}

// As wide as the longest paragraph without wrapping, up to 360. The extra pixel keeps rounding
// from forcing a wrap: 99.2 becomes 100, then 101.
QSize ChatCardText::sizeHint() const {
  const QFontMetricsF fm(font_);
  qreal natural = 0;
  for (const QString& line : text_.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
    natural = qMax(natural, fm.horizontalAdvance(line));
  const int w = qMin(qCeil(natural) + 1, 360);
  return {w, heightForWidth(w)};
}

// Lets a layout squeeze the text to 40 pixels and one row; heightForWidth() then asks for the
// height the narrower text needs.
QSize ChatCardText::minimumSizeHint() const {
  return {qMin(sizeHint().width(), 40), lineStep()};
}

void ChatCardText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font_);
  p.setPen(color_);
  const QFontMetricsF fm(font_);
  const int step = lineStep();
  const Lines lines = linesFor(width());
  // Lines start at the leading edge.
  const core::Mirror m(this);
  for (qsizetype i = 0; i < lines.texts.size(); ++i) {
    const qreal top = qreal(i * step);
    // Centers the font within its step: with a step of 19 and a font height of 17, one pixel stays
    // free above and one below.
    const qreal baseline = top + (step - fm.height()) / 2 + fm.ascent();
    const qreal advance = fm.horizontalAdvance(lines.texts[i]);
    const qreal x = m.x(0.0, advance);
    // A line runs in its own text's direction: a Latin sentence keeps its full stop at its end.
    p.setLayoutDirection(lines.texts[i].isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p.drawText(QPointF(x, baseline), lines.texts[i]);
    if (underline_.isValid()) {
      // At least 1.5 pixels under the baseline, even for a font that places its underline closer.
      const qreal y = baseline + qMax<qreal>(1.5, fm.underlinePos());
      p.save();
      p.setPen(QPen(underline_, 1));
      p.drawLine(QPointF(x, y), QPointF(x + advance, y));
      p.restore();
    }
  }
}

// ChatCardSelectableText

ChatCardSelectableText::ChatCardSelectableText(const QString& text, QFont font, QColor color,
                                               QWidget* parent)
    : QLabel(text, parent) {
  // Markup in a message is shown as typed instead of being interpreted as rich text.
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, color);
  pal.setColor(QPalette::Text, color);
  setPalette(pal);
  // HexArgb keeps the alpha of a translucent color, which the plain color name would drop.
  setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                    .arg(color.name(QColor::HexArgb)));
}

void ChatCardSelectableText::contextMenuEvent(QContextMenuEvent* event) {
  // Looked up at the click: a card is built, and rebuilt, after its owner set the property.
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (w->property(kOwnerMenuProperty).toBool()) {
      // An ignored event travels on to the parents, so the owner's menu can open in place of the
      // label's own.
      event->ignore();
      return;
    }
  QLabel::contextMenuEvent(event);
}

// ChatCardPanel

ChatCardPanel::ChatCardPanel(QColor fill, QColor border, qreal radius, QMargins inset,
                             QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius),
      column_(new QVBoxLayout(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  column_->setContentsMargins(inset);
  column_->setSpacing(0);
}

// Empties the panel for a rebuild. Every direct child widget goes, even one that was never put in
// the column.
void ChatCardPanel::clearColumn() {
  const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  while (QLayoutItem* item = column_->takeAt(0)) {
    // Deleting layout items does not delete the widgets they hold; those follow in the loop below.
    if (QLayout* l = item->layout())
      while (QLayoutItem* inner = l->takeAt(0))
        delete inner;
    delete item;
  }
  for (QWidget* w : children) {
    // Detached at once, so the old widgets no longer count as children when new ones are added,
    // but deleted later, because the rebuild may have been started from a signal or event of one
    // of them.
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
  }
}

// Also used by subclasses whose colors are known only after this base has been constructed.
void ChatCardPanel::setColors(QColor fill, QColor border) {
  fill_ = std::move(fill);
  border_ = std::move(border);
  update();
}

void ChatCardPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inward, the one-pixel border falls on pixel centers and is not clipped at the
  // edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // A negative radius asks for fully round ends: a panel 24 high has a rectangle of 23 and a
  // radius of 11.5.
  const qreal radius = radius_ < 0 ? r.height() / 2 : radius_;
  p.setPen(border_.alpha() > 0 ? QPen(border_, 1) : QPen(Qt::NoPen));
  p.setBrush(fill_);
  p.drawRoundedRect(r, radius, radius);
}

// ChatCardStatusFrame

ChatCardStatusFrame::ChatCardStatusFrame(QColor accent, int minWidth, int maxWidth, QWidget* parent)
    : ChatCardPanel(theme::withOpacity(accent, 0.08), theme::withOpacity(accent, 0.18), 12,
                    QMargins(12, 12, 12, 12), parent),
      accent_(std::move(accent)) {
  // The width is bounded by the caller's limits, while the height follows the content.
  setMinimumWidth(minWidth);
  setMaximumWidth(maxWidth);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

// ChatCardIconBadge

ChatCardIconBadge::ChatCardIconBadge(char32_t codePoint, QColor accent, int tile, int glyph,
                                     QWidget* parent)
    : QWidget(parent), codePoint_(codePoint), accent_(std::move(accent)), tile_(tile),
      glyph_(glyph) {
  setFixedSize(tile_, tile_);
}

void ChatCardIconBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(accent_, 0.14));
  // Tiles from 30 pixels up get the larger corner: 30 gives 10, 29 gives 8.
  const qreal radius = tile_ >= 30 ? 10 : 8;
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  core::paintIcon(p, QRectF(rect()), cardIcon(codePoint_), glyph_, accent_);
}

// ChatCardGlyph

ChatCardGlyph::ChatCardGlyph(char32_t codePoint, QColor color, int size, QWidget* parent)
    : QWidget(parent), codePoint_(codePoint), color_(std::move(color)), size_(size) {
  setFixedSize(size_, size_);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChatCardGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  core::paintIcon(p, QRectF(rect()), cardIcon(codePoint_), size_, color_);
}

// The label is limited to one row and ends in an ellipsis when the pill is narrower than its text.
// The pill has no parent yet; the caller has to place it in a layout or give it one.
ChatCardPanel* makeCardPill(const QString& text, const QFont& font, const QColor& textColor,
                            const QColor& fill, const QColor& border, QMargins inset) {
  auto* pill = new ChatCardPanel(fill, border, -1, inset);
  pill->column()->addWidget(new ChatCardText(text, font, textColor, 1.0, 1));
  pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return pill;
}

// ChatAgentInteractionResultBanner

QColor ChatAgentInteractionResultBanner::toneColor(ChatAgentInteractionResultTone tone,
                                                   const QColor& defaultAccent,
                                                   const theme::Theme& theme) {
  return resultToneColor(tone, defaultAccent, theme);
}

// The base is constructed before the tone is known, so it starts with invalid colors and gets the
// real ones in the body.
ChatAgentInteractionResultBanner::ChatAgentInteractionResultBanner(
    const QString& title, qreal textScale, const QColor& defaultAccent,
    ChatAgentInteractionResultTone tone, const QString& detail, QWidget* parent)
    : ChatCardPanel(QColor(), QColor(), 10, QMargins(10, 10, 10, 10), parent),
      tone_(toneColor(tone, defaultAccent, cardThemeOf(parent))) {
  setObjectName(QStringLiteral("chat_agent_interaction_result_banner"));
  setColors(theme::withOpacity(tone_, 0.08), theme::withOpacity(tone_, 0.18));
  const theme::Theme& t = cardThemeOf(parent);
  column()->addWidget(
      new ChatCardText(title, cardFont(cardtext::kBody * textScale, 600), tone_, 1.3));
  // A detail of spaces alone adds neither the gap nor a second text.
  const QString trimmed = text::trimmed(detail);
  if (!trimmed.isEmpty()) {
    column()->addSpacing(6);
    detail_ =
        new ChatCardText(trimmed, cardFont(cardtext::kBody * textScale),
                         theme::withOpacity(t.colors.onSurface, 0.80), cardtext::kBodyLineHeight);
    column()->addWidget(detail_);
  }
}

// ChatCardLabeledBlock

void addInteractionResultBanners(QVBoxLayout* column, bool pending, const QString& pendingTitle,
                                 const std::optional<ChatAgentStatusCard>& linked, qreal textScale,
                                 const QColor& defaultAccent, const QString& objectName,
                                 QWidget* parent) {
  // Replaces the banner's default object name with the caller's. The gap is added before each
  // banner, so without any banner the column stays unchanged.
  const auto add = [&](const QString& title, ChatAgentInteractionResultTone tone,
                       const QString& detail) {
    auto* banner =
        new ChatAgentInteractionResultBanner(title, textScale, defaultAccent, tone, detail, parent);
    banner->setObjectName(objectName);
    column->addSpacing(8);
    column->addWidget(banner);
  };
  // Both banners can appear together, pending first, and then share one object name.
  if (pending) add(pendingTitle, ChatAgentInteractionResultTone::pending, {});
  if (linked)
    add(text::trimmed(linked->summary), resultToneForStatus(text::trimmedView(linked->status)),
        linked->detailText);
}

// Only the caption has a fixed font here; the body comes in a font the caller has already scaled.
ChatCardLabeledBlock::ChatCardLabeledBlock(const QString& label, const QString& body,
                                           const QFont& bodyFont, const QColor& bodyColor,
                                           qreal bodyLineHeight, QWidget* parent)
    : ChatCardPanel(QColor(), Qt::transparent, 10, QMargins(10, 10, 10, 10), parent) {
  const theme::Theme& t = cardThemeOf(parent);
  setColors(theme::withOpacity(t.colors.surface, 0.58), Qt::transparent);
  // The caption keeps its size whatever the text scale.
  column()->addWidget(
      new ChatCardText(label, cardFont(cardtext::kCaption, 700, cardtext::kLabelLetterSpacing),
                       theme::withOpacity(t.colors.onSurface, 0.62), 1.2, 1));
  column()->addSpacing(6);
  body_ = new ChatCardText(body, bodyFont, bodyColor, bodyLineHeight);
  column()->addWidget(body_);
}

// ChatCardCountBadge

ChatCardCountBadge::ChatCardCountBadge(int count, const QFont& font, const QColor& color,
                                       QWidget* parent)
    : ChatCardPanel(theme::withOpacity(color, 0.14), Qt::transparent, 8, QMargins(6, 2, 6, 2),
                    parent),
      text_(QString::number(count)) {
  column()->addWidget(new ChatCardText(text_, font, color, 1.0, 1));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// ChatCardNumberedList

ChatCardNumberedList::ChatCardNumberedList(const QList<ChatToolExecutionCard>& children,
                                           qreal textScale, QWidget* parent)
    : QWidget(parent) {
  const theme::Theme& t = cardThemeOf(parent);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  for (qsizetype i = 0; i < children.size(); ++i) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Numbers start at 1 and follow the order of the list, so index 0 shows "1.".
    const QString number = QString::number(i + 1) + u'.';
    numbers_ << number;
    auto* numberText = new ChatCardText(number, cardFont(cardtext::kCaption * textScale, 700),
                                        theme::withOpacity(t.colors.onSurface, 0.45), 1.45, 1);
    // A fixed width lines up the summaries whatever number stands before them.
    numberText->setFixedWidth(30);
    row->addWidget(numberText, 0, Qt::AlignTop);
    row->addWidget(new ChatCardText(text::trimmed(children[i].summaryText),
                                    cardFont(cardtext::kLabel * textScale),
                                    theme::withOpacity(t.colors.onSurface, 0.78),
                                    cardtext::kBodyLineHeight, 4),
                   1);
    column->addLayout(row);
  }
}

// ChatCardFlowRow

ChatCardFlowRow::ChatCardFlowRow(int spacing, int lineSpacing, QWidget* parent)
    : QWidget(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Takes the child over and reports a new size to the parent layout; its position is set at the
// next resize.
void ChatCardFlowRow::addWidget(QWidget* child) {
  child->setParent(this);
  items_.append(child);
  updateGeometry();
}

// Walks the children in order, filling lines, and returns the total height; only with apply does
// it move them. At width 100, spacing 6 and line spacing 4, three children of 40 by 20 land at x 0
// and 46, then the third, which would end at 132, starts a new line at y 24, giving a height of
// 44.
int ChatCardFlowRow::place(int width, bool apply) const {
  int x = 0;
  int y = 0;
  int lineHeight = 0;
  for (QWidget* item : items_) {
    QSize size = item->sizeHint();
    // A child wider than the row is narrowed to it first, and its height is then asked for at that
    // width, so a long text wraps inside its own place.
    size.setWidth(qMin(size.width(), width));
    if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(size.width()));
    // The first child of a line never wraps, otherwise one as wide as the row would leave an empty
    // line above it.
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += lineHeight + lineSpacing_;
      lineHeight = 0;
    }
    if (apply)
      item->setGeometry(core::Mirror(width, isRightToLeft()).rect(QRect(QPoint(x, y), size)));
    x += size.width() + spacing_;
    lineHeight = qMax(lineHeight, size.height());
  }
  return items_.isEmpty() ? 0 : y + lineHeight;
}

int ChatCardFlowRow::heightForWidth(int width) const {
  return place(width, false);
}

// Prefers one single line, at most 336 wide. The loop adds a spacing after every child, so one is
// taken off again: three of 40 with spacing 6 give 138, then 132. Without children the result is
// held at 0.
QSize ChatCardFlowRow::sizeHint() const {
  int w = 0;
  for (QWidget* item : items_)
    w += item->sizeHint().width() + spacing_;
  w = qMin(qMax(0, w - spacing_), 336);
  return {w, heightForWidth(qMax(1, w))};
}

// No minimum width, so the row can always shrink and wrap; the minimum height is an estimate for a
// width of 200.
QSize ChatCardFlowRow::minimumSizeHint() const {
  return {0, heightForWidth(200)};
}

void ChatCardFlowRow::resizeEvent(QResizeEvent*) {
  place(width(), true);
}

// ChatCardProgressCircle

ChatCardProgressCircle::ChatCardProgressCircle(QColor color, int size, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A child of the circle, so the ticking ends with it.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] {
    // Twelve steps of 30 degrees make a turn, at 80 ms each a little under a second; the remainder
    // keeps the angle between 0 and 330.
    angle_ = (angle_ + 30) % 360;
    update();
  });
  timer->start(80);
}

void ChatCardProgressCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the negated start turns
  // the circle clockwise. The arc spans 270 degrees, leaving a quarter open, and the inset keeps
  // the two-pixel pen inside the widget.
  p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
}

} // namespace yorb::cards
