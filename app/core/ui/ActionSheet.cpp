/*
 * Shows a list of actions, as a bottom sheet in a compact window and as a centred dialog
 * otherwise, and builds bottom sheets for other content too. showActionSheet() opens a route, a
 * clicked row pops it with its index, and the waiting coroutine then runs the callback at that
 * index. A sheet is nested: the panel paints the background and holds a frame limited in height,
 * which holds the body. A scroll area inside the body gets its height from fitWindow().
 */
#include "core/ui/ActionSheet.h"

#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace yorb::core {

namespace {

constexpr int kRowHeight = 52;
constexpr int kRowPadding = 20;
constexpr int kRowIcon = 22;
constexpr int kRowGap = 16;
constexpr int kListPadding = 12;
constexpr int kSheetPadding = 8;

// The rows of a list, one under another, closing `route` with the row's index when clicked.
QWidget* actionList(const QList<ActionSheetItem>& items, ModalRoute* route) {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("actionList"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int i = 0; i < items.size(); ++i) {
    auto* row = new ActionRow(items[i].icon, items[i].label);
    row->setColor(items[i].color);
    row->setEnabled(items[i].enabled);
    // `route` is also the context object, so the connection ends when the route is destroyed. `i`
    // is captured by value, as each row needs its own index.
    QObject::connect(row, &ActionRow::clicked, route, [route, i] { route->pop(i); });
    column->addWidget(row);
  }
  return list;
}

int contentHeight(const QWidget* content, int width) {
  // Wrapping content grows taller as it gets narrower, so its size hint alone would not give the
  // height at `width`.
  return content->hasHeightForWidth() ? content->heightForWidth(width)
                                      : content->sizeHint().height();
}

} // namespace

