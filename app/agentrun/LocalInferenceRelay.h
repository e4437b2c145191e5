#pragma once

// LocalInferenceRelay: the agent-run part of the chat service that lets a model on the user's
// machine answer an agent's turn. A local inference hint of a send_ack asks the service to open a
// relayed reply ("relay_local_stream_start", sent at 0, 3 and 6 s, given up at 9 s); its
// acknowledgement names the reply's message id; the model's answer (LocalLlmService) grows a
// placeholder in the open chat and goes on to the service in numbered chunks, at most one per
// session every 50 ms, and ends with a finish frame carrying the full text. One run per session.
// A reset of the signed-in user's state cancels every run and forgets every start.

#include "core/json/JsonReaders.h"
#include "im/ImPart.h"
#include "im/connection/ImScheduler.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>

namespace yorb::agentrun {

class LocalLlmService;

// A relay start waiting for its acknowledgement.
struct LocalInferenceStart {
  QString sessionId;
  QString agentId;
  QString triggerMsgId;
  QString endpoint;
  QString modelName;
  json::Json messages = json::Json::array(); // [{role, content}]
  QString quotedMsgId;
  int attempts = 0; // start frames sent so far
};

class LocalInferenceRelay : public im::ImPart {
public:
  static constexpr qint64 kStartRetryMs = 3000;
  static constexpr int kStartAttempts = 3;
  static constexpr qint64 kChunkFlushMs = 50;

  // `model` is the process's LocalLlmService unless a test hands in its own.
  LocalInferenceRelay(im::ImService& im, im::ImState& state, LocalLlmService* model = nullptr);
  ~LocalInferenceRelay() override;

  // The hint of a send_ack and the acknowledged message's id; not awaited by the caller.
  void startLocalInference(const json::Json& hint, const QString& ackMsgId);
  void handleRelayLocalStreamStartAck(const json::Json& payload);
  bool hasLocalInferenceRun(const QString& sessionId) const;

  // Session ids, trimmed, joined by "::"; empty when one of them is.
  static QString startKey(const QString& sessionId, const QString& agentId,
                          const QString& triggerMsgId);

  // What tests read.
  const QSet<QString>& localInferenceSessions() const { return sessions_; }
  const QHash<QString, LocalInferenceStart>& pendingRelayStarts() const { return pending_; }
  const QHash<QString, QString>& relayMessageIds() const { return messageIds_; }
  const QHash<QString, qint64>& relayChunkSeqs() const { return chunkSeqs_; }

  void onRuntimeStateReset() override;
  void onServiceClosing() override;

private:
  struct Run; // what the model's callbacks are bound to

  core::Task<void> acceptHint(json::Json hint, QString ackMsgId);
  core::Task<json::Json> buildLocalInferenceContext(json::Json hint, QString sessionId,
                                                    QString systemPrompt);
  core::Task<json::Json> buildStoredLocalInferenceContext(QString sessionId, QString systemPrompt);
  void startRelayLocalStream(const QString& key);
  void failLocalInferenceStart(const QString& key, const QString& reason);
  void cancelStartTimer(const QString& key);
  // Takes the start the acknowledgement names, or the one start it matches.
  std::optional<LocalInferenceStart>
  takePendingStart(const QString& sessionId, const QString& agentId, const QString& triggerMsgId);
  void runModel(const LocalInferenceStart& start, const QString& msgId);
  void retargetRelayMessage(const QString& oldId, const QString& sessionId, const QString& newId);

  void onLocalInferenceDelta(const Run& run, const QString& delta);
  void onLocalInferenceDone(const Run& run, const QString& fullText);
  void onLocalInferenceError(const Run& run, const QString& error);
  // The id the run's reply lives under now (a re-target moves it).
  QString replyIdOf(const Run& run) const;
  bool isCurrent(const Run& run) const;
  void ensureRelayPlaceholder(const Run& run, const QString& msgId);
  void writeRelayFinalMessage(const Run& run, const QString& msgId, const QString& text,
                              const QString& status);
  void finishListEntry(const Run& run, const QString& msgId, const QString& text);
  core::Task<void> updateListEntryThenDrop(QString sessionId, QString text, QString msgId);
  void scheduleFlush();
  void flushAll();
  void flushRelayChunk(const QString& sessionId);
  void clearRelayState(const QString& sessionId);
  bool send(const char* cmd, json::Json payload);
  void reconnectIfUnreachable();

  LocalLlmService& model_;
  QSet<QString> sessions_;
  // "session|trigger" of every run taken: the same hint may come again late (in the send's
  // acknowledgement after a push), and must not start a second run once the first has ended.
  QSet<QString> triggersTaken_;
  QHash<QString, LocalInferenceStart> pending_;
  QHash<QString, im::ImScheduler::TimerId> startTimers_;
  QHash<QString, QString> messageIds_;
  QHash<QString, qint64> chunkSeqs_;
  QMap<QString, QString> chunkBuffers_;
  im::ImTimer flushTimer_;
  // Raised by every reset, so the callbacks of a cancelled run find themselves stale.
  quint64 generation_ = 0;
  // The sessions whose model request this part started, to cancel them at a reset.
  QSet<QString> modelSessions_;
};

} // namespace yorb::agentrun
