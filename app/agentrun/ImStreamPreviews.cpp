/*
 * Turns the growing text of streamed messages into short previews for the conversation list, and
 * answers which messages are still streaming. Each chunk updates an entry per message; a timer
 * limits how often that entry is written to the per-session hashes the list reads, and reaching
 * the length cap writes at once and ends the updates. A session shows one preview at a time, and
 * the message that wrote it last owns it. Dropping a message's state therefore clears the
 * session's preview only if that message is still the owner. Intervals are measured on the
 * monotonic clock, while the times stored for the list are wall-clock times.
 */
#include "agentrun/ImStreamPreviews.h"

#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/messages/StreamingTextStore.h"
#include "richtext/ChatMessagePreview.h"

#include <QStringList>

#include <algorithm>

namespace yorb::agentrun {

namespace {

using im::MessageModel;
using im::StreamPreviewEntry;

QString flagText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Trimmed, non-empty and distinct, the last three kept; "-" when none.
QString lastThreeIds(const QStringList& ids) {
  // Repeats keep their first position. With a, b, c, d, e the size is 5, mid(2) is taken and
  // "c,d,e" remains; with two ids the start would be -1, which max raises to 0.
  QStringList kept;
  for (const QString& raw : ids) {
    const QString id = text::trimmed(raw);
    if (!id.isEmpty() && !kept.contains(id)) kept << id;
  }
  if (kept.isEmpty()) return QStringLiteral("-");
  return kept.mid(std::max<qsizetype>(0, kept.size() - 3)).join(u',');
}

bool isStreamingAgentReply(const MessageModel& m, const QString& sessionId,
                           const QSet<QString>& streaming) {
  // Only the message's side is trimmed, so sessionId has to arrive trimmed. Being in the streaming
  // set is what separates a reply in progress from one of the same type that has ended.
  return text::trimmed(m.sessionId) == sessionId && m.senderType == 2 && m.msgType == 4 &&
         !m.msgId.isEmpty() && streaming.contains(m.msgId);
}

// The session's placeholders in message order (the index itself has none).
QList<MessageModel> placeholdersOf(const im::ImMessageState& m, const QString& sessionId) {
  QList<MessageModel> out;
  for (const MessageModel& message : m.placeholderIndex)
    if (text::trimmed(message.sessionId) == sessionId) out << message;
  // Equal times fall back to the message id, so the order is the same on each call and the last
  // three ids are the newest ones.
  std::sort(out.begin(), out.end(), [](const MessageModel& a, const MessageModel& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.msgId < b.msgId;
  });
  return out;
}

} // namespace

// Counts code points, not UTF-16 units, so a cut never splits a surrogate pair. For "a", an emoji
// outside the BMP and "b" (4 units), count 2 stops after 3 units and reports reached; count 4 runs
// out at 3 points and doesn't. A text of exactly count points also reports reached, though nothing
// was cut. A lone surrogate counts as one point.
QString leadingCodePoints(const QString& text, qsizetype count, bool* reachedCount) {
  qsizetype units = 0;
  qsizetype points = 0;
  while (units < text.size() && points < count) {
    const bool pair = text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                      text.at(units + 1).isLowSurrogate();
    units += pair ? 2 : 1;
    ++points;
  }
  if (reachedCount) *reachedCount = points >= count;
  return text.left(units);
}

// ---- Streaming tests ---------------------------------------------------------------------------

bool ImStreamPreviews::hasStreamingAgentReply(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  if (id.isEmpty()) return false;
  // The open list and the placeholder index are both searched, since a reply may stream in a
  // session that isn't open. The index mixes sessions, hence the session test on each message.
  const im::ImMessageState& m = state_.messages;
  for (const MessageModel& message : m.openList.items())
    if (isStreamingAgentReply(message, id, m.streamingMessageIds)) return true;
  for (const MessageModel& message : m.placeholderIndex)
    if (isStreamingAgentReply(message, id, m.streamingMessageIds)) return true;
  return false;
}

bool ImStreamPreviews::hasLiveStreamState(const QString& msgId) const {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return false;
  const im::ImMessageState& m = state_.messages;
  // The id may have left the streaming set while its placeholder or its row is still there, so any
  // one of the three is enough.
  return m.streamingMessageIds.contains(id) || m.placeholderIndex.contains(id) ||
         isLiveStreamingPlaceholder(id);
}

bool ImStreamPreviews::isLiveStreamingPlaceholder(const QString& msgId) const {
  if (msgId.isEmpty()) return false;
  const im::ImMessageState& m = state_.messages;
  const qsizetype row = m.openList.indexOfMsgId(msgId);
  // A negative row means the id isn't in the open list. The type alone decides; the streaming set
  // isn't asked.
  return row >= 0 && m.openList.at(row).msgType == 4;
}

void ImStreamPreviews::forgetStreamingMessage(const QString& msgId) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return;
  // Out of the set first: flushStreamPreview writes nothing for an id that isn't in it, so no late
  // write can bring the preview back.
  state_.messages.streamingMessageIds.remove(id);
  im_.dropStreamState(id);
  im_.clearStreamTracking(id);
}

