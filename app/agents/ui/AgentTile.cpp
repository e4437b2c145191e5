/*
 * Draws one agent as a fixed-size tile and turns mouse input into either a tap or a drag. A press
 * starts the hold timer: a release before it fires is a tap, while its firing starts a drag that
 * carries the agent's id as UTF-8 mime data. The name and the insertion bar are painted by the
 * tile itself, the tag and the badge by a transparent child that calls back into the tile, so a
 * state change has to update whichever of the two shows it. The id of another agent dropped here
 * goes to onReorder with this tile's index.
 */
#include "agents/ui/AgentTile.h"

#include "core/i18n/Translations.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace yorb::agents {

namespace {

constexpr int kTile = 64;
// The name starts at 64 + 2 = 66, so the tile is 66 high plus the room for two lines of name.
constexpr int kNameTop = kTile + 2;
constexpr QRgb kOnline = 0xFF00E676;
constexpr QRgb kOffline = 0xFFD4A11E;
constexpr QRgb kMainBadge = 0xFFFF9800;

theme::TextStyle tileNameStyle(const theme::Theme& t) {
  return t.text.bodyLarge.withSize(11).withWeight(500).withColor(t.colors.onSurface);
}

// Room for the name's two lines in the name font, descenders included.
int tileNameHeight(const theme::Theme& t) {
  // Two lines are reserved even for a short name, so tiles under the same theme are equally high.
  // Rounded up because widget sizes are whole numbers: a line height of 13.4 gives 26.8 and so 27.
  return int(std::ceil(2 * QFontMetricsF(t.font(tileNameStyle(t))).height()));
}

// Up to `lines` lines of `text` in `box`, the last one ended with an ellipsis when cut.
void drawWrapped(QPainter& p, const QRectF& box, const QString& text, int lines,
                 Qt::Alignment align) {
  const QFontMetricsF fm(p.font());
  QTextLayout layout(text, p.font());
  layout.beginLayout();
  QStringList out;
  int start = 0;
  while (out.size() < lines) {
    QTextLine line = layout.createLine();
    // Once the text is used up there is no further line, so a short text yields fewer than `lines`
    // lines.
    if (!line.isValid()) break;
    line.setLineWidth(box.width());
    if (out.size() == lines - 1) {
      // The last permitted line takes all the remaining text, not just the part that fits, since
      // elidedText adds the ellipsis only when it sees the overflow. With lines = 2 the first line
      // ends where the layout breaks it and the second holds the rest, cut to the box width.
      out << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
      start = -1;
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
    start = line.textStart() + line.textLength();
  }
  layout.endLayout();
  Q_UNUSED(start);
  qreal y = box.top();
  for (const QString& l : out) {
    p.drawText(QRectF(box.left(), y, box.width(), fm.height()), align | Qt::AlignTop, l);
    y += fm.height();
  }
}

} // namespace

QString agentDragId(const QMimeData* data) {
  if (!data || !data->hasFormat(QLatin1String(kAgentMimeType))) return {};
  return QString::fromUtf8(data->data(QLatin1String(kAgentMimeType)));
}

// Paints the tile's tag and badge over its avatar.
class TileOverlay : public QWidget {
public:
  explicit TileOverlay(AgentTile* tile) : QWidget(tile), tile_(tile) {
    // The overlay covers the whole avatar and would otherwise take the presses meant for the tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    tile_->paintOverlay(p);
  }

private:
  AgentTile* tile_;
};

AgentTile::AgentTile(Agent agent, int index, bool online, QString providerLabel, QWidget* parent)
    : QWidget(parent), agent_(std::move(agent)), index_(index), online_(online),
      providerLabel_(std::move(providerLabel)) {
  setObjectName(QStringLiteral("agentTile_") + agent_.id);
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  core::LetterAvatarConfig config;
  config.name = agent_.agentName;
  config.color = core::avatarColorFor(agent_.agentName);
  config.imageUrl = agent_.profile.avatarUrl;
  config.size = kTile;
  auto* avatar = new core::LetterAvatar(config, this);
  avatar->setGeometry(0, 0, kTile, kTile);
  avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The tag and the badge lie over the avatar, so they are painted by a child above it.
  overlay_ = new TileOverlay(this);
  overlay_->setGeometry(0, 0, kTile, kTile);
  hold_.setSingleShot(true);
  hold_.setInterval(kHoldMs);
  connect(&hold_, &QTimer::timeout, this, [this] {
    // From here on the press is a drag: with pressed_ cleared, a release that still arrives is not
    // taken for a tap.
    pressed_ = false;
    startDrag();
  });
}

QSize AgentTile::sizeHint() const {
  return QSize(kTile, kNameTop + tileNameHeight(core::themeOf(this)));
}

void AgentTile::setOnline(bool online) {
  if (online == online_) return;
  online_ = online;
  overlay_->update();
}

// Runs inside the overlay's paintEvent, with that widget's painter. The overlay lies at the tile's
// origin, so positions here are the tile's own.
void AgentTile::paintOverlay(QPainter& p) {
  const theme::Theme& t = core::themeOf(this);
  if (dragging_) p.setOpacity(0.3);
  const QString label = providerLabel_;
  const bool dot = agent_.providerType == kAgentApiAgent;
  theme::TextStyle tagStyle =
      t.text.bodyLarge.withSize(8).withWeight(600).withColor(t.colors.onSurface);
  QFont tagFont = t.font(tagStyle);
  p.setFont(tagFont);
  const QFontMetricsF fm(tagFont);
  // The text counts for at most 64 - 16 = 48. A label 30 wide with a dot gives a tag of 30 + 9 + 8
  // = 47 on one line; a label 70 wide gives 48 + 9 + 8 = 65, held to 64, on two lines.
  const qreal textWidth = std::min<qreal>(fm.horizontalAdvance(label), kTile - 16);
  const qreal tagWidth = std::min<qreal>(kTile, textWidth + (dot ? 9 : 0) + 8);
  const int lines = fm.horizontalAdvance(label) > textWidth ? 2 : 1;
  const QRectF tag(0, 0, tagWidth, lines * fm.height() + 3);
  if (!label.isEmpty() || dot) {
    QPainterPath path;
    path.moveTo(tag.topLeft());
    path.lineTo(tag.topRight());
    path.lineTo(tag.right(), tag.bottom() - 6);
    path.quadTo(tag.bottomRight(), QPointF(tag.right() - 6, tag.bottom()));
    path.lineTo(tag.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(theme::withOpacity(t.colors.outline, 0.3), 0.5));
    p.setBrush(theme::withOpacity(t.colors.surface, 0.9));
    p.drawPath(path);
    qreal x = 4;
    if (dot) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(online_ ? kOnline : kOffline));
      // Centred on the first line of the label, also when there are two: a line height of 11 puts
      // the 5-pixel dot at (11 + 3 - 5) / 2 = 4.5.
      p.drawEllipse(QRectF(x, (fm.height() + 3 - 5) / 2.0, 5, 5));
      x += 9;
    }
    p.setPen(tagStyle.color);
    drawWrapped(p, QRectF(x, 1.5, tag.width() - x - 2, lines * fm.height()), label, 2,
                Qt::AlignLeft);
  }
  if (agent_.isMain) {
    const QRectF badge(kTile - 18, kTile - 18, 18, 18);
    QPainterPath path;
    path.moveTo(badge.left(), badge.top() + 2);
    path.quadTo(badge.topLeft(), QPointF(badge.left() + 2, badge.top()));
    path.lineTo(badge.topRight());
    path.lineTo(badge.bottomRight());
    path.lineTo(badge.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(t.colors.surface, 1));
    p.setBrush(QColor::fromRgba(kMainBadge));
    p.drawPath(path);
    QFont f = t.font(t.text.bodyLarge.withSize(9).withWeight(700));
    const QString main = i18n::tr(u"ai_agent_status_main");
    // Scaled down until the text fits the badge.
    const qreal w = QFontMetricsF(f).horizontalAdvance(main);
    // A text 24 wide gets int(9 * 16 / 24) = 6 pixels; one 48 wide would get 3 and is held at 4.
    if (w > 16) f.setPixelSize(std::max(4, int(9 * 16 / w)));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, main);
  }
}

void AgentTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  if (dragging_) p.setOpacity(0.3);
  const theme::TextStyle style = tileNameStyle(t);
  p.setFont(t.font(style));
  p.setPen(style.color);
  drawWrapped(p, QRectF(0, kNameTop, kTile, tileNameHeight(t)), agent_.agentName, 2,
              Qt::AlignHCenter);
  if (hovered_) {
    // Drawn inside the tile's left edge: the row's gap leaves no room to its left.
    p.setOpacity(1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kAgentInsertionBar));
    p.drawRoundedRect(QRectF(0, 0, 4, height() - 14), 2, 2);
  }
}

void AgentTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  hold_.start();
  event->accept();
}

void AgentTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The tile keeps the mouse while the button is down, so the release arrives even when the
  // pointer has left; hence the check against rect(). The timer is read before stop(), which would
  // make isActive() false.
  const bool tap = pressed_ && hold_.isActive() && rect().contains(event->position().toPoint());
  hold_.stop();
  pressed_ = false;
  event->accept();
  // Called last, with the press state already reset, so nothing here touches the tile after the
  // handler has run.
  if (tap && onTap) onTap();
}

void AgentTile::startDrag() {
  auto* data = new QMimeData;
  data->setData(QLatin1String(kAgentMimeType), agent_.id.toUtf8());
  // exec() below handles events until the drag ends, and a rebuild in that time can destroy this
  // tile. The guard tells whether its members may still be touched afterwards.
  QPointer<AgentTile> self = this;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // The avatar at 80 % on a raised rounded surface.
  const qreal dpr = devicePixelRatioF();
  // 72 by 72 logical pixels; at a device pixel ratio of 2 the pixmap holds 144 by 144, and the
  // painter still works in logical units.
  QPixmap image(QSize(kTile + 8, kTile + 8) * dpr);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixmap is handed to the drag.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = core::themeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.shadow, 0.25));
    p.drawRoundedRect(QRectF(3, 5, kTile + 2, kTile + 2), 8, 8);
    p.setBrush(t.colors.surface);
    p.drawRoundedRect(QRectF(2, 2, kTile + 2, kTile + 2), 8, 8);
    p.setOpacity(0.8);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(3, 3, kTile, kTile), 8, 8);
    p.setClipPath(clip);
    core::paintLetterAvatarTile(p, kTile, core::avatarColorFor(agent_.agentName), agent_.agentName);
  }
  drag->setPixmap(image);
  drag->setHotSpot(QPoint(kTile / 2, kTile / 2));
  // Set before exec(), which returns only when the drag is over. The tile and its overlay each
  // fade what they paint, so both need an update.
  dragging_ = true;
  update();
  overlay_->update();
  drag->exec(Qt::MoveAction);
  if (self) {
    self->dragging_ = false;
    self->update();
    self->overlay_->update();
  }
}

// Refuses drags without an agent id, the tile's own agent, and everything while onReorder is
// unset; that last case is how a view turns rearranging off.
bool AgentTile::accepts(const QMimeData* data) const {
  const QString id = agentDragId(data);
  return !id.isEmpty() && id != agent_.id && bool(onReorder);
}

void AgentTile::dragEnterEvent(QDragEnterEvent* event) {
  if (!accepts(event->mimeData())) {
    event->ignore();
    return;
  }
  hovered_ = true;
  update();
  event->acceptProposedAction();
}

void AgentTile::dragLeaveEvent(QDragLeaveEvent*) {
  hovered_ = false;
  update();
}

void AgentTile::dropEvent(QDropEvent* event) {
  // A drop is not followed by a leave event, so the insertion bar is cleared here, before the drop
  // can be refused.
  hovered_ = false;
  update();
  if (!accepts(event->mimeData())) return;
  event->acceptProposedAction();
  onReorder(agentDragId(event->mimeData()), index_);
}

} // namespace yorb::agents
