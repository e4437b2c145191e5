/*
 * Sizes dialogs for their window and gives them their keys, buttons and surface. A window size
 * enters through fitWindow(): DialogShortcuts hands it to the dialog it wraps, and DialogPanel
 * derives the width left for content, passes it to its frames, then caps its height and fits the
 * scroll area between title and actions. Widgets may still be hidden then, so cached layout sizes
 * are dropped by hand around the measuring. Content and actions are appended in call order, so
 * setContent() comes before addAction(); the title goes to the top whenever it is set.
 */
#include "core/ui/DialogParts.h"

#include "core/ui/OverlayHost.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/ThemeScope.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace yorb::core {

namespace {

// The alert panel's paddings: content sits 24 from the sides, the actions row 12 (its text
// buttons bring their own 12 of padding).
constexpr int kAlertSide = 24;
constexpr int kAlertTop = 22;
constexpr int kAlertBottom = 12;
constexpr int kActionsSide = 12;
constexpr int kTitleGap = 12;
constexpr int kActionsGap = 16;

} // namespace

namespace {
// Nested layouts keep their own caches; each one is dropped.
void invalidateLayoutTree(QLayout* layout) {
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout* inner = layout->itemAt(i)->layout()) invalidateLayoutTree(inner);
  layout->invalidate();
}
} // namespace

void invalidateLayouts(QWidget* root) {
  if (!root) return;
  // A layout item keeps its widget's size hint until the widget says it changed, which a hidden
  // widget never does.
  for (QWidget* w : root->findChildren<QWidget*>()) {
    w->updateGeometry();
    if (w->layout()) invalidateLayoutTree(w->layout());
  }
  // The search above returns descendants only, so the root's own layout is handled here.
  if (root->layout()) invalidateLayoutTree(root->layout());
}

int layoutHeightFor(const QLayout* layout, int width) {
  // Both totals include the layout's margins, so callers add none.
  return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                     : layout->totalSizeHint().height();
}

QScrollArea* makeVerticalScrollArea(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width instead of keeping its own; as the horizontal bar is
  // off, whatever its minimum width pushes past the edge is cut off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (content) scroll->setWidget(content);
  return scroll;
}

QSize windowSizeOf(const QWidget* context) {
  // An overlay host's size goes before the window's. With neither a host nor a context the result
  // is an invalid size, -1 x -1.
  if (OverlayHost* host = OverlayHost::forWidget(context)) return host->size();
  if (context) return context->window()->size();
  return {};
}

bool isCompactWindow(const QWidget* context) {
  return isCompactWindowWidth(windowSizeOf(context).width());
}

DialogConstraints appDialogConstraints(const QWidget* context, AppDialogSize size) {
  return appDialogConstraints(QSizeF(windowSizeOf(context)), size);
}

DialogFrame::DialogFrame(AppDialogSize size, QWidget* child, QWidget* parent)
    : QWidget(parent), size_(size), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

void DialogFrame::fitWindow(QSize window, int room) {
  const DialogConstraints c = appDialogConstraints(QSizeF(window), size_);
  // The smaller width wins: a size of 560 with a room of 320 gives 320. The floor of 0 catches a
  // negative room, such as the width of an invalid window size.
  setFixedWidth(qMax(0, qMin(int(c.maxWidth), room)));
  setMaximumHeight(int(c.maxHeight));
}

DialogFrame* appDialogFrame(const QWidget* context, AppDialogSize size, QWidget* child) {
  auto* frame = new DialogFrame(size, child);
  const QSize window = windowSizeOf(context);
  // The whole window counts as room at first; a panel around the frame narrows it in its own
  // fitWindow().
  frame->fitWindow(window, window.width());
  return frame;
}

DialogShortcuts::DialogShortcuts(QWidget* dialog, std::function<void()> cancel,
                                 std::function<void()> confirm, bool autofocus, QWidget* parent)
    : QWidget(parent), dialog_(dialog), cancel_(std::move(cancel)), confirm_(std::move(confirm)),
      autofocus_(autofocus) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(dialog);
  setFocusPolicy(autofocus ? Qt::StrongFocus : Qt::NoFocus);
}

void DialogShortcuts::fitWindow(QSize window) {
  // The wrapped dialog need not fit itself to windows; one that does not is only laid out again.
  if (auto* fitting = dynamic_cast<WindowFitting*>(dialog_)) fitting->fitWindow(window);
  invalidateLayouts(this);
}

void DialogShortcuts::keyPressEvent(QKeyEvent* event) {
  // The keypad's Enter arrives with the keypad modifier set and would fail the test for no
  // modifiers. Shift+Enter still fails it and goes to the base class.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && confirm_) {
      event->accept();
      confirm_();
      return;
    }
    if (key == Qt::Key_Escape && cancel_) {
      event->accept();
      cancel_();
      return;
    }
  }
  // A key without a callback ends here too, and the base class ignores it, so it travels on to the
  // parent widget.
  QWidget::keyPressEvent(event);
}

void DialogShortcuts::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (autofocus_) setFocus(Qt::PopupFocusReason);
}

DialogShortcuts* dialogKeyboardShortcuts(QWidget* dialog, std::function<void()> cancel,
                                         std::function<void()> confirm, bool autofocus) {
  return new DialogShortcuts(dialog, std::move(cancel), std::move(confirm), autofocus);
}

