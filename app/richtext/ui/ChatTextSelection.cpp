/*
 * Runs one text selection over many separately painted flows below a root widget. An event filter
 * on the root and its descendants receives presses, moves, keys and focus changes; a press or
 * double click collects the flows anew and turns the pointer into a Point, a flow index with a
 * character position. The anchor and focus points are stored, and apply() hands each flow its
 * share of the range and reports a changed status. Points are indexes into flows_, so a selection
 * has a meaning only together with the list it was made from.
 */
#include "richtext/ui/ChatTextSelection.h"

#include "core/i18n/Translations.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ChatMarkdownTextFlow.h"
#include "richtext/ui/ChatMarkdownAstView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace yorb::richtext {

void appendSelectableFlowsOf(QWidget* widget, QList<SelectableFlow>& out) {
  // isHidden() asks about this widget alone, so content under a parent not shown yet still counts.
  if (!widget || widget->isHidden()) return;
  // A source lists the widgets inside it itself; going on into its children would list their flows
  // twice.
  if (const auto* source = dynamic_cast<const SelectableFlowSource*>(widget)) {
    source->appendSelectableFlows(out);
    return;
  }
  // The order of children() becomes the reading order. Popups and dialogs parented here are
  // windows of their own and stay out.
  for (QObject* child : widget->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
      appendSelectableFlowsOf(w, out);
}

// Clears the selection when a press lands outside its root (a click elsewhere in the window or
// in another window of the application). It listens only while there is a selection, so the many
// messages of a chat do not each look at every event.
class ChatTextSelectionArea::OutsidePress : public QObject {
public:
  OutsidePress(QWidget* root, std::function<void()> onOutside)
      : QObject(root), root_(root), onOutside_(std::move(onOutside)) {}

  void setActive(bool active) {
    // apply() calls this at every step of a drag, so an unchanged state returns before touching
    // the application's filters.
    if (active == active_) return;
    active_ = active;
    if (active)
      qApp->installEventFilter(this);
    else
      qApp->removeEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // A press also passes through objects that are no widgets, such as the native window; these
    // are ignored. One on the root or inside it is left to press(). The event is never consumed,
    // so the click still does its work elsewhere.
    if (w && w != root_ && !root_->isAncestorOf(w)) onOutside_();
    return false;
  }

private:
  QWidget* root_;
  std::function<void()> onOutside_;
  bool active_ = false;
};

ChatTextSelectionArea::ChatTextSelectionArea(QWidget* root, bool enabled)
    : QObject(root), root_(root), enabled_(enabled) {
  watch(root_);
  root_->setFocusPolicy(enabled ? Qt::ClickFocus : Qt::NoFocus);
  outside_ = new OutsidePress(root_, [this] {
    if (caret_) clearSelection();
  });
}

ChatTextSelectionArea::~ChatTextSelectionArea() = default;

void ChatTextSelectionArea::watch(QWidget* widget) {
  widget->installEventFilter(this);
  // Covers descendants at every depth; those added later arrive through ChildAdded. Installing the
  // filter twice on a widget does not make it run twice.
  for (QWidget* child : widget->findChildren<QWidget*>())
    child->installEventFilter(this);
}

void ChatTextSelectionArea::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  root_->setFocusPolicy(enabled ? Qt::ClickFocus : Qt::NoFocus);
  if (!enabled) clearSelection();
}

void ChatTextSelectionArea::collectFlows() {
  flows_.clear();
  appendSelectableFlowsOf(root_, flows_);
}

QRectF ChatTextSelectionArea::flowRect(const SelectableFlow& f) const {
  if (!f.owner || !f.flow) return {};
  const QPointF at = f.owner->mapTo(root_, f.origin);
  QRectF r(at, QSizeF(std::max<qreal>(0, f.flow->laidOutWidth()), f.flow->height()));
  // A flow 500 wide shown through an opening 300 wide can be hit only in those 300.
  if (!f.visible.isEmpty())
    r = r.intersected(f.visible.translated(f.owner->mapTo(root_, QPointF(0, 0))));
  return r;
}

ChatTextSelectionArea::Point ChatTextSelectionArea::hitAt(QPointF point) const {
  for (int i = 0; i < flows_.size(); ++i) {
    const QRectF r = flowRect(flows_[i]);
    if (!r.contains(point)) continue;
    // Measured from the flow's origin rather than its visible rectangle, so the offset is right
    // for text scrolled partly out of view.
    const QPointF local = point - flows_[i].owner->mapTo(root_, flows_[i].origin);
    return {i, flows_[i].flow->positionAt(local)};
  }
  return {};
}

