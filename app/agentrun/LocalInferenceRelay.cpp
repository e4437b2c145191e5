/*
 * Checks a hint, gathers the conversation, repeats a start frame until it is acknowledged, then
 * feeds the model's deltas to the open chat and to the service's chunk frames. Before the
 * acknowledgement a start waits in pending_ under its three-part key; after it, maps keyed by
 * session id hold the reply's message id, last chunk number and unsent text. sessions_ spans both
 * phases and keeps a second run out of the session. A run must flush its last chunk before
 * clearRelayState empties those maps. Work resumed after a wait compares generation_ with the
 * value it saw earlier, to notice a reset.
 */
#include "agentrun/LocalInferenceRelay.h"

#include "agentrun/LocalLlmService.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/StreamingTextStore.h"
#include "im/sessions/ImSessionPreview.h"
#include "records/MessageModel.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"

#include <QPointer>

namespace yorb::agentrun {

using im::MessageModel;
using im::MessagePatch;
using im::StreamingTextStore;
using json::field;
using json::Json;
using json::textForm;

// Copied by value into the model's callbacks, so it still describes the run after the pending
// start is gone. It is a snapshot: msgId does not follow a re-target, which is why the handlers
// ask replyIdOf for the id.
struct LocalInferenceRelay::Run {
  QString sessionId;
  QString agentId;
  QString triggerMsgId;
  QString msgId; // of the acknowledgement that started the run
  // The value of generation_ when the model was started; isCurrent rejects the run once the two
  // differ.
  quint64 generation = 0;
};

namespace {

std::string utf8(const QString& text) {
  return text.toStdString();
}

} // namespace

// The scheduler in the shared state must exist before this part is built, since the flush timer is
// bound to it here.
LocalInferenceRelay::LocalInferenceRelay(im::ImService& im, im::ImState& state,
                                         LocalLlmService* model)
    : ImPart(im, state), model_(model ? *model : LocalLlmService::instance()),
      flushTimer_(*state.scheduler) {}

// Start timers live in the shared scheduler and are known here only by id, so they are cancelled
// one by one. The scheduler must therefore still exist when this part is destroyed.
LocalInferenceRelay::~LocalInferenceRelay() {
  for (const im::ImScheduler::TimerId id : std::as_const(startTimers_))
    state_.scheduler->cancel(id);
}

// The hint and the acknowledgement both go through this trimming, so " s1 " and "s1" give the same
// key. An empty result means the acknowledgement did not name a start completely and cannot be
// used for a direct lookup.
QString LocalInferenceRelay::startKey(const QString& sessionId, const QString& agentId,
                                      const QString& triggerMsgId) {
  const QString s = text::trimmed(sessionId);
  const QString a = text::trimmed(agentId);
  const QString t = text::trimmed(triggerMsgId);
  if (s.isEmpty() || a.isEmpty() || t.isEmpty()) return {};
  return s + QStringLiteral("::") + a + QStringLiteral("::") + t;
}

bool LocalInferenceRelay::hasLocalInferenceRun(const QString& sessionId) const {
  // The two sets overlap: sessions_ covers the time from the accepted hint, and messageIds_ the
  // time from the acknowledgement until clearRelayState. While a finished run sends its last
  // frames it has already left sessions_, but still counts here.
  return sessions_.contains(sessionId) || messageIds_.contains(sessionId);
}

// ---- Accepting a hint --------------------------------------------------------------------------

void LocalInferenceRelay::startLocalInference(const Json& hint, const QString& ackMsgId) {
  auto accept = acceptHint(hint, ackMsgId);
  Q_UNUSED(accept);
}

// The parameters are taken by value because startLocalInference does not wait for this coroutine:
// its caller's hint may be gone by the time the history has been read.
core::Task<void> LocalInferenceRelay::acceptHint(Json hint, QString ackMsgId) {
  co_await core::bindTo(this);
  const QString sessionId = textForm(field(hint, "session_id"));
  const QString endpoint = textForm(field(hint, "endpoint"));
  const QString modelName = textForm(field(hint, "model_name"));
  const QString agentId = textForm(field(hint, "agent_id"));
  const QString systemPrompt = textForm(field(hint, "system_prompt"));
  QString triggerMsgId = text::trimmed(textForm(field(hint, "trigger_msg_id")));
  // A hint without a trigger of its own is tied to the message whose acknowledgement carried it.
  if (triggerMsgId.isEmpty()) triggerMsgId = text::trimmed(ackMsgId);
  // The service names the model server; only one on this machine may get the conversation.
  if (sessionId.isEmpty() || endpoint.isEmpty() || modelName.isEmpty() || agentId.isEmpty() ||
      triggerMsgId.isEmpty() || !LocalLlmService::isLoopbackEndpoint(endpoint)) {
    core::writeLog(QStringLiteral("local_inference: invalid hint ") +
                   QString::fromStdString(hint.dump()));
    co_return;
  }
  // This test comes before the trigger is recorded, so a hint refused because the session is busy
  // is not marked as taken and can be accepted if it comes again later.
  if (sessions_.contains(sessionId)) {
    core::writeLog(QStringLiteral("local_inference: already in flight for session=") + sessionId);
    co_return;
  }
  const QString trigger = sessionId + u'|' + triggerMsgId;
  if (triggersTaken_.contains(trigger)) {
    core::writeLog(QStringLiteral("local_inference: run already taken for trigger=") + trigger);
    co_return;
  }
  // Both marks are set before the first wait for the conversation. Set any later, a second hint
  // arriving during the database read would pass the tests above and start a second run.
  triggersTaken_.insert(trigger);
  sessions_.insert(sessionId);
  // Needed besides the session test: after a reset the same session may have been taken again by a
  // newer hint, and then only the number tells this older start that it is stale.
  const quint64 generation = generation_;
  auto building = buildLocalInferenceContext(hint, sessionId, systemPrompt);
  Json messages = co_await std::move(building);
  // A reset meanwhile forgot the session; this start belongs to nobody now.
  if (generation != generation_ || !sessions_.contains(sessionId)) co_return;

  LocalInferenceStart start;
  start.sessionId = sessionId;
  start.agentId = agentId;
  start.triggerMsgId = triggerMsgId;
  start.endpoint = endpoint;
  start.modelName = modelName;
  start.messages = std::move(messages);
  start.quotedMsgId = triggerMsgId;
  const QString key = startKey(sessionId, agentId, triggerMsgId);
  // The start must be in pending_ before the first frame goes out, because startRelayLocalStream
  // works from the key alone and does nothing when it finds no entry.
  pending_.insert(key, std::move(start));
  startRelayLocalStream(key);
}

// Prefers the messages the hint brings along and reads the stored ones only when those yield
// nothing. The system prompt, if there is one, goes first in either case.
core::Task<Json> LocalInferenceRelay::buildLocalInferenceContext(Json hint, QString sessionId,
                                                                 QString systemPrompt) {
  co_await core::bindTo(this);
  const Json& given = field(hint, "context_messages");
  if (given.is_array() && !given.empty()) {
    Json out = Json::array();
    if (!systemPrompt.isEmpty())
      out.push_back({{"role", "system"}, {"content", utf8(systemPrompt)}});
    for (const Json& element : given) {
      // Elements that are not objects and texts that are blank after trimming are left out. Sender
      // type 2 becomes "assistant" and any other value "user".
      if (!element.is_object()) continue;
      const QString content = text::trimmed(textForm(field(element, "content")));
      if (content.isEmpty()) continue;
      const bool agent = json::parseIntLoose(field(element, "sender_type")) == 2;
      out.push_back({{"role", agent ? "assistant" : "user"}, {"content", utf8(content)}});
    }
    // The list is empty here only if no element was usable and there is no system prompt; then the
    // stored conversation is used instead.
    if (!out.empty()) co_return out;
  }
  auto stored = buildStoredLocalInferenceContext(std::move(sessionId), std::move(systemPrompt));
  co_return co_await std::move(stored);
}

core::Task<Json> LocalInferenceRelay::buildStoredLocalInferenceContext(QString sessionId,
                                                                       QString systemPrompt) {
  co_await core::bindTo(this);
  Json out = Json::array();
  if (!systemPrompt.isEmpty()) out.push_back({{"role", "system"}, {"content", utf8(systemPrompt)}});
  const QString label = QStringLiteral("getRecentMessageRows(local_inference)");
  auto read = store::runDbOp(store::LocalDb::getRecentMessageRows(sessionId), label,
                             store::LocalDb::Rows{});
  const store::LocalDb::Rows rows = co_await std::move(read);
  for (const Json& row : rows) {
    const auto message = MessageModel::fromMap(row);
    // Type 4 is what ensureRelayPlaceholder gives a reply still being written, so such rows have
    // no finished text to offer the model. Rows that cannot be read as a message are skipped
    // without ending the loop.
    if (!message.ok() || message->msgType == 4 || message->content.isEmpty()) continue;
    out.push_back({{"role", message->senderType == 2 ? "assistant" : "user"},
                   {"content", utf8(message->content)}});
  }
  co_return out;
}

// ---- The start and its acknowledgement ---------------------------------------------------------

void LocalInferenceRelay::startRelayLocalStream(const QString& key) {
  // Sends one start frame and arms the timer that calls this again. A key no longer in pending_
  // ends the cycle quietly, as the start was acknowledged, failed or reset.
  const auto it = pending_.find(key);
  if (it == pending_.end()) return;
  if (it->attempts >= kStartAttempts) {
    failLocalInferenceStart(key, QStringLiteral("relay_local_stream_start ack timeout"));
    return;
  }
  // Counted before sending, so a frame that could not be sent uses up an attempt too. With three
  // allowed, the calls find 0, 1 and 2 and send; the fourth finds 3 and gives up.
  ++it->attempts;
  const Json payload{{"session_id", utf8(it->sessionId)},
                     {"agent_id", utf8(it->agentId)},
                     {"trigger_msg_id", utf8(it->triggerMsgId)}};
  if (!send("relay_local_stream_start", payload)) reconnectIfUnreachable();
  // Keeps one timer per key: inserting a new id over an old one would lose the old id and leave
  // its timer running with no way to cancel it.
  cancelStartTimer(key);
  QPointer<LocalInferenceRelay> self(this);
  startTimers_.insert(key, state_.scheduler->start(kStartRetryMs, false, [self, key] {
    if (!self) return;
    // This timer has fired, so its id is forgotten first; otherwise the next call would try to
    // cancel a timer that is already over.
    self->startTimers_.remove(key);
    self->startRelayLocalStream(key);
  }));
}

void LocalInferenceRelay::cancelStartTimer(const QString& key) {
  const auto timer = startTimers_.find(key);
  if (timer == startTimers_.end()) return;
  state_.scheduler->cancel(*timer);
  startTimers_.erase(timer);
}

void LocalInferenceRelay::failLocalInferenceStart(const QString& key, const QString& reason) {
  const auto it = pending_.find(key);
  // The timer goes even when the start is no longer pending, so that nothing fires for a key
  // already settled.
  cancelStartTimer(key);
  if (it == pending_.end()) return;
  const LocalInferenceStart start = *it;
  pending_.erase(it);
  // Frees the session for another trigger. The failed trigger itself stays in triggersTaken_, so
  // the same hint is not taken again before a reset.
  sessions_.remove(start.sessionId);
  clearRelayState(start.sessionId);
  core::writeLog(QStringLiteral("local_inference start failed session=") + start.sessionId +
                 QStringLiteral(" agent=") + start.agentId + QStringLiteral(" trigger=") +
                 start.triggerMsgId + QStringLiteral(" reason=") + reason);
}

// Handles three cases: a refusal, the first acknowledgement of a pending start, and a further
// acknowledgement that gives a running reply another message id.
void LocalInferenceRelay::handleRelayLocalStreamStartAck(const Json& payload) {
  const qint64 code = json::parseIntLoose(field(payload, "code"));
  const QString sessionId = text::trimmed(textForm(field(payload, "session_id")));
  const QString agentId = text::trimmed(textForm(field(payload, "agent_id")));
  const QString triggerMsgId = text::trimmed(textForm(field(payload, "trigger_msg_id")));
  const QString msgId = textForm(field(payload, "msg_id"));
  if (code != 200 || msgId.isEmpty()) {
    const QString msg = textForm(field(payload, "msg"));
    core::writeLog(QStringLiteral("relay_local_stream_start_ack failed: session=") + sessionId +
                   QStringLiteral(" agent=") + agentId + QStringLiteral(" trigger=") +
                   triggerMsgId + QStringLiteral(" code=") + QString::number(code) +
                   QStringLiteral(" msg=") + msg);
    const QString key = startKey(sessionId, agentId, triggerMsgId);
    // A refusal must name all three ids to end a start at once. If one is missing it is only
    // logged, and the start goes on until its attempts run out.
    if (!key.isEmpty()) failLocalInferenceStart(key, msg);
    return;
  }
  if (const auto start = takePendingStart(sessionId, agentId, triggerMsgId)) {
    // The maps are filled before the model starts, because the delta handler drops text for the
    // service when the session has no buffer. The sequence begins at 0, so the first chunk is
    // number 1.
    messageIds_.insert(start->sessionId, msgId);
    chunkSeqs_.insert(start->sessionId, 0);
    chunkBuffers_.insert(start->sessionId, QString());
    runModel(*start, msgId);
    return;
  }
  QString target;
  if (messageIds_.contains(sessionId)) {
    target = sessionId;
  } else {
    // The session named is not running a reply, so the id is given to the one reply that is. With
    // two or more running the choice would be a guess, and the acknowledgement is only logged.
    QStringList candidates;
    for (auto it = messageIds_.cbegin(); it != messageIds_.cend(); ++it)
      if (!it.value().isEmpty() && sessions_.contains(it.key())) candidates << it.key();
    if (candidates.size() == 1) target = candidates.front();
  }
  if (target.isEmpty()) {
    core::writeLog(QStringLiteral("relay_local_stream_start_ack: no pending request session=") +
                   sessionId + QStringLiteral(" agent=") + agentId + QStringLiteral(" trigger=") +
                   triggerMsgId + QStringLiteral(" msgId=") + msgId);
    return;
  }
  // Copied out before the insert overwrites it, since the re-target needs both ids. The chunk
  // number is left alone: after chunk 4 under the old id, the next is 5 under the new one.
  const QString oldId = messageIds_.value(target);
  messageIds_.insert(target, msgId);
  retargetRelayMessage(oldId, target, msgId);
}

std::optional<LocalInferenceStart>
LocalInferenceRelay::takePendingStart(const QString& sessionId, const QString& agentId,
                                      const QString& triggerMsgId) {
  QString key = startKey(sessionId, agentId, triggerMsgId);
  if (key.isEmpty() || !pending_.contains(key)) {
    // Without an exact key, an empty field in the acknowledgement matches any value. With starts
    // s1/a1/t1 and s2/a1/t2 pending, one naming only s2 takes the second, while one naming only a1
    // matches both and takes neither.
    key.clear();
    int matches = 0;
    const auto matchesValue = [](const QString& acked, const QString& own) {
      return acked.isEmpty() || acked == text::trimmed(own);
    };
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
      if (matchesValue(sessionId, it->sessionId) && matchesValue(agentId, it->agentId) &&
          matchesValue(triggerMsgId, it->triggerMsgId)) {
        ++matches;
        key = it.key();
      }
    }
    if (matches != 1) return std::nullopt;
  }
  // Taking the entry out makes a repeated acknowledgement miss it and go down the re-target path
  // instead. The retry timer is cancelled with it, so no more start frames go out.
  LocalInferenceStart start = pending_.take(key);
  cancelStartTimer(key);
  return start;
}

