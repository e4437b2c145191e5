#include "agentrun/ui/AuditJsonView.h"

#include "agentrun/ui/AuditReportViews.h"
#include "core/i18n/Translations.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace yorb::agentrun {

namespace {

void styleCode(QWidget* widget, const QFont& font, const QColor& color) {
  widget->setFont(font);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  widget->setPalette(palette);
}

QLabel* codeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  styleCode(label, font, color);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setText(text);
  return label;
}

// The collapsed measurement of a content line at one width and font. A theme change or a sheet
// opened again asks for the same text at the same width; the answer cannot differ then.
struct CollapsedMeasure {
  QString text;
  QString fontKey;
  int width = 0;
  bool exceeds = false;
  bool overwide = false;
  QString collapsedText;
};

QList<CollapsedMeasure>& collapsedMeasures() {
  static QList<CollapsedMeasure> measures;
  return measures;
}

// At most 9 lines at `width`: whether the text needs more than 8, whether one of those is wider
// than `width`, and the 8 lines shown collapsed, the last cut with an ellipsis.
CollapsedMeasure measureCollapsed(const QString& text, const QFont& font, int width) {
  const QString fontKey = font.key();
  QList<CollapsedMeasure>& cache = collapsedMeasures();
  for (qsizetype i = 0; i < cache.size(); ++i) {
    if (cache[i].width == width && cache[i].fontKey == fontKey && cache[i].text == text) {
      cache.move(i, 0);
      return cache.first();
    }
  }
  CollapsedMeasure m{text, fontKey, width};
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  QTextLine last;
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    l.setLineWidth(width);
    if (lines.size() == AuditContentLine::kCollapsedLines) {
      m.exceeds = true;
      break;
    }
    if (l.naturalTextWidth() > width + 0.5) m.overwide = true;
    lines << text.mid(l.textStart(), l.textLength());
    last = l;
  }
  // The last line shown is cut when text follows it or it is wider than the view.
  if ((m.exceeds || m.overwide) && last.isValid() &&
      (last.textStart() + last.textLength() < text.size() ||
       last.naturalTextWidth() > width + 0.5)) {
    const QString rest = text.mid(last.textStart(), 4096);
    lines.last() = QFontMetrics(font).elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
  }
  layout.endLayout();
  if (m.exceeds || m.overwide) m.collapsedText = lines.join(QLatin1Char('\n'));
  cache.prepend(m);
  // A handful of widths of a few contents; the texts themselves are shared, not copied.
  if (cache.size() > 16) cache.removeLast();
  return m;
}

struct LaidOutText {
  std::shared_ptr<const QTextLayout> layout;
  AuditContentText::Wrapped figures;
};

struct LaidOutEntry {
  QString text;
  QString fontKey;
  Qt::LayoutDirection direction;
  int width;
  LaidOutText laid;
};

// A long text is laid out for a width once: the lines are built again on a theme change and a
// sheet opened again shows the same content, and laying out a whole recorded prompt is what
// costs. Short texts are cheap and not kept.
constexpr qsizetype kSharedLayoutMinChars = 4096;
constexpr qsizetype kSharedLayouts = 2;

int liveJsonViews = 0;

QList<LaidOutEntry>& sharedLayouts() {
  static QList<LaidOutEntry> layouts;
  return layouts;
}

// Wrapped at `width`, or one unwrapped line when `width` is negative.
LaidOutText laidOutText(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                        int width) {
  const bool shared = text.size() >= kSharedLayoutMinChars;
  const QString fontKey = shared ? font.key() : QString();
  QList<LaidOutEntry>& cache = sharedLayouts();
  if (shared) {
    for (qsizetype i = 0; i < cache.size(); ++i) {
      const LaidOutEntry& e = cache[i];
      if (e.width == width && e.direction == direction && e.fontKey == fontKey && e.text == text) {
        cache.move(i, 0);
        return cache.first().laid;
      }
    }
  }
  auto layout = std::make_shared<QTextLayout>(text, font);
  QTextOption option;
  option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WordWrap);
  option.setTextDirection(direction);
  layout->setTextOption(option);
  AuditContentText::Wrapped figures;
  qreal y = 0;
  layout->beginLayout();
  for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
    l.setLeadingIncluded(true);
    if (width >= 0) l.setLineWidth(width);
    l.setPosition(QPointF(0, y));
    y += l.height();
    ++figures.lines;
    if (width >= 0 && l.naturalTextWidth() > width + 0.5) figures.overwide = true;
  }
  layout->endLayout();
  figures.height = int(std::ceil(y));
  LaidOutText laid{std::move(layout), figures};
  if (shared) {
    cache.prepend({text, fontKey, direction, width, laid});
    if (cache.size() > kSharedLayouts) cache.removeLast();
  }
  return laid;
}

