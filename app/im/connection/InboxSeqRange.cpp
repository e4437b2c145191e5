/*
 * Reads inbox sequence numbers out of service JSON and turns one above kMaxInboxSeq into 0 with a
 * log line. Only the upper limit is tested here; the lower one is left to isPlausibleInboxSeq.
 */
#include "im/connection/InboxSeqRange.h"

#include "core/log/Log.h"

namespace yorb::im {

namespace {

void logImplausible(qint64 seq, QStringView where) {
  core::writeLog(QStringLiteral("⚠️ ImService ignored implausible inbox_seq=") +
                 QString::number(seq) + QStringLiteral(" from ") + where.toString());
}

} // namespace

qint64 inboxSeqOrZero(const json::Json& value, QStringView where) {
  const qint64 seq = json::toIntOrZero(value);
  if (seq <= kMaxInboxSeq) return seq;
  logImplausible(seq, where);
  return 0;
}

qint64 takeInboxSeq(json::Json& message, QStringView where) {
  if (!message.is_object()) return 0;
  const auto it = message.find("inbox_seq");
  if (it == message.end()) return 0;
  const qint64 seq = json::toIntOrZero(*it);
  if (seq <= kMaxInboxSeq) return seq;
  logImplausible(seq, where);
  // Only the entry goes; the rest of the message stays usable.
  message.erase(it);
  return 0;
}

} // namespace yorb::im
