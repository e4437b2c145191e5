/*
 * Shows a chat's agent toolbar as a strip of buttons and progress rings that scrolls sideways.
 * Changes in the chat service, the audit switch, the font scale or the window's width call
 * scheduleRebuild, which gathers them into one rebuild on the next turn of the event loop. The
 * rebuild prepares a snapshot, compares it with the one last built and replaces the item widgets
 * only if something differs. Two things must hold: a button being pressed is not replaced until it
 * is released, and the row is hidden together with its parent when there is no snapshot. Taps are
 * handed to the toolbar actions with the snapshot current at that moment.
 */
#include "chat/ui/AgentToolbarRow.h"

#include "chat/ChatController.h"
#include "chat/ConversationAuditStore.h"
#include "chat/ToolbarProgressItems.h"
#include "chat/composer/ui/ComposerSectionViews.h"
#include "chat/composer/ui/ToolbarSelectSheet.h"
#include "chat/ui/AgentToolbarActions.h"
#include "chat/ui/CountdownRing.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/AppIcons.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace yorb::chat {

using agentrun::AgentToolbarItem;
using agentrun::AgentToolbarSnapshot;

namespace {

// A code point with no known icon is drawn as the settings icon, so an item does not end up with
// an empty place.
QString glyphOf(char32_t codePoint) {
  const std::optional<theme::AppIcon> icon = theme::iconForCodePoint(codePoint);
  return theme::iconGlyph(icon ? *icon : theme::AppIcon::settings);
}

// Qt refuses a pixel size of zero or less, hence the floor: 12.6 becomes 13, and 0.3 rounds to 0
// and is raised to 1.
QFont textFont(qreal pixelSize, QFont::Weight weight) {
  QFont font;
  font.setPixelSize(qMax(1, qRound(pixelSize)));
  font.setWeight(weight);
  return font;
}

} // namespace

// ---- ToolbarItemButton ------------------------------------------------------------------------

