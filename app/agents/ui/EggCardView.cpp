/*
 * Draws one egg as a card and reports a tap on it. One function, layoutFor(), computes the place
 * of each part for a given width; heightForWidth() takes the height from it and paintEvent() the
 * rectangles, so the parent layout reserves just the room that painting fills. Nothing is cached:
 * each call measures the text again from egg_ and the current theme. Mouse and hover events set
 * two flags and ask for a repaint, and paintEvent() turns the flags into a tint.
 */
#include "agents/ui/EggCardView.h"

#include "agents/ui/EggsPondPage.h"
#include "core/theme/ThemePalette.h"
#include "core/ui/ThemeScope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace yorb::agents {

namespace {

constexpr int kPad = 16;
constexpr int kTile = 56;
constexpr int kGap = 12;
constexpr int kMaxDescriptionLines = 4;
constexpr int kTagHeight = 24;

// Lines of `text` broken at `width`, at most `maxLines`, the last one cut with an ellipsis when
// text remains.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines) {
  // With maxLines 4, up to three lines are taken as the layout breaks them. A fourth line is not
  // taken as broken: the text from its start on goes to elidedText(), which leaves it whole if it
  // fits and cuts it with an ellipsis if not. Text that ends within three lines adds nothing after
  // the loop.
  QStringList lines;
  if (text.isEmpty() || width <= 0) return lines;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lastStart = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() == maxLines - 1) {
      lastStart = line.textStart();
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
    lastStart = line.textStart() + line.textLength();
  }
  layout.endLayout();
  if (lines.size() == maxLines - 1 && lastStart < text.size()) {
    const QFontMetricsF metrics(font);
    lines << metrics.elidedText(text.mid(lastStart).simplified(), Qt::ElideRight, width);
  }
  return lines;
}

} // namespace

// Rectangles in widget coordinates; tag stays empty when the egg has no vibe, which paintEvent()
// tests.
struct EggCardView::Layout {
  QRectF tile;
  QRectF name;
  QRectF version;
  QRectF badge;
  QStringList description;
  QPointF descriptionAt;
  qreal lineHeight = 0;
  QRectF tag;
  int height = 0;
};

// Sizes follow the box: 56 px gives a 14 px corner radius and a 28 px emoji. The save and restore
// keep the changed font, pen and brush from reaching the caller's next drawing.
void paintEggTile(QPainter& p, const QRectF& box, const QString& emoji, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(color, 0.15));
  p.drawRoundedRect(box, box.width() * 0.25, box.width() * 0.25);
  QFont font = p.font();
  font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
  font.setPixelSize(int(box.height() * 0.5));
  p.setFont(font);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, emoji);
  p.restore();
}