// The first line whose bottom lies below `y`, or `none` when no line does. The lines are stacked
// from the top, so it is found by halving.
int lineReaching(const QTextLayout& layout, qreal y, int none) {
  int found = none;
  for (int lo = 0, hi = layout.lineCount() - 1; lo <= hi;) {
    const int mid = (lo + hi) / 2;
    const QTextLine l = layout.lineAt(mid);
    if (l.y() + l.height() <= y) {
      lo = mid + 1;
    } else {
      found = mid;
      hi = mid - 1;
    }
  }
  return found;
}

} // namespace

// ---- AuditContentText

AuditContentText::AuditContentText(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::IBeamCursor);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void AuditContentText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  laidText_ = text;
  laidText_.replace(QLatin1Char('\n'), QChar::LineSeparator);
  anchor_ = cursor_ = 0;
  invalidate();
}

void AuditContentText::setWordWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  layout_.reset();
  updateGeometry();
  update();
}

void AuditContentText::invalidate() {
  layout_.reset();
  wrapped_.clear();
  lastWrappedWidth_ = 0;
  updateGeometry();
  update();
}

const QTextLayout& AuditContentText::layoutFor(int width) const {
  if (layout_ && laidWidth_ == width) return *layout_;
  LaidOutText laid = laidOutText(laidText_, font(), layoutDirection(), width);
  layout_ = std::move(laid.layout);
  laidWidth_ = width;
  if (width >= 0) {
    wrapped_.insert(width, laid.figures);
    lastWrappedWidth_ = width;
  }
  return *layout_;
}

AuditContentText::Wrapped AuditContentText::wrappedAt(int width) const {
  width = qMax(1, width);
  if (const auto found = wrapped_.constFind(width); found != wrapped_.cend()) return *found;
  if (wrap_) {
    layoutFor(width);
    return wrapped_.value(width);
  }
  // Unwrapped, the layout kept is the one shown: the wrapped one is measured on the side.
  std::shared_ptr<const QTextLayout> shown = std::move(layout_);
  const int shownWidth = laidWidth_;
  layoutFor(width);
  layout_ = std::move(shown);
  laidWidth_ = shownWidth;
  return wrapped_.value(width);
}

int AuditContentText::heightForWidth(int width) const {
  return wrap_ ? wrappedAt(width).height : sizeHint().height();
}

QSize AuditContentText::sizeHint() const {
  if (wrap_) {
    // The width last laid out, so that a hint lays nothing out anew.
    const int w = lastWrappedWidth_ > 0 ? lastWrappedWidth_
                  : width() > 0         ? width()
                                        : fontMetrics().averageCharWidth() * 80;
    return {w, wrappedAt(w).height};
  }
  const QTextLayout& layout = layoutFor(-1);
  const QRectF bounds = layout.boundingRect();
  qreal natural = 0;
  for (int i = 0; i < layout.lineCount(); ++i)
    natural = qMax(natural, layout.lineAt(i).naturalTextWidth());
  return {int(std::ceil(natural)), int(std::ceil(bounds.height()))};
}

QSize AuditContentText::minimumSizeHint() const {
  return {0, wrap_ ? fontMetrics().lineSpacing() : sizeHint().height()};
}

void AuditContentText::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
    invalidate();
  else if (event->type() == QEvent::PaletteChange)
    update();
}

