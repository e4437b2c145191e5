#pragma once

// Received frames, in four stages:
//   1. The socket listener drops frames of an older connection attempt.
//   2. The pre-router handles on receipt what must not wait behind other work: `pong`, the call
//      events, replies that complete pending requests by `seq`, and a first `push_ack` for each
//      `push_msg`.
//   3. Everything else waits on a lane: `stream_chunk`, `stream_finish` and `stream_error` on the
//      stream lane, every other command (and undecodable text) on the main lane. A lane runs its
//      frames one at a time in arrival order, each to its end, waits included; the two lanes
//      interleave only where a handler waits.
//   4. The dispatcher decodes the frame again and runs the command table's handler. Any failure
//      (text that is no JSON object, a payload of the wrong shape, a failing handler) is logged as
//      a parse error and the lane goes on with its next frame.
// A closed channel or a reset of the user's state starts both lanes afresh: a frame being handled
// finishes, later frames no longer wait for it.
//
// The replies of the pending-request tables never queue on a lane, so work that runs on a lane
// (the post-auth steps run inside the auth_ack handler) may await such a request. It must not
// await the effect of another lane command, agent_session_bind_resp included (a reply matched by
// `seq`, but handled on the main lane): that command waits behind it until the wait times out.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QString>

namespace yorb::im {

// A lane waits this long or longer before a frame starts: the lag is logged.
inline constexpr qint64 kDownstreamLagLogMs = 1500;

// The longest frame text taken from the socket, in characters; a longer one is refused before it
// is decoded: decoding and storing it would hold the event loop for seconds.
inline constexpr qsizetype kMaxInboundFrameChars = qsizetype(8) * 1024 * 1024;

// Milliseconds from `t` to now; 0 for no time (t <= 0) and for a time in the future.
inline qint64 millisSince(qint64 t, qint64 nowMs) {
  if (t <= 0) return 0;
  return nowMs > t ? nowMs - t : 0;
}

// The commands that run on the stream lane.
bool isStreamLaneCommand(const QString& command);

class ImInboundRouter : public ImPart {
public:
  using ImPart::ImPart;

  void onSocketData(qint64 generation, const QString& text);
  void onInboundFrame(const QString& text);
  void enqueueInboundFrame(const QString& text, const QString& command);
  // Completes when the frame's handler has completed; never fails.
  core::Task<void> processFrame(QString text, qint64 arrivalMs);

  void onChannelClosed() override { resetLanes(); }
  void onRuntimeStateReset() override;
  // The service is being destroyed: queued frames never run, and no frame is taken any more.
  void close() {
    closing_ = true;
    resetLanes();
  }

private:
  // The call events go to the call controller; false for any other command.
  bool forwardCallEvent(const QString& command, const json::Json& frame);
  core::Task<void> processAfter(core::Task<void> previous, QString text, qint64 arrivalMs);
  void resetLanes();

  // The lane tails; none means idle.
  core::Task<void> mainLane_;
  core::Task<void> streamLane_;
  bool closing_ = false;
};

} // namespace yorb::im
