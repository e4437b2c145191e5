#pragma once

// What resolving a friend or group code gives: the user or the invitation behind it, or the kind
// of error with a text that can be shown.

#include "core/enums/EnumText.h"
#include "core/http/HttpTypes.h"
#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>

namespace yorb::conversations {

YORB_ENUM(GroupQrErrorType, invalidCode, network, server, unauthorized, unknown)
YORB_ENUM(FriendQrResolveErrorType, invalidCode, network, server, unauthorized, unknown)

inline constexpr qint64 kQrCodeInvalid = 10004;
inline constexpr qint64 kQrUnauthorized = 10001;
inline constexpr qint64 kQrNoCode = 50001;

struct GroupQrInfo {
  QString code;
  QString sessionId;
  QString groupName;
  QString ownerNickname;
  qint64 memberCount = 0;
  bool isMember = false;

  static GroupQrInfo fromJson(const json::Json& data);
};

struct GroupQrResolveResult {
  std::optional<GroupQrInfo> info;
  std::optional<GroupQrErrorType> errorType;
  QString message;
};

struct FriendQrInfo {
  QString userId;
  QString username;
  QString nickname;
  QString avatarUrl;

  static FriendQrInfo fromJson(const json::Json& data);
};

struct FriendQrResolveResult {
  std::optional<FriendQrInfo> info;
  std::optional<FriendQrResolveErrorType> errorType;
  QString message;
};

// A group resolve reply with its HTTP status.
GroupQrResolveResult parseGroupResolveResponse(const json::Json& body, int status);
GroupQrResolveResult groupResolveResultFromHttpError(const http::HttpError& error);
// A friend resolve reply with its HTTP status.
FriendQrResolveResult parseFriendResolveResponse(const json::Json& body, int status);
FriendQrResolveResult friendResolveResultFromHttpError(const http::HttpError& error);

// The reply's `msg`, trimmed, else the translated fallback.
QString qrBodyMessageOr(const json::Json& body, const QString& fallbackKey);

} // namespace yorb::conversations
