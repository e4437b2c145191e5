/*
 * Lays out and paints a centred column of toasts. setEntries and resizeEvent run relayout, which
 * turns entries_ into laid_: one box with its wrapped lines per entry, at the same index.
 * paintEvent then reads both lists and does not move the boxes. Measuring and drawing take the
 * same font from textFont, so the lines fit the boxes computed for them.
 */
#include "core/ui/ToastOverlay.h"

#include "core/text/ElidedText.h"
#include "core/theme/AppIcons.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace yorb::core {

namespace {
constexpr qreal kPadH = 14;
constexpr qreal kPadV = 11;
} // namespace

ToastOverlay::ToastOverlay(QWidget* parent) : QWidget(parent) {
  // Clicks go through to the widgets underneath, and no background is filled around the toasts.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void ToastOverlay::setEntries(const QList<ToastEntry>& entries) {
  entries_ = entries;
  relayout();
  update();
}

QList<QRectF> ToastOverlay::boxRects() const {
  QList<QRectF> rects;
  for (const Laid& l : laid_)
    rects << l.box;
  return rects;
}

QStringList ToastOverlay::linesOf(int index) const {
  return index >= 0 && index < laid_.size() ? laid_[index].lines : QStringList();
}

QFont ToastOverlay::textFont() const {
  theme::TextStyle style;
  style.size = 14;
  style.weight = 500;
  return theme::fontFor(style);
}

void ToastOverlay::resizeEvent(QResizeEvent*) {
  relayout();
}

void ToastOverlay::relayout() {
  laid_.clear();
  const qreal column = qMax(qreal(0), width() - 2 * kSideMargin);
  // What padding, icon and gap leave for the text: in a window 400 wide the column is 360 and the
  // text gets 360 - 28 - 20 - 8 = 304.
  const qreal textRoom = qMax(qreal(0), column - 2 * kPadH - kIconSize - kIconGap);
  const QFont font = textFont();
  const QFontMetricsF fm(font);
  const qreal topInset = 0; // desktop windows report no safe-area inset
  qreal y = topInset + kTopMargin;
  for (const ToastEntry& e : entries_) {
    Laid l;
    l.lines = text::elidedLines(e.text, font, textRoom, kMaxLines);
    qreal textWidth = 0;
    for (const QString& line : l.lines)
      textWidth = qMax(textWidth, fm.horizontalAdvance(line));
    // Rounding up can pass textRoom by a fraction of a pixel; the qMin with column below takes
    // that back.
    textWidth = std::ceil(qMin(textWidth, textRoom));
    const qreal textHeight = fm.height() * qMax<qsizetype>(1, l.lines.size());
    const qreal w = qMin(column, 2 * kPadH + kIconSize + kIconGap + textWidth);
    const qreal h = std::ceil(qMax(kIconSize, textHeight) + 2 * kPadV);
    l.box = QRectF(std::round((width() - w) / 2), y, w, h);
    // With a line height of 17, a one-line box is max(20, 17) + 22 = 42 high, so the second toast
    // starts at 10 + 42 + 8 = 60.
    y += h + kGap;
    laid_ << l;
  }
}

void ToastOverlay::paintEvent(QPaintEvent*) {
  if (laid_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = themeOf(this);
  const QFont font = textFont();
  const QFontMetricsF fm(font);
  for (int i = 0; i < laid_.size() && i < entries_.size(); ++i) {
    const Laid& l = laid_[i];
    const bool error = entries_[i].isError;
    paintSoftShadow(p, l.box, t.radii.toast, QColor(0, 0, 0, t.isDark() ? 110 : 60), 4, 12);
    // The text of the previous toast left its pen set; without this reset the next box would get
    // an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(error ? theme::status::kToastError : theme::status::kToastSuccess);
    p.drawRoundedRect(l.box, t.radii.toast, t.radii.toast);
    const QRectF icon(l.box.left() + kPadH, l.box.center().y() - kIconSize / 2, kIconSize,
                      kIconSize);
    // The box is centred; its icon and lines start on the leading side.
    const Mirror m(this);
    paintIcon(p, m.rect(icon), error ? theme::AppIcon::error : theme::AppIcon::checkCircle,
              kIconSize, theme::status::kOnStatus);
    p.setFont(font);
    p.setPen(theme::status::kOnStatus);
    const qreal textLeft = icon.right() + kIconGap;
    // The block of lines is centred on the box. drawText takes a baseline, hence the ascent added
    // to the top of each line below.
    const qreal textTop = l.box.center().y() - fm.height() * l.lines.size() / 2;
    for (int n = 0; n < l.lines.size(); ++n) {
      p.drawText(QPointF(m.x(textLeft, fm.horizontalAdvance(l.lines[n])),
                         textTop + fm.ascent() + n * fm.height()),
                 l.lines[n]);
    }
  }
}

} // namespace yorb::core
