#pragma once

// WidgetSitesPage: the page of "/settings/widget-sites". It lists the user's widget sites with a
// switch each, and leads to a site's detail sheet and to the editor. Every change goes to the
// service at once and the list is asked for again after each one that succeeded.

#include "core/async/Task.h"
#include "settings/WidgetSite.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace yorb::im {
class SessionService;
}

namespace yorb::settings {

class WidgetSitesPage : public QWidget {
  Q_OBJECT
public:
  explicit WidgetSitesPage(im::SessionService* sessions, QWidget* parent = nullptr);

  const QList<WidgetSite>& sites() const { return sites_; }
  bool loading() const { return loading_; }

  core::Task<void> load();
  core::Task<void> openDetails(QString siteId);
  core::Task<void> toggleStatus(WidgetSite site);
  core::Task<void> createSite();
  core::Task<void> editSite(WidgetSite site);
  core::Task<void> deleteSite(WidgetSite site);

Q_SIGNALS:
  // A load has ended and the rows show its sites.
  void loaded();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void setLoading(bool loading);
  void rebuildRows();

  QPointer<im::SessionService> sessions_;
  QList<WidgetSite> sites_;
  bool loading_ = false;
  QStackedWidget* stack_ = nullptr;
  QWidget* rows_ = nullptr;
  QVBoxLayout* rowsColumn_ = nullptr;
};

} // namespace yorb::settings