void LocalInferenceRelay::retargetRelayMessage(const QString& oldId, const QString& sessionId,
                                               const QString& newId) {
  // A repeated acknowledgement with the same id ends here, so the shown message is not removed and
  // inserted again for nothing.
  if (oldId.isEmpty() || newId.isEmpty() || oldId == newId) return;
  if (const auto shown = im_.findLiveMessage(oldId)) {
    im_.removeMessageFromView(oldId);
    im_.upsertCurrentMessage(shown->copyWith(MessagePatch{.msgId = newId}));
  }
  im::ImMessageState& m = state_.messages;
  // The new id is marked as streaming only if the old one was; a reply whose chat is not open has
  // no such mark to carry over.
  if (m.streamingMessageIds.contains(oldId)) {
    im_.clearStreamTracking(oldId);
    m.streamingMessageIds.remove(oldId);
    m.streamingMessageIds.insert(newId);
  }
  // The text gathered so far moves to the new key before the preview is asked for under the new
  // id, so the preview can continue from it rather than start from nothing.
  StreamingTextStore::moveKey(oldId, newId);
  im_.dropStreamState(oldId);
  im_.updateStreamPreview(state_.nowMs(), false, newId, sessionId);
}

// ---- The model's answer ------------------------------------------------------------------------

void LocalInferenceRelay::runModel(const LocalInferenceStart& start, const QString& msgId) {
  // Each callback checks two things before touching the part: that it still exists, through the
  // QPointer, and that the run is current. Either may have changed while the model was working.
  const Run run{start.sessionId, start.agentId, start.triggerMsgId, msgId, generation_};
  QPointer<LocalInferenceRelay> self(this);
  const auto onDelta = [self, run](const QString& delta) {
    if (self && self->isCurrent(run)) self->onLocalInferenceDelta(run, delta);
  };
  const auto onError = [self, run](const QString& error) {
    if (self && self->isCurrent(run)) self->onLocalInferenceError(run, error);
  };
  const auto onDone = [self, run](const QString& text) {
    if (self && self->isCurrent(run)) self->onLocalInferenceDone(run, text);
  };
  // The session id is also passed to the model as the request's id, which is what a reset cancels
  // by. The entry stays after the run ends, so a reset may also name requests already finished.
  modelSessions_.insert(start.sessionId);
  auto request = model_.start(start.endpoint, start.messages, start.modelName, onDelta, onError,
                              onDone, start.sessionId);
  Q_UNUSED(request);
}

