/*
 * Supplies the pieces the skill sheets are built from: a holder that narrows and centres a panel,
 * text limited to a number of lines, a clickable row, and a ready-made choice sheet. ClampedText
 * uses one line-breaking routine for both measuring and painting, so its height and its drawing
 * agree. SkillListRow puts that text under a title and leaves a trailing layout for its callers to
 * fill. chooseInSheet combines rows, panel and holder in a modal route and returns the value of
 * the chosen row.
 */
#include "connector/ui/SkillSheetParts.h"

#include "core/ui/DialogParts.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

constexpr int kRowPadH = 16;
constexpr int kRowPadV = 10;
constexpr int kChoiceMaxWidth = 400;

} // namespace

QScrollArea* skillSheetScroll() {
  auto* scroll = core::makeVerticalScrollArea();
  // Without its own background, the viewport lets the surface of the sheet show through.
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

// The stretches on both sides centre the panel, and the alignment keeps it at the bottom edge.
NarrowSheetHolder::NarrowSheetHolder(core::BottomSheetPanel* panel, int maxWidth,
                                     qreal heightFraction)
    : panel_(panel), maxWidth_(maxWidth), heightFraction_(heightFraction) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch();
  row->addWidget(panel, 0, Qt::AlignBottom);
  row->addStretch();
  panel->setMaximumWidth(maxWidth);
  panel->setMinimumWidth(0);
}

// The panel is told the reduced size, not the window's. With a maximum width of 640 and a fraction
// of 0.9, a window of 1200 by 1000 gives it 640 by 900, while a window 400 wide gives it the full
// 400.
void NarrowSheetHolder::fitWindow(QSize window) {
  const int width = qMin(window.width(), maxWidth_);
  panel_->setFixedWidth(width);
  panel_->fitWindow(QSize(width, int(window.height() * heightFraction_)));
  core::invalidateLayouts(this);
}

// The height is the panel's hint kept within its limits: a hint of 900 under a maximum of 720
// gives 720.
QSize NarrowSheetHolder::sizeHint() const {
  // A panel of fixed height keeps it; the others follow their content.
  return {panel_->width(),
          qBound(panel_->minimumHeight(), panel_->sizeHint().height(), panel_->maximumHeight())};
}

// A press beside or above the panel lands on the holder and dismisses the sheet, provided the
// route is the holder's direct parent. It is not passed on to the base class.
void NarrowSheetHolder::mousePressEvent(QMouseEvent* event) {
  if (!panel_->geometry().contains(event->position().toPoint())) {
    if (auto* route = qobject_cast<core::ModalRoute*>(parentWidget())) route->dismiss();
    return;
  }
  QWidget::mousePressEvent(event);
}

// At least one line is kept, even for a limit of 0 or less. Mouse events pass through, so a row
// containing this text still gets the clicks made on it.
ClampedText::ClampedText(const QString& text, int maxLines, StylePicker style, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(qMax(1, maxLines)), style_(std::move(style)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A new theme can change the font as well as the colour, so the size is asked for again along
  // with the repaint.
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, [this] {
    updateGeometry();
    update();
  });
}

// Breaks the text at `width` into at most maxLines_ lines, paragraph by paragraph. With a limit of
// 2, the short paragraphs A, B and C give "A" and "B …": A takes the first line, B falls on the
// last one, and the added mark tells that C was left out. An empty text or a width of 0 gives no
// lines.
QStringList ClampedText::linesFor(int width) const {
  QStringList out;
  if (width <= 0 || text_.isEmpty()) return out;
  const QFont font = theme::fontFor(style_(core::themeOf(this)));
  const QFontMetricsF metrics(font);
  const QStringList paragraphs = text_.split(QLatin1Char('\n'));
  for (qsizetype p = 0; p < paragraphs.size() && out.size() < maxLines_; ++p) {
    QTextLayout layout(paragraphs.at(p), font);
    layout.beginLayout();
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // The width decides where the line breaks, so it has to be set before the line's length is
      // read.
      line.setLineWidth(width);
      const QString piece = paragraphs.at(p).mid(line.textStart(), line.textLength());
      if (out.size() == maxLines_ - 1) {
        // The last line left takes the rest of the text, cut with an ellipsis.
        QString rest = paragraphs.at(p).mid(line.textStart());
        const bool more = p + 1 < paragraphs.size();
        if (more) rest += QStringLiteral(" \u2026");
        out << metrics.elidedText(rest.trimmed(), Qt::ElideRight, width);
        break;
      }
      out << piece.trimmed();
    }
    layout.endLayout();
  }
  return out;
}

// Counts one line even when there are none, so an empty text or an unknown width still has a
// height. Three lines at a spacing of 16 make 48.
int ClampedText::heightForWidth(int width) const {
  const QFontMetrics metrics(theme::fontFor(style_(core::themeOf(this))));
  return qMax(1, int(linesFor(width).size())) * metrics.lineSpacing();
}

// The width comes from the first paragraph and stops at 160. The height is worked out for the
// current width, or for 320 while there is none.
QSize ClampedText::sizeHint() const {
  const QFontMetrics metrics(theme::fontFor(style_(core::themeOf(this))));
  // Wrapped text asks for little width: a long description must not widen its list.
  return {qMin(metrics.horizontalAdvance(text_.section(QLatin1Char('\n'), 0, 0)), 160),
          heightForWidth(width() > 0 ? width() : 320)};
}

