#pragma once

// The own QR codes of a group and of the signed-in user, and the outcome of joining a group by
// its code, with the readers of their replies.

#include "core/json/JsonReaders.h"

#include <QString>

#include <optional>

namespace yorb::conversations {

// A group's own code and the share link that carries it.
struct GroupQrCode {
  QString code;
  QString shareUrl;

  static GroupQrCode fromJson(const json::Json& data);
};

// The signed-in user's own share link.
struct MyQrCode {
  QString shareUrl;

  static MyQrCode fromJson(const json::Json& data);
};

// The group joined by a code (its summary, no error), or the error text.
struct GroupQrSummary {
  QString sessionId;
  QString groupName;
};

struct GroupQrResult {
  std::optional<GroupQrSummary> group;
  QString error;

  bool ok() const { return group.has_value(); }
  static GroupQrResult failed(QString error) { return {std::nullopt, std::move(error)}; }
};

// The `data` object of a group code reply whose `code` reads as 0 (a text "0" counts); else none.
std::optional<json::Json> parseGroupQrResponse(const json::Json& body);
// The `data` object of an own code reply whose `code` is the number 0 (a text does not count);
// else none.
std::optional<json::Json> parseMyQrResponse(const json::Json& body);

} // namespace yorb::conversations