// The end handlers remove the session from sessions_, so a late delta or a second end of the same
// run is ignored as well as a run from before a reset.
bool LocalInferenceRelay::isCurrent(const Run& run) const {
  return run.generation == generation_ && sessions_.contains(run.sessionId);
}

QString LocalInferenceRelay::replyIdOf(const Run& run) const {
  // After a re-target the reply lives under the new id: placeholder, text, final message and
  // finish frame follow it together with the chunks.
  const QString current = messageIds_.value(run.sessionId);
  return current.isEmpty() ? run.msgId : current;
}

void LocalInferenceRelay::onLocalInferenceDelta(const Run& run, const QString& delta) {
  const QString msgId = replyIdOf(run);
  // Comes first so that a message exists in the open chat for the text recorded next. It is
  // repeated for each delta, because the user may open the chat while the reply is already
  // running.
  ensureRelayPlaceholder(run, msgId);
  StreamingTextStore::recordDelta(msgId, delta);
  im_.updateStreamPreview(state_.nowMs(), false, msgId, run.sessionId);
  const auto buffer = chunkBuffers_.find(run.sessionId);
  // Only the relay to the service depends on the buffer; the local text and the preview have been
  // updated by now.
  if (buffer == chunkBuffers_.end()) return;
  buffer->append(delta);
  scheduleFlush();
}

