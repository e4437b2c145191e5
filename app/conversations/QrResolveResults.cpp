/*
 * Turns the replies and HTTP errors of code lookups into results that hold either the resolved
 * details or an error kind with a text to show. Each parser checks the envelope, then the code,
 * then `data`. The functions for HTTP errors first run the same parser on the error's body and
 * fall back to the transport kind and status. A set `errorType` marks failure throughout, and
 * `info` is filled only on success.
 */
#include "conversations/QrResolveResults.h"

#include "core/i18n/Translations.h"

namespace yorb::conversations {

namespace {

QString invalidQrText() {
  return i18n::tr(u"conversations_scan_invalid_qr");
}
QString unknownErrorText() {
  return i18n::tr(u"common_unknown_error");
}
QString unauthorizedText() {
  return i18n::tr(u"auth_error_unauthorized");
}

bool isAuthStatus(int status) {
  return status == 401 || status == 403;
}

bool isNetworkError(http::HttpErrorKind kind) {
  return kind == http::HttpErrorKind::connectionError ||
         kind == http::HttpErrorKind::connectTimeout || kind == http::HttpErrorKind::sendTimeout ||
         kind == http::HttpErrorKind::receiveTimeout;
}

// `info` is left empty, so a result built here never carries both an error and details.
template <class Result, class Type> Result failure(Type type, QString message) {
  Result result;
  result.errorType = type;
  result.message = std::move(message);
  return result;
}

// The body of a failed reply when it is a JSON object.
const json::Json* objectBody(const http::HttpError& error) {
  // The returned pointer refers into `error` and must not be used after that object is gone.
  if (!error.response || !error.response->data.is_object()) return nullptr;
  return &error.response->data;
}

} // namespace

GroupQrInfo GroupQrInfo::fromJson(const json::Json& data) {
  GroupQrInfo info;
  info.code = json::trimmedOrEmpty(json::field(data, "code"));
  info.sessionId = json::trimmedOrEmpty(json::field(data, "session_id"));
  info.groupName = json::trimmedOrEmpty(json::field(data, "group_name"));
  info.ownerNickname = json::trimmedOrEmpty(json::field(data, "owner_nickname"));
  info.memberCount = json::parseIntOr(json::field(data, "member_count"), 0);
  info.isMember = json::parseTruthy(json::field(data, "is_member"));
  return info;
}

FriendQrInfo FriendQrInfo::fromJson(const json::Json& data) {
  FriendQrInfo info;
  info.userId = json::trimmedOrEmpty(json::field(data, "user_id"));
  info.username = json::trimmedOrEmpty(json::field(data, "username"));
  info.nickname = json::trimmedOrEmpty(json::field(data, "nickname"));
  info.avatarUrl = json::trimmedOrEmpty(json::field(data, "avatar_url"));
  return info;
}

// Only a message that is blank after trimming is replaced, so a caller passes the key that suits
// its error kind.
QString qrBodyMessageOr(const json::Json& body, const QString& fallbackKey) {
  const QString message = json::trimmedOrEmpty(json::field(body, "msg"));
  return message.isEmpty() ? i18n::tr(fallbackKey) : message;
}

GroupQrResolveResult parseGroupResolveResponse(const json::Json& body, int status) {
  using Type = GroupQrErrorType;
  if (!body.is_object()) return failure<GroupQrResolveResult>(Type::unknown, unknownErrorText());
  // An unreadable code becomes 50001. As that isn't 0, a reply without a code is a failure and
  // never a success.
  const qint64 code = json::parseIntOr(json::field(body, "code"), kQrNoCode);
  if (code != 0) {
    // This test precedes the status: code 10004 with HTTP 401 is an invalid code, not a missing
    // sign-in.
    if (code == kQrCodeInvalid)
      return failure<GroupQrResolveResult>(Type::invalidCode, invalidQrText());
    // The status counts only once the code is non-zero. A body with code 0 and a `data` object
    // succeeds here even with status 401.
    const bool unauthorized = code == kQrUnauthorized || isAuthStatus(status);
    return failure<GroupQrResolveResult>(
        unauthorized ? Type::unauthorized : Type::server,
        qrBodyMessageOr(body, unauthorized ? YORB_TR_KEY("auth_error_unauthorized")
                                           : YORB_TR_KEY("common_unknown_error")));
  }
  const json::Json& data = json::field(body, "data");
  // Success needs something to show, so code 0 without a `data` object is an error of unknown
  // kind.
  if (!data.is_object()) return failure<GroupQrResolveResult>(Type::unknown, unknownErrorText());
  GroupQrResolveResult result;
  result.info = GroupQrInfo::fromJson(data);
  return result;
}

GroupQrResolveResult groupResolveResultFromHttpError(const http::HttpError& error) {
  using Type = GroupQrErrorType;
  if (const json::Json* body = objectBody(error)) {
    GroupQrResolveResult read = parseGroupResolveResponse(*body, error.statusCode());
    // Only a failure read from the body is used. A body that looks successful can't undo the HTTP
    // error: code 0 with a `data` object and status 500 falls through to the server error at the
    // end.
    if (read.errorType) return read;
  }
  // Transport failures are told apart by kind only; their text is the same as that of a server
  // error.
  if (isNetworkError(error.kind))
    return failure<GroupQrResolveResult>(Type::network, unknownErrorText());
  if (isAuthStatus(error.statusCode()))
    return failure<GroupQrResolveResult>(Type::unauthorized, unauthorizedText());
  return failure<GroupQrResolveResult>(Type::server, unknownErrorText());
}

FriendQrResolveResult parseFriendResolveResponse(const json::Json& body, int status) {
  using Type = FriendQrResolveErrorType;
  if (!body.is_object()) return failure<FriendQrResolveResult>(Type::unknown, unknownErrorText());
  const qint64 code = json::parseIntOr(json::field(body, "code"), kQrNoCode);
  if (code == kQrCodeInvalid)
    return failure<FriendQrResolveResult>(Type::invalidCode, invalidQrText());
  // Unlike the group parser, this one tests the status before it looks for code 0, so status 403
  // gives unauthorized even when the body reports success.
  if (code == kQrUnauthorized || isAuthStatus(status))
    return failure<FriendQrResolveResult>(
        Type::unauthorized, qrBodyMessageOr(body, YORB_TR_KEY("auth_error_unauthorized")));
  // Codes 0, 10004 and 10001 are settled separately, so a remaining code such as 50001 means a
  // server error.
  if (code != 0)
    return failure<FriendQrResolveResult>(
        Type::server, qrBodyMessageOr(body, YORB_TR_KEY("common_unknown_error")));
  const json::Json& data = json::field(body, "data");
  if (!data.is_object()) return failure<FriendQrResolveResult>(Type::unknown, unknownErrorText());
  FriendQrResolveResult result;
  result.info = FriendQrInfo::fromJson(data);
  return result;
}

FriendQrResolveResult friendResolveResultFromHttpError(const http::HttpError& error) {
  using Type = FriendQrResolveErrorType;
  if (const json::Json* body = objectBody(error)) {
    FriendQrResolveResult read = parseFriendResolveResponse(*body, error.statusCode());
    // With status 500, a body of code 0 and a `data` object has no `errorType`, so the checks
    // below decide and give a server error.
    if (read.errorType) return read;
  }
  // The status is tested before the transport kind here, the reverse of the group function. Keep
  // that in mind when merging the two.
  if (isAuthStatus(error.statusCode()))
    return failure<FriendQrResolveResult>(Type::unauthorized, unauthorizedText());
  if (isNetworkError(error.kind))
    return failure<FriendQrResolveResult>(Type::network, unknownErrorText());
  return failure<FriendQrResolveResult>(Type::server, unknownErrorText());
}

} // namespace yorb::conversations
