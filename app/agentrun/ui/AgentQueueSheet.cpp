/*
 * Shows a session's queued events in a bottom sheet where they can be held, edited, deleted,
 * reordered and merged. The service owns the queue: the sheet's actions go to it, and rebuild()
 * redraws the rows when its queues change. A row keeps a copy of its event and passes clicks and
 * mouse moves to the sheet. A long press leads to beginDrag(), dragMove() and endDrag(), which
 * share the dragged id, the lit gap, the merge target and the last position. A drop then ends in a
 * merge, a reorder or no change.
 */
#include "agentrun/ui/AgentQueueSheet.h"

#include "agentrun/AgentQueueSheetRules.h"
#include "core/async/TimerSource.h"
#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/toast/ToastSink.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/LabelTextColour.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/RootDialog.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace yorb::agentrun {

namespace {

// Also the width the drag card assumes when it has no parent.
constexpr int kSheetMaxWidth = 480;
// Used both to build the scrolled sheet and to refit it to the window, so the two limits agree.
constexpr qreal kSheetHeightFraction = 0.75;
constexpr int kAnimationMs = 80;
// Material Icons glyphs the application's icon table does not name.
constexpr char16_t kPauseGlyph = 0xE034;

QString glyphOf(theme::AppIcon icon) {
  return theme::iconGlyph(icon);
}

// The animation writes through the raw pointer, so level must live as long as owner; the callers
// pass a member of the owner itself. As owner's child the animation is deleted with it.
QVariantAnimation* levelAnimation(QWidget* owner, qreal* level) {
  auto* animation = new QVariantAnimation(owner);
  animation->setDuration(kAnimationMs);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                   [owner, level](const QVariant& v) {
                     *level = v.toReal();
                     owner->update();
                   });
  return animation;
}

// Callers pass the present level as the start, so a change of mind halfway does not jump: a gap at
// 0.4 that goes dark runs from 0.4 to 0.
void animateTo(QVariantAnimation* animation, qreal from, qreal to) {
  animation->stop();
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->start();
}

// Joins the state, the position and, for a held event, a badge. The reason "editing" has its own
// badge; the others, an empty one included, share the general one.
QString secondLineOf(const AgentQueueEvent& event) {
  QString text = event.state + QStringLiteral("  ") + queuePositionLabel(event);
  if (event.held)
    text +=
        QStringLiteral("  ") + i18n::tr(event.heldReason == u"editing" ? u"chat_queue_editing_badge"
                                                                       : u"chat_queue_held_badge");
  return text;
}

void styleLabel(QLabel* label, const theme::TextStyle& style, const QColor& color) {
  label->setFont(theme::fontFor(style));
  core::setLabelTextColour(label, color);
}

// Sizes the sheet for the window: at most 480 wide, the panel at most 0.75 of its height.
class QueueSheetHolder : public QWidget, public core::WindowFitting {
public:
  explicit QueueSheetHolder(core::BottomSheetPanel* panel) : panel_(panel) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The stretches on both sides centre the panel when the window is wider than it.
    row->addStretch();
    row->addWidget(panel);
    row->addStretch();
    panel->setMaximumWidth(kSheetMaxWidth);
    panel->setMinimumWidth(0);
  }

  // A window of 1000 by 800 gives a panel 480 wide and at most 600 high; one 360 wide gives the
  // panel its full 360. The layouts are invalidated last because they may still hold sizes for the
  // earlier width.
  void fitWindow(QSize window) override {
    const int width = qMin(window.width(), kSheetMaxWidth);
    panel_->setFixedWidth(width);
    panel_->fitWindow(QSize(width, int(window.height() * kSheetHeightFraction)));
    core::invalidateLayouts(this);
  }

  // The width is already fixed by fitWindow(), so the height is taken from the panel's size hint
  // instead of being negotiated again.
  bool hasHeightForWidth() const override { return false; }
  QSize sizeHint() const override { return {panel_->width(), panel_->sizeHint().height()}; }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Beside the panel is the barrier: a press there dismisses the sheet.
    if (!panel_->geometry().contains(event->position().toPoint())) {
      if (auto* route = qobject_cast<core::ModalRoute*>(parentWidget())) route->dismiss();
      return;
    }
    QWidget::mousePressEvent(event);
  }