void LocalInferenceRelay::onLocalInferenceDone(const Run& run, const QString& fullText) {
  const QString msgId = replyIdOf(run);
  // An empty answer with nothing in view gets no placeholder. This has to precede finishListEntry,
  // because it marks the id as streaming and finishListEntry takes that mark away.
  if (!fullText.isEmpty() || im_.isMessageInView(msgId)) ensureRelayPlaceholder(run, msgId);
  finishListEntry(run, msgId, fullText);
  writeRelayFinalMessage(run, msgId, fullText, QStringLiteral("success"));
  sessions_.remove(run.sessionId);
  // Sends what the flush timer has not sent yet, so the last chunk comes before the finish frame.
  // It reads the message id, number and buffer, so clearRelayState has to wait until both frames
  // are out.
  flushRelayChunk(run.sessionId);
  send("relay_local_stream_finish", Json{{"session_id", utf8(run.sessionId)},
                                         {"msg_id", utf8(msgId)},
                                         {"final_content", utf8(fullText)}});
  clearRelayState(run.sessionId);
}

void LocalInferenceRelay::onLocalInferenceError(const Run& run, const QString& error) {
  const QString msgId = replyIdOf(run);
  // The error text replaces any partial answer in the chat and in the session list, but stays on
  // this machine: the finish frame below carries an empty final text.
  const QString text = QStringLiteral("[Local LLM Error] ") + error;
  ensureRelayPlaceholder(run, msgId);
  finishListEntry(run, msgId, text);
  writeRelayFinalMessage(run, msgId, text, QStringLiteral("error"));
  sessions_.remove(run.sessionId);
  flushRelayChunk(run.sessionId);
  // The service expects this frame to end the relayed reply, also when the model failed.
  send("relay_local_stream_finish",
       Json{{"session_id", utf8(run.sessionId)}, {"msg_id", utf8(msgId)}, {"final_content", ""}});
  clearRelayState(run.sessionId);
  core::writeLog(QStringLiteral("local_inference error session=") + run.sessionId +
                 QStringLiteral(": ") + error);
}