void AuditContentText::paintEvent(QPaintEvent* event) {
  const QTextLayout& layout = layoutFor(shownWidth());
  if (layout.lineCount() == 0) return;
  QPainter painter(this);
  const QRect clip = event->rect();
  const QColor text = palette().color(QPalette::WindowText);
  const QColor selectedText = palette().color(QPalette::HighlightedText);
  const int selFrom = qMin(anchor_, cursor_);
  const int selTo = qMax(anchor_, cursor_);
  const int first = lineReaching(layout, clip.top(), 0);
  const auto draw = [&](const QTextLine& line, int from, int to, const QColor& color) {
    if (to <= from) return;
    painter.setPen(color);
    for (const QGlyphRun& run : line.glyphRuns(from, to - from))
      painter.drawGlyphRun(QPointF(0, 0), run);
  };
  for (int i = first; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (line.y() > clip.bottom()) break;
    int from = line.textStart();
    int to = from + line.textLength();
    // Only the characters in view, with one on either side for a glyph partly in view.
    from = qMax(from, line.xToCursor(clip.left()) - 1);
    to = qMin(to, line.xToCursor(clip.right() + 1) + 1);
    const int a = qBound(from, selFrom, to);
    const int b = qBound(from, selTo, to);
    if (b > a) {
      const qreal left = line.cursorToX(a);
      const qreal right = line.cursorToX(b);
      painter.fillRect(QRectF(left, line.y(), right - left, line.height()),
                       palette().color(QPalette::Highlight));
    }
    draw(line, from, a, text);
    draw(line, a, b, selectedText);
    draw(line, b, to, text);
  }
}

int AuditContentText::cursorAt(QPoint point) const {
  const QTextLayout& layout = layoutFor(shownWidth());
  if (layout.lineCount() == 0) return 0;
  const int index = lineReaching(layout, point.y(), layout.lineCount() - 1);
  if (point.y() < 0) return 0;
  return layout.lineAt(index).xToCursor(point.x());
}

QString AuditContentText::selectedText() const {
  const int from = qMin(anchor_, cursor_);
  QString picked = laidText_.mid(from, qMax(anchor_, cursor_) - from);
  picked.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return picked;
}

void AuditContentText::copySelection() const {
  if (hasSelectedText()) QGuiApplication::clipboard()->setText(selectedText());
}

void AuditContentText::selectAll() {
  anchor_ = 0;
  cursor_ = int(laidText_.size());
  update();
}

void AuditContentText::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  cursor_ = cursorAt(event->position().toPoint());
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = cursor_;
  update();
}

void AuditContentText::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  cursor_ = cursorAt(event->position().toPoint());
  update();
}

void AuditContentText::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // The word under the pointer: letters, digits and underscores.
  const int at = cursorAt(event->position().toPoint());
  const auto inWord = [this](int i) {
    return i >= 0 && i < laidText_.size() &&
           (laidText_.at(i).isLetterOrNumber() || laidText_.at(i) == QLatin1Char('_'));
  };
  int from = at;
  int to = at;
  while (inWord(from - 1))
    --from;
  while (inWord(to))
    ++to;
  anchor_ = from;
  cursor_ = to;
  update();
}

void AuditContentText::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copySelection();
  } else if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

void AuditContentText::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(i18n::tr(u"common_copy"), this, [this] { copySelection(); });
  copy->setEnabled(hasSelectedText());
  menu.addAction(i18n::tr(u"common_select_all"), this, [this] { selectAll(); });
  menu.exec(event->globalPos());
}

// ---- AuditContentLine

AuditContentLine::AuditContentLine(AuditJsonLine line, const QFont& font, const QColor& color,
                                   bool expanded, QWidget* parent)
    : QWidget(parent), line_(std::move(line)), font_(font), expanded_(expanded) {
  text_ = auditContentLineText(line_);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(2);
  value_ = new AuditContentText(this);
  styleCode(value_, font, color);
  value_->setObjectName(QStringLiteral("audit-span-content-value:") + line_.path);
  column_->addWidget(value_);
  toggle_ = new AuditTextButton(0xE68E, i18n::tr(u"common_expand"), this);
  toggle_->setObjectName(QStringLiteral("audit-span-content-toggle:") + line_.path);
  auto* toggleRow = new QHBoxLayout;
  toggleRow->setContentsMargins(line_.depth * 12, 0, 0, 0);
  toggleRow->addWidget(toggle_);
  toggleRow->addStretch(1);
  column_->addLayout(toggleRow);
  toggle_->hide();
  connect(toggle_, &QAbstractButton::clicked, this, &AuditContentLine::toggle);
}

void AuditContentLine::toggle() {
  if (!collapsible_) return;
  expanded_ = !expanded_;
  Q_EMIT expandedChanged(line_.path, expanded_);
  measuredWidth_ = -1;
  measure(width());
}