private:
  core::BottomSheetPanel* panel_;
};

} // namespace

// ---- QueueIconButton -------------------------------------------------------------------------

QueueIconButton::QueueIconButton(QString glyph, const QString& label, qreal iconSize,
                                 QWidget* parent)
    : QAbstractButton(parent), glyph_(std::move(glyph)), iconSize_(iconSize) {
  // The button draws nothing but a glyph, so this label is its one readable name. setGlyph()
  // replaces both together, as the hold button changes its meaning with its glyph.
  setToolTip(label);
  setAccessibleName(label);
  setFixedSize(34, 34);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void QueueIconButton::setGlyph(const QString& glyph, const QString& label) {
  glyph_ = glyph;
  setToolTip(label);
  setAccessibleName(label);
  update();
}

void QueueIconButton::setAccent(const QColor& color) {
  accent_ = color;
  update();
}

void QueueIconButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void QueueIconButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void QueueIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // A press shows twice as strong as a hover; a disabled button shows neither.
  if (isEnabled() && (hovered_ || isDown())) {
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.onSurface, isDown() ? 0.12 : 0.06));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  // Disabled is tested before the accent, so a delete button that cannot be used is grey and not
  // in the error colour.
  const QColor color = !isEnabled()        ? theme::withOpacity(t.colors.onSurface, 0.38)
                       : accent_.isValid() ? accent_
                                           : t.colors.onSurfaceVariant;
  p.setFont(theme::iconFont(iconSize_));
  p.setPen(color);
  p.drawText(QRectF(rect()), Qt::AlignCenter, glyph_);
}

// ---- QueueSortGap ----------------------------------------------------------------------------

QueueSortGap::QueueSortGap(int index, QWidget* parent) : QWidget(parent), index_(index) {
  // The index is the gap's place in the list and stays the same for the widget's life: gap 0 lies
  // above the first row, and with n rows gap n lies below the last.
  setObjectName(QStringLiteral("queue_sort_gap_%1").arg(index));
  // The height is fixed and just the line inside it grows, so lighting a gap does not move the
  // rows during a drag.
  setFixedHeight(14);
  animation_ = levelAnimation(this, &level_);
}

void QueueSortGap::setLit(bool lit) {
  // Without this check, repeated calls with the same value would restart the animation.
  if (lit == lit_) return;
  lit_ = lit;
  animateTo(animation_, level_, lit ? 1.0 : 0.0);
}

void QueueSortGap::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // From 1 px dark to 3 px lit; halfway, at level 0.5, the line is 2 px.
  const qreal thickness = 1 + 2 * level_;
  const QColor idle = theme::withOpacity(t.colors.onSurface, 0.14);
  const QColor lit = t.colors.primary;
  // Alpha is blended as well, because the idle colour is translucent: with an opaque primary,
  // level 0.5 gives 0.14 + 0.86 * 0.5 = 0.57.
  const QColor color = QColor::fromRgbF(idle.redF() + (lit.redF() - idle.redF()) * level_,
                                        idle.greenF() + (lit.greenF() - idle.greenF()) * level_,
                                        idle.blueF() + (lit.blueF() - idle.blueF()) * level_,
                                        idle.alphaF() + (lit.alphaF() - idle.alphaF()) * level_);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawRoundedRect(QRectF(16, (height() - thickness) / 2.0, width() - 32, thickness),
                    thickness / 2, thickness / 2);
}

// ---- QueueRow --------------------------------------------------------------------------------