QSize ClampedText::minimumSizeHint() const {
  return {0, QFontMetrics(theme::fontFor(style_(core::themeOf(this)))).lineSpacing()};
}

void ClampedText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Layouts above a list row do not all ask for the height at a width: the wrapped lines make
  // the minimum once the width is known.
  const int wanted = heightForWidth(width());
  // The minimum shrinks again when a wider text needs fewer lines. Setting it can cause another
  // resize, but at an unchanged width the wanted height is the same, so it settles.
  if (minimumHeight() != wanted) setMinimumHeight(wanted);
}

void ClampedText::paintEvent(QPaintEvent*) {
  const theme::TextStyle style = style_(core::themeOf(this));
  QPainter p(this);
  p.setFont(theme::fontFor(style));
  p.setPen(style.color);
  const QFontMetrics metrics(p.font());
  // drawText() takes the baseline, so the first line starts one ascent below the top.
  int y = metrics.ascent();
  for (const QString& line : linesFor(width())) {
    p.drawText(0, y, line);
    y += metrics.lineSpacing();
  }
}

SkillListRow::SkillListRow(const QString& title, const QString& subtitle, int subtitleLines,
                           QWidget* parent)
    : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The button's own text is not painted, since paintEvent draws just a tint and the label shows
  // the title. It still gives accessibility tools a name for the row.
  setText(title);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kRowPadH, kRowPadV, kRowPadH - 4, kRowPadV);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new core::ThemedLabel(
      title, [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(500); }, this);
  name->setObjectName(QStringLiteral("skillRowTitle"));
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Inside a button a label would take the button's text colour.
  name->setForegroundRole(QPalette::WindowText);
  texts->addWidget(name);
  if (!subtitle.isEmpty()) {
    auto* sub = new ClampedText(
        subtitle, subtitleLines,
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        this);
    sub->setObjectName(QStringLiteral("skillRowSubtitle"));
    texts->addWidget(sub);
  }
  row->addLayout(texts, 1);
  // Starts empty; callers add their markers or buttons to it through trailing().
  trailing_ = new QHBoxLayout;
  trailing_->setSpacing(0);
  row->addLayout(trailing_);
}

QSize SkillListRow::sizeHint() const {
  return layout()->sizeHint();
}

bool SkillListRow::hasHeightForWidth() const {
  return layout()->hasHeightForWidth();
}

int SkillListRow::heightForWidth(int width) const {
  // A row without wrapped text has no height for a width (-1): its hint holds.
  const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : -1;
  return height > 0 ? height : sizeHint().height();
}

// Draws the background tint alone, as the child widgets paint the texts. A pressed row gets 0.12,
// a hovered or focused one 0.06, and a row in none of these states stays clear.
void SkillListRow::paintEvent(QPaintEvent*) {
  if (!hovered_ && !isDown() && !hasFocus()) return;
  QPainter p(this);
  p.fillRect(rect(),
             theme::withOpacity(core::themeOf(this).colors.primary, isDown() ? 0.12 : 0.06));
}

void SkillListRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SkillListRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// The content is both handed to the panel and wrapped in the frame that fills it. `scroll` may be
// null, as in chooseInSheet.
core::BottomSheetPanel* makeSheetPanel(const QWidget* context, QWidget* content,
                                       QScrollArea* scroll, qreal heightFraction) {
  auto* panel = new core::BottomSheetPanel(content, scroll);
  auto* outer = new QVBoxLayout(panel);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(core::buildBottomSheetFrame(context, content, heightFraction));
  return panel;
}

// The result is the chosen row's `value`, not its title. Opening no route and closing without a
// choice both give none, so the caller cannot tell them apart.
core::Task<std::optional<QString>> chooseInSheet(const QWidget* context, QString title,
                                                 QList<SheetChoice> choices) {
  core::DialogBuilder builder = [title, choices](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("skillChoiceSheet"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The panel is made after its content, so the handle is built on the route here.
    column->addWidget(core::buildSheetDragHandle(route));
    if (!title.isEmpty()) {
      auto* heading = new core::ThemedLabel(
          title, [](const theme::Theme& t) { return t.text.titleMedium.withWeight(700); }, body);
      heading->setContentsMargins(kRowPadH, 0, kRowPadH, 8);
      column->addWidget(heading);
    }
    for (const SheetChoice& choice : choices) {
      auto* row = new SkillListRow(choice.title, choice.subtitle, 2, body);
      row->setObjectName(QStringLiteral("skillChoice_") + choice.value);
      // A disabled button emits no click, so such a row cannot close the sheet; the opacity effect
      // shows that it is unavailable.
      row->setEnabled(choice.enabled);
      if (!choice.enabled) {
        auto* faded = new QGraphicsOpacityEffect(row);
        faded->setOpacity(0.4);
        row->setGraphicsEffect(faded);
      }
      const QString value = choice.value;
      // The any holds a QString because routeResultAs<QString> reads it back as that type at the
      // end.
      QObject::connect(row, &QAbstractButton::clicked, route,
                       [route, value] { route->pop(std::any(value)); });
      column->addWidget(row);
    }
    auto* panel = makeSheetPanel(route, body, nullptr, 0.7);
    return new NarrowSheetHolder(panel, kChoiceMaxWidth, 0.7);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  if (!route) co_return std::nullopt;
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await closing;
  co_return core::routeResultAs<QString>(result);
}

} // namespace yorb::connector