ActionRow::ActionRow(theme::AppIcon icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  // The label is kept as the button's text, where sizeHint() and paintEvent() read it back.
  setText(label);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

QSize ActionRow::sizeHint() const {
  const theme::Theme& t = themeOf(this);
  const QFontMetrics fm(t.font(t.text.bodyLarge));
  // Padding, icon and gap take 78 px, so a label 100 px wide asks for 178 x 52.
  return {2 * kRowPadding + kRowIcon + kRowGap + fm.horizontalAdvance(text()), kRowHeight};
}

void ActionRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ActionRow::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void ActionRow::keyPressEvent(QKeyEvent* event) {
  // Handled here so that Return and the keypad's Enter choose the row whatever the base class does
  // with them; the other keys go on to it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void ActionRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  const theme::Theme& t = themeOf(this);
  if (isEnabled() && (isDown() || hovered_ || hasFocus())) {
    // A pressed row gets the stronger tint; hover and keyboard focus share the weaker one, and a
    // disabled row gets none.
    const qreal opacity = isDown() ? 0.12 : 0.06;
    p.fillRect(rect(), theme::withOpacity(t.colors.onSurface, opacity));
  }
  const Mirror m(this);
  const QRectF icon(kRowPadding, (height() - kRowIcon) / 2.0, kRowIcon, kRowIcon);
  // Set after the background and before the icon, so that icon and label of a disabled row fade
  // together.
  if (!isEnabled()) p.setOpacity(0.38);
  paintIcon(p, m.rect(icon), icon_, kRowIcon,
            color_.isValid() ? color_ : t.colors.onSurfaceVariant);
  const theme::TextStyle style = t.text.bodyLarge;
  p.setFont(t.font(style));
  p.setPen(color_.isValid() ? color_ : style.color);
  // In a row 400 px wide the icon ends at 42, so the label starts at 58 and is 322 wide, which
  // leaves the padding of 20 at the far end. Longer text is elided to that width.
  const QRectF label(icon.right() + kRowGap, 0, width() - icon.right() - kRowGap - kRowPadding,
                     height());
  p.drawText(m.rect(label), Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
}

BottomSheetPanel::BottomSheetPanel(QWidget* content, QScrollArea* scroll, QWidget* parent)
    : QWidget(parent), content_(content), scroll_(scroll) {
  // The panel paints its own background from the theme, so it has to repaint when the theme
  // changes.
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

// Fits the sheet to a window of the given size. The panel is bounded in any case; a scroll area,
// if there is one, gets the height of its content or the room the rest of the sheet leaves,
// whichever is smaller.
void BottomSheetPanel::fitWindow(QSize window) {
  setMaximumHeight(window.height());
  if (scroll_ && scroll_->widget() && layout()) {
    const int width = qMin(window.width(), 640);
    // Flattened first, so that the height measured below is that of everything except the list.
    scroll_->setFixedHeight(0);
    // Layouts cache their size hints and must forget the old list height before they are measured.
    invalidateLayouts(this);
    const int chrome = layoutHeightFor(layout(), width);
    const int inner = contentHeight(scroll_->widget(), width);
    // A frame held to a fraction of the window bounds the list too, so the list scrolls inside
    // it rather than being cut off below.
    int room = window.height();
    // framedPanel() puts the frame in as the first item. QWIDGETSIZE_MAX is the maximum of a
    // widget that nobody has limited; then the window height alone counts.
    if (QLayoutItem* first = layout()->itemAt(0))
      if (QWidget* frame = first->widget(); frame && frame->maximumHeight() < QWIDGETSIZE_MAX)
        room = qMin(room, frame->maximumHeight());
    // With 32 px around the list and a room of 600, rows of 900 px get 568 and scroll, while four
    // rows (208 px) keep their full height. If the surroundings already fill the room, the list
    // gets 0, not a negative height.
    scroll_->setFixedHeight(qMax(0, qMin(inner, room - qMax(0, chrome))));
  }
  invalidateLayouts(this);
}

void BottomSheetPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = themeOf(this);
  const qreal r = t.radii.sheet;
  QPainterPath path;
  const QRectF box = rect();
  // Only the top corners are rounded, each by a curve with the corner itself as control point. The
  // path ends a pixel below the widget, where it is clipped.
  path.moveTo(box.left(), box.bottom() + 1);
  path.lineTo(box.left(), box.top() + r);
  path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
  path.lineTo(box.right() - r, box.top());
  path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
  path.lineTo(box.right(), box.bottom() + 1);
  path.closeSubpath();
  p.fillPath(path, t.colors.surfaceContainer);
}

QWidget* buildBottomSheetFrame(const QWidget* context, QWidget* child, qreal maxHeightFraction) {
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("bottomSheetFrame"));
  auto* column = new QVBoxLayout(frame);
  const int keyboardInset = 0; // no on-screen keyboard on the desktop
  column->setContentsMargins(0, kSheetPadding, 0, kSheetPadding + keyboardInset);
  column->setSpacing(0);
  column->addWidget(child);
  frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  const QSize window = windowSizeOf(context);
  // A window without a height leaves the frame unlimited, instead of squeezing it to 0. Otherwise
  // a window of 800 with a fraction of 0.5 gives 400; the cap is computed here once, and
  // fitWindow() only reads it.
  if (window.height() > 0)
    frame->setMaximumHeight(qMax(0, int(window.height() * qBound(0.0, maxHeightFraction, 1.0))));
  return frame;
}

namespace {
// A bar of 36 x 4 px, centred at the top of a widget 16 px high; the other 12 px are the gap to
// what follows.
class DragHandle : public QWidget {
public:
  DragHandle() { setFixedHeight(4 + 12); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme& t = themeOf(this);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withOpacity(t.colors.outline, 0.3));
    p.drawRoundedRect(QRectF((width() - 36) / 2.0, 0, 36, 4), t.radii.handle, t.radii.handle);
  }
};
} // namespace

QWidget* buildSheetDragHandle(const QWidget*) {
  auto* handle = new DragHandle;
  handle->setObjectName(QStringLiteral("sheetDragHandle"));
  return handle;
}

