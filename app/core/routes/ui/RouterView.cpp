/*
 * Turns the router's push and remove signals into page widgets, held in pages_ by route id. Pages
 * are built by the route's builder, sized to the view and raised, and updateVisibility() then
 * decides from the top down which of them show. entering_ links the animations to that decision: a
 * page in it does not yet hide what lies below. A language change replaces pages in place and
 * carries typed text over. The view also lends the router its window's dialogs as the modal layer,
 * and takes that back when destroyed.
 */
#include "core/routes/ui/RouterView.h"

#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QVariantAnimation>

namespace yorb::core {

namespace {

// One flag for the whole process, shared by all views.
bool& animationsFlag() {
  static bool enabled = true;
  return enabled;
}

// A QPointer, so that it reads as null if the view is destroyed while it is noted here.
QPointer<QWidget>& buildingView() {
  static QPointer<QWidget> view;
  return view;
}

// Other kinds of overlay entry are skipped, and so are dialogs already closed but still listed by
// the host. The router's closing loops rely on this: they stop when the count does not fall after
// a dismissal.
QList<ModalRoute*> openModalRoutes(const QWidget* view) {
  QList<ModalRoute*> open;
  OverlayHost* host = OverlayHost::forWidget(view);
  if (!host) return open;
  for (QWidget* entry : host->entries())
    if (auto* route = qobject_cast<ModalRoute*>(entry); route && !route->isClosed())
      open.append(route);
  return open;
}

// What a user typed into a page: the texts of its named fields, and the named field with the
// focus. A name held by more than one field of the page is left out.
struct TypedState {
  QHash<QString, QString> lines;
  QHash<QString, QString> plain;
  QString focused;
};

// `twice` remembers names already thrown out. With three fields called "amount", the first is
// inserted, the second removes it, and the third is skipped instead of being taken for a unique
// one.
template <class Field> QHash<QString, Field*> namedFields(QWidget* page) {
  QHash<QString, Field*> out;
  QSet<QString> twice;
  for (Field* field : page->findChildren<Field*>()) {
    const QString name = field->objectName();
    if (name.isEmpty() || twice.contains(name)) continue;
    if (out.contains(name)) {
      out.remove(name);
      twice.insert(name);
      continue;
    }
    out.insert(name, field);
  }
  return out;
}

// Empty fields are not recorded, so restoring leaves whatever the new page puts in them.
TypedState typedStateOf(QWidget* page) {
  TypedState state;
  const auto lines = namedFields<QLineEdit>(page);
  for (auto it = lines.cbegin(); it != lines.cend(); ++it)
    if (!it.value()->text().isEmpty()) state.lines.insert(it.key(), it.value()->text());
  const auto plain = namedFields<QPlainTextEdit>(page);
  for (auto it = plain.cbegin(); it != plain.cend(); ++it)
    if (!it.value()->toPlainText().isEmpty())
      state.plain.insert(it.key(), it.value()->toPlainText());
  if (QWidget* focus = QApplication::focusWidget(); focus && page->isAncestorOf(focus))
    state.focused = focus->objectName();
  return state;
}

// Fields are matched by object name, and a name the new page lacks is passed over. The setters
// emit their change signals as usual, so the page's own handlers run on the restored text.
void restoreTypedState(QWidget* page, const TypedState& state) {
  const auto lines = namedFields<QLineEdit>(page);
  for (auto it = state.lines.cbegin(); it != state.lines.cend(); ++it)
    if (QLineEdit* field = lines.value(it.key())) field->setText(it.value());
  const auto plain = namedFields<QPlainTextEdit>(page);
  for (auto it = state.plain.cbegin(); it != state.plain.cend(); ++it)
    if (QPlainTextEdit* field = plain.value(it.key())) field->setPlainText(it.value());
  if (state.focused.isEmpty()) return;
  if (auto* focus = page->findChild<QWidget*>(state.focused)) focus->setFocus();
}

} // namespace

RouterView::RouterView(Router& router, QWidget* parent) : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("routerView"));
  connect(&router_, &Router::routePushed, this, &RouterView::onPushed);
  connect(&router_, &Router::routeRemoved, this, &RouterView::onRemoved);
  // The router holds these callbacks and may call them when the view is gone; they then report no
  // dialogs and close none.
  QPointer<RouterView> self(this);
  router_.setModalLayer(
      Router::ModalLayer{[self] { return self ? int(openModalRoutes(self).size()) : 0; },
                         [self] {
                           if (!self) return;
                           const QList<ModalRoute*> open = openModalRoutes(self);
                           if (!open.isEmpty()) open.last()->dismiss();
                         }});
  // Pages of routes pushed before the view existed.
  for (const RouteInstance* route : router_.routes())
    onPushed(*route);
}