ToolbarItemButton::ToolbarItemButton(AgentToolbarItem item, const ToolbarLayoutMetrics& metrics,
                                     bool codex, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), metrics_(metrics),
      select_(item_.kind == u"select") {
  // AgentToolbarRow::itemView finds an item by this name, and the progress rings use the same
  // prefix; change them together.
  setObjectName(QStringLiteral("chat_agent_toolbar_item_") + item_.itemId);
  setCursor(Qt::PointingHandCursor);
  // A select has its own rule for being inactive; other kinds are inactive while disabled or
  // loading. The flag is kept beside the widget's enabled state because painting and openSelect go
  // by it.
  inactive_ = select_ ? isSelectInactive(item_) : (item_.disabled || item_.loading);
  setEnabled(!inactive_);
  // In the codex layout both texts stay empty, so sizeHint and paintEvent leave out the label and
  // the badge. Otherwise a folder select has no label, and an item whose label is already its
  // value gets no secondary text.
  if (!codex) {
    if (select_ && isFolderSelect(item_))
      label_.clear();
    else
      label_ = isValueLabelAction(item_) ? toolbarValueLabel(item_) : toolbarButtonLabel(item_);
    if (!isValueLabelAction(item_)) secondary_ = toolbarSecondaryText(item_);
  }
  if (!item_.tooltip.trimmed().isEmpty()) setToolTip(item_.tooltip.trimmed());
  if (item_.loading) {
    // One turn takes 900 ms and repeats without end, repainting at each step. The button owns the
    // animation, so it stops when a rebuild deletes the button.
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(900);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    spin_->start();
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont ToolbarItemButton::labelFont() const {
  return textFont(metrics_.labelFontSize, QFont::DemiBold);
}

QFont ToolbarItemButton::badgeFont() const {
  return textFont(metrics_.badgeFontSize, QFont::DemiBold);
}

qreal ToolbarItemButton::badgeWidth() const {
  if (secondary_.isEmpty()) return 0;
  const qreal text = QFontMetricsF(badgeFont()).horizontalAdvance(secondary_);
  // The text plus padding on both sides, up to the maximum: a 20 wide text with padding 5 gives
  // 30. paintEvent elides a longer text.
  return std::min(metrics_.badgeMaxWidth, text + 2 * metrics_.badgePaddingH);
}

// The widths are added up in the order paintEvent draws them, so a change to a gap or size there
// must be made here too. With padding 8, an icon of 16, a gap of 4 and a label of 40 the width is
// 16 + 16 + 4 + 41 = 77.
QSize ToolbarItemButton::sizeHint() const {
  const ToolbarLayoutMetrics& m = metrics_;
  qreal width = 2 * m.itemPaddingH;
  // A select counts as having an icon even if its icon field is blank, since paintEvent then draws
  // one for it as well.
  const bool glyph = item_.loading || select_ || !item_.icon.trimmed().isEmpty();
  if (glyph) width += item_.loading ? m.spinnerSize : m.iconSize;
  if (!label_.isEmpty()) {
    if (glyph && !item_.loading && !item_.icon.trimmed().isEmpty())
      width += m.iconLabelGap;
    else if (glyph && select_ && !item_.loading)
      width += m.iconLabelGap;
    // The extra pixel keeps rounding from eliding a label that just fits.
    width += QFontMetricsF(labelFont()).horizontalAdvance(label_) + 1;
  }
  if (!secondary_.isEmpty()) width += m.badgeGap + badgeWidth();
  if (select_) width += m.chevronGap + m.chevronSize;
  // Past the maximum the item stops growing and paintEvent shortens the label.
  width = std::min(width, m.itemMaxWidth);
  const qreal content = std::max(
      {m.iconSize, m.chevronSize * (select_ ? 1 : 0), QFontMetricsF(labelFont()).height()});
  // The row height is a minimum: content of 18 with padding 4 needs 26, so a row height of 28
  // wins, while larger text makes the item taller.
  const qreal height = std::max(m.rowHeight, content + 2 * m.itemPaddingV);
  return {int(std::ceil(width)), int(std::ceil(height))};
}

void ToolbarItemButton::paintEvent(QPaintEvent*) {
  const theme::Theme& t = core::themeOf(this);
  const ToolbarLayoutMetrics& m = metrics_;
  const ToolbarColors colors = toolbarVariantColors(t, item_.variant, item_.selected);
  const QColor disabled = toolbarDisabledColor(t);
  const QColor fg = inactive_ ? disabled : colors.foreground;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  QPainterPath frame;
  frame.addRoundedRect(box, m.cornerRadius, m.cornerRadius);
  QColor background = inactive_ ? theme::withOpacity(disabled, 0.08) : colors.background;
  if (!inactive_ && (isDown() || underMouse()))
    background = theme::withOpacity(colors.foreground, isDown() ? 0.16 : 0.14);
  p.fillPath(frame, background);

  qreal x = m.itemPaddingH;
  const qreal right = box.width() - m.itemPaddingH;
  const qreal mid = box.height() / 2;
  const bool hasIcon = select_ || !item_.icon.trimmed().isEmpty();
  if (item_.loading) {
    const qreal s = m.spinnerSize;
    // The square is inset by 1 because the pen is 2 wide and reaches 1 beyond the arc's line; the
    // stroke then fills the spinner's size without crossing it.
    QRectF square(x + 1, mid - s / 2 + 1, s - 2, s - 2);
    QPen pen(colors.foreground, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal angle = spin_ ? spin_->currentValue().toReal() : 0;
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign makes the
    // spinner turn clockwise: at 90 the arc starts at -1440. The span of 4320 is three quarters of
    // a circle.
    p.drawArc(square, int(-angle * 16), 270 * 16);
    x += s;
  } else if (hasIcon) {
    p.setFont(theme::iconFont(m.iconSize));
    p.setPen(fg);
    p.drawText(QRectF(x, mid - m.iconSize / 2, m.iconSize, m.iconSize), Qt::AlignCenter,
               glyphOf(toolbarIconFor(item_.icon)));
    x += m.iconSize;
  }
  // Chevron and badge are measured before the label is drawn, so the label is what gives way when
  // space is short. With right at 120, chevron 16, badge 24 and x at 28, the label has 52 left.
  const qreal chevron = select_ ? m.chevronGap + m.chevronSize : 0;
  const qreal badge = secondary_.isEmpty() ? 0 : m.badgeGap + badgeWidth();
  if (!label_.isEmpty()) {
    if (hasIcon && !item_.loading && !item_.icon.trimmed().isEmpty())
      x += m.iconLabelGap;
    else if (select_ && !item_.loading)
      x += m.iconLabelGap;
    const qreal room = std::max<qreal>(0, right - chevron - badge - x);
    const QFontMetricsF fm(labelFont());
    const QString shown = fm.elidedText(label_, Qt::ElideRight, room);
    p.setFont(labelFont());
    p.setPen(fg);
    p.drawText(QRectF(x, 0, room, box.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    x += std::min(room, fm.horizontalAdvance(label_) + 1);
  }
  if (!secondary_.isEmpty()) {
    x += m.badgeGap;
    // The badge may shrink as well, down to nothing, so that it does not run under the chevron.
    const qreal w = std::min(badgeWidth(), std::max<qreal>(0, right - chevron - x));
    const QFontMetricsF fm(badgeFont());
    const qreal h = fm.height() + 2 * m.badgePaddingV;
    const QRectF pill(x, mid - h / 2, w, h);
    QPainterPath path;
    path.addRoundedRect(pill, h / 2, h / 2);
    p.fillPath(path, inactive_ ? theme::withOpacity(disabled, 0.08)
                               : theme::withOpacity(colors.foreground, 0.12));
    p.setFont(badgeFont());
    p.setPen(fg);
    p.drawText(pill.adjusted(m.badgePaddingH, 0, -m.badgePaddingH, 0), Qt::AlignCenter,
               fm.elidedText(secondary_, Qt::ElideRight, w - 2 * m.badgePaddingH));
    x += w;
  }
  if (select_) {
    // The chevron follows the content but is held inside the right padding: with right at 120 and
    // a size of 12 it starts at 108 at the latest.
    x = std::min(x + m.chevronGap, right - m.chevronSize);
    p.setFont(theme::iconFont(m.chevronSize));
    p.setPen(fg);
    p.drawText(QRectF(x, mid - m.chevronSize / 2, m.chevronSize, m.chevronSize), Qt::AlignCenter,
               glyphOf(0xF82B));
  }
}

// ---- AgentToolbarRow --------------------------------------------------------------------------

AgentToolbarRow::AgentToolbarRow(ChatController& controller, QWidget* parent)
    : QWidget(parent), c_(controller) {
  setObjectName(QStringLiteral("chat_agent_toolbar_row"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 6, 12, 2);
  column->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The strip keeps its own width, set by its layout's fixed size constraint below, and may be
  // wider than the viewport; a resizable widget would be fitted to the viewport instead. With both
  // scroll bars off, the wheel is handled in eventFilter.
  scroll_->setWidgetResizable(false);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setAttribute(Qt::WA_TranslucentBackground);
  scroll_->viewport()->setAutoFillBackground(false);
  strip_ = new QWidget;
  strip_->setObjectName(QStringLiteral("chat_agent_toolbar_strip"));
  stripRow_ = new QHBoxLayout(strip_);
  stripRow_->setContentsMargins(0, 0, 0, 0);
  stripRow_->setSpacing(0);
  stripRow_->setSizeConstraint(QLayout::SetFixedSize);
  // The strip was made without a parent; the scroll area takes ownership of it here.
  scroll_->setWidget(strip_);
  column->addWidget(scroll_);
  scroll_->viewport()->installEventFilter(this);

  // The handles are kept because a notifier is disconnected when its handle is destroyed. The
  // callbacks only schedule, so the row is not rebuilt in the middle of a service's change.
  if (im::ImService* im = c_.chatService()) {
    notifiers_.push_back(im->bindableToolbarSnapshots().addNotifier([this] { scheduleRebuild(); }));
    notifiers_.push_back(
        im->bindablePendingToolbarItems().addNotifier([this] { scheduleRebuild(); }));
    notifiers_.push_back(im->bindableAgentQueues().addNotifier([this] { scheduleRebuild(); }));
    notifiers_.push_back(
        im->bindableAgentOutputStates().addNotifier([this] { scheduleRebuild(); }));
  }
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (registry.isRegistered<core::ChatFontSizeService>())
    if (auto* fonts = registry.find<core::ChatFontSizeService>())
      notifiers_.push_back(fonts->bindableScale().addNotifier([this] { scheduleRebuild(); }));
  // Built at once rather than scheduled, so the row has its height, or is hidden, before the
  // parent first lays it out.
  rebuildNow();
}

AgentToolbarRow::~AgentToolbarRow() = default;

QWidget* AgentToolbarRow::itemView(const QString& itemId) const {
  // Only the current groups: the ones replaced by a rebuild are still being deleted.
  for (QWidget* group : groups_)
    if (auto* found =
            group->findChild<QWidget*>(QStringLiteral("chat_agent_toolbar_item_") + itemId))
      return found;
  return nullptr;
}

// The metrics follow the window's width, not the row's. Until the row is placed in its final
// window this is the width of whatever is topmost then, which is why showEvent rebuilds on a new
// window.
qreal AgentToolbarRow::windowWidth() const {
  const QWidget* w = window();
  return w ? w->width() : width();
}

void AgentToolbarRow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The filter moves along when the row turns up in another window, so the old window's resizes no
  // longer reach it. Being shown again in the same window changes nothing.
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    if (watchedWindow_) watchedWindow_->installEventFilter(this);
    scheduleRebuild();
  }
}

bool AgentToolbarRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) scheduleRebuild();
  // A wheel over the strip scrolls it sideways.
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // The vertical turn comes first; the horizontal one counts only when there is none. It is
    // subtracted, so a delta of 120 moves the strip from 300 to 180, and the scroll bar keeps the
    // value within its range.
    const int delta =
        wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
    bar->setValue(bar->value() - delta);
    // Consumed, or the scroll area would handle the same wheel event again. The window's resize
    // above is only observed and passes on.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Several changes in one turn of the event loop cost one rebuild. The flag is cleared before
// rebuild runs, so a change reported during it queues another, and with this as the timer's
// context nothing fires after the row is destroyed.
void AgentToolbarRow::scheduleRebuild() {
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    rebuildQueued_ = false;
    rebuild();
  });
}

void AgentToolbarRow::rebuildNow() {
  rebuildQueued_ = false;
  rebuild();
}

void AgentToolbarRow::watchAuditSwitch() {
  const QString agent = c_.auditAgentIdFor(c_.sessionId());
  const std::optional<QString> key = ConversationAuditStore::preferenceKey(agent, c_.myUserId());
  const QString k = key.value_or(QString());
  // Called at every rebuild while the switch is offered, so an unchanged key keeps its
  // subscription. Another agent or user gives another key, and the old notifier is dropped before
  // the new one is added.
  if (k == auditKey_ && (auditNotifier_ || k.isEmpty())) return;
  auditKey_ = k;
  auditNotifier_.reset();
  if (!key) return;
  core::Observable<bool>& on =
      ConversationAuditStore::in(c_.registry()).observeEnabled(agent, c_.myUserId());
  auditNotifier_ = on.addNotifier([this] { scheduleRebuild(); });
}

void AgentToolbarRow::rebuild() {
  // Replaced while held, a button never sees its release and the press is lost: a snapshot
  // arriving meanwhile is shown once the button lets go.
  for (QWidget* group : groups_)
    for (const QAbstractButton* button : group->findChildren<QAbstractButton*>())
      if (button->isDown()) {
        // The released handler set in buildItem sees this flag and schedules the rebuild that is
        // skipped here.
        rebuildHeld_ = true;
        return;
      }
  im::ImService* im = c_.chatService();
  const QString sessionId = c_.sessionId().trimmed();
  const bool offered = isAuditToggleOffered(c_);
  if (offered) watchAuditSwitch();
  snapshot_ = toolbarWithAuditToggle(im ? im->toolbarSnapshotFor(sessionId) : std::nullopt,
                                     sessionId, offered, offered && auditSwitch(c_));
  QWidget* host = parentWidget();
  if (!snapshot_) {
    // Forgotten so that the next snapshot is built even if it equals the last one; otherwise the
    // comparison below would show a row whose groups are gone.
    built_.reset();
    for (QWidget* group : groups_)
      group->deleteLater();
    groups_.clear();
    hide();
    if (host) host->hide();
    return;
  }
  // The order matters: the layout kind decides the metrics, and the buttons and rings built below
  // read both.
  codex_ = isCodexToolbarLayout(*snapshot_);
  metrics_ = toolbarLayoutMetrics(windowWidth(), codex_, composerFontScale());
  const QString pending =
      im ? im->bindablePendingToolbarItems().value().value(sessionId) : QString();
  const int queued = im ? int(im->queueEventsForSession(sessionId).size()) : 0;
  // Each item is prepared with the pending item's id and the number of queued events. The result
  // also replaces snapshot_, so a tap sends the items as they are shown.
  AgentToolbarSnapshot prepared = *snapshot_;
  for (AgentToolbarItem& item : prepared.items)
    item = prepareToolbarItem(item, sessionId, pending, queued);
  snapshot_ = prepared;
  const bool busy =
      im && (im->agentOutputStates().contains(sessionId) || im->hasStreamingAgentReply(sessionId));
  // Nothing visible has changed, so the widgets stay, and with them a running spinner. Busy is
  // compared on its own because it is not part of the snapshot, yet buildProgress uses it to block
  // a ring.
  if (built_ && *built_ == prepared && builtMetrics_ == metrics_ && builtBusy_ == busy) {
    show();
    if (host) host->show();
    return;
  }
  built_ = prepared;
  builtMetrics_ = metrics_;
  builtBusy_ = busy;

  for (QWidget* group : groups_) {
    // deleteLater waits for the event loop, so the old group is hidden now; otherwise it would
    // still be painted beside the new ones.
    group->hide();
    group->deleteLater();
  }
  groups_.clear();
  // Deletes the layout's items, spacers included, but not the widgets they refer to; those go
  // through deleteLater above.
  while (stripRow_->count() > 0)
    delete stripRow_->takeAt(0);
  const QList<QList<AgentToolbarItem>> grouped = groupToolbarItems(prepared.items);
  for (qsizetype g = 0; g < grouped.size(); ++g) {
    auto* group = new QWidget(strip_);
    // Reads the first item, so groupToolbarItems must not return an empty group.
    const QString groupId = grouped[g].first().groupId.trimmed();
    if (!groupId.isEmpty())
      group->setObjectName(QStringLiteral("chat_agent_toolbar_group_") + groupId);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(metrics_.itemGap));
    for (const AgentToolbarItem& item : grouped[g])
      row->addWidget(buildItem(item, group), 0, Qt::AlignVCenter);
    // Settled group by group, so the strip's adjustSize below works with the groups' final sizes.
    row->activate();
    group->adjustSize();
    group->show();
    stripRow_->addWidget(group, 0, Qt::AlignVCenter);
    // Space goes between groups only: three groups get two gaps, and the strip ends without one.
    if (g + 1 < grouped.size()) stripRow_->addSpacing(int(metrics_.groupGap));
    groups_.append(group);
  }
  stripRow_->activate();
  strip_->adjustSize();
  // At least the row height, or more when a large font makes an item taller; the scroll area does
  // not take on the strip's height by itself.
  scroll_->setFixedHeight(int(std::ceil(std::max<qreal>(metrics_.rowHeight, strip_->height()))));
  // Shown only once its height is set, and the layouts above settled now: shown first, or left
  // to the posted layout requests (one turn of the event loop per parent), the composer is laid
  // out at the row's former height and settles later, moving the row under the pointer.
  show();
  if (host) host->show();
  for (QWidget* w = this; w; w = w->parentWidget())
    if (QLayout* layout = w->layout()) layout->activate();
}