void dialogActionButtonStyle(QPushButton* button, bool compact, bool destructive) {
  button->setProperty("variant", QStringLiteral("text"));
  button->setProperty("compact", compact);
  button->setProperty("destructive", destructive);
  button->setCursor(Qt::PointingHandCursor);
  const theme::Theme& t = currentDialogTheme();
  button->setFont(t.font(t.text.labelLarge));
  if (compact)
    button->setMinimumSize(t.metrics.compactButtonMinWidth, t.metrics.compactButtonMinHeight);
  // Style sheet rules that select on properties are matched when a widget is polished, so the
  // values set above need a new polish to show.
  button->style()->unpolish(button);
  button->style()->polish(button);
}

QPushButton* makeDialogButton(const QString& label, bool compact, bool destructive) {
  auto* button = new QPushButton(label);
  dialogActionButtonStyle(button, compact, destructive);
  return button;
}

DialogPanel::DialogPanel(Style style, QWidget* parent)
    : QWidget(parent), style_(style), layout_(new QVBoxLayout(this)) {
  setAttribute(Qt::WA_StyledBackground, false);
  if (style_ == Style::alert)
    layout_->setContentsMargins(0, kAlertTop, 0, kAlertBottom);
  else
    layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // Keeps the layout from putting its own minimum size on the panel, which could work against the
  // cap from fitWindow().
  layout_->setSizeConstraint(QLayout::SetNoConstraint);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
}

int DialogPanel::chromeWidth() const {
  // An alert's sides take 2 x 24 = 48.
  return style_ == Style::alert ? 2 * kAlertSide : 0;
}

void DialogPanel::setTitle(const QString& title) {
  // The label and the gap below it are made once; later calls only change text and style.
  if (!title_) {
    title_ = core::plainLabel({}, this);
    title_->setWordWrap(true);
    title_->setContentsMargins(kAlertSide, 0, kAlertSide, 0);
    layout_->insertWidget(0, title_);
    layout_->insertSpacing(1, kTitleGap);
  }
  const theme::Theme& t = currentDialogTheme();
  applyTextStyle(title_, t.dialog.title);
  title_->setText(title);
}

void DialogPanel::setContent(QWidget* content, bool scrollable) {
  // This stays the inner widget even when a scroll area wraps it, because fitWindow() measures the
  // content, not the scroll area.
  content_ = content;
  QWidget* shown = content;
  if (scrollable) {
    scroll_ = core::makeVerticalScrollArea(content, this);
    shown = scroll_;
  }
  auto* row = new QHBoxLayout;
  const int side = style_ == Style::alert ? kAlertSide : 0;
  row->setContentsMargins(side, 0, side, 0);
  row->addWidget(shown);
  layout_->addLayout(row);
}

void DialogPanel::addAction(QPushButton* button) {
  if (!actionsRow_) {
    // Gap and row appear with the first button, so a panel without actions has no empty space at
    // its end. The leading stretch pushes the buttons to the far side.
    layout_->addSpacing(kActionsGap);
    actionsRow_ = new QHBoxLayout;
    actionsRow_->setContentsMargins(kActionsSide, 0, kActionsSide, 0);
    actionsRow_->setSpacing(currentDialogTheme().spacing.s);
    actionsRow_->addStretch(1);
    layout_->addLayout(actionsRow_);
  }
  actionsRow_->addWidget(button);
  actions_ << button;
}

void DialogPanel::fitWindow(QSize window) {
  const theme::DialogMetrics& m = currentDialogTheme().dialog;
  // With an inset of 16, a maximum of 560 and a window 400 wide, 368 is available, and an alert's
  // frames get 368 - 48 = 320.
  int available = qMin(window.width() - 2 * m.insetHorizontal, m.maxWidth);
  if (maxDialogWidth_ > 0) available = qMin(available, maxDialogWidth_);
  const int room = qMax(0, available - chromeWidth());
  for (DialogFrame* frame : findChildren<DialogFrame*>())
    frame->fitWindow(window, room);
  const int maxHeight = qMax(0, qMin(window.height() - 2 * m.insetVertical,
                                     int(window.height() * kDialogMaxHeightFraction)));
  setMaximumHeight(maxHeight);
  // This needs the frames already fitted, since the content's width is read from them.
  if (scroll_ && content_) {
    // A frame's width is fixed; its size hint need not say so.
    const int contentWidth =
        content_->minimumWidth() > 0 && content_->minimumWidth() == content_->maximumWidth()
            ? content_->minimumWidth()
            : content_->sizeHint().width();
    const int inner = content_->hasHeightForWidth() ? content_->heightForWidth(contentWidth)
                                                    : content_->sizeHint().height();
    scroll_->setFixedWidth(contentWidth);
    // At height 0 the scroll area adds nothing, so the layout's height is that of title, gaps,
    // actions and padding alone. The cached sizes must go before it is measured.
    scroll_->setFixedHeight(0);
    invalidateLayouts(this);
    const int chrome = layoutHeightFor(layout_, contentWidth + chromeWidth());
    // With a cap of 600 and 150 taken by the rest, content of 700 gets 450 and scrolls, while
    // content of 300 gets its full 300.
    scroll_->setFixedHeight(qMax(0, qMin(inner, maxHeight - qMax(0, chrome))));
  }
  invalidateLayouts(this);
}

void DialogPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const theme::Theme& t = themeOf(this);
  // Half a pixel in, the 1 px outline falls on whole pixels and is not clipped at the edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setBrush(t.colors.surfaceContainer);
  p.setPen(t.isDark() ? QPen(theme::withOpacity(t.colors.outlineVariant, 0.8), 1) : Qt::NoPen);
  p.drawRoundedRect(box, t.dialog.radius, t.dialog.radius);
}

} // namespace yorb::core
