/*
 * Lists the user's widget sites with a switch each and runs the service calls behind them as
 * coroutines. Each operation builds a WidgetSiteApi on the session service, awaits the answer and
 * checks its code. sites_ is replaced only in load, which then rebuilds the rows; a change is not
 * applied locally but followed by another load once it has succeeded. The page may be gone by the
 * time an answer or a dialog returns, so the coroutines hold a QPointer to it and test that before
 * using the page again.
 */
#include "settings/ui/WidgetSitesPage.h"

#include "core/i18n/Translations.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/CustomToast.h"
#include "core/ui/IconButton.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ToastOverlay.h"
#include "im/sessions/SessionService.h"
#include "settings/WidgetSiteApi.h"
#include "settings/ui/WidgetSiteDetailSheet.h"
#include "settings/ui/WidgetSiteEditorDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStackedWidget>

namespace yorb::settings {

namespace {

// Two lines, the origins joined by commas above the site key.
QString rowSubtitle(const WidgetSite& site) {
  return site.allowedOrigins.join(QStringLiteral(", ")) + QLatin1Char('\n') +
         QStringLiteral("key: ") + site.siteKey;
}

// The service's own message wins; the translation under `key` fills in when that message is empty.
void toastOr(const QString& message, QStringView key) {
  core::showToast(message.isEmpty() ? i18n::tr(key) : message);
}

} // namespace

WidgetSitesPage::WidgetSitesPage(im::SessionService* sessions, QWidget* parent)
    : QWidget(parent), sessions_(sessions) {
  setObjectName(QStringLiteral("widgetSitesPage"));
  // A plain QWidget takes no focus by default, and keyPressEvent would then not get F5.
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(u"settings_widget_sites"), true, this);
  auto* create = new core::IconButton(theme::AppIcon::add,
                                      i18n::tr(u"settings_widget_sites_create_tooltip"), bar);
  create->setObjectName(QStringLiteral("widgetSitesCreate"));
  connect(create, &QAbstractButton::clicked, this, [this] { createSite(); });
  bar->setTrailing(create);
  outer->addWidget(bar);

  // The order of the pages matters: setLoading selects index 0 for the spinner and index 1 for the
  // list.
  stack_ = new QStackedWidget(this);
  auto* spinnerPage = new QWidget(stack_);
  auto* spinnerColumn = new QVBoxLayout(spinnerPage);
  auto* spinner = new core::CircularProgressIndicator(28, 2.5, spinnerPage);
  spinner->setObjectName(QStringLiteral("widgetSitesLoading"));
  spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
  stack_->addWidget(spinnerPage);

