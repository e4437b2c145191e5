/*
 * Sorts an HTTP result into one of four kinds and turns failures into log lines and toasts.
 * Callers branch on the kind through ok() and hand the same reply to the report, which ignores
 * successes.
 */
#include "contacts/FriendReply.h"

#include "contacts/FriendService.h"
#include "core/http/ApiResult.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/toast/ToastSink.h"

namespace yorb::contacts {

FriendReply FriendReply::of(const http::HttpResult& result) {
  if (!result.ok()) {
    const http::HttpError& error = result.error();
    FriendReply reply{Kind::httpError, FriendService::errorMessage(error), {}};
    // Kept only when the server answered; with no response the body stays empty.
    if (error.response) reply.body = error.response->data;
    return reply;
  }
  const http::HttpResponse& response = result.response();
  if (!response.data.is_object())
    return FriendReply{Kind::unexpected,
                       QStringLiteral("reply body is ") + json::typeName(response.data) +
                           QStringLiteral(", not a map"),
                       response.data};
  // Both conditions must hold: status 200 with code 0 succeeds, while 200 with code 7 or 201 with
  // code 0 is refused. A missing code falls back to kNoBusinessCode.
  const qint64 code = json::parseIntOr(json::field(response.data, "code"), http::kNoBusinessCode);
  if (response.statusCode == 200 && code == 0)
    return FriendReply{Kind::succeeded, QString(), response.data};
  return FriendReply{Kind::refused,
                     http::bodyMessageOr(response.data, i18n::tr(u"common_unknown_error")),
                     response.data};
}

void reportFriendFailure(const QString& action, const FriendReply& reply,
                         FriendFailureStyle style) {
  switch (reply.kind) {
  case FriendReply::Kind::succeeded:
    return;
  case FriendReply::Kind::refused:
    if (style.logRefusal) core::writeLog(action + QStringLiteral(" failed: ") + reply.reason);
    break;
  case FriendReply::Kind::httpError:
    core::writeLog(action + QStringLiteral(" error: ") + reply.reason);
    break;
  case FriendReply::Kind::unexpected:
    core::writeLog(action + QStringLiteral(" unexpected error: ") + reply.reason);
    // Returns instead of breaking, so a technical reading error never reaches the toast below.
    return;
  }
  if (style.toast) core::requestToast(reply.reason, true);
}

} // namespace yorb::contacts
