#pragma once

// The pushed frames as the handlers weigh them, each read once where it enters: a message, an edit
// and a revoke. The message's own fields are read leniently beside its strict model, because a
// message the model cannot read is still weighed against deleted sessions, revokes and dropped
// notices before it fails.

#include "core/json/JsonReaders.h"
#include "records/MessageModel.h"

#include <QString>

#include <optional>

namespace yorb::im {

// A message's revoked flag with the ids a delete needs (both trimmed).
struct RevokedMark {
  bool revoked = false; // `is_revoked` read loosely ("1" and "true" count)
  QString sessionId;
  QString msgId;

  static RevokedMark read(const json::Json& message);
};

// A `push_msg` payload.
struct PushedMessage {
  // What is stored: malformed optional fields and an implausible `inbox_seq` set aside.
  json::Json map;
  qint64 inboxSeq = 0;
  QString sessionId;                  // trimmed
  QString msgId;                      // as sent, for the ack and the stream it may complete
  qint64 createdAtMs = 0;             // lenient: 0 when unreadable
  qint64 msgType = 0;                 // 0 when absent
  qint64 senderType = 0;              // 0 when absent
  QString content;                    // the text form of `content`
  bool revoked = false;               // loosely read
  std::optional<QString> sessionType; // "group" or "private" when the frame names one
  json::ReadResult<MessageModel> record;

  static PushedMessage read(json::Json payload);

  // The revoked flag and its ids, as RevokedMark::read would give them.
  RevokedMark revokedMark() const;
  // Replaces an empty `content` by the text already streamed for it; the model's text follows.
  void completeContent(const QString& completed);
};

// A `push_edit` payload.
struct PushedEdit {
  // What is stored, with `created_at` in milliseconds.
  json::Json map;
  qint64 inboxSeq = 0;
  QString sessionId; // trimmed
  QString msgId;     // trimmed
  qint64 createdAtMs = 0;

  static PushedEdit read(json::Json payload);
};

// A `push_revoke` payload.
struct PushedRevoke {
  qint64 inboxSeq = 0;
  QString sessionId; // trimmed
  QString msgId;     // trimmed
  // None when absent or no integer: a count that is no number is left out rather than read as 0.
  std::optional<qint64> sessionUnreadCount;

  static PushedRevoke read(const json::Json& payload);
};

} // namespace yorb::im
