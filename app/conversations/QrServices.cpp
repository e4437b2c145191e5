/*
 * Sends the QR requests of friends and groups and hands the replies to the parsers. Each call
 * binds itself to its service, trims its input if it has any, and returns early when that input
 * can't be used. After the request, a transport or HTTP failure takes the error route and a
 * response takes the parsing route. Lookups and joins report why they failed, while the fetches of
 * own codes return only a value or none. The two services have separate clients.
 */
#include "conversations/FriendQrService.h"
#include "conversations/GroupQrService.h"

#include "core/http/HttpPathSegment.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"

namespace yorb::conversations {

namespace {

// A response with no status set (0) is treated as 200, so its body decides the outcome.
int statusOr200(const http::HttpResponse& response) {
  return response.statusCode == 0 ? 200 : response.statusCode;
}

} // namespace

FriendQrService::FriendQrService(QObject* parent)
    : QObject(parent), client_(http::HttpClientOptions::serviceDefaults()) {}

void FriendQrService::bindClient(const std::function<void(http::HttpClient*)>& bind) {
  // The callback receives the address of a member, so a pointer it keeps is valid only as long as
  // this service lives.
  if (bind) bind(&client_);
}

core::Task<FriendQrResolveResult> FriendQrService::resolveCodeDetailed(QString code) {
  co_await core::bindTo(this);
  const QString trimmed = text::trimmed(code);
  // The value is checked before the request because it becomes part of the path. A refusal looks
  // the same to the caller as a code the service rejects with 10004.
  if (!http::isPathSegmentValue(trimmed)) {
    FriendQrResolveResult invalid;
    invalid.errorType = FriendQrResolveErrorType::invalidCode;
    invalid.message = i18n::tr(u"conversations_scan_invalid_qr");
    co_return invalid;
  }
  // Encoding keeps a "/" or "?" inside the code from changing the path or starting a query.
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
  // Both routes end in the same result type, so callers needn't know whether the error came from
  // HTTP or from the body.
  if (!result.ok()) co_return groupResolveResultFromHttpError(result.error());
  co_return parseGroupResolveResponse(result.response().data, statusOr200(result.response()));
}

core::Task<std::optional<MyQrCode>> FriendQrService::fetchMyQrCode() {
  co_await core::bindTo(this);
  const http::HttpResult result = co_await client_.get(QStringLiteral("/friends/qr"));
  // Only a failed request is logged. A reply that the parser refuses gives none without a log
  // entry.
  if (!result.ok()) {
    core::writeLog(QStringLiteral("fetchMyQrCode error: ") + result.error().message);
    co_return std::nullopt;
  }
  const std::optional<json::Json> data = parseMyQrResponse(result.response().data);
  if (!data) co_return std::nullopt;
  co_return MyQrCode::fromJson(*data);
}

core::Task<std::optional<GroupQrCode>> GroupQrService::fetchGroupQrCode(QString sessionId) {
  co_await core::bindTo(this);
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) co_return std::nullopt;
  QList<QPair<QString, QString>> query;
  // The id goes in as a separate query pair and not as part of the path text.
  query.append({QStringLiteral("session_id"), id});
  const http::HttpResult result =
      co_await client_.get(QStringLiteral("/sessions/group/qr"), std::move(query));
  if (!result.ok()) {
    core::writeLog(QStringLiteral("GroupQrService.fetchGroupQrCode error: ") +
                   result.error().message);
    co_return std::nullopt;
  }
  // This parser also accepts a code of "0" as text, unlike the one used for the user's own code.
  const std::optional<json::Json> data = parseGroupQrResponse(result.response().data);
  if (!data) co_return std::nullopt;
  co_return GroupQrCode::fromJson(*data);
}

core::Task<GroupQrResult> GroupQrService::joinByCodeDetailed(QString code) {
  co_await core::bindTo(this);
  const QString trimmed = text::trimmed(code);
  // The code travels in the JSON body here, so being non-empty is enough and the path segment
  // check isn't needed.
  if (trimmed.isEmpty())
    co_return GroupQrResult::failed(i18n::tr(u"conversations_scan_invalid_qr"));
  http::JsonBody body = http::JsonBody::object();
  body["code"] = trimmed.toStdString();
  const http::HttpResult result =
      co_await client_.post(QStringLiteral("/sessions/group/join_by_qr"), body);
  if (!result.ok()) co_return parseJoinError(result.error());
  co_return parseJoinResponse(result.response().data, statusOr200(result.response()));
}

QString GroupQrService::messageForCode(const json::Json& body, qint64 code, int status) {
  // Code 10004 is settled before the status, so it keeps its own text even with HTTP 401.
  if (code == kQrCodeInvalid) return i18n::tr(u"conversations_scan_invalid_qr");
  const bool unauthorized = code == kQrUnauthorized || status == 401 || status == 403;
  return qrBodyMessageOr(body, unauthorized ? YORB_TR_KEY("auth_error_unauthorized")
                                            : YORB_TR_KEY("common_unknown_error"));
}

// `GroupQrResult` has no error kind, so timeouts and server failures end in the same text; only
// 401 and 403 stand out.
QString GroupQrService::messageForHttpError(const http::HttpError& error) {
  const int status = error.statusCode();
  if (status == 401 || status == 403) return i18n::tr(u"auth_error_unauthorized");
  return i18n::tr(u"common_unknown_error");
}

GroupQrResult GroupQrService::parseJoinResponse(const json::Json& body, int status) {
  if (!body.is_object()) return GroupQrResult::failed(i18n::tr(u"common_unknown_error"));
  const qint64 code = json::parseIntOr(json::field(body, "code"), kQrNoCode);
  // The status affects only the choice of text. With code 0 and a `data` object the join succeeds
  // whatever the status is.
  if (code != 0) return GroupQrResult::failed(messageForCode(body, code, status));
  const json::Json& data = json::field(body, "data");
  if (!data.is_object()) return GroupQrResult::failed(i18n::tr(u"common_unknown_error"));
  // The group is set even if both texts are empty, and `ok()` is then true, so callers can't take
  // a non-empty id for granted.
  return {GroupQrSummary{json::trimmedOrEmpty(json::field(data, "session_id")),
                         json::trimmedOrEmpty(json::field(data, "group_name"))},
          QString()};
}

GroupQrResult GroupQrService::parseJoinError(const http::HttpError& error) {
  if (error.response && error.response->data.is_object()) {
    GroupQrResult read = parseJoinResponse(error.response->data, error.statusCode());
    // A failure described by the body wins over the general text: status 409 with code 20001 and
    // `msg` "Full" gives "Full". A body that reads as success is dropped, because the request
    // itself failed.
    if (!read.ok()) return read;
  }
  return GroupQrResult::failed(messageForHttpError(error));
}

} // namespace yorb::conversations
