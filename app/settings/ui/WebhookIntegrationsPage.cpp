/*
 * Lists the user's webhooks as cards in a scrolling column, with a progress ring in its place
 * during a load. listWebhookIntegrations() fetches the entries, and a successful reply replaces
 * entries_ and has rebuildList() make the rows anew; follow() then picks the visible layer from
 * loading_. Deleting asks first and afterwards runs the same load, so rows are not removed one by
 * one. The constructor starts the first load once the widgets exist, and the refresh button starts
 * later ones.
 */
#include "settings/ui/WebhookIntegrationsPage.h"

#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "settings/ui/SessionWebhooksDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

namespace yorb::settings {

namespace {

// Paints the rounded surface behind one entry; the labels and buttons are ordinary children laid
// out on top of it.
class IntegrationRow : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    const theme::Theme& t = core::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), t.radii.card, t.radii.card);
    painter.fillPath(path, t.palette.surface);
  }
};

} // namespace

WebhookIntegrationsPage::WebhookIntegrationsPage(
    std::function<void(http::HttpClient*)> bindHttpClient, OpenChat openChat, QWidget* parent)
    : QWidget(parent), client_((new SessionWebhookClient(this))->bindAuth(bindHttpClient)),
      openChat_(std::move(openChat)) {
  setObjectName(QStringLiteral("webhookIntegrationsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(u"settings_webhook_integrations"), true, this);
  // The desktop's stand-in for pulling the list down.
  refresh_ = new core::IconButton(theme::AppIcon::refresh, i18n::tr(u"common_refresh"), bar);
  refresh_->setObjectName(QStringLiteral("webhooksRefreshButton"));
  bar->setTrailing(refresh_);
  connect(refresh_, &core::IconButton::clicked, this,
          [this] { core::Task<void> loading = listWebhookIntegrations(); });
  outer->addWidget(bar);

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  auto* progress = new QWidget(body);
  auto* centre = new QVBoxLayout(progress);
  centre->addWidget(new core::CircularProgressIndicator(32, 3, progress), 0, Qt::AlignCenter);
  // Index 0 of the stack; the scroll area added below is index 1. follow() relies on this order.
  stack_->addWidget(progress);
  auto* scroll = new QScrollArea(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listHost_ = new QWidget;
  listHost_->setObjectName(QStringLiteral("webhookIntegrationsList"));
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(16, 12, 16, 16);
  list_->setSpacing(10);
  scroll->setWidget(listHost_);
  stack_->addWidget(scroll);
  outer->addWidget(body, 1);

  // The list, the viewport around it and the progress layer need the same background, or the page
  // would change colour when the stack switches or the list is shorter than the viewport.
  const auto repaint = [this, scroll, progress] {
    QPalette palette = listHost_->palette();
    palette.setColor(QPalette::Window, core::themeOf(this).palette.background);
    for (QWidget* w : {listHost_, scroll->viewport(), progress}) {
      w->setPalette(palette);
      w->setAutoFillBackground(true);
    }
  };
  repaint();
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this, repaint);

  // With entries_ still empty this adds nothing but the closing stretch. follow() then puts the
  // stack in step with loading_ before the load is started.
  rebuildList();
  follow();
  core::Task<void> loading = listWebhookIntegrations();
}

// Finds the rows by the object name rebuildList() gives them, and looks at direct children of
// listHost_ only. A row with another name or parent would not be found.
QList<QWidget*> WebhookIntegrationsPage::rows() const {
  QList<QWidget*> out;
  for (QWidget* w : listHost_->findChildren<QWidget*>(QStringLiteral("webhookIntegrationRow"),
                                                      Qt::FindDirectChildrenOnly))
    out << w;
  return out;
}

void WebhookIntegrationsPage::follow() {
  stack_->setCurrentIndex(loading_ ? 0 : 1);
}

// Throws away the whole column and builds it again from entries_, in the same order.
void WebhookIntegrationsPage::rebuildList() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // takeAt() hands over the layout item but not its widget, so the two are freed separately. The
    // widget goes through deleteLater(), so that a row is not destroyed while one of its buttons
    // may still be delivering a signal. The stretch at the end has no widget and loses just its
    // item.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  const theme::Theme& t = core::themeOf(this);
  for (const WebhookIntegration& entry : entries_) {
    auto* row = new IntegrationRow(listHost_);
    row->setObjectName(QStringLiteral("webhookIntegrationRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 12, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QPushButton(entry.shownTitle(), row);
    title->setObjectName(QStringLiteral("webhookIntegrationTitle"));
    title->setFlat(true);
    title->setCursor(Qt::PointingHandCursor);
    title->setStyleSheet(QStringLiteral("QPushButton{color:%1;text-align:left;padding:0;border:0;"
                                        "font-weight:600;font-size:15px;}")
                             .arg(t.colors.primary.name()));
    // Copies for the click handler: `entry` refers into entries_, which the next successful load
    // replaces.
    const QString id = entry.sessionId;
    const QString shown = entry.shownTitle();
    const QString type = entry.isGroup() ? QStringLiteral("group") : QStringLiteral("private");
    connect(title, &QPushButton::clicked, this, [this, id, shown, type] {
      // The callback is empty by default, and a click on the title then does nothing.
      if (openChat_) openChat_(id, shown, type);
    });
    texts->addWidget(title, 0, Qt::AlignLeft);
    texts->addWidget(new core::ThemedLabel(
        i18n::tr(u"settings_webhook_created_label") + QStringLiteral(": ") +
            (entry.createdAt ? webhookDateText(*entry.createdAt) : QStringLiteral("--")),
        [](const theme::Theme& th) {
          return th.text.bodySmall.withColor(th.palette.secondaryText);
        },
        row));
    auto* url = core::plainLabel({}, row);
    url->setObjectName(QStringLiteral("webhookIntegrationUrl"));
    url->setMinimumWidth(80);
    // With the Ignored policy the label's text width does not count in the layout, so a long
    // address cannot push the buttons out of the row; the minimum width keeps 80 pixels for it.
    url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Shortened to at most 520 pixels in the label's font, with the dots at the right. The tooltip
    // and the copy button use the full address, not this text.
    url->setText(url->fontMetrics().elidedText(entry.url, Qt::ElideRight, 520));
    url->setToolTip(entry.url);
    texts->addWidget(url);
    line->addLayout(texts, 1);
    auto* copy =
        new core::IconButton(theme::AppIcon::copy, i18n::tr(u"settings_webhook_copy_url"), row);
    copy->setObjectName(QStringLiteral("webhookIntegrationCopy"));
    const QString address = entry.url;
    connect(copy, &core::IconButton::clicked, this, [address] { copyWebhookHelp(address); });
    line->addWidget(copy);
    auto* del = new QPushButton(i18n::tr(u"settings_webhook_delete"), row);
    del->setObjectName(QStringLiteral("webhookIntegrationDelete"));
    del->setFlat(true);
    del->setCursor(Qt::PointingHandCursor);
    del->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:0;padding:4px 8px;}")
                           .arg(t.colors.error.name()));
    connect(del, &QPushButton::clicked, this,
            [this, entry] { core::Task<void> deleting = deleteWebhookIntegration(entry); });
    line->addWidget(del);
    list_->addWidget(row);
  }
  // Takes up the spare height, so a few rows stay together at the top instead of spreading over
  // the page.
  list_->addStretch(1);
}

// A failed load shows the error and leaves entries_ and the rows as they were. Both outcomes reach
// the end, where loading_ is cleared, so the progress ring does not stay. The rows are rebuilt
// before follow() shows the list again.
core::Task<void> WebhookIntegrationsPage::listWebhookIntegrations() {
  co_await core::bindTo(this);
  loading_ = true;
  follow();
  core::Task<WebhookReply<QList<WebhookIntegration>>> asking = client_->listWebhookIntegrations();
  WebhookReply<QList<WebhookIntegration>> reply = co_await asking;
  if (reply.ok) {
    entries_ = std::move(reply.value);
    rebuildList();
  } else {
    core::requestToast(reply.error, true);
  }
  loading_ = false;
  follow();
}

// Runs in three steps, each needing the one before: confirm, delete, reload. Declining ends it
// without a request; a failed deletion shows its error and skips the reload, so the list stays as
// it is. The entry is passed by value and lives in the coroutine frame across these waits.
core::Task<void> WebhookIntegrationsPage::deleteWebhookIntegration(WebhookIntegration entry) {
  co_await core::bindTo(this);
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"settings_webhook_delete");
  core::Task<bool> asking =
      core::showConfirmDialog(this, i18n::tr(u"settings_webhook_delete_message"),
                              i18n::tr(u"settings_webhook_delete_title"), options);
  const bool confirmed = co_await asking;
  if (!confirmed) co_return;
  core::Task<WebhookReply<bool>> deleting =
      client_->deleteWebhook(entry.id, QStringLiteral("settings_webhook_delete_failed"));
  WebhookReply<bool> reply = co_await deleting;
  if (!reply.ok) {
    core::requestToast(reply.error, true);
    co_return;
  }
  core::requestToast(i18n::tr(u"settings_webhook_deleted"), false);
  // Fetches the list again instead of taking the entry out of entries_, so a successful load
  // remains the one place that changes the entries.
  core::Task<void> reloading = listWebhookIntegrations();
  co_await reloading;
}

} // namespace yorb::settings