QueueRow::QueueRow(AgentQueueSheet& sheet, const AgentQueueEvent& event, QWidget* parent)
    : QWidget(parent), sheet_(sheet) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 10, 6);
  row->setSpacing(2);
  auto* texts = new QVBoxLayout();
  texts->setContentsMargins(0, 0, 8, 0);
  texts->setSpacing(2);
  first_ = new core::ElidedLabel(
      {}, [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.colors.onSurface); },
      this);
  second_ = new core::ElidedLabel(
      {},
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.colors.onSurfaceVariant); },
      this);
  texts->addWidget(first_);
  texts->addWidget(second_);
  row->addLayout(texts, 1);
  // Starts without glyph or label; setEvent() at the end of the constructor supplies them.
  hold_ = new QueueIconButton({}, {}, 20, this);
  edit_ =
      new QueueIconButton(glyphOf(theme::AppIcon::edit), i18n::tr(u"chat_queue_edit"), 18, this);
  delete_ = new QueueIconButton(glyphOf(theme::AppIcon::deleteForever),
                                i18n::tr(u"chat_queue_delete"), 19, this);
  row->addWidget(hold_);
  row->addWidget(edit_);
  row->addWidget(delete_);
  // The handlers read event_ at the time of the click, so after a rebuild they act on the row's
  // newest event and not on the one it was made with.
  connect(hold_, &QAbstractButton::clicked, this, [this] { sheet_.toggleHold(event_); });
  connect(edit_, &QAbstractButton::clicked, this, [this] { sheet_.startEdit(event_); });
  connect(delete_, &QAbstractButton::clicked, this, [this] { sheet_.cancelEvent(event_); });
  mergeAnimation_ = levelAnimation(this, &mergeLevel_);
  setMinimumHeight(52);
  // Must stay last: it fills the labels and buttons created above.
  setEvent(event);
}

