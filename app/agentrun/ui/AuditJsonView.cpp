#include "agentrun/ui/AuditJsonView.h"

#include "agentrun/ui/AuditReportViews.h"
#include "core/i18n/Translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace yorb::agentrun {

namespace {

QLabel* codeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::Text, color);
  label->setPalette(palette);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setText(text);
  return label;
}

} // namespace

// ---- AuditContentLine

AuditContentLine::AuditContentLine(AuditJsonLine line, const QFont& font, const QColor& color,
                                   bool expanded, QWidget* parent)
    : QWidget(parent), line_(std::move(line)), font_(font), expanded_(expanded) {
  text_ = auditContentLineText(line_);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(2);
  value_ = codeLabel(QString(), font, color, this);
  value_->setObjectName(QStringLiteral("audit-span-content-value:") + line_.path);
  value_->setWordWrap(true);
  value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
  bool exceeds = false;
  bool overwide = false;
  {
    // One pass gives both figures: a ninth line answers "more than 8", the line widths answer
    // "overwide". Collapsed, the first of them is enough; expanded, only every line's width tells
    // whether the text needs the sideways scroller.
    QTextLayout layout(text_, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
      l.setLineWidth(width);
      if (++count > kCollapsedLines) exceeds = true;
      if (l.naturalTextWidth() > width + 0.5) overwide = true;
      if (overwide || (exceeds && !expanded_)) break;
    }
    layout.endLayout();
  }
  collapsible_ = exceeds || overwide;
  overwide_ = overwide;
  collapsedText_.clear();
  if (collapsible_ && !expanded_) {
    // Eight lines, the last cut with an ellipsis; the lines are given, so the label breaks where
    // the layout did.
    QTextLayout layout(text_, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    QTextLine last;
    while (lines.size() < kCollapsedLines) {
      QTextLine l = layout.createLine();
      if (!l.isValid()) break;
      l.setLineWidth(width);
      lines << text_.mid(l.textStart(), l.textLength());
      last = l;
    }
    // The last line shown is cut when text follows it or it is wider than the view.
    if (last.isValid() && (last.textStart() + last.textLength() < text_.size() ||
                           last.naturalTextWidth() > width + 0.5)) {
      const QString rest = text_.mid(last.textStart(), 4096);
      lines.last() = QFontMetrics(font_).elidedText(rest + QChar(0x2026), Qt::ElideRight, width);
    }
    layout.endLayout();
    collapsedText_ = lines.join(QLatin1Char('\n'));
  }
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
  setObjectName(QStringLiteral("audit-span-json"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

AuditContentLine* AuditJsonView::contentLine(const QString& path) const {
  for (AuditContentLine* line : contentLines_)
    if (line->path() == path) return line;
  return nullptr;
}

void AuditJsonView::setStyle(const QFont& font, const QColor& color) {
  font_ = font;
  color_ = color;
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
