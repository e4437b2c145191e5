/*
 * Manages the webhooks of one session in a panel that lists, creates and deletes them, and wraps
 * the panel and a help text in dialogs. The flags and the expiry are shown by follow(), the
 * fetched entries by rebuildList(), so code that changes one of them has to call the matching
 * method. Creating and deleting do not edit the entries in place: after a successful reply both
 * load the whole list again. The requests and dialogs are coroutines, and the panel stays usable
 * while one of them waits.
 */
#include "settings/ui/SessionWebhooksDialog.h"

#include "auth/ui/AuthCheckBox.h"
#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextCharFormat>
#include <QTimeEdit>

namespace yorb::settings {

namespace {

QLabel* muted(const QString& text, QWidget* parent) {
  return new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      parent);
}

// A given colour is captured by value and wins over the theme passed in; without one the label
// takes the theme's own text style.
QLabel* value(const QString& text, QWidget* parent, std::optional<QColor> color = {}) {
  auto* label = new core::ThemedLabel(
      text,
      [color](const theme::Theme& t) {
        theme::TextStyle style = t.text.bodyMedium.withWeight(600);
        return color ? style.withColor(*color) : style;
      },
      parent);
  return label;
}

QPushButton* textButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

} // namespace

// Copies the whole help text built around the address, not the address alone. Both the copy button
// of an entry and the one in the help dialog end here.
void copyWebhookHelp(const QString& url) {
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(webhookHelpText(url));
  core::requestToast(i18n::tr(u"chat_webhook_help_copied"), false);
}

// Builds the controls and starts the first load itself, so a caller only has to show the panel.
// The client is a child of the panel and goes with it.
SessionWebhooksPanel::SessionWebhooksPanel(QString sessionId,
                                           std::function<void(http::HttpClient*)> bindHttpClient,
                                           QWidget* parent)
    : QWidget(parent), sessionId_(std::move(sessionId)),
      client_((new SessionWebhookClient(this))->bindAuth(bindHttpClient)) {
  setObjectName(QStringLiteral("sessionWebhooksPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* bar = new QHBoxLayout;
  // A tick in a form, as on the sign-in page, rather than a row's on-off switch.
  permanentBox_ = new auth::AuthCheckBox(this);
  permanentBox_->setObjectName(QStringLiteral("webhookPermanent"));
  permanentBox_->setAccessibleName(i18n::tr(u"chat_webhook_expire_permanent"));
  // Ticked before the signal is connected: toggled leads through setPermanent() to follow(), which
  // uses the expiry button, the create button and the stack, and none of those exists yet.
  permanentBox_->setChecked(true);
  connect(permanentBox_, &QAbstractButton::toggled, this, &SessionWebhooksPanel::setPermanent);
  bar->addWidget(permanentBox_);
  auto* permanentLabel = new core::ThemedLabel(
      i18n::tr(u"chat_webhook_expire_permanent"),
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.text); }, this);
  bar->addSpacing(8);
  bar->addWidget(permanentLabel);
  bar->addSpacing(8);
  // The text stays empty here because follow() writes either the chosen date or the prompt.
  expiryButton_ = textButton(QString(), QStringLiteral("webhookPickExpiry"), this);
  connect(expiryButton_, &QPushButton::clicked, this,
          [this] { core::Task<void> picking = pickWebhookExpiry(); });
  bar->addWidget(expiryButton_);
  bar->addStretch(1);
  create_ = new QPushButton(this);
  create_->setObjectName(QStringLiteral("webhookCreate"));
  create_->setProperty("filled", true);
  connect(create_, &QPushButton::clicked, this,
          [this] { core::Task<void> creating = createSessionWebhook(); });
  bar->addWidget(create_);
  column->addLayout(bar);

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  auto* progress = new QWidget(body);
  auto* centre = new QVBoxLayout(progress);
  centre->addWidget(new core::CircularProgressIndicator(28, 3, progress), 0, Qt::AlignCenter);
  // The progress page must be added first: follow() selects index 0 while loading and index 1 for
  // the list.
  stack_->addWidget(progress);
  auto* scroll = new QScrollArea(body);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumHeight(260);
  auto* listHost = new QWidget;
  listHost->setObjectName(QStringLiteral("webhookList"));
  list_ = new QVBoxLayout(listHost);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(10);
  scroll->setWidget(listHost);
  stack_->addWidget(scroll);
  column->addWidget(body, 1);

  follow();
  // With no entries yet this puts the "empty" note in the list. If the first load fails, that note
  // is what shows once the spinner goes.
  rebuildList();
  core::Task<void> loading = listSessionWebhooks();
}

