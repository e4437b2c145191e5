#include "agents/ui/AgentsTabPage.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "agents/AgentsTabController.h"
#include "agents/AgentsTabSections.h"
#include "agents/ui/AgentActionSheet.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/Mirroring.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/views/AvatarColor.h"
#include "im/ImService.h"
#include "im/sessions/AgentPresenceStore.h"

#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace yorb::agents {

namespace {

constexpr int kTile = 64;
constexpr int kNameTop = kTile + 2;
constexpr QRgb kOnline = 0xFF00E676;
constexpr QRgb kOffline = 0xFFD4A11E;
constexpr QRgb kMainBadge = 0xFFFF9800;
constexpr QRgb kInsertionBar = 0xFF2196F3;

// Lays its items out in rows that wrap at the available width.
class FlowLayout : public QLayout {
public:
  FlowLayout(int gap, QWidget* parent) : QLayout(parent), gap_(gap) {
    setContentsMargins(0, 0, 0, 0);
  }
  ~FlowLayout() override {
    while (QLayoutItem* item = takeAt(0))
      delete item;
  }
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int i) const override { return items_.value(i); }
  QLayoutItem* takeAt(int i) override {
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : items_)
      size = size.expandedTo(item->minimumSize());
    return size;
  }

private:
  int arrange(const QRect& rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    for (QLayoutItem* item : items_) {
      const QSize hint = item->sizeHint();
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

  QList<QLayoutItem*> items_;
  int gap_;
};

// A bordered box whose header sits on the middle of its top border; a drop target for agents
// when it has no child categories.
class SectionBox : public QWidget {
public:
  SectionBox(QString title, bool hostIcon, bool nested, QWidget* parent)
      : QWidget(parent), title_(std::move(title)), hostIcon_(hostIcon), nested_(nested) {
    column_ = new QVBoxLayout(this);
    const int side = nested ? 8 : 12;
    column_->setContentsMargins(side, headerHeight() + 4, side, side);
    column_->setSpacing(nested ? 6 : 8);
    setMinimumHeight(nested ? 40 : 60);
  }
  QVBoxLayout* column() const { return column_; }

  // The category id a dropped agent moves to; none: the box takes no agents.
  std::optional<QString> agentTarget;
  std::function<void(const QString& agentId)> onAgentDrop;
  std::function<bool(const QString& agentId)> acceptsAgent;
  // A category section: its header is dragged after a held press and renamed by a double click;
  // the box takes the categories that `acceptsCategory` allows.
  std::optional<CategoryDragData> category;
  std::function<void()> onRename;
  std::function<bool(const QString& id, const QString& parentId)> acceptsCategory;
  std::function<void(const QString& id, const QString& parentId)> onCategoryDrop;
  bool showsInsertionLine() const { return categoryHover_; }
  void setCategoryHover(bool on) {
    categoryHover_ = on;
    setProperty("insertionLine", on); // what a test of the drop rules reads
  }

  void enableCategoryDrag() {
    hold_.setSingleShot(true);
    hold_.setInterval(AgentTile::kHoldMs);
    QObject::connect(&hold_, &QTimer::timeout, this, [this] { startCategoryDrag(); });
  }

protected:
  int headerHeight() const { return nested_ ? 18 : 22; }
  bool onHeader(const QPointF& at) const { return at.y() >= 0 && at.y() < headerHeight() + 2; }

  void mousePressEvent(QMouseEvent* event) override {
    if (category && event->button() == Qt::LeftButton && onHeader(event->position())) {
      hold_.start();
      event->accept();
      return;
    }
    QWidget::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    hold_.stop();
    QWidget::mouseReleaseEvent(event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (category && onRename && event->button() == Qt::LeftButton && onHeader(event->position())) {
      hold_.stop();
      event->accept();
      onRename();
      return;
    }
    QWidget::mouseDoubleClickEvent(event);
  }

  void startCategoryDrag() {
    if (!category) return;
    auto* data = new QMimeData;
    data->setData(QLatin1String(kCategoryMimeType),
                  (category->node.category.id + u'\n' + category->parentId).toUtf8());
    QPointer<SectionBox> self = this;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // A raised chip: the category icon and the name.
    const theme::Theme& t = core::themeOf(this);
    const QFont font = t.font(t.text.bodyLarge.withSize(13).withWeight(600));
    const QFontMetrics fm(font);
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
    drag->exec(Qt::MoveAction);
    if (self) {
      self->dragging_ = false;
      self->update();
    }
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const theme::Theme& t = core::themeOf(this);
    const qreal top = headerHeight() / 2.0;
    const QRectF box = QRectF(rect()).adjusted(0.5, top, -0.5, -0.5);
    p.setPen(QPen(hover_ ? t.colors.primary : theme::withOpacity(t.colors.outline, 0.45),
                  hover_ ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 10, 10);
    if (categoryHover_) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(kInsertionBar));
      p.drawRoundedRect(QRectF(8, height() - 3, width() - 16, 3), 1.5, 1.5);
    }
    if (title_.isEmpty() && !hostIcon_) return;
    // The header left behind by a dragged category.
    if (dragging_) p.setOpacity(0.4);
    theme::TextStyle style =
        (nested_ ? t.text.bodyLarge.withSize(12) : t.text.bodyLarge.withSize(13))
            .withWeight(600)
            .withColor(t.colors.onSurface);
    p.setFont(t.font(style));
    const bool handle = category.has_value() && !dragging_;
    const int icon = hostIcon_ || handle ? 16 : 0;
    const QString text =
        p.fontMetrics().elidedText(title_, Qt::ElideRight, std::max(0, width() - 64 - icon));
    const int textWidth = p.fontMetrics().horizontalAdvance(text);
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
    p.drawText(m.rect(QRectF(x, 0, textWidth + 1, headerHeight())),
               Qt::AlignVCenter | Qt::AlignLeft, text);
  }

  void dragEnterEvent(QDragEnterEvent* event) override {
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
    const QString id = draggedId(event->mimeData());
    if (!agentTarget || id.isEmpty() || (acceptsAgent && !acceptsAgent(id))) {
      event->ignore();
      return;
    }
    hover_ = true;
    update();
    event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (hover_ || categoryHover_)
      event->acceptProposedAction();
    else
      event->ignore();
  }
  void dragLeaveEvent(QDragLeaveEvent*) override {
    hover_ = false;
    setCategoryHover(false);
    update();
  }
  void dropEvent(QDropEvent* event) override {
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
    const QString id = draggedId(event->mimeData());
    if (id.isEmpty() || !onAgentDrop) return;
    event->acceptProposedAction();
    onAgentDrop(id);
  }

private:
  static std::optional<std::pair<QString, QString>> draggedCategory(const QMimeData* data) {
    if (!data || !data->hasFormat(QLatin1String(kCategoryMimeType))) return std::nullopt;
    const QStringList parts =
        QString::fromUtf8(data->data(QLatin1String(kCategoryMimeType))).split(u'\n');
    if (parts.size() != 2 || parts[0].isEmpty()) return std::nullopt;
    return std::make_pair(parts[0], parts[1]);
  }
  static QString draggedId(const QMimeData* data) {
    if (!data || !data->hasFormat(QLatin1String(kAgentMimeType))) return {};
    return QString::fromUtf8(data->data(QLatin1String(kAgentMimeType)));
  }

  QString title_;
  bool hostIcon_;
  bool nested_;
  bool hover_ = false;
  bool categoryHover_ = false;
  bool dragging_ = false;
  QTimer hold_;
  QVBoxLayout* column_;
};

QString dragId(const QMimeData* data) {
  if (!data || !data->hasFormat(QLatin1String(kAgentMimeType))) return {};
  return QString::fromUtf8(data->data(QLatin1String(kAgentMimeType)));
}

theme::TextStyle tileNameStyle(const theme::Theme& t) {
  return t.text.bodyLarge.withSize(11).withWeight(500).withColor(t.colors.onSurface);
}

// Room for the name's two lines in the name font, descenders included.
int tileNameHeight(const theme::Theme& t) {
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
    if (!line.isValid()) break;
    line.setLineWidth(box.width());
    if (out.size() == lines - 1) {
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

// Paints the tile's tag and badge over its avatar.
class TileOverlay : public QWidget {
public:
  explicit TileOverlay(AgentTile* tile) : QWidget(tile), tile_(tile) {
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

// ---- AgentTile -------------------------------------------------------------------------------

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
    p.setBrush(QColor::fromRgba(kInsertionBar));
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
  const bool tap = pressed_ && hold_.isActive() && rect().contains(event->position().toPoint());
  hold_.stop();
  pressed_ = false;
  event->accept();
  if (tap && onTap) onTap();
}

void AgentTile::startDrag() {
  auto* data = new QMimeData;
  data->setData(QLatin1String(kAgentMimeType), agent_.id.toUtf8());
  QPointer<AgentTile> self = this;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // The avatar at 80 % on a raised rounded surface.
  const qreal dpr = devicePixelRatioF();
  QPixmap image(QSize(kTile + 8, kTile + 8) * dpr);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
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

bool AgentTile::accepts(const QMimeData* data) const {
  const QString id = dragId(data);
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
  hovered_ = false;
  update();
  if (!accepts(event->mimeData())) return;
  event->acceptProposedAction();
  onReorder(dragId(event->mimeData()), index_);
}

// ---- AgentQuickEntryButton ------------------------------------------------------------------

AgentQuickEntryButton::AgentQuickEntryButton(std::function<AgentsTabController*()> controller,
                                             QWidget* parent)
    : QPushButton(i18n::tr(u"ai_agent_quick_entry"), parent), controller_(std::move(controller)) {
  setObjectName(QStringLiteral("agent-quick-access-button"));
  setProperty("variant", QStringLiteral("filled"));
  setMinimumHeight(40);
  setCursor(Qt::PointingHandCursor);
  setIcon(core::glyphIcon(theme::AppIcon::smartToy, 20, core::themeOf(this).colors.onPrimary));
  connect(this, &QPushButton::clicked, this, [this] {
    AgentsTabController* tab = controller_ ? controller_() : nullptr;
    if (!tab) return;
    auto opening = tab->openQuickSetup();
    Q_UNUSED(opening);
  });
}

QSize AgentQuickEntryButton::sizeHint() const {
  QSize hint = QPushButton::sizeHint();
  hint.setWidth(hint.width() + 24);
  if (const QWidget* w = window(); w && w != this)
    hint.setWidth(std::min(hint.width(), int(w->width() * 0.66)));
  return hint;
}

// ---- AgentsTabPage ---------------------------------------------------------------------------

AgentsTabPage::AgentsTabPage(core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), controller_(registry.find<AgentsTabController>()),
      flags_(registry.find<core::FeatureFlagService>()) {
  setObjectName(QStringLiteral("agentsTabPage"));
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(u"ai_agents_title"), false, this);
  auto* actions = new QWidget(bar);
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  viewSwitch_ =
      new core::IconButton(theme::AppIcon::computer, i18n::tr(u"ai_agents_view_by_host"), actions);
  viewSwitch_->setObjectName(QStringLiteral("agentsViewSwitch"));
  auto* manage = new core::IconButton(theme::AppIcon::category,
                                      i18n::tr(u"ai_agent_category_manage"), actions);
  manage->setObjectName(QStringLiteral("agentsCategoryManage"));
  refresh_ = new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"common_refresh"), actions);
  refresh_->setObjectName(QStringLiteral("agentsRefresh"));
  auto* add = new core::IconButton(theme::AppIcon::add, i18n::tr(u"ai_agents_create"), actions);
  add->setObjectName(QStringLiteral("agents-add-button"));
  row->addWidget(viewSwitch_);
  row->addWidget(manage);
  row->addWidget(refresh_);
  row->addWidget(add);
  // The actions take the place that balances the (hidden) back arrow.
  if (auto* barRow = qobject_cast<QHBoxLayout*>(bar->layout()))
    if (QLayoutItem* balance = barRow->itemAt(2); balance && balance->widget()) {
      QWidget* old = balance->widget();
      delete barRow->replaceWidget(old, actions);
      old->hide();
    }
  column->addWidget(bar);
  connect(viewSwitch_, &QAbstractButton::clicked, this, [this] {
    if (controller_) controller_->toggleViewMode();
  });
  connect(manage, &QAbstractButton::clicked, this, [] {
    if (core::Router* router = core::Router::root())
      router->toNamed(QStringLiteral("/agent/categories"));
  });
  connect(refresh_, &QAbstractButton::clicked, this, &AgentsTabPage::runReload);
  connect(add, &QAbstractButton::clicked, this, [this] {
    QPointer<AgentsTabController> tab = controller_;
    QList<core::ActionSheetItem> items{{i18n::tr(u"ai_agent_quick_entry"),
                                        theme::AppIcon::autorenew,
                                        [tab] {
                                          if (tab) {
                                            auto opening = tab->openQuickSetup();
                                            Q_UNUSED(opening);
                                          }
                                        }},
                                       {i18n::tr(u"ai_agents_create"), theme::AppIcon::add, [tab] {
                                          if (tab) {
                                            auto opening = tab->openCreate();
                                            Q_UNUSED(opening);
                                          }
                                        }}};
    auto showing = core::showActionSheet(this, std::move(items));
    Q_UNUSED(showing);
  });

  scroll_ = core::makeVerticalScrollArea(nullptr, this);
  scroll_->setObjectName(QStringLiteral("agentsScroll"));
  column->addWidget(scroll_, 1);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (shownMode_ != 0 && shownMode_ != 1) return;
    scrollByMode_[shownMode_] = value;
    if (controller_) controller_->storeScroll(shownMode_, value);
  });

  // One rebuild per turn of the loop, whatever changed.
  later_.setSingleShot(true);
  later_.setInterval(0);
  connect(&later_, &QTimer::timeout, this, &AgentsTabPage::rebuild);
  const auto schedule = [this] { later_.start(); };
  if (controller_) {
    notifiers_.push_back(controller_->viewMode.addNotifier(schedule));
    if (AgentService* service = controller_->agentService()) {
      notifiers_.push_back(service->agents.addNotifier(schedule));
      notifiers_.push_back(service->sharedAgents.addNotifier(schedule));
    }
    if (AgentCategoryService* service = controller_->categoryService())
      notifiers_.push_back(service->categories.addNotifier(schedule));
  }
  if (controller_) {
    scrollByMode_[0] = controller_->storedScroll(0);
    scrollByMode_[1] = controller_->storedScroll(1);
  }
  if (auto* im = registry.find<im::ImService>())
    notifiers_.push_back(
        im->agentPresence().agentPresenceRevision.addNotifier([this] { refreshPresence(); }));
  rebuild();
}

