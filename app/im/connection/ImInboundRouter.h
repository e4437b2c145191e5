#pragma once

// Received frames. The socket listener drops frames of an older attempt; the pre-router handles on
// receipt what must not wait (`pong`, replies that complete pending requests); every other frame
// waits on the main lane and is handled one at a time, in arrival order, by the command table's
// handler for its command. A closed channel or a reset starts the lane afresh.

#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QString>

namespace yorb::im {

class ImInboundRouter : public ImPart {
public:
  using ImPart::ImPart;

  void onSocketData(qint64 generation, const QString& text);
  void onInboundFrame(const QString& text);
  void enqueueInboundFrame(const QString& text, const QString& command);
  // Completes when the frame's handler has completed.
  core::Task<void> processFrame(QString text, qint64 arrivalMs);

  void onChannelClosed() override { resetLanes(); }
  void onRuntimeStateReset() override { resetLanes(); }

private:
  core::Task<void> processAfter(core::Task<void> previous, QString text, qint64 arrivalMs);
  void resetLanes() { mainLane_ = core::Task<void>(); }

  core::Task<void> mainLane_; // the tail; none means idle
};

} // namespace yorb::im