// The picked expiry is kept while the box is ticked, so unticking it brings the same date back.
void SessionWebhooksPanel::setPermanent(bool permanent) {
  permanent_ = permanent;
  follow();
}

void SessionWebhooksPanel::setExpiry(std::optional<QDateTime> expiry) {
  expiry_ = std::move(expiry);
  follow();
}

// Copies the flags and the expiry into the controls. It changes none of them itself, so it can be
// called after any change, and as often as needed.
void SessionWebhooksPanel::follow() {
  // When the value was set from code, setChecked() emits toggled and so comes back here through
  // setPermanent(). The second pass finds box and flag equal, which ends the loop.
  if (permanentBox_->isChecked() != permanent_) permanentBox_->setChecked(permanent_);
  expiryButton_->setVisible(!permanent_);
  expiryButton_->setText(expiry_ ? webhookDateText(*expiry_)
                                 : i18n::tr(u"chat_webhook_pick_expire"));
  create_->setText(creating_ ? i18n::tr(u"common_loading") : i18n::tr(u"chat_webhook_create"));
  create_->setEnabled(!creating_);
  stack_->setCurrentIndex(loading_ ? 0 : 1);
}

// Builds the box of one webhook without a parent; the list layout gives it one. The border colours
// are written into style sheets as fixed values, taken from the theme at this moment.
QWidget* SessionWebhooksPanel::entryWidget(const SessionWebhook& hook) {
  const theme::Theme& t = core::themeOf(this);
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("webhookEntry"));
  // The selector names the box because QLabel is a QFrame too: without the name each label inside
  // would get the border as well.
  box->setStyleSheet(QStringLiteral("QFrame#webhookEntry{border:1px solid %1;border-radius:10px;}")
                         .arg(t.colors.outlineVariant.name()));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 10, 12, 8);
  column->setSpacing(6);
  auto* url = core::plainLabel(hook.url, box);
  url->setObjectName(QStringLiteral("webhookUrl"));
  url->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  url->setTextInteractionFlags(Qt::TextSelectableByMouse);
  url->setWordWrap(true);
  column->addWidget(url);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(2);
  // Puts a caption above its value, so each logical row takes two grid rows. The pair at row 1,
  // column 0 has its caption in grid row 2 and its value in grid row 3.
  const auto pair = [&](int row, int col, const QString& label, QLabel* shown) {
    grid->addWidget(muted(label, box), row * 2, col);
    grid->addWidget(shown, row * 2 + 1, col);
  };
  pair(0, 0, i18n::tr(u"chat_webhook_created_at"), value(webhookDateText(hook.createdAt), box));
  pair(0, 1, i18n::tr(u"chat_webhook_last_used_at"),
       value(hook.lastUsedAt ? webhookDateText(*hook.lastUsedAt)
                             : i18n::tr(u"chat_webhook_never_used"),
             box));
  pair(1, 0, i18n::tr(u"chat_webhook_expires_at"),
       value(hook.expiresAt ? webhookDateText(*hook.expiresAt)
                            : i18n::tr(u"chat_webhook_expire_never"),
             box));
  // Expiry is judged while the entry is built, so the status is the one at the time of the last
  // rebuildList().
  QLabel* status = hook.isExpired()
                       ? value(i18n::tr(u"chat_webhook_status_expired"), box, t.colors.error)
                       : value(i18n::tr(u"chat_webhook_status_active"), box, t.colors.primary);
  status->setObjectName(QStringLiteral("webhookStatus"));
  pair(1, 1, i18n::tr(u"chat_webhook_status"), status);
  column->addLayout(grid);
  auto* line = new QFrame(box);
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color:%1;").arg(t.colors.outlineVariant.name()));
  column->addWidget(line);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* help = textButton(i18n::tr(u"chat_webhook_help"), QStringLiteral("webhookHelp"), box);
  auto* copy = textButton(i18n::tr(u"chat_webhook_copy"), QStringLiteral("webhookCopy"), box);
  auto* del = textButton(i18n::tr(u"common_delete"), QStringLiteral("webhookDelete"), box);
  // The handlers keep copies of the address and the webhook. The reference passed in points into
  // webhooks_, which the next successful load replaces.
  const QString address = hook.url;
  connect(help, &QPushButton::clicked, this,
          [this, address] { core::Task<void> showing = showWebhookHelpDialog(this, address); });
  connect(copy, &QPushButton::clicked, this, [address] { copyWebhookHelp(address); });
  connect(del, &QPushButton::clicked, this,
          [this, hook] { core::Task<void> deleting = deleteSessionWebhook(hook); });
  actions->addWidget(help);
  actions->addWidget(copy);
  actions->addWidget(del);
  column->addLayout(actions);
  return box;
}

