#pragma once

// How far each message sent to an agent has got (queued, received, streaming, responded, timed
// out, failed): the newest-wins gate per message, a 20 s grace before a "timeout" while the
// agent's run for the message goes on, the store write of one status or of a batch, the copy in
// the open list, and the consequences of a failure (the offline reminder, the end of the run the
// message triggered).

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>

namespace yorb::agentrun {

// "timeout", "failed" and "failed:channel_unavailable", after trimming.
bool isFailedDeliveryStatus(const QString& status);
// A value's text form trimmed; "" for none.
QString asTrimmedString(const json::Json& value);

class ImAgentDelivery : public im::ImPart {
public:
  static constexpr qsizetype kMaxGateKeys = 4096;
  static constexpr qint64 kTimeoutGraceMs = 20000;

  using ImPart::ImPart;

  core::Task<void> handleAgentDeliveryStatus(json::Json payload);
  core::Task<void> handleAgentDeliveryStatusBatch(json::Json payload);
  void handleAgentDeliveryError(const json::Json& payload);
  bool acceptDispatchGeneration(const QString& triggerMsgId, const json::Json& payload);
  void scheduleDeliveryTimeout(const QString& triggerMsgId, const json::Json& payload);
  core::Task<void> applyAgentDeliveryStatus(QString triggerMsgId, QString status,
                                            json::Json payload);
  void resortVisibleMessages();

  bool hasGate(const QString& triggerMsgId) const { return gates_.contains(triggerMsgId); }

private:
  struct Gate {
    qint64 generation = 0;
    qint64 revision = 0;
  };
  // What a "timeout" of the session waits for: an agent reply arriving (discarded), or the run
  // the message triggered (deferred).
  enum class TimeoutFate { discard, defer, apply };
  TimeoutFate timeoutFate(const QString& msgId, const QString& sessionId) const;
  // A failure ends the session's run when the run was triggered by this message (or names none).
  void endRunTriggeredBy(const QString& sessionId, const QString& msgId);
  void showOfflineReminderUnlessStreaming(const QString& sessionId);

  // Never cleared but bounded: the keys stored first go first.
  QHash<QString, Gate> gates_;
  std::deque<QString> gateOrder_;
};

} // namespace yorb::agentrun
