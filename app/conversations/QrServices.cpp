#include "conversations/FriendQrService.h"
#include "conversations/GroupQrService.h"

#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

namespace yorb::conversations {

namespace {

int statusOr200(const http::HttpResponse& response) {
  return response.statusCode == 0 ? 200 : response.statusCode;
}

} // namespace

FriendQrService::FriendQrService(QObject* parent)
    : QObject(parent), client_(http::HttpClientOptions::serviceDefaults()) {}

void FriendQrService::bindClient(const std::function<void(http::HttpClient*)>& bind) {
  if (bind) bind(&client_);
}

core::Task<FriendQrResolveResult> FriendQrService::resolveCodeDetailed(QString code) {
  co_await core::bindTo(this);
  const QString trimmed = text::trimmed(code);
  if (!http::isPathSegmentValue(trimmed)) {
    FriendQrResolveResult invalid;
    invalid.errorType = FriendQrResolveErrorType::invalidCode;
    invalid.message = i18n::tr(u"conversations_scan_invalid_qr");
    co_return invalid;
  }
  const http::HttpResult result =
      co_await client_.get(QStringLiteral("/friends/qr/resolve/") + http::pathSegment(trimmed));
  if (!result.ok()) co_return friendResolveResultFromHttpError(result.error());
  co_return parseFriendResolveResponse(result.response().data, statusOr200(result.response()));
}

GroupQrService::GroupQrService(QObject* parent)
    : QObject(parent), client_(http::HttpClientOptions::serviceDefaults()) {}

void GroupQrService::bindClient(const std::function<void(http::HttpClient*)>& bind) {
  if (bind) bind(&client_);
}

core::Task<GroupQrResolveResult> GroupQrService::resolveCodeDetailed(QString code) {
  co_await core::bindTo(this);
  const QString trimmed = text::trimmed(code);
  if (!http::isPathSegmentValue(trimmed)) {
    GroupQrResolveResult invalid;
    invalid.errorType = GroupQrErrorType::invalidCode;
    invalid.message = i18n::tr(u"conversations_scan_invalid_qr");
    co_return invalid;
  }
  const http::HttpResult result = co_await client_.get(
      QStringLiteral("/sessions/group/qr/resolve/") + http::pathSegment(trimmed));
  if (!result.ok()) co_return groupResolveResultFromHttpError(result.error());
  co_return parseGroupResolveResponse(result.response().data, statusOr200(result.response()));
}

} // namespace yorb::conversations
