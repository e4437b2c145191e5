#pragma once

// What a message row decides from the message alone, before a bubble is drawn: whose it is, which
// sender group it continues, the colour key and speaker of its header, the names behind its
// visible-to badge and the delivery label of an own message to an agent.

#include "records/MessageModel.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace yorb::chat {

// False for an agent's message; true for the sender "me"; else the user id equals the sender id
// (both trimmed, the user id not empty).
bool isSelfMessage(const im::MessageModel& message, const QString& userId);

// "self" for an own message, else the sender type, ":" and the trimmed sender id; empty when the
// id is empty.
QString senderRevisionKey(bool isSelf, const QString& senderId, qint64 senderType);

// The key under which consecutive messages form one sender group.
QString senderContinuityKey(const im::MessageModel& message, const QString& userId);

// The key of the header's name colour: the user id of a person, else the continuity key.
QString messageSenderColorKey(const QString& myUserId, bool isSelf, const QString& senderId,
                              qint64 senderType);

// The speaker of a voice-call message (type 6, "speaker_user_id" in the extra), else the sender.
QString messageSpeakerId(const im::MessageModel& message);

// The names shown behind "仅谁可见：": the sender and the distinct recipients, joined as
// visibleToNames joins them.
QString visibleToNamesText(const QStringList& visibleTo, const QString& senderId,
                           const std::function<QStringList(const QStringList&)>& memberNamesFor);

// "timeout", "failed" and "failed:channel_unavailable".
bool isFailedDeliveryStatus(const QString& status);

// What the delivery label of an own message depends on besides the message.
struct DeliveryLabelContext {
  bool isGroup = false;
  QSet<QString> agentMemberIds;           // trimmed ids of the group's agent members
  std::optional<nlohmann::json> agentRun; // the session's agent output state
  bool answeredLater = false;             // a message of another sender type follows
  qint64 nowMs = 0;
};

// The translation key of the label under an own message (sender type 1), or none.
std::optional<QString> deliveryLabelKey(const im::MessageModel& message,
                                        const DeliveryLabelContext& context);

} // namespace yorb::chat