// Needs the router to be alive still, as router_ is a plain reference: the router must outlive its
// view.
RouterView::~RouterView() {
  router_.setModalLayer({});
}

void RouterView::setAnimationsEnabled(bool enabled) {
  animationsFlag() = enabled;
}

bool RouterView::animationsEnabled() {
  return animationsFlag();
}

QWidget* RouterView::pageOf(const QString& routeId) const {
  return pages_.value(routeId);
}

QWidget* RouterView::currentPage() const {
  const RouteInstance* top = router_.current();
  return top ? pageOf(top->id) : nullptr;
}

QWidget* RouterView::pageParent() {
  return buildingView();
}

// A table route's builder takes precedence over the route's own. If neither gives a page, an empty
// widget stands in, so the result is never null.
QWidget* RouterView::buildPage(const RouteInstance& route) {
  QWidget* page = nullptr;
  {
    // A builder may push or build again while it runs; the outer view comes back after it.
    QPointer<QWidget> outer = buildingView();
    buildingView() = this;
    if (route.definition && route.definition->page)
      page = route.definition->page(route);
    else if (route.page)
      page = route.page(route);
    buildingView() = outer;
  }
  if (!page) page = new QWidget;
  // A builder that used pageParent() has set the parent already. Qt hides a widget when its parent
  // changes, so callers have to show the page themselves.
  if (page->parentWidget() != this) page->setParent(this);
  return page;
}

void RouterView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) rebuildPages();
}

// Only widgets are replaced. The routes stay on the stack and the registry is not touched.
void RouterView::rebuildPages() {
  bool rebuilt = false;
  for (const RouteInstance* route : router_.routes()) {
    QPointer<QWidget> old = pages_.value(route->id);
    if (!old || old->property(kRetranslatesItself).toBool()) continue;
    const TypedState typed = typedStateOf(old);
    // The old page goes before the new one is built: a page that registers itself with its
    // controller must not have its successor's registration undone by its own destructor.
    entering_.remove(old.data());
    // An entrance animation is a child of the page and dies with it without emitting finished. Its
    // handler therefore cannot take the page out of entering_, which is why that happened just
    // before.
    delete old.data();
    QWidget* page = buildPage(*route);
    page->setGeometry(rect());
    pages_.insert(route->id, page);
    page->show();
    restoreTypedState(page, typed);
    rebuilt = true;
  }
  if (!rebuilt) return;
  // Route order is stacking order.
  for (const RouteInstance* route : router_.routes())
    if (QWidget* page = pageOf(route->id)) page->raise();
  // show() made each rebuilt page visible, even those under an opaque one; this hides them again.
  updateVisibility();
}

// Runs directly inside routePushed, so the builder works within the route's registry scope.
void RouterView::onPushed(const RouteInstance& route) {
  QWidget* page = buildPage(route);
  page->setGeometry(rect());
  pages_.insert(route.id, page);
  page->show();
  page->raise();
  // The very first page is simply there; every later one comes in.
  const bool first = !shownBefore_;
  shownBefore_ = true;
  // Has to come before updateVisibility(): animateIn() enters the page in entering_, and without
  // that the page below would vanish as the transition starts.
  if (!first && animationsEnabled() && route.transition != RouteTransition::none &&
      route.transitionMs > 0)
    animateIn(page, route.transition, route.transitionMs);
  updateVisibility();
}