ChatTextSelectionArea::Point ChatTextSelectionArea::nearestAt(QPointF point) const {
  if (const Point hit = hitAt(point); hit.flow >= 0) return hit;
  // The last flow (in reading order) that starts above the point: past its end or beside it.
  int best = -1;
  // With tops at 0, 40 and 80 a point at 60 picks the second flow, and a point above them all
  // falls to the start of the first. Of flows with the same top the last one wins.
  for (int i = 0; i < flows_.size(); ++i)
    if (flows_[i].owner && flowRect(flows_[i]).top() <= point.y()) best = i;
  if (best < 0) return flows_.isEmpty() ? Point{} : Point{0, 0};
  const SelectableFlow& f = flows_[best];
  const QRectF r = flowRect(f);
  const QPointF origin = f.owner->mapTo(root_, f.origin);
  QPointF local = point - origin;
  // Only x is pulled into the flow, one pixel short of its right edge. The inner max keeps the
  // upper bound from dropping below the lower one for a flow narrower than a pixel, which
  // std::clamp does not allow.
  local.setX(std::clamp(point.x(), r.left(), std::max(r.left(), r.right() - 1)) - origin.x());
  return {best, f.flow->positionAt(local)};
}

bool ChatTextSelectionArea::overLink(QWidget* widget, QPointF local) const {
  const auto* view = qobject_cast<const ChatMarkdownAstView*>(widget);
  return view && !view->linkAt(local).isEmpty();
}

TextSelectionStatus ChatTextSelectionArea::status() const {
  if (!caret_) return TextSelectionStatus::none;
  return hasSelection() ? TextSelectionStatus::uncollapsed : TextSelectionStatus::collapsed;
}

// A caret whose range yields no text counts as collapsed, even if its two ends lie in different
// flows.
bool ChatTextSelectionArea::hasSelection() const {
  return caret_ && !selectedText().isEmpty();
}

QString ChatTextSelectionArea::selectedText() const {
  if (!caret_ || anchor_.flow < 0 || focus_.flow < 0) return {};
  Point from = anchor_;
  Point to = focus_;
  // A drag may run backwards: anchor (2, 5) and focus (1, 9) are read as (1, 9) to (2, 5). The
  // members keep their order, so the drag can turn round its anchor.
  if (std::pair(to.flow, to.position) < std::pair(from.flow, from.position)) std::swap(from, to);
  QString out;
  for (int i = from.flow; i <= to.flow && i < flows_.size(); ++i) {
    const SelectableFlow& f = flows_[i];
    if (!f.owner) continue;
    const int start = i == from.flow ? from.position : 0;
    const int end = i == to.flow ? to.position : f.flow->length();
    QString piece = f.flow->textBetween(start, end);
    // A block's own closing break (a code block's last line) is the break between blocks.
    if (end == f.flow->length() && piece.endsWith(u'\n')) piece.chop(1);
    if (piece.isEmpty()) continue;
    // Breaks go only between pieces that have text. A code flow "x = 1" with its closing break,
    // followed by "Done", copies as two lines with no blank one between them.
    if (!out.isEmpty() && !f.continuesPrevious) out += u'\n';
    out += piece;
  }
  return out;
}

void ChatTextSelectionArea::apply() {
  const QColor background = core::themeOf(root_).selection();
  Point from = anchor_;
  Point to = focus_;
  if (std::pair(to.flow, to.position) < std::pair(from.flow, from.position)) std::swap(from, to);
  for (int i = 0; i < flows_.size(); ++i) {
    const SelectableFlow& f = flows_[i];
    if (!f.owner) continue;
    // Flows outside the range get 0 to 0, which removes what an earlier range left there.
    int start = 0;
    int end = 0;
    if (caret_ && from.flow >= 0 && i >= from.flow && i <= to.flow) {
      start = i == from.flow ? from.position : 0;
      end = i == to.flow ? to.position : f.flow->length();
    }
    // Only flows whose part of the range changed are set and repainted, which keeps a drag over
    // long content cheap.
    if (f.flow->selection() != std::pair(std::min(start, end), std::max(start, end))) {
      f.flow->setSelection(start, end, background);
      f.owner->update();
    }
  }
  outside_->setActive(caret_);
  const TextSelectionStatus now = status();
  if (now != last_) {
    last_ = now;
    emit statusChanged(now);
  }
}

void ChatTextSelectionArea::setSelection(Point anchor, Point focus, bool caret) {
  anchor_ = anchor;
  focus_ = focus;
  caret_ = caret;
  apply();
}

void ChatTextSelectionArea::selectAll() {
  if (!enabled_) return;
  collectFlows();
  if (flows_.isEmpty()) return;
  setSelection({0, 0}, {int(flows_.size()) - 1, flows_.back().flow->length()}, true);
}

void ChatTextSelectionArea::clearSelection() {
  // Ends a drag too; a further move would otherwise build a new range from the reset anchor.
  dragging_ = false;
  setSelection({}, {}, false);
}