void LocalInferenceRelay::finishListEntry(const Run& run, const QString& msgId,
                                          const QString& text) {
  // The streaming mark and tracking are removed before the text is completed and the list entry
  // written, so the reply no longer counts as streaming when those steps run.
  state_.messages.streamingMessageIds.remove(msgId);
  im_.clearStreamTracking(msgId);
  StreamingTextStore::complete(msgId, text);
  auto update = updateListEntryThenDrop(run.sessionId, text, msgId);
  Q_UNUSED(update);
}

core::Task<void> LocalInferenceRelay::updateListEntryThenDrop(QString sessionId, QString text,
                                                              QString msgId) {
  co_await core::bindTo(this);
  // Also to the part whose work is awaited: when the chat service goes, its parts are destroyed
  // one by one, and an entry update unwound by that must not resume this among parts now gone.
  co_await core::bindTo(im_.part<im::ImSessionPreview>());
  // Noted before the wait: after a reset, the stream state belongs to a new user state and must
  // not be dropped on behalf of this old reply.
  const quint64 generation = generation_;
  // The session is made known with the type it has, "private" when it has none.
  auto update = im_.updateSessionListEntry(sessionId, text, state_.nowMs(), false,
                                           im_.sessionTypeOf(sessionId));
  const core::Outcome<void> done = co_await std::move(update);
  // A failed update is only logged; the stream state is dropped all the same, so a finished reply
  // does not keep it.
  if (!done.ok())
    core::writeLog(QStringLiteral("local_inference session entry error: ") + done.error().message);
  if (generation == generation_) im_.dropStreamState(msgId);
}

