/*
 * Lays tiles out in wrapping rows and draws the titled section boxes that act as drag sources and
 * drop targets. In a box that is a category, a held press on the header starts a drag whose
 * payload carries the category id and its parent id. The receiving box decides in dragEnterEvent
 * and keeps the answer in hover_ or categoryHover_; move events and painting rely on those flags,
 * and leaving or dropping clears them. Accepted drops are handed to the callbacks, so the boxes
 * change no sections themselves.
 */
#include "agents/ui/AgentSectionBox.h"

#include "agents/ui/AgentTile.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace yorb::agents {

AgentFlowLayout::AgentFlowLayout(int gap, QWidget* parent) : QLayout(parent), gap_(gap) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items but not the widgets inside them, which belong to their parent widget.
// takeAt(0) returns null once the list is empty, and that ends the loop.
AgentFlowLayout::~AgentFlowLayout() {
  while (QLayoutItem* item = takeAt(0))
    delete item;
}

QLayoutItem* AgentFlowLayout::takeAt(int i) {
  return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}

void AgentFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// The widest and the tallest item minimum, so the layout can shrink until a row holds one tile.
// The height of the wrapped rows comes from heightForWidth() instead.
QSize AgentFlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_)
    size = size.expandedTo(item->minimumSize());
  return size;
}

// Walks the items once for both measuring and placing, so the height reported for a width matches
// the rows really laid out. With width 200, gap 8 and tiles 90 wide, the second starts at 98 and
// ends at 188, while the third would end at 286 and wraps.
int AgentFlowLayout::arrange(const QRect& rect, bool apply) const {
  int x = rect.x();
  int y = rect.y();
  int rowHeight = 0;
  for (QLayoutItem* item : items_) {
    const QSize hint = item->sizeHint();
    // The first item of a row never wraps, so a tile wider than the rect gets its own row and
    // leaves no empty one above. The + 1 is there because QRect::right() is one less than x plus
    // width.
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += rowHeight + gap_;
      rowHeight = 0;
    }
    // Filled from the leading side.
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    if (apply) item->setGeometry(QStyle::visualRect(direction, rect, QRect(QPoint(x, y), hint)));
    x += hint.width() + gap_;
    rowHeight = std::max(rowHeight, hint.height());
  }
  return y + rowHeight - rect.y();
}

AgentSectionBox::AgentSectionBox(QString title, bool hostIcon, bool nested, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), hostIcon_(hostIcon), nested_(nested) {
  column_ = new QVBoxLayout(this);
  const int side = nested ? 8 : 12;
  // The top margin keeps the content below the header that paintEvent draws: 22 + 4 = 26 pixels,
  // or 18 + 4 = 22 when nested.
  column_->setContentsMargins(side, headerHeight() + 4, side, side);
  column_->setSpacing(nested ? 6 : 8);
  setMinimumHeight(nested ? 40 : 60);
}

// Does not repaint by itself; the drag handlers call update() afterwards.
void AgentSectionBox::setCategoryHover(bool on) {
  categoryHover_ = on;
  setProperty("insertionLine", on); // what a test of the drop rules reads
}

// Call once per box: a second call would add another connection and start two drags per hold.
void AgentSectionBox::enableCategoryDrag() {
  hold_.setSingleShot(true);
  hold_.setInterval(AgentTile::kHoldMs);
  QObject::connect(&hold_, &QTimer::timeout, this, [this] { startCategoryDrag(); });
}

void AgentSectionBox::mousePressEvent(QMouseEvent* event) {
  if (category && event->button() == Qt::LeftButton && onHeader(event->position())) {
    hold_.start();
    // Accepting keeps the press from going on to an enclosing box, whose own hold would start as
    // well.
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void AgentSectionBox::mouseReleaseEvent(QMouseEvent* event) {
  hold_.stop();
  QWidget::mouseReleaseEvent(event);
}

void AgentSectionBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (category && onRename && event->button() == Qt::LeftButton && onHeader(event->position())) {
    hold_.stop();
    event->accept();
    onRename();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

void AgentSectionBox::startCategoryDrag() {
  if (!category) return;
  auto* data = new QMimeData;
  // Id and parent id joined by a newline, the form draggedCategory() splits again.
  data->setData(QLatin1String(kCategoryMimeType),
                (category->node.category.id + u'\n' + category->parentId).toUtf8());
  QPointer<AgentSectionBox> self = this;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // A raised chip: the category icon and the name.
  const theme::Theme& t = core::themeOf(this);
  const QFont font = t.font(t.text.bodyLarge.withSize(13).withWeight(600));
  const QFontMetrics fm(font);
  // The 44 covers the icon, the gap and the padding. A name 100 wide gives a chip of 144 with 106
  // left for the text; long names stop at 280 and are elided to 242.
  const int w = std::min(280, fm.horizontalAdvance(title_) + 44);
  const qreal dpr = devicePixelRatioF();
  QPixmap image(QSize(w + 6, 36) * dpr);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.shadow, 0.25));
    p.drawRoundedRect(QRectF(3, 4, w, 30), 15, 15);
    p.setBrush(t.colors.surface);
    p.drawRoundedRect(QRectF(1, 1, w, 30), 15, 15);
    core::paintIcon(p, QRectF(10, 8, 16, 16),
                    nested_ ? theme::AppIcon::subdirectoryArrowRight : theme::AppIcon::folder, 16,
                    t.colors.primary);
    p.setFont(font);
    p.setPen(t.colors.onSurface);
    p.drawText(QRectF(32, 1, w - 38, 30), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(title_, Qt::ElideRight, w - 38));
  }
  drag->setPixmap(image);
  drag->setHotSpot(QPoint(w / 2, 16));
  dragging_ = true;
  update();
  // exec() returns only when the drag ends, and events run meanwhile, so the box may have been
  // deleted by then. Hence the guarded pointer before any member is touched.
  drag->exec(Qt::MoveAction);
  if (self) {
    self->dragging_ = false;
    self->update();
  }
}

void AgentSectionBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  // The border starts at half the header height, and the chip filled with the surface colour later
  // covers the part of the line behind the title.
  const qreal top = headerHeight() / 2.0;
  const QRectF box = QRectF(rect()).adjusted(0.5, top, -0.5, -0.5);
  p.setPen(
      QPen(hover_ ? t.colors.primary : theme::withOpacity(t.colors.outline, 0.45), hover_ ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, 10, 10);
  if (categoryHover_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kAgentInsertionBar));
    p.drawRoundedRect(QRectF(8, height() - 3, width() - 16, 3), 1.5, 1.5);
  }
  if (title_.isEmpty() && !hostIcon_) return;
  // The header left behind by a dragged category.
  if (dragging_) p.setOpacity(0.4);
  theme::TextStyle style = (nested_ ? t.text.bodyLarge.withSize(12) : t.text.bodyLarge.withSize(13))
                               .withWeight(600)
                               .withColor(t.colors.onSurface);
  p.setFont(t.font(style));
  const bool handle = category.has_value() && !dragging_;
  const int icon = hostIcon_ || handle ? 16 : 0;
  const QString text =
      p.fontMetrics().elidedText(title_, Qt::ElideRight, std::max(0, width() - 64 - icon));
  const int textWidth = p.fontMetrics().horizontalAdvance(text);
  // Text, icon, 4 between them and 6 at each end. A text of 80 with an icon gives 112; in a box
  // 300 wide the chip starts at 94, the icon at 100 and the text at 120.
  const int chip = textWidth + icon + (icon ? 4 : 0) + 12;
  const QRectF chipRect((width() - chip) / 2.0, 0, chip, headerHeight());
  p.fillRect(chipRect, t.colors.surface);
  qreal x = chipRect.left() + 6;
  const core::Mirror m(this);
  if (hostIcon_ || handle) {
    core::paintIcon(p, m.rect(QRectF(x, (headerHeight() - icon) / 2.0, icon, icon)),
                    hostIcon_ ? theme::AppIcon::computer : theme::AppIcon::moreVertical, icon,
                    hostIcon_ ? t.colors.primary : t.palette.secondaryText);
    x += icon + 4;
  }
  p.setPen(style.color);
  p.drawText(m.rect(QRectF(x, 0, textWidth + 1, headerHeight())), Qt::AlignVCenter | Qt::AlignLeft,
             text);
}

void AgentSectionBox::dragEnterEvent(QDragEnterEvent* event) {
  if (const auto dragged = draggedCategory(event->mimeData())) {
    // Refused while it hovers: its own section, one inside its subtree, the uncategorized one.
    if (!acceptsCategory || !acceptsCategory(dragged->first, dragged->second)) {
      event->ignore();
      return;
    }
    setCategoryHover(true);
    update();
    event->acceptProposedAction();
    return;
  }
  const QString id = agentDragId(event->mimeData());
  // Without acceptsAgent every agent is taken once agentTarget is set, whereas a missing
  // acceptsCategory refuses all categories.
  if (!agentTarget || id.isEmpty() || (acceptsAgent && !acceptsAgent(id))) {
    event->ignore();
    return;
  }
  hover_ = true;
  update();
  event->acceptProposedAction();
}

void AgentSectionBox::dragMoveEvent(QDragMoveEvent* event) {
  if (hover_ || categoryHover_)
    event->acceptProposedAction();
  else
    event->ignore();
}

void AgentSectionBox::dragLeaveEvent(QDragLeaveEvent*) {
  hover_ = false;
  setCategoryHover(false);
  update();
}

void AgentSectionBox::dropEvent(QDropEvent* event) {
  // Read before the reset below, since a category may only drop where dragEnterEvent accepted it.
  const bool wasCategoryHover = categoryHover_;
  hover_ = false;
  setCategoryHover(false);
  update();
  if (const auto dragged = draggedCategory(event->mimeData())) {
    if (!wasCategoryHover || !onCategoryDrop) return;
    event->acceptProposedAction();
    onCategoryDrop(dragged->first, dragged->second);
    return;
  }
  const QString id = agentDragId(event->mimeData());
  if (id.isEmpty() || !onAgentDrop) return;
  event->acceptProposedAction();
  onAgentDrop(id);
}

std::optional<std::pair<QString, QString>> AgentSectionBox::draggedCategory(const QMimeData* data) {
  if (!data || !data->hasFormat(QLatin1String(kCategoryMimeType))) return std::nullopt;
  const QStringList parts =
      QString::fromUtf8(data->data(QLatin1String(kCategoryMimeType))).split(u'\n');
  // "a\nb" gives a and b, and "a\n" gives a with an empty parent id. An empty id or a further
  // newline makes the payload invalid.
  if (parts.size() != 2 || parts[0].isEmpty()) return std::nullopt;
  return std::make_pair(parts[0], parts[1]);
}

} // namespace yorb::agents