// ---- The conversation list's preview -----------------------------------------------------------

void ImStreamPreviews::updateStreamPreview(qint64 timeMs, bool isThinking, const QString& msgId,
                                           const QString& sessionId) {
  const QString id = text::trimmed(msgId);
  const QString session = text::trimmed(sessionId);
  if (id.isEmpty() || session.isEmpty()) return;
  im::ImMessageState& m = state_.messages;
  if (isThinking) {
    // Thinking text is never previewed, and an earlier preview of the message goes too. The next
    // answer chunk starts a fresh entry, so it waits the first delay and moves the session up
    // again.
    dropStreamState(id);
    return;
  }
  auto it = m.streamPreviewEntries.find(id);
  if (it != m.streamPreviewEntries.end() && it->sessionId != session) {
    // The id moved to another session: its old preview goes, a fresh entry starts.
    dropStreamState(id);
    // The drop erased the entry and left the iterator invalid; end() sends it into the insert
    // below.
    it = m.streamPreviewEntries.end();
  }
  if (it == m.streamPreviewEntries.end()) {
    StreamPreviewEntry fresh;
    fresh.sessionId = session;
    fresh.lastChunkAt = timeMs;
    // The timer is shared, so the copy of the entry that dropStreamState takes can still cancel it
    // after the original is erased.
    fresh.flushTimer = std::make_shared<im::ImTimer>(*state_.scheduler);
    it = m.streamPreviewEntries.insert(id, std::move(fresh));
  }
  StreamPreviewEntry& entry = it.value();
  // A capped entry already holds the full preview length, so later chunks are not read and don't
  // move lastChunkAt.
  if (entry.capped) return;
  // Chunks may carry older times; the latest one is kept.
  entry.lastChunkAt = std::max(entry.lastChunkAt, timeMs);

  const QString snippet = text::trimmed(richtext::previewText(im::StreamingTextStore::textOf(id)));
  // While the text has nothing to show, no timer is started, so the first delay counts from the
  // first readable text.
  if (snippet.isEmpty()) return;
  bool reached = false;
  entry.text = leadingCodePoints(snippet, kPreviewCodePoints, &reached);
  entry.capped = reached;
  if (!entry.capped) {
    // A pending write is never moved: it writes whatever text the entry holds by then.
    if (entry.flushTimer->isPending()) return;
    const qint64 elapsed = state_.monotonicMs() - entry.lastFlushAt;
    // The first write waits kFirstPreviewMs. Later ones keep kPreviewIntervalMs apart: 300 ms
    // after a write, a chunk waits the interval less 300. Once the interval has passed, the write
    // happens at once.
    if (!entry.flushed || elapsed < kPreviewIntervalMs) {
      const qint64 delay = entry.flushed ? kPreviewIntervalMs - elapsed : kFirstPreviewMs;
      // The id is captured by value because the caller's reference is gone when the timer fires.
      // The flush looks the entry up again, so one dropped meanwhile is simply not found.
      entry.flushTimer->startOnce(delay, [this, id] { flushStreamPreview(id); });
      return;
    }
  }
  // A capped text skips the wait: later chunks return early above, so none of them would trigger
  // the write.
  entry.flushTimer->cancel();
  flushStreamPreview(id);
}

