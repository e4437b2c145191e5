#pragma once

// The chunk numbers of each streamed reply: a missing chunk (a gap) asks for a pull-sync after
// 2 s, at most 3 times; and the deferred agent delivery time-outs of a session whose agent is
// active are cancelled.

#include "im/ImPart.h"
#include "im/connection/ImScheduler.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

namespace yorb::im {

class ImStreamChunkTracker : public ImPart {
public:
  static constexpr qint64 kGapCheckDelayMs = 2000;
  static constexpr int kMaxGapChecks = 3;

  ImStreamChunkTracker(ImService& im, ImState& state);

  void trackStreamChunkSeq(qint64 chunkSeq, const QString& msgId);
  void scheduleChunkGapCheck(const QString& msgId);
  void clearStreamTracking(const QString& msgId);
  void cancelStreamStallTimers();
  void cancelAgentDeliveryTimeouts(const QString& sessionId);

  // What the tests look at.
  qint64 nextExpectedChunk(const QString& msgId) const { return nextExpected_.value(msgId, 1); }
  bool hasGapTimer(const QString& msgId) const { return gapTimers_.contains(msgId); }

  void onRuntimeStateReset() override;

private:
  void onGapTimer(const QString& msgId);

  QHash<QString, qint64> nextExpected_;
  QHash<QString, QSet<qint64>> seen_;
  QHash<QString, int> gapChecks_;
  QHash<QString, std::shared_ptr<ImTimer>> gapTimers_;
};

} // namespace yorb::im
