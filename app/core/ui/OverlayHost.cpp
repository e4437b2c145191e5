/*
 * Keeps a list of widgets stacked above the content of one root widget, sorted by layer. Insertion
 * puts an entry at its place in entries_, and restack raises the widgets in list order, so the
 * last one ends on top. An event filter on the root keeps the entries at its size and restacks
 * them when other children arrive. One host at a time is the root host, held in a weak pointer
 * that clears itself when the host dies.
 */
#include "core/ui/OverlayHost.h"

#include <QChildEvent>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace yorb::core {

namespace {
QPointer<OverlayHost>& rootHost() {
  static QPointer<OverlayHost> host;
  return host;
}
} // namespace

OverlayHost::OverlayHost(QWidget* root) : QObject(root), root_(root) {
  // The host is a QObject child of the root: it dies with it, and forWidget finds it by searching
  // direct children.
  root->installEventFilter(this);
}

OverlayHost* OverlayHost::install(QWidget* root) {
  if (!root) return nullptr;
  if (OverlayHost* previous = rootHost(); previous && previous->rootWidget() == root)
    return previous;
  delete rootHost().data();
  auto* host = new OverlayHost(root);
  rootHost() = host;
  return host;
}

OverlayHost* OverlayHost::root() {
  OverlayHost* host = rootHost();
  return host && host->isMounted() ? host : nullptr;
}

OverlayHost* OverlayHost::forWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* host = w->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
  return root();
}

QSize OverlayHost::size() const {
  return root_ ? root_->size() : QSize();
}

void OverlayHost::insert(QWidget* entry, int layer) {
  if (!root_ || !entry) return;
  // Taking the entry out first means it is never listed twice; inserting it again moves it to the
  // end of its layer.
  remove(entry);
  // After the last entry of its layer or below.
  auto at = std::find_if(entries_.begin(), entries_.end(),
                         [layer](const Entry& e) { return e.layer > layer; });
  // With layers 0, 0, 100 in the list, a new entry of layer 0 goes to index 2, before the 100.
  entries_.insert(at, Entry{entry, layer});
  entry->setParent(root_);
  entry->setGeometry(root_->rect());
  // Needed even for a widget that was visible, because setParent hides it.
  entry->show();
  restack();
}

void OverlayHost::remove(QWidget* entry) {
  const auto before = entries_.size();
  entries_.removeIf([entry](const Entry& e) { return e.widget == entry || e.widget.isNull(); });
  if (entries_.size() != before && entry) entry->hide();
}

bool OverlayHost::contains(const QWidget* entry) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [entry](const Entry& e) { return e.widget == entry; });
}

QList<QWidget*> OverlayHost::entries() const {
  QList<QWidget*> out;
  for (const Entry& e : entries_)
    if (e.widget) out << e.widget;
  return out;
}

void OverlayHost::restack() {
  restackPending_ = false;
  for (const Entry& e : entries_)
    if (e.widget) e.widget->raise();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_) {
    switch (event->type()) {
    case QEvent::Resize:
      for (const Entry& e : entries_)
        if (e.widget) e.widget->setGeometry(root_->rect());
      Q_EMIT resized(root_->size());
      break;
    case QEvent::ChildAdded: {
      // Page content added later must not cover the overlay.
      auto* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType() && !restackPending_ && !entries_.isEmpty()) {
        restackPending_ = true;
        // Waits for the event loop, so several children added in one go cost a single restack;
        // restackPending_ holds back further timers until it runs.
        QTimer::singleShot(0, this, [this] { restack(); });
      }
      break;
    }
    default:
      break;
    }
  }
  return QObject::eventFilter(watched, event);
}

} // namespace yorb::core