  auto* scroll = new QScrollArea(stack_);
  scroll->setObjectName(QStringLiteral("widgetSitesScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  rows_ = new QWidget;
  rows_->setObjectName(QStringLiteral("widgetSitesList"));
  rowsColumn_ = new QVBoxLayout(rows_);
  rowsColumn_->setContentsMargins(0, 12, 0, 16);
  rowsColumn_->setSpacing(0);
  scroll->setWidget(rows_);
  stack_->addWidget(scroll);
  outer->addWidget(stack_, 1);

  // Run once now and again on each theme change, since a palette set by hand does not follow the
  // theme. With `this` as the connection's context, the lambda is dropped together with the page.
  const auto paintBackground = [this, scroll] {
    QPalette palette = rows_->palette();
    palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
    rows_->setPalette(palette);
    rows_->setAutoFillBackground(true);
    scroll->viewport()->setPalette(palette);
  };
  paintBackground();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, paintBackground);

  stack_->setCurrentIndex(1);
  // Nothing waits for the task here; the loaded() signal tells when the rows are in place.
  load();
}

void WidgetSitesPage::keyPressEvent(QKeyEvent* event) {
  // The desktop's form of pull-to-refresh.
  if (event->key() == Qt::Key_F5 || event->matches(QKeySequence::Refresh)) {
    load();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The one place that changes loading_, which keeps the flag and the visible page in step.
void WidgetSitesPage::setLoading(bool loading) {
  loading_ = loading;
  stack_->setCurrentIndex(loading ? 0 : 1);
}

void WidgetSitesPage::rebuildRows() {
  // takeAt hands over the item, so it is deleted here. The stretch has no widget, hence the test,
  // and widgets go through deleteLater so that events still under way for an old tile can finish.
  while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  // With no sites the column stays empty, without a card.
  if (sites_.isEmpty()) return;
  QList<QWidget*> tiles;
  for (const WidgetSite& site : sites_) {
    auto* tile = new core::SettingsTile(site.siteName, rowSubtitle(site));
    tile->setObjectName(QStringLiteral("widgetSite_") + site.id);
    tile->setTappable(true);
    auto* toggle = new core::SettingsSwitch(tile);
    toggle->setObjectName(QStringLiteral("widgetSiteSwitch_") + site.id);
    toggle->setChecked(site.status == kWidgetSiteEnabled);
    // The switch shows the service's state: it moves only with the reload after a change.
    connect(toggle, &QAbstractButton::clicked, this, [this, toggle, site] {
      // A checkable button has already flipped when clicked is emitted; this puts it back.
      // setChecked does not emit clicked, so the handler is not entered again.
      toggle->setChecked(site.status == kWidgetSiteEnabled);
      toggleStatus(site);
    });
    tile->setTrailingWidget(toggle);
    // The id is enough for a tap, since openDetails reads the site afresh. The switch above
    // captures the whole site because an update sends each field back.
    const QString id = site.id;
    connect(tile, &core::SettingsTile::tapped, this, [this, id] { openDetails(id); });
    tiles << tile;
  }
  rowsColumn_->addWidget(core::settingsCard(tiles, rows_));
  rowsColumn_->addStretch(1);
}

// Shows the spinner, asks for the list and rebuilds the rows. The sites of the answer replace the
// old ones whatever its code; a failure adds a toast if it brings a message.
core::Task<void> WidgetSitesPage::load() {
  QPointer<WidgetSitesPage> self(this);
  setLoading(true);
  const WidgetSiteApi api(sessions_.data());
  core::Task<WidgetSiteListResult> listing = api.listWidgetSites();
  const WidgetSiteListResult result = co_await listing;
  if (!self) co_return;
  // The signal comes last, so that a listener finds the new sites, loading() false and the rows
  // rebuilt.
  self->sites_ = result.sites;
  self->setLoading(false);
  self->rebuildRows();
  if (result.code != 0 && !result.message.isEmpty()) core::showToast(result.message);
  Q_EMIT self->loaded();
}

core::Task<void> WidgetSitesPage::openDetails(QString siteId) {
  QPointer<WidgetSitesPage> self(this);
  // A copy in the coroutine's frame, because sessions_ cannot be read once the page is destroyed.
  QPointer<im::SessionService> sessions = sessions_;
  const WidgetSiteApi api(sessions.data());
  core::Task<WidgetSiteDetailResult> reading = api.getWidgetSite(siteId);
  const WidgetSiteDetailResult result = co_await reading;
  // Success without a site counts as a failure too, as there would be nothing to show. The toast
  // does not need the page, so this comes before the test of `self`.
  if (result.code != 0 || !result.site) {
    toastOr(result.message, u"settings_widget_sites_detail_failed");
    co_return;
  }
  if (!self) co_return;
  const WidgetSite site = *result.site;
  // The sheet may call these after the page has gone, so they test `self` and carry their own copy
  // of the site.
  std::function<void()> onEdit = [self, site] {
    if (self) self->editSite(site);
  };
  std::function<void()> onDelete = [self, site] {
    if (self) self->deleteSite(site);
  };
  core::Task<void> shown = showWidgetSiteDetailSheet(
      self.data(), site, result.embedCode, std::move(onEdit), std::move(onDelete), sessions.data());
  co_await shown;
}

// The update call takes the whole site, so the other fields are sent back as they were and only
// the status differs.
core::Task<void> WidgetSitesPage::toggleStatus(WidgetSite site) {
  QPointer<WidgetSitesPage> self(this);
  // A status other than enabled counts as off, so the switch turns it on.
  const qint64 next = site.status == kWidgetSiteEnabled ? kWidgetSiteDisabled : kWidgetSiteEnabled;
  const WidgetSiteApi api(sessions_.data());
  core::Task<ApiActionResult> updating =
      api.updateWidgetSite(site.id, site.siteName, site.allowedOrigins, next, site.displayConfig);
  const ApiActionResult result = co_await updating;
  if (result.code != 0) {
    toastOr(result.message, u"settings_widget_sites_update_failed");
    co_return;
  }
  // site.status is still the value from before the change: enabled here means the site has just
  // been disabled.
  core::showToast(site.status == kWidgetSiteEnabled ? i18n::tr(u"settings_widget_sites_disabled")
                                                    : i18n::tr(u"settings_widget_sites_enabled"),
                  false);
  if (self) co_await self->load();
}

// Editor, create call, reload, then the new site's details. `input` is empty when the editor ends
// without a saved result, and nothing is sent then.
core::Task<void> WidgetSitesPage::createSite() {
  QPointer<WidgetSitesPage> self(this);
  QPointer<im::SessionService> sessions = sessions_;
  core::Task<std::optional<WidgetSiteEditorResult>> editing =
      showWidgetSiteEditor(this, std::nullopt, i18n::tr(u"settings_widget_sites_create"));
  const std::optional<WidgetSiteEditorResult> input = co_await editing;
  if (!input) co_return;
  const WidgetSiteApi api(sessions.data());
  core::Task<WidgetSiteCreateResult> creating =
      api.createWidgetSite(input->siteName, input->allowedOrigins, input->displayConfig);
  const WidgetSiteCreateResult result = co_await creating;
  if (result.code != 0 || !result.site) {
    // With code 0 but no site, the message would not describe a failure, so an empty string is
    // passed to get the translated fallback.
    toastOr(result.code != 0 ? result.message : QString(), u"settings_widget_sites_create_failed");
    co_return;
  }
  core::showToast(i18n::tr(u"settings_widget_sites_create_success"), false);
  if (!self) co_return;
  co_await self->load();
  // Tested again because the page can also go away during the reload.
  if (!self) co_return;
  co_await self->openDetails(result.site->id);
}

// `site` is taken by value since it is needed after the editor has closed, long after the caller's
// copy may be gone.
core::Task<void> WidgetSitesPage::editSite(WidgetSite site) {
  QPointer<WidgetSitesPage> self(this);
  QPointer<im::SessionService> sessions = sessions_;
  core::Task<std::optional<WidgetSiteEditorResult>> editing =
      showWidgetSiteEditor(this, site, i18n::tr(u"settings_widget_sites_edit"));
  const std::optional<WidgetSiteEditorResult> input = co_await editing;
  if (!input) co_return;
  const WidgetSiteApi api(sessions.data());
  // The status comes from the site, not from the editor, so an edit neither enables nor disables
  // it.
  core::Task<ApiActionResult> updating = api.updateWidgetSite(
      site.id, input->siteName, input->allowedOrigins, site.status, input->displayConfig);
  const ApiActionResult result = co_await updating;
  if (result.code != 0) {
    toastOr(result.message, u"settings_widget_sites_update_failed");
    co_return;
  }
  core::showToast(i18n::tr(u"settings_widget_sites_create_success"), false);
  if (self) co_await self->load();
}

core::Task<void> WidgetSitesPage::deleteSite(WidgetSite site) {
  QPointer<WidgetSitesPage> self(this);
  QPointer<im::SessionService> sessions = sessions_;
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"settings_widget_sites_delete");
  core::Task<bool> asking =
      core::showConfirmDialog(this, i18n::tr(u"settings_widget_sites_delete_message"),
                              i18n::tr(u"settings_widget_sites_delete_title"), options);
  const bool confirmed = co_await asking;
  // Anything but a confirmation ends here, before a request is made.
  if (!confirmed) co_return;
  const WidgetSiteApi api(sessions.data());
  core::Task<ApiActionResult> deleting = api.deleteWidgetSite(site.id);
  const ApiActionResult result = co_await deleting;
  if (result.code != 0) {
    toastOr(result.message, u"settings_widget_sites_delete_failed");
    co_return;
  }
  core::showToast(i18n::tr(u"settings_widget_sites_deleted"), false);
  if (self) co_await self->load();
}

} // namespace yorb::settings