void ImStreamPreviews::flushStreamPreview(const QString& msgId) {
  im::ImMessageState& m = state_.messages;
  const QString id = text::trimmed(msgId);
  const auto it = m.streamPreviewEntries.find(id);
  if (it == m.streamPreviewEntries.end()) return;
  StreamPreviewEntry& entry = it.value();
  if (entry.flushTimer) entry.flushTimer->cancel();
  // A message that has left the streaming set, or has no text yet, writes nothing and keeps its
  // unflushed state.
  if (!m.streamingMessageIds.contains(id) || entry.text.isEmpty()) return;
  const qint64 now = state_.nowMs();
  const QString session = entry.sessionId;
  // Makes this message the owner of the session's preview, replacing any other that streams there.
  m.streamPreviewMessageIds.insert(session, id);
  m.streamPreviewTimes.insert(session, now);
  QHash<QString, QString> texts = m.streamPreviewTexts.value();
  texts.insert(session, entry.text);
  m.streamPreviewTexts = std::move(texts);
  // Raised after the texts are stored, so whoever reacts to the revision finds the new text.
  m.streamPreviewRevision = m.streamPreviewRevision.value() + 1;
  const bool first = !entry.flushed;
  // Without a usable chunk time the current time stands in, so the session isn't moved to time
  // zero.
  const qint64 activityAt = entry.lastChunkAt > 0 ? entry.lastChunkAt : now;
  entry.flushed = true;
  entry.lastFlushAt = state_.monotonicMs();
  // The session moves up the list when its agent starts answering.
  if (first) im_.bumpSessionActivityTime(session, activityAt);
}

void ImStreamPreviews::dropStreamState(const QString& msgId) {
  const QString id = text::trimmed(msgId);
  if (id.isEmpty()) return;
  im::ImMessageState& m = state_.messages;
  const auto it = m.streamPreviewEntries.find(id);
  if (it == m.streamPreviewEntries.end()) return;
  // Copied before the erase, since the session id and the timer are still needed below.
  const StreamPreviewEntry entry = it.value();
  m.streamPreviewEntries.erase(it);
  if (entry.flushTimer) entry.flushTimer->cancel();
  // If A wrote a preview and B then wrote one in the same session, dropping A must leave B's text
  // alone.
  if (m.streamPreviewMessageIds.value(entry.sessionId) != id) return;
  m.streamPreviewMessageIds.remove(entry.sessionId);
  m.streamPreviewTimes.remove(entry.sessionId);
  QHash<QString, QString> texts = m.streamPreviewTexts.value();
  texts.remove(entry.sessionId);
  m.streamPreviewTexts = std::move(texts);
  m.streamPreviewRevision = m.streamPreviewRevision.value() + 1;
}

void ImStreamPreviews::cancelStreamStateTimers() {
  im::ImMessageState& m = state_.messages;
  for (const StreamPreviewEntry& entry : std::as_const(m.streamPreviewEntries))
    if (entry.flushTimer) entry.flushTimer->cancel();
  // Read before the clearing: the revision moves only if there was a preview to take away.
  const bool hadTexts = !m.streamPreviewTexts.value().isEmpty();
  m.streamPreviewEntries.clear();
  m.streamPreviewMessageIds.clear();
  m.streamPreviewTimes.clear();
  m.streamPreviewTexts = QHash<QString, QString>();
  if (hadTexts) m.streamPreviewRevision = m.streamPreviewRevision.value() + 1;
}

QString ImStreamPreviews::describeStreamUi(const QString& sessionId,
                                           const QString& focusMsgId) const {
  const QString id = text::trimmed(sessionId);
  // The same keys in the same order as the full line below, so a log line has one shape with or
  // without a session.
  if (id.isEmpty())
    return QStringLiteral("ui_current=- ui_placeholder=- focus_in_current=false "
                          "focus_in_placeholder=false focus_active=false");
  const im::ImMessageState& m = state_.messages;
  QStringList current;
  for (const MessageModel& message : m.openList.items())
    if (message.msgType == 4 && text::trimmed(message.sessionId) == id) current << message.msgId;
  QStringList placeholders;
  for (const MessageModel& message : placeholdersOf(m, id))
    placeholders << message.msgId;
  const QString focus = text::trimmed(focusMsgId);
  // Searches the full list, not the three ids printed, so a focus flag can be true for an id the
  // line doesn't show. An empty focus matches nothing.
  const auto holds = [&](const QStringList& ids) {
    if (focus.isEmpty()) return false;
    for (const QString& raw : ids)
      if (text::trimmed(raw) == focus) return true;
    return false;
  };
  return QStringLiteral("ui_current=") + lastThreeIds(current) +
         QStringLiteral(" ui_placeholder=") + lastThreeIds(placeholders) +
         QStringLiteral(" focus_in_current=") + flagText(holds(current)) +
         QStringLiteral(" focus_in_placeholder=") + flagText(holds(placeholders)) +
         QStringLiteral(" focus_active=") +
         flagText(!focus.isEmpty() && m.streamingMessageIds.contains(focus));
}

void ImStreamPreviews::onRuntimeStateReset() {
  // The previous user's previews must not show in the next user's list.
  cancelStreamStateTimers();
}

} // namespace yorb::agentrun