void SessionWebhooksPanel::rebuildList() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // The closing stretch of the previous pass is an item without a widget, hence the check.
    // Taking an item out of a layout leaves it to the caller to delete.
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  if (webhooks_.isEmpty()) {
    auto* empty = muted(i18n::tr(u"chat_webhook_empty"), nullptr);
    empty->setObjectName(QStringLiteral("webhookEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(80);
    list_->addWidget(empty);
  }
  for (const SessionWebhook& hook : webhooks_)
    list_->addWidget(entryWidget(hook));
  // Takes up the spare height, so that a few entries stay at the top instead of spreading out.
  list_->addStretch(1);
}

core::Task<void> SessionWebhooksPanel::listSessionWebhooks() {
  // Every coroutine of the panel awaits this before it touches a member, since what follows a
  // later co_await still uses the panel.
  co_await core::bindTo(this);
  loading_ = true;
  follow();
  core::Task<WebhookReply<QList<SessionWebhook>>> asking = client_->listSessionWebhooks(sessionId_);
  WebhookReply<QList<SessionWebhook>> reply = co_await asking;
  if (reply.ok) {
    // The entries are replaced only by a successful reply; after a failure the earlier list stays
    // on display next to the error toast.
    webhooks_ = std::move(reply.value);
    rebuildList();
  } else {
    core::requestToast(reply.error, true);
  }
  // Reached on success and on failure alike, so the spinner cannot stay behind after an error.
  loading_ = false;
  follow();
}

core::Task<void> SessionWebhooksPanel::createSessionWebhook() {
  co_await core::bindTo(this);
  // The event loop runs while the request waits, so another call could arrive in the meantime.
  // This stops it even where it does not come from the disabled button.
  if (creating_) co_return;
  creating_ = true;
  follow();
  // A date picked earlier is not sent while the box is ticked; no value stands for a webhook that
  // does not expire.
  const std::optional<QDateTime> expiry = permanent_ ? std::nullopt : expiry_;
  core::Task<WebhookReply<bool>> asking = client_->createSessionWebhook(sessionId_, expiry);
  WebhookReply<bool> reply = co_await asking;
  // Cleared before the reply is examined, so the button is enabled again on both paths.
  creating_ = false;
  follow();
  if (!reply.ok) {
    core::requestToast(reply.error, true);
    co_return;
  }
  core::requestToast(i18n::tr(u"chat_webhook_created"), false);
  // The reply carries only a yes or no, so the new entry with its address has to come from a fresh
  // list.
  core::Task<void> reloading = listSessionWebhooks();
  co_await reloading;
}

// The webhook is taken by value, so the copy lives in the coroutine and stays valid through the
// dialog and the request, even if the list is rebuilt meanwhile.
core::Task<void> SessionWebhooksPanel::deleteSessionWebhook(SessionWebhook hook) {
  co_await core::bindTo(this);
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"common_delete");
  core::Task<bool> asking =
      core::showConfirmDialog(this, i18n::tr(u"chat_webhook_delete_confirm"),
                              i18n::tr(u"chat_webhook_delete_title"), options);
  const bool confirmed = co_await asking;
  // Anything but a confirmation ends here, before a request is made.
  if (!confirmed) co_return;
  core::Task<WebhookReply<bool>> deleting =
      client_->deleteWebhook(hook.id, QStringLiteral("chat_webhook_delete_failed"));
  WebhookReply<bool> reply = co_await deleting;
  if (!reply.ok) {
    core::requestToast(reply.error, true);
    co_return;
  }
  core::requestToast(i18n::tr(u"chat_webhook_deleted"), false);
  core::Task<void> reloading = listSessionWebhooks();
  co_await reloading;
}