void AuditContentLine::measure(int width) {
  if (width <= 0 || width == measuredWidth_) return;
  measuredWidth_ = width;
  // Collapsed, 9 lines answer "more than 8" and give the lines shown. Expanded, only every line's
  // width tells whether the text needs the sideways scroller: the full layout is the one the
  // text is shown with, so it is laid out once.
  const CollapsedMeasure collapsed = measureCollapsed(text_, font_, width);
  bool overwide = collapsed.overwide;
  if (expanded_ && (collapsed.exceeds || collapsed.overwide)) {
    // The text shown is the full one from here on, so its layout is the one measured.
    if (!overwide) value_->setText(text_);
    overwide = overwide || value_->wrappedAt(width).overwide;
  }
  collapsible_ = collapsed.exceeds || overwide;
  overwide_ = overwide;
  collapsedText_ = collapsed.collapsedText;
  show(width);
}

void AuditContentLine::show(int) {
  const bool scroll = expanded_ && overwide_;
  if (scroll && !scroller_) {
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("audit-span-content-horizontal-scroll:") + line_.path);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller_->setWidgetResizable(false);
    scroller_->viewport()->setAutoFillBackground(false);
    scroller_->setAutoFillBackground(false);
    column_->insertWidget(0, scroller_);
  }
  if (scroll) {
    // The value keeps its key: it moves into the scroller, one unwrapped line.
    value_->setWordWrap(false);
    value_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    value_->setText(text_);
    if (scroller_->widget() != value_) scroller_->setWidget(value_);
    value_->adjustSize();
    scroller_->setFixedHeight(value_->sizeHint().height() +
                              scroller_->horizontalScrollBar()->sizeHint().height());
    scroller_->show();
  } else {
    if (scroller_ && scroller_->widget() == value_) {
      scroller_->takeWidget();
      value_->setParent(this);
      column_->insertWidget(1, value_);
      value_->show();
    }
    if (scroller_) scroller_->hide();
    value_->setWordWrap(true);
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value_->setText(collapsible_ && !expanded_ ? collapsedText_ : text_);
  }
  toggle_->setVisible(collapsible_);
  if (expanded_)
    toggle_->setGlyph(0xE68D, i18n::tr(u"common_collapse"));
  else
    toggle_->setGlyph(0xE68E, i18n::tr(u"common_expand"));
  updateGeometry();
}

void AuditContentLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  measure(width());
}

// ---- AuditJsonView

AuditJsonView::AuditJsonView(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), font_(font), color_(color) {
  ++liveJsonViews;
  setObjectName(QStringLiteral("audit-span-json"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

AuditJsonView::~AuditJsonView() {
  if (--liveJsonViews > 0) return;
  sharedLayouts().clear();
  collapsedMeasures().clear();
}

AuditContentLine* AuditJsonView::contentLine(const QString& path) const {
  for (AuditContentLine* line : contentLines_)
    if (line->path() == path) return line;
  return nullptr;
}

void AuditJsonView::setStyle(const QFont& font, const QColor& color) {
  font_ = font;
  color_ = color;
  // Built again rather than restyled: the application style sheet, polished again with the
  // theme, would put back the colours of the lines that stay. The long texts keep their layouts.
  const AuditOrderedJson value = value_;
  setValue(value);
}

void AuditJsonView::setValue(const AuditOrderedJson& value) {
  value_ = value;
  while (QLayoutItem* item = column_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  contentLines_.clear();
  lineTexts_.clear();
  QStringList run;
  const auto flush = [&] {
    if (run.isEmpty()) return;
    QLabel* label = codeLabel(run.join(QLatin1Char('\n')), font_, color_, this);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column_->addWidget(label);
    run.clear();
  };
  for (const AuditJsonLine& line : buildAuditJsonLines(value)) {
    lineTexts_ << line.text;
    if (!line.content) {
      run << line.text;
      continue;
    }
    flush();
    auto* content = new AuditContentLine(line, font_, color_, expanded_.value(line.path), this);
    connect(content, &AuditContentLine::expandedChanged, this,
            [this](const QString& path, bool expanded) { expanded_.insert(path, expanded); });
    column_->addWidget(content);
    contentLines_ << content;
  }
  flush();
}

} // namespace yorb::agentrun