// Also called by rebuild() for a row whose event is still queued, so whatever depends on the event
// has to be set here and not in the constructor.
void QueueRow::setEvent(const AgentQueueEvent& event) {
  event_ = event;
  setObjectName(QStringLiteral("queue_row_") + event.eventId);
  first_->setText(firstLine());
  second_->setText(secondLine());
  // Holding, editing and dragging need a placed event. Deleting has its own condition, so a row
  // can offer delete alone.
  const bool placed = isPlacedQueueEvent(event);
  hold_->setGlyph(event.held ? glyphOf(theme::AppIcon::playArrow) : QString(QChar(kPauseGlyph)),
                  i18n::tr(event.held ? u"chat_queue_resume" : u"chat_queue_hold"));
  hold_->setEnabled(placed);
  edit_->setEnabled(placed);
  delete_->setEnabled(event.canCancel());
  delete_->setAccent(core::themeOf(this).colors.error);
  setCursor(placed ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

QString QueueRow::firstLine() const {
  // One line: a merged event's line breaks show as spaces.
  return queueRowLabel(event_).simplified();
}

QString QueueRow::secondLine() const {
  return secondLineOf(event_);
}

void QueueRow::setMergeTarget(bool target) {
  if (target == mergeTarget_) return;
  mergeTarget_ = target;
  animateTo(mergeAnimation_, mergeLevel_, target ? 1.0 : 0.0);
}

void QueueRow::setPickedUp(bool picked) {
  if (!picked) {
    // The widget owns its effect, and setting null deletes it.
    setGraphicsEffect(nullptr);
    return;
  }
  // The row turns faint but keeps its place in the layout, so the boxes the drag is measured
  // against stay where they are.
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(0.25);
  setGraphicsEffect(effect);
}

void QueueRow::paintEvent(QPaintEvent*) {
  if (mergeLevel_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = core::themeOf(this);
  // Multiplies with the colours' own opacity: at level 0.5 the fill of 0.24 shows as 0.12.
  p.setOpacity(mergeLevel_);
  p.setBrush(theme::withOpacity(t.colors.primary, 0.24));
  p.setPen(QPen(theme::withOpacity(t.colors.primary, 0.9), 2));
  // Inset by 1 px, half the pen's width, so that the 2 px outline is not clipped at the widget's
  // edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}

void QueueRow::mousePressEvent(QMouseEvent* event) {
  // Other presses go to the base class, which ignores them and lets them travel on to the parent.
  if (event->button() != Qt::LeftButton || !isPlacedQueueEvent(event_)) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  pressed_ = true;
  // Tells this press from later ones. Press, release and press again within 500 ms gives serials
  // 1, 2 and 3: the first timer finds pressed_ set, but its 1 no longer matches, so the second
  // press has to last its own 500 ms.
  const quint64 serial = ++pressSerial_;
  const QPointF at = event->globalPosition();
  // Held for 500 ms without letting go: the drag starts where the press was.
  sheet_.timers().singleShot(AgentQueueSheet::kLongPressMs, this, [this, serial, at] {
    if (!pressed_ || serial != pressSerial_ || dragging_) return;
    // beginDrag() may refuse, for example when the event is no longer placed. The flag then stays
    // set until the release, and without an earlier drag's id dragMove() and endDrag() find no row
    // to move.
    dragging_ = true;
    sheet_.beginDrag(event_.eventId, at);
  });
}

void QueueRow::mouseMoveEvent(QMouseEvent* event) {
  // Moves before the long press is up neither start the drag nor call it off.
  if (dragging_) sheet_.dragMove(event->globalPosition());
  event->accept();
}

void QueueRow::mouseReleaseEvent(QMouseEvent* event) {
  pressed_ = false;
  // Makes a timer that is still pending stale.
  ++pressSerial_;
  if (dragging_) {
    // Cleared before endDrag(), whose calls to the service can lead to a rebuild.
    dragging_ = false;
    sheet_.endDrag(event->globalPosition());
  }
  event->accept();
}

// ---- QueueDragFeedback -----------------------------------------------------------------------

QueueDragFeedback::QueueDragFeedback(const QString& first, const QString& second, QWidget* parent)
    : QWidget(parent), first_(first), second_(second) {
  // The card lies under the pointer and must not take mouse events meant for the sheet.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const int screen = parent ? parent->width() : kSheetMaxWidth;
  // The card is the parent's width less 32, at most 448, and 24 is added for the shadow on both
  // sides: a parent 400 wide gives 392, one 800 wide gives 472. The height is 56 + 24 = 80.
  resize(qBound(0, screen - 32, 448) + 24, 56 + 24);
}

// Takes a position in the parent's coordinates and centres the card on it: 28 is half the card's
// height. At 472 wide, a pointer at (300, 200) puts the widget at (64, 160).
void QueueDragFeedback::follow(QPoint pos) {
  // The card lies 12 inside the widget, which leaves room for its shadow.
  move(pos.x() - width() / 2, pos.y() - 28 - 12);
  raise();
  show();
}

void QueueDragFeedback::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = core::themeOf(this);
  const QRectF card = QRectF(rect()).adjusted(12, 12, -12, -12);
  core::paintSoftShadow(p, card, 8, QColor(0, 0, 0, 60), 3, 10);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::withOpacity(t.colors.surface, 0.88));
  p.drawRoundedRect(card, 8, 8);
  const QRectF text = card.adjusted(16, 8, -16, -8);
  const theme::TextStyle firstStyle = t.text.bodyMedium;
  const theme::TextStyle secondStyle = t.text.bodySmall;
  p.setFont(theme::fontFor(firstStyle));
  const QFontMetricsF fm(p.font());
  p.setPen(t.colors.onSurface);
  p.drawText(QRectF(text.left(), text.top(), text.width(), fm.height()), Qt::AlignLeft,
             fm.elidedText(first_, Qt::ElideRight, text.width()));
  p.setFont(theme::fontFor(secondStyle));
  p.setPen(theme::withOpacity(t.colors.onSurfaceVariant, 0.8));
  // The second line starts 2 px below the first one's font height, so it moves along with the
  // theme's fonts.
  p.drawText(QRectF(text.left(), text.top() + fm.height() + 2, text.width(), text.height()),
             Qt::AlignLeft,
             QFontMetricsF(p.font()).elidedText(second_, Qt::ElideRight, text.width()));
}

// ---- AgentQueueSheet -------------------------------------------------------------------------

AgentQueueSheet::AgentQueueSheet(QueueEditStarter startEdit, im::ImService& service,
                                 QString sessionId, core::TimerSource* timers, QWidget* parent)
    : QWidget(parent), startEdit_(std::move(startEdit)), service_(&service),
      sessionId_(std::move(sessionId)), timers_(timers ? timers : &core::TimerSource::system()) {
  setObjectName(QStringLiteral("agent_queue_sheet"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setContentsMargins(20, 0, 12, 8);
  title_ = core::plainLabel({}, this);
  title_->setObjectName(QStringLiteral("queue_title"));
  styleLabel(title_, t.text.titleMedium.withSize(15).withWeight(600), t.colors.onSurface);
  clear_ = new QPushButton(i18n::tr(u"chat_queue_clear"), this);
  clear_->setObjectName(QStringLiteral("queue_clear"));
  clear_->setProperty("variant", QStringLiteral("text"));
  clear_->setFlat(true);
  clear_->setCursor(Qt::PointingHandCursor);
  connect(clear_, &QPushButton::clicked, this, [this] {
    // Clears without asking. The rows go when the service's change reaches rebuild().
    if (service_) service_->clearQueue(sessionId_);
  });
  header->addWidget(title_, 1);
  header->addWidget(clear_);
  column->addLayout(header);

  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  QPalette dividerPalette = divider->palette();
  dividerPalette.setColor(QPalette::Window, t.colors.outlineVariant);
  divider->setPalette(dividerPalette);
  column->addWidget(divider);

  list_ = new QWidget(this);
  list_->setObjectName(QStringLiteral("queue_list"));
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(0, 4, 0, 4);
  listColumn_->setSpacing(0);
  column->addWidget(list_);

  // The style sheet owns a label's own margins: the space around these lies in their boxes.
  const auto boxed = [this, column](QLabel* label, QMargins margins) {
    auto* box = new QWidget(this);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(margins);
    inner->addWidget(label);
    column->addWidget(box);
    return box;
  };
  empty_ = new QLabel(i18n::tr(u"chat_queue_empty"));
  empty_->setObjectName(QStringLiteral("queue_empty"));
  empty_->setAlignment(Qt::AlignCenter);
  styleLabel(empty_, t.text.bodyMedium, t.colors.onSurfaceVariant);
  emptyBox_ = boxed(empty_, QMargins(16, 32, 16, 32));

  hint_ = new QLabel(i18n::tr(u"chat_queue_sheet_hint"));
  hint_->setObjectName(QStringLiteral("queue_hint"));
  hint_->setWordWrap(true);
  styleLabel(hint_, t.text.bodySmall, t.colors.onSurfaceVariant);
  hintBox_ = boxed(hint_, QMargins(20, 6, 20, 4));

  // The notifier has to be kept: destroying it ends the subscription. Registering does not call
  // it, so the first rebuild() is made by hand, after the widgets it fills exist.
  queueNotifier_ = service.bindableAgentQueues().addNotifier([this] { rebuild(); });
  rebuild();
}

AgentQueueSheet::~AgentQueueSheet() {
  // The drag card is a child of the window and not of the sheet, so it would otherwise stay on
  // screen after the sheet is gone.
  if (feedback_) delete feedback_.data();
}

void AgentQueueSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown, the labels have their style's fonts and margins: measure the sheet again.
  if (core::ModalRoute* route = core::enclosingRoute(this)) route->layoutContent();
}

// Read afresh from the service on each call, in the sheet's order, and empty without a service.
// shown_ holds what the last rebuild displayed.
QList<AgentQueueEvent> AgentQueueSheet::currentEvents() const {
  if (!service_) return {};
  return sortQueueEventsForSheet(service_->queueEventsForSession(sessionId_));
}

// Makes the gaps up to index on demand. They are not removed again, so gaps_[i] has index i;
// rebuild() hides those it does not need.
QueueSortGap* AgentQueueSheet::gapAt(int index) {
  while (gaps_.size() <= index)
    gaps_.append(new QueueSortGap(int(gaps_.size()), list_));
  return gaps_[index];
}

void AgentQueueSheet::rebuild() {
  const QList<AgentQueueEvent> events = currentEvents();
  // Decides just the signal at the end; the widgets are refreshed either way.
  const bool changed = events != shown_;
  shown_ = events;
  title_->setText(i18n::tr(u"chat_queue_title") + QStringLiteral(" (") +
                  QString::number(events.size()) + u')');
  clear_->setEnabled(!events.isEmpty());
  emptyBox_->setVisible(events.isEmpty());
  hintBox_->setVisible(!events.isEmpty());
  list_->setVisible(!events.isEmpty());

  // Rows keep their widget (and a drag in progress) while their event stays.
  QSet<QString> present;
  // Deleting a layout item leaves its widget alive, so rows and gaps can be added again below in
  // the new order.
  while (listColumn_->count() > 0)
    delete listColumn_->takeAt(0);
  rowOrder_.clear();
  for (int i = 0; i < events.size(); ++i) {
    const AgentQueueEvent& event = events[i];
    present.insert(event.eventId);
    QueueRow* row = rows_.value(event.eventId);
    if (!row) {
      row = new QueueRow(*this, event, list_);
      rows_.insert(event.eventId, row);
    } else {
      row->setEvent(event);
    }
    QueueSortGap* gap = gapAt(i);
    // Gap i goes in before row i. Three events give gap 0, row, gap 1, row, gap 2, row and, after
    // the loop, gap 3.
    listColumn_->addWidget(gap);
    // Needed for a gap that an earlier, shorter list hid, and for one created after its parent was
    // shown.
    gap->show();
    listColumn_->addWidget(row);
    row->show();
    rowOrder_.append(row);
  }
  if (!events.isEmpty()) {
    QueueSortGap* last = gapAt(int(events.size()));
    listColumn_->addWidget(last);
    last->show();
  }
  // Two events use gaps 0 to 2, so hiding starts at 3. An empty list has no closing gap either and
  // hides from 0.
  for (qsizetype i = events.isEmpty() ? 0 : events.size() + 1; i < gaps_.size(); ++i)
    gaps_[i]->hide();
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (present.contains(it.key())) {
      ++it;
      continue;
    }
    // The dragged event has left the queue, so its card goes too. dragMove() and endDrag() then
    // find no row under that id.
    if (it.key() == dragged_) dropFeedback();
    it.value()->hide();
    // Not deleted at once: a click on this row's own button may be what led here, and its handler
    // would still be running.
    it.value()->deleteLater();
    it = rows_.erase(it);
  }
  if (!mergeTarget_.isEmpty() && !present.contains(mergeTarget_)) setMergeTarget({});
  // With two events left the valid gaps are 0 to 2; a lit gap 3 from a longer list is put out.
  setHoverGap(hoverGap_ < int(events.size()) + 1 ? hoverGap_ : -1);
  if (core::ModalRoute* route = core::enclosingRoute(this)) route->layoutContent();
  if (changed) Q_EMIT rowsChanged();
}

// Gives one entry per event in the same order, so that an index means the same in both lists. A
// row that is missing, hidden or without height gives none. The boxes are in global coordinates,
// like the mouse positions they are compared with.
QList<std::optional<QRectF>> AgentQueueSheet::rowBoxes(const QList<AgentQueueEvent>& events) const {
  QList<std::optional<QRectF>> boxes;
  for (const AgentQueueEvent& event : events) {
    const QueueRow* row = rows_.value(event.eventId);
    if (!row || !row->isVisible() || row->height() <= 0) {
      boxes.append(std::nullopt);
      continue;
    }
    boxes.append(QRectF(QPointF(row->mapToGlobal(QPoint(0, 0))), QSizeF(row->size())));
  }
  return boxes;
}

// A gap of -1 matches no index and puts out the lit one.
void AgentQueueSheet::setHoverGap(int gap) {
  if (gap == hoverGap_) return;
  hoverGap_ = gap;
  for (QueueSortGap* g : std::as_const(gaps_))
    g->setLit(g->index() == gap);
}

// An empty id clears the target.
void AgentQueueSheet::setMergeTarget(const QString& eventId) {
  if (eventId == mergeTarget_) return;
  mergeTarget_ = eventId;
  for (QueueRow* row : std::as_const(rows_))
    row->setMergeTarget(!eventId.isEmpty() && row->event().eventId == eventId);
}

void AgentQueueSheet::toggleHold(const AgentQueueEvent& event) {
  if (!service_ || !isPlacedQueueEvent(event)) return;
  // The result is not read here; the row shows the new state when the service's change triggers a
  // rebuild.
  core::Task<QueueOpResult> hold =
      service_->setEventHold(sessionId_, event.eventId, !event.held, QStringLiteral("manual"));
  Q_UNUSED(hold);
}

// Takes the event by value: the row it came from can be updated or deleted while the edit is being
// started.
core::Task<void> AgentQueueSheet::startEdit(AgentQueueEvent event) {
  co_await core::bindTo(this);
  if (!startEdit_ || !isPlacedQueueEvent(event)) co_return;
  core::Task<bool> started = startEdit_(event);
  const bool ok = co_await started;
  // The sheet stays open when the edit could not be started.
  if (ok && close_) close_();
}

void AgentQueueSheet::cancelEvent(const AgentQueueEvent& event) {
  if (service_ && event.canCancel()) service_->cancelQueuedEvent(sessionId_, event);
}

void AgentQueueSheet::beginDrag(const QString& eventId, QPointF global) {
  QueueRow* row = rows_.value(eventId);
  if (!row || !isPlacedQueueEvent(row->event())) return;
  dragged_ = eventId;
  // Forgets the previous drag, so a drop without a move in between uses the release point.
  lastDragPosition_.reset();
  row->setPickedUp(true);
  dropFeedback();
  // A child of the window, so the card can be drawn outside the sheet and its scroll area.
  QWidget* host = window();
  feedback_ = new QueueDragFeedback(row->firstLine(), row->secondLine(), host);
  feedback_->setObjectName(QStringLiteral("queue_drag_feedback_") + eventId);
  feedback_->follow(host->mapFromGlobal(global.toPoint()));
}

void AgentQueueSheet::dragMove(QPointF global) {
  QueueRow* row = rows_.value(dragged_);
  if (!row) return;
  lastDragPosition_ = global;
  if (feedback_) feedback_->follow(feedback_->parentWidget()->mapFromGlobal(global.toPoint()));
  // Events and boxes are taken together on every move, because the queue can change during a drag.
  const QList<AgentQueueEvent> events = currentEvents();
  const QueueRowBoxes boxes = rowBoxes(events);
  setMergeTarget(mergeTargetAt(events, boxes, row->event(), global));
  int from = -1;
  for (int i = 0; i < events.size(); ++i)
    if (events[i].eventId == dragged_) from = i;
  setHoverGap(hoverGapFor(boxes, from, global.y()));
}

void AgentQueueSheet::endDrag(QPointF global) {
  QueueRow* row = rows_.value(dragged_);
  // The row was looked up first; from here on a rebuild no longer treats this event as being
  // dragged.
  dragged_.clear();
  dropFeedback();
  // The event left the queue during the drag, or the drag was refused: clear the marks and change
  // nothing.
  if (!row) {
    setHoverGap(-1);
    setMergeTarget({});
    lastDragPosition_.reset();
    return;
  }
  row->setPickedUp(false);
  // A copy, because the calls below can lead to a rebuild that removes the row.
  const AgentQueueEvent dragged = row->event();
  const QList<AgentQueueEvent> events = currentEvents();
  const QueueRowBoxes boxes = rowBoxes(events);
  // The row under the drop that accepts the dragged event, if any.
  std::optional<int> target;
  for (int i = 0; i < events.size(); ++i)
    if (boxes[i] && boxes[i]->contains(global) && acceptsMerge(events[i], dragged)) target = i;
  // The release point finds the row under the drop, while the last move decides between merge and
  // reorder, so the drop follows the marks the user last saw.
  const QPointF position = lastDragPosition_.value_or(global);
  if (target) {
    // Over a row that would accept the event, the drop merges inside the merge zone and reorders
    // outside it.
    const bool merge = isInMergeZone(boxes[*target], position);
    if (merge) {
      setHoverGap(-1);
      setMergeTarget({});
      if (service_) {
        core::Task<void> merging =
            mergeQueueEvents(this, *service_, sessionId_, dragged, events[*target]);
        Q_UNUSED(merging);
      }
    } else {
      reorderByDrop(dragged, position);
    }
  } else {
    reorderByDrop(dragged, position);
    setMergeTarget({});
  }
  lastDragPosition_.reset();
}

void AgentQueueSheet::reorderByDrop(const AgentQueueEvent& dragged, QPointF position) {
  // Read before the next line clears it.
  int gap = hoverGap_;
  setHoverGap(-1);
  setMergeTarget({});
  const QList<AgentQueueEvent> events = currentEvents();
  int from = -1;
  for (int i = 0; i < events.size(); ++i)
    if (events[i].eventId == dragged.eventId) from = i;
  // With no gap lit, the drop's height picks one.
  if (gap < 0) gap = gapIndexAt(rowBoxes(events), position.y());
  // The gaps directly above and below the dragged row leave the order as it is: for row 2 these
  // are gaps 2 and 3. An event no longer in the list is not moved either.
  if (from < 0 || gap < 0 || gap == from || gap == from + 1) return;
  const std::optional<QStringList> ids = reorderedEventIds(events, gap, from);
  // The ids are in the sheet's order and are converted to the queue's before they are sent. The
  // rows themselves move at the next rebuild.
  if (ids && service_) service_->reorderQueue(sessionId_, queueOrderFromSheet(*ids));
}

void AgentQueueSheet::dropFeedback() {
  if (feedback_) {
    // Hidden at once, because deleteLater() takes effect only when the event loop gets to it.
    feedback_->hide();
    feedback_->deleteLater();
  }
  feedback_ = nullptr;
}

// Both events are copies from the time of the drop, since the queue may change while the question
// is open. After the dialog the steps need the service and these copies, not the sheet.
core::Task<void> mergeQueueEvents(const QWidget* context, im::ImService& service, QString sessionId,
                                  AgentQueueEvent dragged, AgentQueueEvent target) {
  co_await core::bindTo(&service);
  const i18n::TranslationParams params{{QStringLiteral("dragged"), mergeDialogName(dragged)},
                                       {QStringLiteral("target"), mergeDialogName(target)}};
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"chat_queue_merge");
  core::Task<bool> asking =
      core::showConfirmDialog(context, i18n::tr(u"chat_queue_merge_confirm", params),
                              i18n::tr(u"chat_queue_merge_title"), options);
  const bool confirmed = co_await asking;
  if (!confirmed) co_return;
  // The target takes the merged text before the dragged event is cancelled. If the edit fails,
  // both events are left in the queue; in the other order the dragged text would be lost.
  core::Task<QueueOpResult> editing =
      service.editQueuedEvent(sessionId, target.eventId, mergedQueueContent(dragged, target));
  const QueueOpResult result = co_await editing;
  if (!result.ok) {
    core::requestToast(i18n::tr(u"chat_queue_merge_failed"));
    co_return;
  }
  // A target that was held at the drop is held again with its former reason, or with "manual" if
  // it had none. This comes before the dragged event is cancelled.
  if (target.held) {
    const QString reason =
        target.heldReason.isEmpty() ? QStringLiteral("manual") : target.heldReason;
    core::Task<QueueOpResult> holding =
        service.setEventHold(sessionId, target.eventId, true, reason);
    Q_UNUSED(holding);
  }
  service.cancelQueuedEvent(sessionId, dragged);
}

AgentQueueSheet* showAgentQueueSheet(const QWidget* context, QueueEditStarter startEdit,
                                     im::ImService& service, const QString& sessionId,
                                     core::TimerSource* timers) {
  // Filled by the builder while openRootRoute() runs. The builder captures this function's locals
  // by reference, so it must not be called after the function returns.
  AgentQueueSheet* made = nullptr;
  core::DialogBuilder builder = [&](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* sheet = new AgentQueueSheet(startEdit, service, sessionId, timers);
    // The closer may run long after an edit was started, when the route can already be gone; the
    // QPointer then reads null and nothing happens.
    sheet->setCloser([route = QPointer<core::ModalRoute>(route)] {
      if (route) route->dismiss();
    });
    made = sheet;
    auto* scroll = core::makeVerticalScrollArea(sheet);
    // Viewport and sheet paint no background of their own, so the panel's shows through.
    scroll->viewport()->setAutoFillBackground(false);
    sheet->setAutoFillBackground(false);
    return new QueueSheetHolder(
        core::buildScrolledBottomSheet(route, scroll, kSheetHeightFraction));
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // Null when no route was opened.
  return route ? made : nullptr;
}

} // namespace yorb::agentrun
