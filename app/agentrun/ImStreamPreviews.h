#pragma once

// What the client knows of the agent replies still streaming: the tests on the streaming set and
// the placeholders that the run state, the delivery time-outs and the chat bubble rely on, and
// the short preview of each streaming reply that the conversation list shows under the session's
// name (first written 180 ms after the reply's first text, then at most every 650 ms, frozen once
// it holds 120 code points).

#include "im/ImPart.h"

#include <QString>

namespace yorb::agentrun {

class ImStreamPreviews : public im::ImPart {
public:
  static constexpr qsizetype kPreviewCodePoints = 120;
  static constexpr qint64 kFirstPreviewMs = 180;
  static constexpr qint64 kPreviewIntervalMs = 650;

  using ImPart::ImPart;

  bool hasStreamingAgentReply(const QString& sessionId) const;
  bool hasLiveStreamState(const QString& msgId) const;
  bool isLiveStreamingPlaceholder(const QString& msgId) const;
  void forgetStreamingMessage(const QString& msgId);

  void updateStreamPreview(qint64 timeMs, bool isThinking, const QString& msgId,
                           const QString& sessionId);
  void flushStreamPreview(const QString& msgId);
  void dropStreamState(const QString& msgId);
  void cancelStreamStateTimers();
  QString describeStreamUi(const QString& sessionId, const QString& focusMsgId) const;

  void onRuntimeStateReset() override;
};

// The first `count` code points of the text (never half of a surrogate pair), and whether the
// text had at least that many.
QString leadingCodePoints(const QString& text, qsizetype count, bool* reachedCount = nullptr);

} // namespace yorb::agentrun
