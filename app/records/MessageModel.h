#pragma once

#include "core/json/DecimalIds.h"
#include "core/json/JsonReaders.h"
#include "core/json/SharedJson.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace yorb::im {

using json::compareMessageIds;
using json::isServerMessageId;

struct MessagePatch;

// One chat message as every path (store rows, history, pushes, streams, outbox stubs, local group
// events) hands it on. A value: a change is a new message made by copyWith.
struct MessageModel {
  QString msgId; // server id, "temp_<client id>" for an unacknowledged stub, "sys_evt_<uuid>"
  QString sessionId;
  QString senderId;
  qint64 senderType = 1; // 1 person, 2 agent
  qint64 msgType = 1;    // 1 ordinary, 3 local group event, 4 streamed reply placeholder
  QString content;
  json::SharedJson extra; // always an object; copies share it
  bool isDeleted = false;
  bool isRevoked = false;
  qint64 createdAt = 0; // ms
  std::optional<QString> clientMsgId;
  std::optional<QString> status; // "sending", "success", "failed", "failed_delegate", "error"
  std::optional<QString> agentDeliveryStatus;
  std::optional<QString> quotedMessageId;
  std::optional<QStringList> visibleTo; // none: everyone; never an empty list
  bool isThinking = false;              // stream placeholders only; never written

  // A store row, a history row or a pushed message. A bad integer fails with
  // "MessageModel.<key> expects integer number, got <type>", a missing `created_at` with
  // "MessageModel.created_at is required and must be int". A store row has no `client_msg_id`: its
  // `local_seq` (set while the message waits for its acknowledgement) is its client id then.
  static json::ReadResult<MessageModel> fromMap(const nlohmann::json& map);

  // The creation time already known for a message id (the indexed placeholder, then the open
  // list), if any.
  using KnownCreatedAt = std::function<std::optional<qint64>(const QString& msgId)>;

  // The placeholder (type 4) of an agent reply being streamed.
  static MessageModel fromStreamFrame(const nlohmann::json& frame, const QString& msgId,
                                      const QString& sessionId,
                                      const KnownCreatedAt& knownCreatedAt);

  // The frame's time when positive (scaled from seconds), else the known one, else now.
  static qint64 resolveStreamCreatedAt(const nlohmann::json& frameCreatedAt, const QString& msgId,
                                       const KnownCreatedAt& knownCreatedAt);

  // Wire keys in order; the optional ones only when set, `visible_to` only when non-empty.
  nlohmann::ordered_json toMap() const;

  // is_deleted, is_revoked and is_thinking are always kept.
  MessageModel copyWith(const MessagePatch& patch) const;

  bool operator==(const MessageModel&) const = default;
};

// Fields for MessageModel::copyWith; unset fields keep their value (nothing can be cleared).
struct MessagePatch {
  std::optional<QString> msgId{};
  std::optional<QString> sessionId{};
  std::optional<QString> senderId{};
  std::optional<qint64> senderType{};
  std::optional<qint64> msgType{};
  std::optional<QString> content{};
  std::optional<nlohmann::json> extra{};
  std::optional<qint64> createdAt{};
  std::optional<QString> clientMsgId{};
  std::optional<QString> status{};
  std::optional<QString> agentDeliveryStatus{};
  std::optional<QString> quotedMessageId{};
  std::optional<QStringList> visibleTo{};
};

// The client id a stored row's `local_seq` gives its message: the trimmed text, none when blank.
std::optional<QString> clientMsgIdOfLocalSeq(const QString& localSeq);

// Keys of a message map (and then of its `extra`) whose text stands in for a blank `content`.
inline constexpr const char* kMessageContentFallbacks[] = {"final_content", "content_preview",
                                                           "summary", "text", "message"};

// The text a message map shows: its `content` (an object or a list as its compact JSON text);
// when that is blank, the first non-blank text of the fallback keys of the map, then of `content`
// and the fallback keys of `extra`; otherwise the content read first.
QString messageContentOf(const nlohmann::json& map, const nlohmann::json& extra);

// A list of member ids from a list or from JSON text holding one: each element's text (null gives
// ""), empty ones dropped; none when nothing is left or the value is no list.
std::optional<QStringList> readVisibleTo(const nlohmann::json& value);

// The text is nothing but one Markdown link to a card ("[label](yorb://card/...)"), with white
// space around it allowed and line breaks allowed inside the label.
bool isCardLinkMessage(const QString& text);

} // namespace yorb::im