void LocalInferenceRelay::ensureRelayPlaceholder(const Run& run, const QString& msgId) {
  // Only the open chat gets a placeholder. For another session the text still goes to the store,
  // the preview and the service.
  if (!im_.isOpenSession(run.sessionId) || msgId.isEmpty()) return;
  state_.messages.streamingMessageIds.insert(msgId);
  if (im_.isMessageInView(msgId)) {
    const auto shown = im_.findLiveMessage(msgId);
    // The message may have come into view by another way without its quote, so only that field is
    // set and the rest is kept. Comparing first avoids an update for each delta.
    if (shown && shown->quotedMessageId != run.triggerMsgId)
      im_.upsertCurrentMessage(shown->copyWith(MessagePatch{.quotedMessageId = run.triggerMsgId}));
    return;
  }
  MessageModel placeholder;
  placeholder.msgId = msgId;
  placeholder.sessionId = run.sessionId;
  placeholder.senderId = run.agentId;
  // An agent message of type 4, with no content of its own: the text grows in the streaming store
  // until writeRelayFinalMessage turns it into type 1.
  placeholder.senderType = 2;
  placeholder.msgType = 4;
  placeholder.createdAt = state_.nowMs();
  placeholder.quotedMessageId = run.triggerMsgId;
  im_.upsertCurrentMessage(placeholder);
}

void LocalInferenceRelay::writeRelayFinalMessage(const Run& run, const QString& msgId,
                                                 const QString& text, const QString& status) {
  if (!im_.isOpenSession(run.sessionId) || msgId.isEmpty()) return;
  MessageModel message;
  // Starting from the shown message keeps its creation time, so the finished reply does not take a
  // later one than its placeholder had. With nothing shown, the message is built from the run.
  if (const auto shown = im_.findLiveMessage(msgId)) {
    message = *shown;
  } else {
    message.msgId = msgId;
    message.createdAt = state_.nowMs();
  }
  message.msgType = 1;
  message.senderType = 2;
  message.content = text;
  message.status = status;
  if (text::trimmed(message.senderId).isEmpty()) message.senderId = run.agentId;
  message.sessionId = run.sessionId;
  message.quotedMessageId = run.triggerMsgId;
  message.isThinking = false;
  im_.upsertCurrentMessage(message);
}