namespace {

QWidget* sheetContent(const QList<ActionSheetItem>& items, DialogContext& ctx) {
  // The fraction of 1.0 lets the sheet grow to the full window height before its rows have to
  // scroll.
  return buildScrolledBottomSheet(ctx.route(),
                                  makeVerticalScrollArea(actionList(items, ctx.route())), 1.0);
}

QWidget* dialogContent(const QList<ActionSheetItem>& items, DialogContext& ctx) {
  auto* panel = new DialogPanel(DialogPanel::Style::plain);
  auto* padded = new QWidget;
  auto* column = new QVBoxLayout(padded);
  column->setContentsMargins(0, kListPadding, 0, kListPadding);
  column->addWidget(actionList(items, ctx.route()));
  panel->setContent(appDialogFrame(ctx.route(), AppDialogSize::standard, padded), true);
  ModalRoute* route = ctx.route();
  // dismiss() passes no index, unlike the pop() of a clicked row, so leaving by the keyboard
  // chooses no action.
  return dialogKeyboardShortcuts(
      panel, [route] { route->dismiss(); }, {}, true);
}

} // namespace

// `items` is taken by value because it must outlive the suspension: the callbacks are looked up in
// it after the route has closed. `context` is used only before the suspension.
Task<void> showActionSheet(const QWidget* context, QList<ActionSheetItem> items) {
  const bool compact = isCompactWindow(context);
  DialogBuilder builder = [items, compact](DialogContext& ctx) -> QWidget* {
    return compact ? sheetContent(items, ctx) : dialogContent(items, ctx);
  };
  ModalRoute* route =
      openRootRoute(context, builder, {},
                    compact ? ModalRoute::Placement::bottom : ModalRoute::Placement::center);
  Task<std::optional<std::any>> closing = awaitRouteResult(route);
  const std::optional<std::any> result = co_await closing;
  // Without a result of type int, with an index outside the list or for an item without a
  // callback, nothing is run.
  const std::optional<int> chosen = routeResultAs<int>(result);
  // The list has closed; only now does the chosen action run.
  if (chosen && *chosen >= 0 && *chosen < items.size() && items[*chosen].callback)
    items[*chosen].callback();
}

namespace {

// `body` as the content of a sheet panel, at most the window height times `maxHeightFraction`.
BottomSheetPanel* framedPanel(const QWidget* context, QWidget* body, QScrollArea* scroll,
                              qreal maxHeightFraction) {
  // The panel is told about `scroll`, though it lies deeper inside `body`, so that fitWindow() can
  // size it; null means there is no list to size.
  auto* panel = new BottomSheetPanel(body, scroll);
  auto* outer = new QVBoxLayout(panel);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(buildBottomSheetFrame(context, body, maxHeightFraction));
  return panel;
}

// The drag handle, then `header` and `content` (either may be null).
QWidget* handledBody(const QWidget* context, QWidget* header, QWidget* content) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildSheetDragHandle(context));
  if (header) column->addWidget(header);
  if (content) column->addWidget(content);
  return body;
}

} // namespace

BottomSheetPanel* buildScrolledBottomSheet(const QWidget* context, QScrollArea* scroll,
                                           qreal maxHeightFraction, QWidget* header) {
  // `scroll` goes in twice: as a part of the body below the header, and to the panel as the area
  // to size.
  return framedPanel(context, handledBody(context, header, scroll), scroll, maxHeightFraction);
}

BottomSheetPanel* buildBottomSheet(const QWidget* context, QWidget* body,
                                   qreal maxHeightFraction) {
  // With no scroll area given, fitWindow() bounds the panel but does not adjust the body's height.
  return framedPanel(context, body, nullptr, maxHeightFraction);
}

BottomSheetPanel* buildHandledBottomSheet(const QWidget* context, QWidget* content) {
  return buildBottomSheet(context, handledBody(context, nullptr, content));
}

} // namespace yorb::core