// Asks for a day and a time in one dialog and stores the answer through setExpiry(), which also
// updates the button. The content and the buttons come from separate builders, so the confirm
// button finds the two inputs by their object names.
core::Task<void> SessionWebhooksPanel::pickWebhookExpiry() {
  co_await core::bindTo(this);
  // Read once, so that the earliest, latest and preset days all count from the same date even if
  // midnight passes while the dialog is being built.
  const QDateTime now = QDateTime::currentDateTime();
  // Qt has no dial-mode time picker: the day and the time are picked in one dialog, the time
  // preset to 23:59.
  core::DialogContentBuilder content = [now](core::DialogContext&) -> QWidget* {
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    auto* calendar = new QCalendarWidget(host);
    calendar->setObjectName(QStringLiteral("webhookExpiryCalendar"));
    calendar->setMinimumDate(now.date());
    calendar->setMaximumDate(now.date().addDays(3650));
    // Opened on 1 March and confirmed unchanged, the dialog gives 8 March, 23:59. The allowed
    // range runs from today to 3650 days ahead.
    calendar->setSelectedDate(now.date().addDays(7));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The weekend in the text colour and the day names as captions: the calendar's own red and
    // bold come from no theme.
    const theme::Theme& t = core::themeOf(host);
    QTextCharFormat day;
    day.setForeground(t.palette.text);
    calendar->setWeekdayTextFormat(Qt::Saturday, day);
    calendar->setWeekdayTextFormat(Qt::Sunday, day);
    QTextCharFormat header;
    header.setForeground(t.palette.secondaryText);
    header.setBackground(t.colors.surfaceContainer);
    calendar->setHeaderTextFormat(header);
    column->addWidget(calendar);
    auto* time = new QTimeEdit(QTime(23, 59), host);
    time->setObjectName(QStringLiteral("webhookExpiryTime"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    column->addWidget(time);
    return host;
  };
  core::DialogActionsBuilder actions = [](core::DialogContext& ctx) {
    auto* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), ctx.isCompact());
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* ok = core::makeDialogButton(i18n::tr(u"common_confirm"), ctx.isCompact());
    ok->setObjectName(QStringLiteral("confirmButton"));
    core::ModalRoute* route = ctx.route();
    // The route is the context object of the connections, so they end with it.
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QObject::connect(ok, &QPushButton::clicked, route, [route, ok] {
      QWidget* host = ok->window();
      // Both names must match the ones set in the content builder; if either input is not found,
      // the dialog closes without a date.
      auto* calendar = host->findChild<QCalendarWidget*>(QStringLiteral("webhookExpiryCalendar"));
      auto* time = host->findChild<QTimeEdit*>(QStringLiteral("webhookExpiryTime"));
      if (!calendar || !time) return route->dismiss();
      const QTime t = time->time();
      // Rebuilding the time from hour and minute sets the seconds to zero. The value's type has to
      // be the QDateTime that showAppDialog() is asked for below.
      route->pop(QDateTime(calendar->selectedDate(), QTime(t.hour(), t.minute())));
    });
    return QList<QPushButton*>{cancel, ok};
  };
  core::Task<std::optional<QDateTime>> shown = core::showAppDialog<QDateTime>(
      std::move(actions), std::move(content), this, i18n::tr(u"chat_webhook_pick_expire"));
  const std::optional<QDateTime> chosen = co_await shown;
  // Closing without a choice leaves the earlier expiry as it was.
  if (chosen) setExpiry(*chosen);
}