QWidget* AgentToolbarRow::buildItem(const AgentToolbarItem& item, QWidget* parent) {
  if (item.kind == u"progress") return buildProgress(item, parent);
  auto* button = new ToolbarItemButton(item, metrics_, codex_, parent);
  // Qt emits released before clicked. As scheduleRebuild only queues, the click is still delivered
  // to this button before the held snapshot replaces it.
  connect(button, &QAbstractButton::released, this, [this] {
    if (!rebuildHeld_) return;
    rebuildHeld_ = false;
    scheduleRebuild();
  });
  if (button->isSelect()) {
    connect(button, &QAbstractButton::clicked, this, [this, button] { openSelect(button); });
  } else {
    // The item is captured as it was built, while the snapshot is read at the click. Both are
    // copied into the coroutine, which may outlast the button.
    connect(button, &QAbstractButton::clicked, this, [this, item] {
      if (!snapshot_) return;
      auto run = performToolbarClientAction(c_, this, *snapshot_, item);
      Q_UNUSED(run);
    });
  }
  return button;
}

QWidget* AgentToolbarRow::buildProgress(const AgentToolbarItem& item, QWidget* parent) {
  const theme::Theme& t = core::themeOf(this);
  const ToolbarColors colors = toolbarVariantColors(t, item.variant, false);
  im::ImService* im = c_.chatService();
  const bool busy = im && (im->agentOutputStates().contains(c_.sessionId().trimmed()) ||
                           im->hasStreamingAgentReply(c_.sessionId().trimmed()));
  // Relies on snapshot_ being set, which rebuild has made sure of before it builds any item. The
  // value is fixed in the tap action below, so a change of busy needs a new ring.
  const bool blocked = isCompactBlocked(item, *snapshot_, busy);
  const bool inactive = blocked || item.disabled;
  const QString center = progressCenterText(item.centerText, item.percent);
  const std::optional<std::chrono::milliseconds> window = rateLimitWindowOf(item);
  const std::optional<QDateTime> reset =
      window ? parseResetTime(item.progressDetail) : std::nullopt;
  // The timed ring needs both a known window length and a reset time that could be parsed; lacking
  // either, the plain ring shows only the percentage and the centre text.
  CountdownRing* ring = reset ? new TimedUsageRing(center, item.percent, colors.foreground,
                                                   metrics_.rowHeight, *reset, *window, parent)
                              : new CountdownRing(center, item.percent, colors.foreground,
                                                  metrics_.rowHeight, parent);
  ring->setObjectName(QStringLiteral("chat_agent_toolbar_item_") + item.itemId);
  ring->setDisabledRing(inactive);
  if (!item.tooltip.trimmed().isEmpty()) ring->setToolTip(item.tooltip.trimmed());
  const QColor color = colors.foreground;
  ring->setTapAction([this, item, color, blocked] {
    if (!snapshot_) return;
    auto run = handleToolbarProgressTap(c_, this, *snapshot_, item, color, blocked);
    Q_UNUSED(run);
  });
  return ring;
}