EggCardView::EggCardView(Egg egg, QWidget* parent) : QWidget(parent), egg_(std::move(egg)) {
  setObjectName(QStringLiteral("egg_card_") + egg_.id);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QColor EggCardView::tileColor() const {
  return eggColor(egg_.color, core::themeOf(this).colors.primary);
}

EggCardView::Layout EggCardView::layoutFor(int width) const {
  const theme::Theme& t = core::themeOf(this);
  const QFont nameFont = t.font(t.text.titleMedium.withWeight(700));
  const QFont smallFont = t.font(t.text.labelMedium);
  const QFont bodyFont = t.font(t.text.bodyMedium);
  Layout l;
  l.tile = QRectF(kPad, kPad, kTile, kTile);
  const qreal left = kPad + kTile + kGap;
  // At 480 px the text column starts at 84 and is 380 wide. The floor of 40 takes over below a
  // card width of 140 and keeps the width passed to wrapped() positive.
  const qreal textWidth = qMax<qreal>(40, width - left - kPad);
  const QFontMetricsF nameMetrics(nameFont);
  const QFontMetricsF smallMetrics(smallFont);
  const QString version = QStringLiteral("v") + QString::number(egg_.version);
  const QString badge = QStringLiteral("🔥 ") + QString::number(egg_.installCount);
  const qreal badgeWidth = smallMetrics.horizontalAdvance(badge) + 16;
  const qreal versionWidth = smallMetrics.horizontalAdvance(version) + 4;
  // The name gets what the version, the badge and two gaps leave, down to a floor of 20 px; a
  // longer name is elided when painted.
  const qreal nameWidth = qMax<qreal>(20, textWidth - badgeWidth - versionWidth - 2 * kGap);
  const qreal rowHeight = qMax<qreal>(nameMetrics.height(), kTagHeight);
  l.name =
      QRectF(left, kPad, qMin(nameWidth, nameMetrics.horizontalAdvance(egg_.name) + 2), rowHeight);
  // The version follows the name's real width, so it moves left with a short name, while the badge
  // stays at the right edge.
  l.version = QRectF(l.name.right() + kGap / 2.0, kPad, versionWidth, rowHeight);
  l.badge = QRectF(left + textWidth - badgeWidth, kPad + (rowHeight - kTagHeight) / 2, badgeWidth,
                   kTagHeight);
  const QFontMetricsF bodyMetrics(bodyFont);
  l.lineHeight = bodyMetrics.lineSpacing();
  l.description = wrapped(egg_.description, bodyFont, textWidth, kMaxDescriptionLines);
  qreal y = kPad + rowHeight + t.spacing.xs;
  l.descriptionAt = QPointF(left, y);
  y += l.description.size() * l.lineHeight;
  const QString vibe = egg_.vibe.trimmed();
  if (!vibe.isEmpty()) {
    y += t.spacing.s;
    l.tag = QRectF(left, y, smallMetrics.horizontalAdvance(vibe) + 20, kTagHeight);
    y += kTagHeight;
  }
  // A short text still leaves room for the emoji tile: the height is at least 16 + 56 + 16 = 88,
  // the same as in minimumSizeHint().
  l.height = int(std::ceil(qMax<qreal>(y, kPad + kTile) + kPad));
  return l;
}

QSize EggCardView::sizeHint() const {
  return {480, heightForWidth(480)};
}

QSize EggCardView::minimumSizeHint() const {
  return {240, kTile + 2 * kPad};
}

int EggCardView::heightForWidth(int width) const {
  return layoutFor(width).height;
}

void EggCardView::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  const Layout l = layoutFor(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards puts the 1 px outline on whole pixels and within the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(t.colors.outlineVariant, 1));
  QColor fill = t.colors.surfaceContainer;
  // Pressed wins over hovered. The tint is translucent, so it is painted over the base fill, not
  // in its place.
  if (pressed_ || hovered_)
    fill = theme::withOpacity(t.colors.primary, pressed_ ? 0.10 : 0.05).toRgb();
  p.setBrush(t.colors.surfaceContainer);
  p.drawRoundedRect(box, t.radii.card, t.radii.card);
  if (pressed_ || hovered_) {
    p.setBrush(fill);
    p.drawRoundedRect(box, t.radii.card, t.radii.card);
  }
  const QColor color = tileColor();
  paintEggTile(p, l.tile, egg_.emoji, color);

  p.setPen(t.colors.onSurface);
  const QFont nameFont = t.font(t.text.titleMedium.withWeight(700));
  p.setFont(nameFont);
  p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(nameFont).elidedText(egg_.name, Qt::ElideRight, l.name.width()));
  const QFont smallFont = t.font(t.text.labelMedium);
  p.setFont(smallFont);
  p.setPen(t.colors.onSurfaceVariant);
  p.drawText(l.version, Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("v") + QString::number(egg_.version));
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(color, 0.12));
  p.drawRoundedRect(l.badge, kTagHeight / 2.0, kTagHeight / 2.0);
  p.setPen(t.colors.onSurface);
  p.drawText(l.badge, Qt::AlignCenter, QStringLiteral("🔥 ") + QString::number(egg_.installCount));

  p.setFont(t.font(t.text.bodyMedium));
  p.setPen(t.colors.onSurfaceVariant);
  qreal y = l.descriptionAt.y();
  for (const QString& line : l.description) {
    p.drawText(QRectF(l.descriptionAt.x(), y, width() - l.descriptionAt.x() - kPad, l.lineHeight),
               Qt::AlignLeft | Qt::AlignVCenter, line);
    y += l.lineHeight;
  }
  if (!l.tag.isEmpty()) {
    p.setPen(QPen(t.colors.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(l.tag.adjusted(0.5, 0.5, -0.5, -0.5), kTagHeight / 2.0, kTagHeight / 2.0);
    p.setFont(smallFont);
    p.setPen(t.colors.onSurfaceVariant);
    p.drawText(l.tag, Qt::AlignCenter, egg_.vibe.trimmed());
  }
}

void EggCardView::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to QWidget, which ignores the event so that it passes on to the parent.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void EggCardView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // A tap needs the press and the release on the card: releasing outside cancels it. The flag is
  // cleared before the signal goes out, so a slot that opens a dialog finds the card back in its
  // normal state.
  const bool inside = pressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  update();
  if (inside) Q_EMIT tapped();
}

void EggCardView::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void EggCardView::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

} // namespace yorb::agents