// Shows the help text for one address and finishes when the dialog closes. The address is taken by
// value because the coroutine and the copy button use it after the caller has moved on.
core::Task<void> showWebhookHelpDialog(const QWidget* context, QString url) {
  const QString document = webhookHelpText(url);
  core::DialogContentBuilder content = [document](core::DialogContext&) -> QWidget* {
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("webhookHelpText"));
    text->setTextFormat(Qt::RichText);
    // The label reads rich text, so the document is escaped first; otherwise a "<" or "&" in it
    // would be taken as markup. The pre-wrap style keeps the document's line breaks and still
    // wraps long lines.
    text->setText(
        QStringLiteral("<div style=\"line-height:145%\"><pre style=\"white-space:pre-wrap\">") +
        document.toHtmlEscaped() + QStringLiteral("</pre></div>"));
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    return text;
  };
  core::DialogActionsBuilder actions = [url](core::DialogContext& ctx) {
    auto* copy = core::makeDialogButton(i18n::tr(u"chat_webhook_help_copy_doc"), ctx.isCompact());
    copy->setObjectName(QStringLiteral("webhookHelpCopy"));
    auto* close = core::makeDialogButton(i18n::tr(u"chat_webhook_close"), ctx.isCompact());
    close->setObjectName(QStringLiteral("webhookHelpClose"));
    core::ModalRoute* route = ctx.route();
    // Copying leaves the dialog open; only the other button dismisses it.
    QObject::connect(copy, &QPushButton::clicked, route, [url] { copyWebhookHelp(url); });
    QObject::connect(close, &QPushButton::clicked, route, [route] { route->dismiss(); });
    return QList<QPushButton*>{copy, close};
  };
  core::Task<std::optional<bool>> shown =
      core::showAppDialog<bool>(std::move(actions), std::move(content), context,
                                i18n::tr(u"chat_webhook_help_title"), core::AppDialogSize::wide);
  // The dialog yields no answer of interest; awaiting it just keeps the coroutine going until it
  // closes.
  co_await shown;
}

core::Task<void> showSessionWebhooksDialog(const QWidget* context, QString sessionId,
                                           std::function<void(http::HttpClient*)> bindHttpClient) {
  core::DialogContentBuilder content = [sessionId,
                                        bindHttpClient](core::DialogContext&) -> QWidget* {
    // The panel is created without a parent and handed to the dialog as its content. The builder
    // holds its own copies of the session id and the function, so it does not depend on the
    // caller's variables.
    return new SessionWebhooksPanel(sessionId, bindHttpClient);
  };
  core::DialogActionsBuilder actions = [](core::DialogContext& ctx) {
    auto* close = core::makeDialogButton(i18n::tr(u"chat_webhook_close"), ctx.isCompact());
    close->setObjectName(QStringLiteral("webhookDialogClose"));
    core::ModalRoute* route = ctx.route();
    QObject::connect(close, &QPushButton::clicked, route, [route] { route->dismiss(); });
    return QList<QPushButton*>{close};
  };
  core::Task<std::optional<bool>> shown =
      core::showAppDialog<bool>(std::move(actions), std::move(content), context,
                                i18n::tr(u"chat_webhook_manage"), core::AppDialogSize::wide);
  co_await shown;
}

} // namespace yorb::settings
