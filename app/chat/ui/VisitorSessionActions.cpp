/*
 * Shows what is known about a site visitor and ends or bans the visitor's session. The dialog
 * works on a copy of the visitor's fields taken when it opens, and nobody waits for its result.
 * The session update goes through guard checks, the request and then the refreshes, and reports by
 * toast once it has passed the guards.
 */
#include "chat/ui/VisitorSessionActions.h"

#include "chat/ChatController.h"
#include "chat/VisitorSessionApi.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/toast/ToastSink.h"
#include "core/ui/DialogParts.h"
#include "core/ui/PlainLabel.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"
#include "im/sessions/SessionService.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yorb::chat {

void showVisitorInfoDialog(const QWidget* context, ChatController& c) {
  QList<QPair<QString, QString>> rows;
  const QList<QPair<const char16_t*, QString>> all{
      {u"chat_visitor_info_site", c.visitorSiteName()},
      {u"chat_visitor_info_name", c.visitorName()},
      {u"chat_visitor_info_email", c.visitorEmail()},
      {u"chat_visitor_info_last_page", c.visitorLastPageUrl()}};
  // Values are trimmed and blank ones dropped: "  " gives no row, " Shop " is shown as "Shop". The
  // order of the list above is the order on screen.
  for (const auto& [key, value] : all)
    if (!value.trimmed().isEmpty()) rows.append({i18n::tr(QStringView(key)), value.trimmed()});
  core::DialogActionsBuilder actions = [](core::DialogContext& ctx) {
    core::ModalRoute* route = ctx.route();
    QPushButton* close = core::makeDialogButton(i18n::tr(u"common_close"), ctx.isCompact());
    close->setObjectName(QStringLiteral("chat_visitor_info_close"));
    // The route is also the connection's context object, so the handler cannot run after the route
    // has been destroyed.
    QObject::connect(close, &QPushButton::clicked, route, [route] { route->pop(true); });
    return QList<QPushButton*>{close};
  };
  // The rows are captured by copy because this function does not wait for the dialog, so a
  // reference to the local list could dangle.
  core::DialogContentBuilder content = [rows](core::DialogContext&) -> QWidget* {
    const theme::Theme& t = core::currentDialogTheme();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (rows.isEmpty()) {
      auto* empty = new QLabel(i18n::tr(u"chat_visitor_info_empty"));
      empty->setObjectName(QStringLiteral("chat_visitor_info_empty"));
      core::applyTextStyle(empty, t.text.bodyMedium);
      column->addWidget(empty);
      return box;
    }
    for (const auto& [label, value] : rows) {
      auto* name = core::plainLabel(label);
      core::applyTextStyle(
          name, t.text.labelSmall.withColor(theme::withOpacity(t.palette.secondaryText, 0.70)));
      auto* text = core::plainLabel(value);
      text->setWordWrap(true);
      // Makes the values, but not their captions, selectable with the mouse so they can be copied.
      text->setTextInteractionFlags(Qt::TextSelectableByMouse);
      core::applyTextStyle(text, t.text.bodyMedium);
      column->addWidget(name);
      column->addSpacing(4);
      column->addWidget(text);
      column->addSpacing(12);
    }
    return box;
  };
  auto shown =
      core::showAppDialog<bool>(actions, content, context, i18n::tr(u"chat_visitor_info_title"),
                                core::AppDialogSize::compact);
  Q_UNUSED(shown);
}

// The controller is used again after the later waits, so it has to stay alive through them; it is
// handed to bindTo before anything else happens.
core::Task<bool> updateVisitorSessionFromChat(ChatController& c, bool ban) {
  co_await core::bindTo(&c);
  const QString sessionId = c.sessionId().trimmed();
  // These cases end quietly with false; a failed request also returns false but shows a toast.
  if (sessionId.isEmpty() || !c.bindableIsVisitor().value()) co_return false;
  core::ServiceRegistry& registry = c.registry();
  // The service is looked up only after it is known to be registered; otherwise the pointer stays
  // null and so does the client.
  im::SessionService* sessions =
      registry.isRegistered<im::SessionService>() ? registry.find<im::SessionService>() : nullptr;
  http::HttpClient* client = sessions ? sessions->httpClient() : nullptr;
  // This starting result stays in place when there is no client. No request is sent then, and the
  // check below judges this value in place of an answer.
  ApiActionResult result{50001, 0, {}, true};
  if (client) result = co_await updateVisitorSession(*client, sessionId, ban);
  if (!result.ok()) {
    const QString fallback =
        i18n::tr(ban ? u"chat_visitor_ban_failed" : u"chat_visitor_close_failed");
    // A message that is blank after trimming gives way to the translated fallback, which depends
    // on whether this was a ban or a close.
    core::requestToast(result.message.trimmed().isEmpty() ? fallback : result.message, true);
    co_return false;
  }
  // The session list is refreshed to its end before the group information is asked for and success
  // is announced; without a chat service that step is skipped.
  if (im::ImService* im = c.chatService()) co_await im->refreshSessionList();
  c.refreshGroupInfo(true);
  core::requestToast(i18n::tr(ban ? u"chat_visitor_ban_success" : u"chat_visitor_close_success"),
                     false);
  co_return true;
}

} // namespace yorb::chat