AgentsTabPage::~AgentsTabPage() {
  notifiers_.clear();
}

QList<AgentTile*> AgentsTabPage::tiles() const {
  return scroll_->findChildren<AgentTile*>();
}

void AgentsTabPage::runReload() {
  if (!controller_) return;
  refresh_->setBusy(true);
  QPointer<core::IconButton> button = refresh_;
  auto reloading = controller_->reload();
  auto done = [](QPointer<core::IconButton> b, core::Task<void> t) -> core::Task<void> {
    co_await std::move(t);
    if (b) b->setBusy(false);
  };
  auto finishing = done(button, std::move(reloading));
  Q_UNUSED(finishing);
}

void AgentsTabPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F5) {
    runReload();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AgentsTabPage::refreshPresence() {
  if (!controller_) return;
  for (AgentTile* tile : tiles())
    if (tile->agent().providerType == kAgentApiAgent)
      tile->setOnline(controller_->isAgentOnline(tile->agent()));
}

std::optional<Agent> AgentsTabPage::agentById(const QString& id) const {
  if (!controller_ || !controller_->agentService()) return std::nullopt;
  AgentService* service = controller_->agentService();
  for (const Agent& a : service->agents.value())
    if (a.id == id) return a;
  for (const Agent& a : service->sharedAgents.value())
    if (a.id == id) return a;
  return std::nullopt;
}

void AgentsTabPage::dropOnTile(const QString& draggedId, const QString& categoryId, int index) {
  const std::optional<Agent> agent = agentById(draggedId);
  if (!agent || !controller_) return;
  auto moving = controller_->reorderAgent(*agent, categoryId, index);
  Q_UNUSED(moving);
}

void AgentsTabPage::dropOnSection(const QString& draggedId, const QString& categoryId) {
  const std::optional<Agent> agent = agentById(draggedId);
  if (!agent || !controller_) return;
  auto moving = controller_->moveAgentToCategory(*agent, categoryId);
  Q_UNUSED(moving);
}

QList<AgentsCategorySection> AgentsTabPage::categorySections() const {
  AgentService* service = controller_ ? controller_->agentService() : nullptr;
  AgentCategoryService* categories = controller_ ? controller_->categoryService() : nullptr;
  if (!service) return {};
  return buildCategorySections(allTabAgents(service->agents.value(), service->sharedAgents.value()),
                               categories ? categories->categories.value()
                                          : QList<AgentCategory>());
}

void AgentsTabPage::dropCategory(const QString& targetId, const QString& draggedId,
                                 const QString& parentId) {
  if (!controller_) return;
  const CategoryDrop drop = categoryDropOn(categorySections(), targetId, draggedId, parentId);
  if (drop.kind == CategoryDrop::Kind::reorder) {
    auto reordering = controller_->reorderCategories(drop.order);
    Q_UNUSED(reordering);
  } else if (drop.kind == CategoryDrop::Kind::move) {
    auto moving = controller_->moveCategory(draggedId, drop.parentId, drop.index);
    Q_UNUSED(moving);
  }
}

QWidget* AgentsTabPage::buildTiles(const QList<Agent>& agents, const QString& categoryId,
                                   bool voiceShort, int gap, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* flow = new FlowLayout(gap, holder);
  for (int i = 0; i < agents.size(); ++i) {
    const Agent& agent = agents[i];
    auto* tile = new AgentTile(agent, i, controller_->isAgentOnline(agent),
                               controller_->providerLabel(agent, voiceShort), holder);
    tile->onTap = [this, agent] { openActionSheet(agent); };
    // Arranging stays in the view by category: a reorder there would move the agent out of its
    // category.
    if (!voiceShort)
      tile->onReorder = [this, categoryId](const QString& id, int index) {
        dropOnTile(id, categoryId, index);
      };
    flow->addWidget(tile);
  }
  return holder;
}

QWidget* AgentsTabPage::buildBody() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("agentsBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(14);
  AgentService* service = controller_ ? controller_->agentService() : nullptr;
  const QList<Agent> all =
      service ? allTabAgents(service->agents.value(), service->sharedAgents.value())
              : QList<Agent>();
  if (all.isEmpty()) {
    body->setObjectName(QStringLiteral("agentsEmpty"));
    column->addStretch(1);
    auto* icon = new core::IconView(theme::AppIcon::smartToy, 56, body);
    icon->setColor(core::themeOf(this).colors.primary);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new core::ThemedLabel(
        i18n::tr(u"ai_agents_empty"),
        [](const theme::Theme& t) { return t.text.bodyLarge.withWeight(600); }, body);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* hint = new core::ThemedLabel(
        i18n::tr(u"ai_agents_empty_hint"),
        [](const theme::Theme& t) { return t.text.bodyLarge.withColor(t.palette.secondaryText); },
        body);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* quick = new AgentQuickEntryButton(
        [tab = controller_]() -> AgentsTabController* { return tab.data(); }, body);
    column->addWidget(quick, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return body;
  }
  const bool byHost = controller_->viewMode.value() == 1;
  if (byHost) {
    for (const AgentsHostSection& host : buildHostSections(all)) {
      if (host.hostname.isEmpty()) {
        column->addWidget(buildTiles(host.agents, QString(), true, 8, body));
        continue;
      }
      auto* box = new SectionBox(host.hostname, true, false, body);
      box->setObjectName(QStringLiteral("agentsHost_") + host.hostname);
      box->column()->addWidget(buildTiles(host.agents, QString(), true, 8, box));
      column->addWidget(box);
    }
  } else {
    const QList<AgentsCategorySection> sections = categorySections();
    std::function<QWidget*(const AgentsCategorySection&, bool, QWidget*)> build =
        [&](const AgentsCategorySection& s, bool nested, QWidget* parent) -> QWidget* {
      auto* box = new SectionBox(s.uncategorized ? i18n::tr(u"ai_agents_uncategorized") : s.title,
                                 false, nested, parent);
      box->setObjectName(QStringLiteral("agentsSection_") + s.categoryId);
      if (!s.uncategorized) {
        const QString id = s.categoryId;
        const QString name = s.title;
        box->category =
            CategoryDragData{s.node, s.parentId.isEmpty() ? QStringLiteral("0") : s.parentId};
        box->enableCategoryDrag();
        box->onRename = [this, id, name] {
          if (!controller_) return;
          auto renaming = controller_->promptRenameCategory(id, name);
          Q_UNUSED(renaming);
        };
        box->acceptsCategory = [this, id](const QString& dragged, const QString& parent) {
          return categoryDropOn(categorySections(), id, dragged, parent).kind !=
                 CategoryDrop::Kind::none;
        };
        box->onCategoryDrop = [this, id](const QString& dragged, const QString& parent) {
          dropCategory(id, dragged, parent);
        };
        box->setAcceptDrops(true);
      }
      if (!s.agents.isEmpty())
        box->column()->addWidget(buildTiles(s.agents, s.categoryId, false, nested ? 6 : 8, box));
      for (const AgentsCategorySection& child : s.children)
        box->column()->addWidget(build(child, true, box));
      if (s.children.isEmpty()) {
        const QString target = s.categoryId;
        box->agentTarget = target;
        box->acceptsAgent = [this, target](const QString& id) {
          const std::optional<Agent> agent = agentById(id);
          return agent && text::trimmed(agent->categoryId) != target;
        };
        box->onAgentDrop = [this, target](const QString& id) { dropOnSection(id, target); };
        box->setAcceptDrops(true);
      }
      return box;
    };
    for (const AgentsCategorySection& s : sections)
      column->addWidget(build(s, false, body));
  }
  column->addStretch(1);
  return body;
}

void AgentsTabPage::rebuild() {
  ++rebuilds_;
  const int mode = controller_ && controller_->viewMode.value() == 1 ? 1 : 0;
  viewSwitch_->setIcon(
      mode == 1 ? theme::AppIcon::folder : theme::AppIcon::computer,
      i18n::tr(mode == 1 ? u"ai_agents_view_by_category" : u"ai_agents_view_by_host"));
  const int keep = scrollByMode_[mode];
  shownMode_ = -1; // the old body's scroll changes while it goes are not this view's
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  scroll_->setWidget(buildBody());
  // The new body has its height only after the layout has run; until the position is restored,
  // the moves of the bar are the layout's, not the user's.
  QTimer::singleShot(0, this, [this, keep, mode] {
    scroll_->verticalScrollBar()->setValue(keep);
    shownMode_ = mode;
  });
}

void AgentsTabPage::openActionSheet(const Agent& agent) {
  auto opening = runActionSheet(agent);
  Q_UNUSED(opening);
}

core::Task<void> AgentsTabPage::runActionSheet(Agent agent) {
  co_await core::bindTo(this);
  if (!controller_) co_return;
  AgentSheetState state;
  state.agent = agent;
  state.own = controller_->isOwnAgent(agent);
  state.online = controller_->isAgentOnline(agent);
  state.providerLabel = controller_->providerLabel(agent);
  const bool shareEnabled = onShare && flags_ && flags_->isEnabled(u"agent_share");
  state.actions = agentSheetActions(state.own, agent.providerType, shareEnabled);
  auto choosing = chooseAgentAction(this, std::move(state));
  const std::optional<AgentSheetAction> chosen = co_await std::move(choosing);
  if (!chosen || !controller_) co_return;
  switch (*chosen) {
  case AgentSheetAction::newChat:
    co_await controller_->openChat(agent);
    break;
  case AgentSheetAction::profile:
    co_await controller_->openProfile(agent);
    break;
  case AgentSheetAction::configure:
    co_await controller_->openEdit(agent);
    break;
  case AgentSheetAction::scopes:
    co_await controller_->openScopes(agent);
    break;
  case AgentSheetAction::connectionSecurity:
    co_await controller_->openConnectionSecurity(agent);
    break;
  case AgentSheetAction::share:
    if (onShare && controller_->isOwnAgent(agent)) onShare(agent);
    break;
  }
}

} // namespace yorb::agents
