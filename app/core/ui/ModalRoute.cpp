#include "core/ui/ModalRoute.h"

#include "core/ui/DialogParts.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace yorb::core {

namespace {
constexpr int kSheetMaxWidth = 640;

// The content at the bottom edge (a sheet) or in the middle (a dialog), at the size it asks for.
void placeContent(ModalRoute& route) {
  QWidget* content = route.content();
  if (!content) return;
  const QSize window = route.size();
  if (route.placement() == ModalRoute::Placement::bottom) {
    // A sheet narrower than the widest one stays centred.
    const int w = std::min({window.width(), kSheetMaxWidth, content->maximumWidth()});
    const int wanted =
        content->hasHeightForWidth() ? content->heightForWidth(w) : content->sizeHint().height();
    const int h = qBound(0, wanted, window.height());
    content->setGeometry((window.width() - w) / 2, window.height() - h, w, h);
    return;
  }
  const QSize hint = content->sizeHint();
  const int w = qMin(hint.width(), window.width());
  const int wanted = content->hasHeightForWidth() ? content->heightForWidth(w) : hint.height();
  const int h = qBound(0, wanted, window.height());
  content->setGeometry((window.width() - w) / 2, (window.height() - h) / 2, w, h);
}

// When the content asks for another size (a list that grew or shrank), it is placed again, so
// that a sheet keeps to the bottom edge and a dialog to the middle. Only the placement is redone:
// fitting the content to the window again would make it ask once more.
class ContentSizeWatcher : public QObject {
public:
  explicit ContentSizeWatcher(ModalRoute* route) : QObject(route), route_(route) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == route_ && event->type() == QEvent::LayoutRequest) placeContent(*route_);
    return false;
  }

private:
  ModalRoute* route_;
};

} // namespace

ModalRoute::ModalRoute(const RootDialogOptions& options, Placement placement, QWidget* parent)
    : QWidget(parent), options_(options), placement_(placement),
      focusBefore_(QApplication::focusWidget()) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          qOverload<>(&QWidget::update));
  installEventFilter(new ContentSizeWatcher(this));
}

ModalRoute::~ModalRoute() = default;

void ModalRoute::setContent(QWidget* content) {
  content_ = content;
  content->setParent(this);
  content->show();
  layoutContent();
}

QColor ModalRoute::barrierColor() const {
  return options_.barrierColor.value_or(themeOf(this).colors.scrim);
}

void ModalRoute::layoutContent() {
  if (!content_) return;
  if (auto* fitting = dynamic_cast<WindowFitting*>(content_.data())) fitting->fitWindow(size());
  placeContent(*this);
}

void ModalRoute::pop(std::any result) {
  if (closed_) return;
  closed_ = true;
  result_ = std::move(result);
  // The focus goes back where it was, unless what closed the route moved it on (an edit that
  // puts the caret into the composer). Asked before hiding, which moves a focus held inside on.
  QWidget* focused = QApplication::focusWidget();
  const bool restoreFocus = !focused || focused == this || isAncestorOf(focused);
  if (OverlayHost* host = OverlayHost::forWidget(this)) host->remove(this);
  hide();
  if (focusBefore_ && restoreFocus) focusBefore_->setFocus(Qt::OtherFocusReason);
  Q_EMIT closed(result_);
  deleteLater();
}

void ModalRoute::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), barrierColor());
  if (content_ && placement_ == Placement::center) {
    const theme::Theme& t = currentDialogTheme();
    p.setRenderHint(QPainter::Antialiasing);
    paintSoftShadow(p, content_->geometry(), t.dialog.radius, QColor(0, 0, 0, 70), 8, 24);
  }
}

void ModalRoute::resizeEvent(QResizeEvent*) {
  layoutContent();
}

void ModalRoute::showEvent(QShowEvent*) {
  layoutContent();
  if (initialFocus_) {
    initialFocus_->setFocus(Qt::PopupFocusReason);
    return;
  }
  // Keys reach the route even when nothing inside takes the focus.
  if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::PopupFocusReason);
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
  pressedOnBarrier_ = !content_ || !content_->geometry().contains(event->position().toPoint());
  event->accept();
}

void ModalRoute::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool onBarrier = !content_ || !content_->geometry().contains(event->position().toPoint());
  if (pressedOnBarrier_ && onBarrier && options_.barrierDismissible) dismiss();
  pressedOnBarrier_ = false;
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
  // Nothing the dialog leaves unhandled reaches the page beneath it.
  event->accept();
  if (event->key() == Qt::Key_Escape && options_.barrierDismissible) dismiss();
}

void ModalRoute::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
}

void ModalRoute::wheelEvent(QWheelEvent* event) {
  event->accept();
}

bool ModalRoute::focusNextPrevChild(bool next) {
  // Tab cycles through the route's own widgets only.
  QList<QWidget*> chain;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) &&
        w->isEnabled())
      chain << w;
  }
  if (chain.isEmpty()) return true;
  const qsizetype at = chain.indexOf(QApplication::focusWidget());
  qsizetype to = 0;
  if (at < 0)
    to = next ? 0 : chain.size() - 1;
  else
    to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
  chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

ModalRoute* enclosingRoute(const QWidget* widget) {
  for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
    if (auto* route = qobject_cast<ModalRoute*>(w)) return route;
  return nullptr;
}

bool closeRouteIfCurrent(const QWidget* context, std::any result) {
  ModalRoute* route = enclosingRoute(context);
  if (!route || route->isClosed()) return false;
  OverlayHost* host = OverlayHost::forWidget(route);
  if (!host) return false;
  ModalRoute* top = nullptr;
  for (QWidget* entry : host->entries())
    if (auto* open = qobject_cast<ModalRoute*>(entry); open && !open->isClosed()) top = open;
  if (top != route) return false;
  route->pop(std::move(result));
  return true;
}

} // namespace yorb::core