void AgentToolbarRow::openSelect(ToolbarItemButton* button) {
  if (!snapshot_ || button->isInactive()) return;
  // Copies, because a rebuild may delete the button while the sheet or menu is still open. The
  // pick then goes out with the snapshot the choice was made from, or nowhere if the controller is
  // gone.
  const AgentToolbarItem item = button->item();
  const AgentToolbarSnapshot snapshot = *snapshot_;
  const QList<agentrun::AgentToolbarOption> options = orderedSelectOptions(item);
  QPointer<ChatController> controller(&c_);
  auto pick = [controller, snapshot, item](const QString& optionId) {
    if (controller) handleToolbarOptionSelected(*controller, snapshot, item, optionId);
  };
  // From this many options on, the searchable sheet is used instead of a menu.
  if (options.size() >= kSelectSheetMinOptions) {
    QList<ToolbarSelectOption> entries;
    for (const agentrun::AgentToolbarOption& option : options)
      entries.append({option.optionId, option.label, option.disabled});
    showToolbarSelectSheet(this, item.value, pick, entries, selectSheetTitle(item));
    return;
  }
  if (menu_) return;
  const theme::Theme& t = core::themeOf(this);
  const ToolbarColors colors = toolbarVariantColors(t, item.variant, item.selected);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("chat_agent_toolbar_menu_") + item.itemId);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (!item.tooltip.trimmed().isEmpty()) menu->setToolTip(item.tooltip.trimmed());
  // Each arg call fills the lowest numbered marker left, so the values must stay in the order of
  // %1 to %8. HexArgb keeps the alpha, which the highlight colour needs at an opacity of 0.10.
  menu->setStyleSheet(
      QStringLiteral("QMenu { background: %1; border-radius: 12px; padding: 4px; }"
                     "QMenu::item { min-height: %2px; min-width: %3px; max-width: %4px;"
                     " padding: 0 12px; font-size: %5px; color: %6; }"
                     "QMenu::item:selected { background: %7; }"
                     "QMenu::item:disabled { color: %8; }")
          .arg(t.colors.surface.name(QColor::HexArgb))
          .arg(int(metrics_.menuItemHeight))
          .arg(int(metrics_.menuMinWidth))
          .arg(int(metrics_.menuMaxWidth))
          .arg(qRound(metrics_.menuFontSize))
          .arg(t.colors.onSurface.name(QColor::HexArgb))
          .arg(theme::withOpacity(colors.foreground, 0.10).name(QColor::HexArgb))
          .arg(toolbarDisabledColor(t).name(QColor::HexArgb)));
  for (const agentrun::AgentToolbarOption& option : options) {
    const bool current = isCurrentOption(item, option);
    const QString glyph = glyphOf(current ? 0xF635 : 0xEF53);
    QAction* action = menu->addAction(option.label);
    action->setData(option.optionId);
    action->setEnabled(!option.disabled);
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    {
      // The painter has a block of its own so that it has finished with the pixmap before the icon
      // takes it.
      QPainter p(&icon);
      p.setFont(theme::iconFont(16));
      p.setPen(option.disabled ? toolbarDisabledColor(t)
               : current       ? colors.foreground
                               : theme::withOpacity(t.palette.secondaryText, 0.52));
      p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
    }
    action->setIcon(QIcon(icon));
    if (current) {
      QFont font = action->font();
      font.setWeight(QFont::DemiBold);
      action->setFont(font);
    }
    // The id is captured by value, since the options list is gone by the time the menu is used.
    connect(action, &QAction::triggered, this, [pick, id = option.optionId] { pick(id); });
  }
  menu_ = menu;
  // popup returns at once, unlike exec, so the menu is on the heap and deletes itself when closed.
  // It opens at the button's lower left corner.
  menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

} // namespace yorb::chat
