#pragma once

// Inbox sequence numbers are the service's numbers, so they are outside input. The service sends
// them as JSON numbers or decimal text; a JSON number is exact up to 2^53 - 1, and a counter of
// one user's deliveries never gets near it. A larger value (the 64-bit maximum the lenient reader
// clamps to, 1e30, a forged frame) is no sequence: taken as a cursor it would hide every later
// message and overflow the gap arithmetic.

#include "core/json/JsonReaders.h"

#include <QStringView>

namespace yorb::im {

constexpr qint64 kMaxInboxSeq = (qint64(1) << 53) - 1;

constexpr bool isPlausibleInboxSeq(qint64 seq) {
  return seq >= 1 && seq <= kMaxInboxSeq;
}

// `toIntOrZero` of an `inbox_seq` value; one above kMaxInboxSeq is logged (naming `where`) and
// read as 0, the "no sequence" of every handler.
qint64 inboxSeqOrZero(const json::Json& value, QStringView where);

// The same for a message map's `inbox_seq`; an implausible value is also removed from the map,
// so that no stored row carries it into the store's highest sequence.
qint64 takeInboxSeq(json::Json& message, QStringView where);

} // namespace yorb::im
