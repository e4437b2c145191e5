#pragma once

// The outbox's pure rules: what a send_msg frame carries of the mentions and the visible-to list,
// how a stored `extra` is read back, which statuses are pending or delegate sends, and the text
// the user sees for a rejection.

#include "core/json/JsonReaders.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::im {

// The user text for the `msg` of a send_nack: the known rejections by their trimmed text, any
// other text as it came.
QString localizeSendRejection(const QString& msg);

// Trimmed ids that read as integers above 0 (optional sign, decimal digits or 0x and hexadecimal
// digits), each once, in first order.
QStringList normalizeVisibleTo(const std::optional<QStringList>& ids);

// The `mention_user_ids` list (numbers or number texts, below 1 and repeats skipped), then every
// "@" directly followed by ASCII digits in the content (0 and repeats skipped).
QList<qint64> collectMentionUserIds(const json::Json& mentionUserIds, const QString& content);

// An object as a copy; non-blank text holding a JSON object decoded; anything else none.
std::optional<json::Json> coerceExtraMap(const json::Json& value);

// A delivery status of a message to an agent from which a retry is offered.
bool isFailedDeliveryStatus(const std::optional<QString>& status);

inline bool isPendingStatus(const QString& status) {
  return status.startsWith(QLatin1String("sending"));
}
inline bool isDelegateStatus(const QString& status) {
  return status.contains(QLatin1String("delegate"));
}

} // namespace yorb::im

namespace yorb::im {

// The named arguments of ImService::sendMessage.
struct SendMessageOptions {
  std::optional<json::Json> extra{}; // an object; none or anything else sends none
  std::optional<QString> quotedMessageId{};
  bool notify = true; // show the stub in the open list when its session is open
  std::optional<QStringList> visibleTo{};
};

// The acknowledgement wait of a send, then the shorter one after a first time-out.
inline constexpr qint64 kSendAckTimeoutMs = 15000;
inline constexpr qint64 kSendAckRetryTimeoutMs = 5000;

} // namespace yorb::im
