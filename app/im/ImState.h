#pragma once

// ImState: the one state object every part of the chat service shares. The facade (ImService)
// owns it; each area keeps its group in its own struct here. What only one part reads stays in
// that part.

#include "core/json/JsonReaders.h"
#include "core/state/Observable.h"
#include "im/connection/ImConnectionState.h"
#include "im/connection/ImDelegateStates.h"
#include "im/connection/ImInboxState.h"
#include "im/connection/ImPendingRequests.h"
#include "im/connection/ImScheduler.h"
#include "im/messages/ImMessageState.h"
#include "im/sessions/ImSessionState.h"
#include "records/agentrun/ImAgentRunState.h"
#include "records/calls/VoiceDelegates.h"

#include <QHash>
#include <QString>

#include <memory>

namespace yorb::im {

// Where a piece of asynchronous work started: the socket attempt and the signed-in user. Work
// that awaited anything checks it is still current before it goes on, so a frame of a closed
// socket or a reply meant for the previous user changes nothing.
struct ImTicket {
  qint64 generation = 0;
  quint64 userEpoch = 0;
};

class ImState {
public:
  explicit ImState(std::shared_ptr<ImScheduler> clock)
      : scheduler(std::move(clock)), connection(*scheduler), lastRequestSeq(scheduler->nowMicros()),
        inbox(*scheduler) {}
  ImState(const ImState&) = delete;
  ImState& operator=(const ImState&) = delete;

  qint64 nowMs() const { return scheduler->nowMs(); }
  // For durations; see ImScheduler::monotonicMs.
  qint64 monotonicMs() const { return scheduler->monotonicMs(); }

  ImTicket ticket() const { return {connection.connectionGeneration, userEpoch}; }
  bool isCurrent(const ImTicket& t) const {
    return t.generation == connection.connectionGeneration && t.userEpoch == userEpoch;
  }
  bool isSameUser(const ImTicket& t) const { return t.userEpoch == userEpoch; }

  // First: the timers below go before it.
  std::shared_ptr<ImScheduler> scheduler;

  ImConnectionState connection;

  // Outgoing requests.
  qint64 lastRequestSeq;
  ImPendingRequests requests;

  // The inbox cursor and pull-sync.
  ImInboxState inbox;

  // The AI delegate of each session, as delegate_ack and delegate_list_resp report them.
  core::Observable<ImDelegateStates> delegateStates;
  // The AI voice agent of each session.
  core::Observable<calls::VoiceDelegates> voiceDelegates;

  // Raised by every reset of the signed-in user's runtime state.
  quint64 userEpoch = 0;

  // Flags of other groups that the connection clears when the socket closes.
  int consecutiveSendAckTimeouts = 0; // the outbox's count of acknowledgement time-outs
  bool resendFromStoreInFlight = false;
  bool friendSyncInFlight = false;

  // The signed-in user's friend event cursor: the largest friend event sequence number seen, and
  // whether it was read from the user's preference since the last reset.
  qint64 friendEventSeq = 0;
  bool friendEventSeqLoaded = false;
  // Member-change notices seen per group session (trimmed id) since the last reset.
  QHash<QString, qint64> groupMembersRevisions;

  ImSessionState sessions;
  ImMessageState messages;
  agentrun::ImAgentRunState agentRuns;
};

} // namespace yorb::im
