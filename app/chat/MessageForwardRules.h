#pragma once

// What the message actions decide from data alone: the menu's choices, the two forward modes,
// which messages may be forwarded, the text and extra data of a forwarded copy, the merged
// transcript, the turn audit mark and the text a revoke offers to put back into the composer.

#include "core/json/JsonReaders.h"
#include "records/MessageModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace yorb::chat {

// The message menu's choices in menu order; a dismissed menu yields none.
// copySelection copies the text that was selected in the message when the menu opened.
enum class ChatMessageMenuAction { forward, selectMultiple, copy, reply, revoke, copySelection };

// One transcript message for all forwarded messages, or one new message per forwarded message.
enum class ChatForwardMode { merged, separate };

// One entry of the forward target list.
struct ChatForwardTarget {
  QString sessionId;
  QString title;
  QString avatarUrl;
  bool isGroup = false;
  qint64 lastActivityAt = 0; // ms, the later of the session's two activity times
  QString peerId;
  qint64 peerType = 0;
  QString peerNickname;
  QString avatarKey;   // picks the letter avatar's colour
  QString lastMessage; // as the session list keeps it
  QString subtitle;    // the last message's one-line preview
};

// False for a local group event (type 3), a reply still streaming, a message still sending and a
// message without text.
bool canForwardMessage(const im::MessageModel& message, bool streaming);

// Every "@<digits>" becomes "＠<digits>", so a forwarded copy mentions nobody.
QString simplifyMentionsForForward(const QString& text);

struct ForwardTranscriptEntry {
  QString senderName;
  QString text;
  qint64 createdAt = 0; // ms
};

// "[header]", then per entry a blank line, "n. <sender label>: <name or ->", "<time label>:
// yyyy-MM-dd HH:mm" (local time) and its text (or the empty-content text), entries parted by a
// blank line and "---"; trimmed. Empty without entries.
QString formatForwardTranscript(const QString& emptyContentText,
                                const QList<ForwardTranscriptEntry>& entries,
                                const QString& senderLabel, const QString& timeLabel,
                                const QString& header);

// The extra data a forwarded copy carries: the original's without the keys that belong to the
// original send (mentions, delegate origin, audit); none when nothing else is left.
std::optional<json::Json> forwardedExtra(const json::Json& extra);

// With `enabled`, a copy of extra (or an empty map) with `audit` = {"enabled": true, "scope":
// "turn"}; otherwise extra unchanged.
std::optional<json::Json> withTurnAudit(std::optional<json::Json> extra, bool enabled);

// The revoked text the chat offers to put back: the content of the user's own plain text message
// (type 1 from a person whose id is the user's, or "me" for this device's own), else empty.
QString revokeReeditText(const im::MessageModel& message, const QString& myUserId);

} // namespace yorb::chat
