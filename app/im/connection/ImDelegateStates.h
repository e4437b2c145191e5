#pragma once

#include <QHash>
#include <QString>

namespace yorb::im {

// The reply limit of a delegate whose service sent none and that has no stored one.
inline constexpr qint64 kDefaultDelegateMaxConsecutiveReplies = 10;

// The AI delegate of one session. The agent-run area marks an unavailable delivery channel (with
// its error code); a delivered message clears the mark again.
struct ImDelegateEntry {
  QString agentId;
  bool active = true;
  qint64 maxConsecutiveReplies = kDefaultDelegateMaxConsecutiveReplies;
  bool channelUnavailable = false;
  QString lastErrorCode; // empty: none

  bool operator==(const ImDelegateEntry&) const = default;
};

// By session id.
using ImDelegateStates = QHash<QString, ImDelegateEntry>;

} // namespace yorb::im
