#pragma once

// The agent's run in each session, as the service reports it: the newest-wins gate over
// `agent_output_status`, the answer to `agent_output_get`, the stop acknowledgement, the prune of
// records that went stale, and the queries sent when a chat is entered. Also the small operations
// on the session activities that end with a run (an agent's composing entries).

#include "im/ImPart.h"
#include "im/connection/ImScheduler.h"
#include "records/agentrun/AgentOutputRecord.h"

#include <QHash>
#include <QString>

namespace yorb::agentrun {

class ImAgentRun : public im::ImPart {
public:
  // A record older than this (or without a time) goes at the next prune pass, unless its session
  // still streams an agent reply; the pass runs within these bounds of the earliest expiry.
  static constexpr qint64 kStaleAfterMs = 90000;
  static constexpr qint64 kPruneMinDelayMs = 1000;
  static constexpr qint64 kPruneMaxDelayMs = 90000;

  ImAgentRun(im::ImService& im, im::ImState& state);

  void applyAgentOutputStatus(const json::Json& payload);
  void handleAgentOutputGetResp(const json::Json& payload);
  void handleAgentOutputStopAck(const json::Json& payload);
  void clearAgentOutputForStream(const QString& sessionId, const QString& msgId);
  void scheduleAgentOutputPrune();
  void pruneStaleAgentOutputStates();
  bool hasLocalInferenceRun(const QString& sessionId) const;
  void forgetSessionStreams(const QString& sessionId);
  const AgentOutputRecord* recordOf(const QString& sessionId) const;

  // The entry queries; each does nothing for an empty id or an unauthenticated socket.
  void requestAgentOutput(const QString& sessionId);
  void requestAgentToolbar(const QString& sessionId);
  void requestQueueSnapshot(const QString& sessionId);
  bool canRequestAgentToolbar(const QString& sessionId, const QString& targetAgentId) const;
  QString toolbarTargetAgentId(const QString& sessionId) const;

  // Drops the session's "composing" entries of the agent (as actor or executor).
  void removeComposingActivity(const QString& sessionId, const QString& agentId);

  bool isPrunePending() const { return pruneTimer_.isPending(); }

  void onRuntimeStateReset() override;

private:
  void storeRecord(const QString& sessionId, const AgentOutputRecord& record);
  void removeRecord(const QString& sessionId);
  void sendSessionQuery(const QString& command, const QString& sessionId,
                        const QString& targetAgentId = {});

  // When each session's record goes stale, on the monotonic clock: the service's time says how old
  // a record is when it arrives, and from then on its age is counted here, so setting the wall
  // clock neither drops live runs nor keeps dead ones. Only records with a time have one.
  struct StaleMark {
    qint64 updatedAt = 0;
    qint64 staleAtMs = 0;
  };
  void markStaleTime(const QString& sessionId, qint64 updatedAt);
  bool isFresh(const QString& sessionId, const AgentOutputRecord& record, qint64 now) const;

  im::ImTimer pruneTimer_;
  QHash<QString, StaleMark> staleMarks_;
};

} // namespace yorb::agentrun