void ChatTextSelectionArea::copySelection() const {
  const QString text = selectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void ChatTextSelectionArea::showMenu(QPoint globalPos) {
  auto* menu = new QMenu(root_);
  // popup() returns at once, so the menu has to outlive this call and delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copy = menu->addAction(i18n::tr(u"common_copy"), this, [this] { copySelection(); });
  copy->setEnabled(hasSelection());
  menu->addAction(i18n::tr(u"common_select_all"), this, [this] { selectAll(); });
  menu->popup(globalPos);
}

bool ChatTextSelectionArea::press(QWidget* widget, QMouseEvent* event) {
  collectFlows();
  // Events come from whichever child lies under the pointer, so the global position is mapped to
  // the root, where the flow rectangles are measured.
  const QPointF at = root_->mapFromGlobal(event->globalPosition());
  const Point hit = hitAt(at);
  if (hit.flow < 0 || widget != flows_[hit.flow].owner || overLink(widget, event->position())) {
    // Not on text (on a picture or a button in it, or on a link, which opens as a tap does):
    // the press is the message's.
    if (caret_) clearSelection();
    return false;
  }
  // Shift moves only the focus: with the anchor at (0, 3) a click at (2, 1) selects from there,
  // and the next click with Shift starts from (0, 3) again.
  const bool extend = (event->modifiers() & Qt::ShiftModifier) && caret_;
  setSelection(extend ? anchor_ : hit, hit, true);
  dragging_ = true;
  root_->setFocus(Qt::MouseFocusReason);
  return true;
}

bool ChatTextSelectionArea::doubleClick(QWidget* widget, QMouseEvent* event) {
  collectFlows();
  const Point hit = hitAt(root_->mapFromGlobal(event->globalPosition()));
  if (hit.flow < 0 || widget != flows_[hit.flow].owner) return false;
  const auto [start, end] = flows_[hit.flow].flow->wordAt(hit.position);
  setSelection({hit.flow, start}, {hit.flow, end}, true);
  root_->setFocus(Qt::MouseFocusReason);
  return true;
}

bool ChatTextSelectionArea::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  switch (event->type()) {
  case QEvent::ChildAdded:
    // Content built again (a theme change) takes part as the first did.
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
      watch(child);
    return false;
  case QEvent::MouseButtonPress: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!enabled_) return false;
    if (mouse->button() == Qt::RightButton) {
      // Over the selection the press only brings the text's menu: nothing else may take the
      // focus (and with it the selection) first.
      return hasSelection() && hitAt(root_->mapFromGlobal(mouse->globalPosition())).flow >= 0;
    }
    if (mouse->button() != Qt::LeftButton) return false;
    return press(widget, mouse);
  }
  case QEvent::MouseMove: {
    if (!dragging_) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // flows_ is not collected again here, because anchor_ is an index into the list the press
    // made. The pointer may leave the root, and nearestAt() still finds a place.
    focus_ = nearestAt(root_->mapFromGlobal(mouse->globalPosition()));
    apply();
    return true;
  }
  case QEvent::MouseButtonRelease:
    // Taken only while a drag runs, matching the press that was held back.
    if (!dragging_) return false;
    dragging_ = false;
    return true;
  case QEvent::MouseButtonDblClick: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!enabled_ || mouse->button() != Qt::LeftButton) return false;
    return doubleClick(widget, mouse);
  }
  case QEvent::ContextMenu: {
    // Over a selection the text's own menu (unless the message's menu copies it); elsewhere the
    // message's.
    if (!enabled_ || menuHandedOn_ || !hasSelection()) return false;
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    if (hitAt(root_->mapFromGlobal(QPointF(menuEvent->globalPos()))).flow < 0) return false;
    showMenu(menuEvent->globalPos());
    return true;
  }
  case QEvent::ShortcutOverride: {
    // Copy and select all are the selection's, before any shortcut of the window.
    auto* key = static_cast<QKeyEvent*>(event);
    if (enabled_ && widget == root_ &&
        (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))) {
      // Accepting makes Qt send the key on as a KeyPress, handled below, instead of firing a
      // window shortcut.
      key->accept();
      return true;
    }
    return false;
  }
  case QEvent::KeyPress: {
    if (!enabled_ || widget != root_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy)) {
      copySelection();
      return true;
    }
    if (key->matches(QKeySequence::SelectAll)) {
      selectAll();
      return true;
    }
    return false;
  }
  case QEvent::FocusOut: {
    // The menu and a switch to another window keep the selection.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (widget == root_ && reason != Qt::PopupFocusReason &&
        reason != Qt::ActiveWindowFocusReason && caret_)
      clearSelection();
    return false;
  }
  default:
    return false;
  }
}

} // namespace yorb::richtext