void RouterView::onRemoved(const RouteInstance& route,
                           std::shared_ptr<ServiceRegistry::DetachedRoute> controllers) {
  QPointer<QWidget> page = pages_.take(route.id);
  if (!page) return; // the controllers go with the last holder, now
  // The set holds bare addresses. One left behind could match a later page allocated at the same
  // place and keep the pages under it visible.
  entering_.remove(page.data());
  // Only the sliding transition has an exit; pages with another one disappear at once. The picture
  // is taken while the page is still shown.
  if (page->isVisible() && animationsEnabled() && route.transition == RouteTransition::rightToLeft)
    animateOut(page, route.transition, route.transitionMs);
  page->hide();
  // The page goes first (it may be the sender of what removed it), its controllers after it.
  connect(page, &QObject::destroyed, [controllers]() mutable { controllers.reset(); });
  page->deleteLater();
  // The router took the route off its stack before signalling, so this looks only at the routes
  // that remain.
  updateVisibility();
}

// Walks down from the top until an opaque, settled page covers the rest. Take A opaque, B not
// opaque, C opaque on top: while C is coming in all three show, and once it has arrived B and A
// are hidden.
void RouterView::updateVisibility() {
  const QList<const RouteInstance*> routes = router_.routes();
  bool covered = false;
  for (qsizetype i = routes.size() - 1; i >= 0; --i) {
    QWidget* page = pageOf(routes[i]->id);
    if (!page) continue;
    page->setVisible(!covered);
    // A page still coming in leaves the one below it in sight.
    if (routes[i]->opaque && !entering_.contains(page)) covered = true;
  }
}

// Both kinds of entrance run a value from 0 to 1. The animation belongs to the page, so removing
// the page ends it.
void RouterView::animateIn(QWidget* page, RouteTransition transition, int durationMs) {
  auto* animation = new QVariantAnimation(page);
  animation->setDuration(durationMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  entering_.insert(page);
  QPointer<RouterView> self(this);
  QPointer<QWidget> target(page);
  if (transition == RouteTransition::rightToLeft) {
    animation->setEasingCurve(QEasingCurve::OutCubic);
    page->move(width(), 0);
    connect(animation, &QVariantAnimation::valueChanged, page, [self, target](const QVariant& v) {
      // The width is read on each step, so a resize during the slide is followed. Halfway through
      // the time OutCubic gives 0.875, which in a view 400 wide puts the page at x = 50.
      if (self && target) target->move(qRound((1.0 - v.toReal()) * self->width()), 0);
    });
  } else {
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
  }
  // `page` serves only as the key in entering_; the widget is reached through the guarded
  // `target`. Clearing the effect deletes it and returns the page to plain painting. Visibility
  // comes last, as the page now covers those below.
  connect(animation, &QVariantAnimation::finished, this, [this, page, target] {
    entering_.remove(page);
    if (target) {
      target->move(0, 0);
      target->setGraphicsEffect(nullptr);
    }
    updateVisibility();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The exit always runs to the right, whichever transition is passed.
void RouterView::animateOut(QWidget* page, RouteTransition, int durationMs) {
  // A picture of the page slides out; the page itself goes at once.
  auto* shot = new QLabel(this);
  shot->setPixmap(page->grab());
  shot->setGeometry(page->geometry());
  // Clicks go through the picture to the page now beneath it.
  shot->setAttribute(Qt::WA_TransparentForMouseEvents);
  shot->show();
  shot->raise();
  auto* animation = new QVariantAnimation(shot);
  animation->setDuration(durationMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(QEasingCurve::InCubic);
  // InCubic starts slowly: halfway through the time the value is 0.125, so in a view 400 wide the
  // picture has moved 50 pixels.
  connect(animation, &QVariantAnimation::valueChanged, shot,
          [this, shot](const QVariant& v) { shot->move(qRound(v.toReal() * width()), 0); });
  connect(animation, &QVariantAnimation::finished, shot, &QObject::deleteLater);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Hidden pages are resized too, ready for when they are uncovered. Only the size changes, so a
// page that is sliding in keeps its position.
void RouterView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const QPointer<QWidget>& page : std::as_const(pages_))
    if (page) page->resize(size());
}

} // namespace yorb::core