// ---- Chunks ------------------------------------------------------------------------------------

void LocalInferenceRelay::scheduleFlush() {
  // A pending timer is not restarted, otherwise a steady stream would postpone the flush for ever.
  // Deltas at 0, 20 and 40 ms leave together at 50 ms; one at 60 ms leaves at 110 ms.
  if (flushTimer_.isPending()) return;
  flushTimer_.startOnce(kChunkFlushMs, [this] { flushAll(); });
}

void LocalInferenceRelay::flushAll() {
  // One timer serves every session, so a flush visits each buffer; those without new text are
  // passed over in flushRelayChunk.
  const QStringList sessions = chunkBuffers_.keys();
  for (const QString& sessionId : sessions)
    flushRelayChunk(sessionId);
}

void LocalInferenceRelay::flushRelayChunk(const QString& sessionId) {
  const auto buffer = chunkBuffers_.find(sessionId);
  if (buffer == chunkBuffers_.end() || buffer->isEmpty()) return;
  const QString msgId = messageIds_.value(sessionId);
  if (msgId.isEmpty()) return;
  // The number is stored only after a successful send, so the sequence has no gaps. If "ab" fails
  // as chunk 4 and "cd" follows, the next attempt sends "abcd" as chunk 4. No timer is set for
  // that attempt: the next delta or the end of the run brings it.
  const qint64 next = chunkSeqs_.value(sessionId, 0) + 1;
  const Json payload{{"session_id", utf8(sessionId)},
                     {"msg_id", utf8(msgId)},
                     {"delta", utf8(*buffer)},
                     {"chunk_seq", next}};
  if (send("relay_local_stream_chunk", payload)) {
    buffer->clear();
    chunkSeqs_.insert(sessionId, next);
    return;
  }
  // The text stays and goes again, with what came since, under the same number.
  if (!im_.isConnected() || !im_.isAuthenticated()) im_.scheduleReconnect();
}

void LocalInferenceRelay::clearRelayState(const QString& sessionId) {
  messageIds_.remove(sessionId);
  chunkSeqs_.remove(sessionId);
  chunkBuffers_.remove(sessionId);
}

bool LocalInferenceRelay::send(const char* cmd, Json payload) {
  // The frame's seq is the current time in milliseconds and has nothing to do with chunk_seq,
  // which counts the chunks of one reply.
  const Json frame{{"cmd", cmd}, {"seq", state_.nowMs()}, {"payload", std::move(payload)}};
  return im_.send(frame, true);
}

void LocalInferenceRelay::reconnectIfUnreachable() {
  // Without a known endpoint there is nothing to connect to, so the start waits for its next
  // attempt.
  if (!im_.isConnected() && !state_.connection.endpoint.isEmpty()) im_.scheduleReconnect();
}

// ---- Resets ------------------------------------------------------------------------------------

void LocalInferenceRelay::onRuntimeStateReset() {
  // A run must not go on sending one account's reply over the next account's socket.
  ++generation_;
  // The set is emptied before the loop, so a call back into this part during a cancel cannot
  // change what is being walked. The generation is already raised by then, so such a callback
  // finds its run stale.
  const QSet<QString> running = std::exchange(modelSessions_, {});
  for (const QString& sessionId : running)
    model_.cancel(sessionId, QStringLiteral("runtime_reset"));
  for (const im::ImScheduler::TimerId id : std::as_const(startTimers_))
    state_.scheduler->cancel(id);
  startTimers_.clear();
  pending_.clear();
  sessions_.clear();
  // Triggers are forgotten too, so a hint seen before the reset can be taken again after it.
  triggersTaken_.clear();
  messageIds_.clear();
  chunkSeqs_.clear();
  chunkBuffers_.clear();
  // The buffers are gone, so a flush still pending would have nothing to send.
  flushTimer_.cancel();
}

void LocalInferenceRelay::onServiceClosing() {
  // Closing needs the same steps: the model requests are cancelled, and neither a timer nor a late
  // answer may send over the closing service.
  onRuntimeStateReset();
}

} // namespace yorb::agentrun
