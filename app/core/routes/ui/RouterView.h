#pragma once

// The navigator's widget: one page per route of a Router, stacked in route order. The top page is
// shown; below a route that is not opaque the page under it stays visible too. A pushed page comes
// in with its route's transition; a removed page is hidden at once and deleted on the next turn of
// the event loop, and its route's controllers only after it. Dialogs of the window's overlay are
// the router's modal layer.

#include "core/routes/Router.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace yorb::core {

class RouterView : public QWidget {
  Q_OBJECT
public:
  explicit RouterView(Router& router, QWidget* parent = nullptr);
  ~RouterView() override;

  Router& router() const { return router_; }
  // The page of a route, or none.
  QWidget* pageOf(const QString& routeId) const;
  QWidget* currentPage() const;

  // A page with this property set to true sets its texts again itself when the language changes;
  // every other page is built anew from its route then (its controllers stay), keeping what was
  // typed into its named text fields and which of them had the focus.
  static constexpr const char* kRetranslatesItself = "retranslatesItself";

  // While a view builds a page: that view, for builders that make their page inside it at once;
  // else none. A page built apart and handed over is styled a second time, child by child, when
  // the view takes it, which costs the first screen a noticeable part of its start.
  static QWidget* pageParent();

  // Transitions run unless turned off (screen tests turn them off to grab the final state).
  static void setAnimationsEnabled(bool enabled);
  static bool animationsEnabled();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  QWidget* buildPage(const RouteInstance& route);
  void rebuildPages();
  void onPushed(const RouteInstance& route);
  void onRemoved(const RouteInstance& route,
                 std::shared_ptr<ServiceRegistry::DetachedRoute> controllers);
  void updateVisibility();
  void animateIn(QWidget* page, RouteTransition transition, int durationMs);
  void animateOut(QWidget* page, RouteTransition transition, int durationMs);

  Router& router_;
  QHash<QString, QPointer<QWidget>> pages_;
  // Pages still coming in keep the one below them visible.
  QSet<QWidget*> entering_;
  bool shownBefore_ = false;
};

} // namespace yorb::core
