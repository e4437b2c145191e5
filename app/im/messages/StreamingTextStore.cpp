/*
 * Collects streamed reply text per key in process-wide maps and publishes it to observers in
 * bursts. A delta enters through recordDelta, waits in `pending` if it carries a chunk number, and
 * reaches appendText, which grows the buffer, remembers the text and arms one flush timer. The
 * timer copies the buffer into the live text, whose signal reaches the observers. complete,
 * release and moveKey end a key, and each takes its entries out of the maps before it closes the
 * live text.
 */
#include "im/messages/StreamingTextStore.h"

#include "core/text/TextTrim.h"

#include <QHash>
#include <QList>

#include <map>

namespace yorb::im {

namespace {

using LivePtr = std::shared_ptr<StreamingLiveText>;

// The state behind the static methods, all of it keyed alike. `buffers` runs ahead of `live`
// between flushes, `pending` holds numbered deltas that cannot be appended yet, and `nextChunk` is
// the number to append next. `rememberedOrder` lists the keys of `remembered`, each once, so both
// must change together.
struct StoreMaps {
  std::shared_ptr<ImScheduler> scheduler;
  QHash<QString, LivePtr> live;
  QHash<QString, QString> buffers;
  QHash<QString, ImScheduler::TimerId> flushTimers;
  QHash<QString, std::map<qint64, QString>> pending;
  QHash<QString, qint64> nextChunk;
  // Oldest first.
  QList<QString> rememberedOrder;
  QHash<QString, QString> remembered;

  // The system scheduler is made on first use, so one set earlier through setScheduler is used
  // instead, and a null one set there leads back to the system scheduler.
  ImScheduler& clock() {
    if (!scheduler) scheduler = ImScheduler::system();
    return *scheduler;
  }
  void cancelFlush(const QString& key) {
    const auto it = flushTimers.find(key);
    if (it == flushTimers.end()) return;
    clock().cancel(it.value());
    flushTimers.erase(it);
  }
  void forgetRemembered(const QString& key) {
    if (remembered.remove(key) > 0) rememberedOrder.removeOne(key);
  }
};

// Never destroyed: a live text observed during exit still finds its store.
StoreMaps& maps() {
  static auto* m = new StoreMaps;
  return *m;
}

} // namespace

// An unchanged value raises no signal, and a closed text keeps its last value.
void StreamingLiveText::setValue(const QString& value) {
  if (closed_ || value_ == value) return;
  value_ = value;
  Q_EMIT valueChanged(value_);
}

// The flag is set before the signal, so a slot already sees isClosed() as true, and a second close
// raises nothing.
void StreamingLiveText::close() {
  if (closed_) return;
  closed_ = true;
  Q_EMIT closed();
}

LivePtr StreamingTextStore::liveText(const QString& key) {
  StoreMaps& m = maps();
  auto it = m.live.find(key);
  if (it == m.live.end()) it = m.live.insert(key, std::make_shared<StreamingLiveText>());
  return it.value();
}

QString StreamingTextStore::textOf(const QString& key) {
  if (key.isEmpty()) return {};
  StoreMaps& m = maps();
  const QString buffered = m.buffers.value(key);
  if (!buffered.isEmpty()) return buffered;
  if (const LivePtr live = m.live.value(key)) return live->value();
  return {};
}

QString StreamingTextStore::displayText(const QString& key) {
  if (key.isEmpty()) return {};
  const QString text = textOf(key);
  if (!text.isEmpty()) return text;
  return maps().remembered.value(key);
}

bool StreamingTextStore::hasPendingText(const QString& key) {
  const StoreMaps& m = maps();
  // A flush leaves the buffer in place, so this stays true after the text was published, until the
  // key is completed, released or moved away. An entry in `pending` is erased once its last delta
  // is drained, which lets contains() stand for "something waits".
  return m.buffers.contains(key) || m.flushTimers.contains(key) || m.pending.contains(key);
}

void StreamingTextStore::appendText(const QString& key, const QString& delta) {
  if (key.isEmpty()) return;
  StoreMaps& m = maps();
  const LivePtr live = liveText(key);
  auto buffer = m.buffers.find(key);
  // A new buffer starts from what the live text already shows. With "Hel" in the live text and a
  // delta "lo", the buffer becomes "Hello"; starting empty would make the next flush cut the text
  // down to "lo".
  if (buffer == m.buffers.end()) buffer = m.buffers.insert(key, live->value());
  buffer.value() += delta;
  rememberText(key, buffer.value());
  if (m.flushTimers.contains(key)) return;
  // Deltas go into the buffer; the observable follows once per burst, 80 ms after its first.
  m.flushTimers.insert(key, m.clock().start(kFlushMs, false, [key] {
    // Everything is looked up again at the tick, because the callback holds only the key. The
    // timer entry goes first, so a delta that arrives while observers react can arm the next
    // flush.
    StoreMaps& maps_ = maps();
    maps_.flushTimers.remove(key);
    const LivePtr target = maps_.live.value(key);
    const auto buffered = maps_.buffers.constFind(key);
    if (target && buffered != maps_.buffers.constEnd()) target->setValue(buffered.value());
  }));
}

void StreamingTextStore::recordDelta(const QString& key, const QString& delta,
                                     std::optional<qint64> chunkSeq) {
  if (delta.isEmpty()) return;
  if (chunkSeq && *chunkSeq > 0)
    recordOrderedDelta(key, *chunkSeq, delta);
  else
    appendText(key, delta);
}

void StreamingTextStore::recordOrderedDelta(const QString& key, qint64 chunkSeq,
                                            const QString& delta) {
  if (key.isEmpty()) return;
  StoreMaps& m = maps();
  auto next = m.nextChunk.find(key);
  // Numbering starts at 1, so a first delta numbered 2 waits until number 1 has come.
  if (next == m.nextChunk.end()) next = m.nextChunk.insert(key, 1);
  if (chunkSeq < next.value()) return; // already appended
  // The first delta for a number wins.
  m.pending[key].emplace(chunkSeq, delta);
  drainOrderedChunks(key);
}

void StreamingTextStore::drainOrderedChunks(const QString& key) {
  StoreMaps& m = maps();
  auto waiting = m.pending.find(key);
  if (waiting == m.pending.end()) return;
  qint64 n = m.nextChunk.contains(key) ? m.nextChunk.value(key) : waiting->begin()->first;
  for (;;) {
    // Appending never touches the pending deltas, so the iterator stays valid.
    const auto delta = waiting->find(n);
    // Stops at the first gap. If 1, 3 and 2 arrive in that order, 1 is appended at once, 3 waits,
    // and the arrival of 2 appends 2 and then 3, leaving 4 as the next number.
    if (delta == waiting->end()) break;
    // Copied because the erase below destroys the node that holds the text.
    const QString text = delta->second;
    waiting->erase(delta);
    appendText(key, text);
    ++n;
  }
  m.nextChunk.insert(key, n);
  if (waiting->empty()) m.pending.erase(waiting);
}

void StreamingTextStore::rememberText(const QString& key, const QString& text) {
  // Blank text is not recorded, so an earlier remembered text of the key survives it.
  if (key.isEmpty() || text::isBlank(text)) return;
  StoreMaps& m = maps();
  // Removing the key first moves it to the newest end and keeps it from standing twice in the
  // order list, where trimming its older place would drop the fresh text.
  m.forgetRemembered(key);
  m.remembered.insert(key, text);
  m.rememberedOrder.append(key);
  while (m.rememberedOrder.size() > kRememberedKeys)
    m.remembered.remove(m.rememberedOrder.takeFirst());
}

void StreamingTextStore::moveKey(const QString& oldKey, const QString& newKey) {
  if (oldKey.isEmpty() || newKey.isEmpty() || oldKey == newKey) return;
  StoreMaps& m = maps();
  const LivePtr oldLive = m.live.take(oldKey);
  const std::optional<QString> oldBuffer =
      m.buffers.contains(oldKey) ? std::optional<QString>(m.buffers.take(oldKey)) : std::nullopt;
  m.cancelFlush(oldKey);
  const std::map<qint64, QString> oldPending = m.pending.take(oldKey);
  const std::optional<qint64> oldNext =
      m.nextChunk.contains(oldKey) ? std::optional<qint64>(m.nextChunk.take(oldKey)) : std::nullopt;
  const QString oldRemembered = m.remembered.value(oldKey);
  m.forgetRemembered(oldKey);

  // The buffer is preferred because the live text may lag behind it by one flush. The old flush
  // was cancelled above, so that newest part would otherwise be lost.
  QString text;
  if (oldBuffer && !oldBuffer->isEmpty())
    text = *oldBuffer;
  else if (oldLive)
    text = oldLive->value();

  const LivePtr target = liveText(newKey);
  if (!text.isEmpty()) {
    // The text goes into the live text, not into a buffer. If the new key has no buffer, the next
    // appendText starts one from this value.
    target->setValue(text);
    rememberText(newKey, text);
  } else if (!oldRemembered.isEmpty()) {
    rememberText(newKey, oldRemembered);
  }

  if (!oldPending.empty()) {
    std::map<qint64, QString>& into = m.pending[newKey];
    for (const auto& [number, delta] : oldPending)
      into.emplace(number, delta);
    drainOrderedChunks(newKey);
  }
  if (oldNext && *oldNext > 0) {
    const auto next = m.nextChunk.find(newKey);
    if (next == m.nextChunk.end() || *oldNext < next.value()) m.nextChunk.insert(newKey, *oldNext);
  }
  // Closed last, so an observer that reacts to the signal already finds the text under the new
  // key.
  if (oldLive && oldLive != target) oldLive->close();
}

void StreamingTextStore::complete(const QString& key, const QString& finalText) {
  StoreMaps& m = maps();
  const LivePtr live = m.live.value(key);
  QString text = finalText;
  // Only an empty final text falls back to what was received: the buffer first as the newest, then
  // the live text, then the remembered text. It has to be read before the maps are cleared below.
  if (finalText.isEmpty()) {
    if (m.buffers.contains(key))
      text = m.buffers.value(key);
    else if (live)
      text = live->value();
    else
      text = m.remembered.value(key);
  }
  m.pending.remove(key);
  m.nextChunk.remove(key);
  m.cancelFlush(key);
  m.buffers.remove(key);
  m.live.remove(key);
  rememberText(key, text);
  if (live) {
    // The value must come before the close, since setValue does nothing on a closed text. The key
    // has already left the maps, so a slot that calls liveText for it gets a new object; the local
    // pointer keeps this one alive through both signals.
    live->setValue(finalText);
    live->close();
  }
}

void StreamingTextStore::release(const QString& key) {
  StoreMaps& m = maps();
  m.pending.remove(key);
  m.nextChunk.remove(key);
  m.cancelFlush(key);
  m.buffers.remove(key);
  // Unlike complete, this also drops the remembered text, so displayText has nothing left for the
  // key.
  m.forgetRemembered(key);
  if (const LivePtr live = m.live.take(key)) live->close();
}

void StreamingTextStore::setScheduler(std::shared_ptr<ImScheduler> scheduler) {
  StoreMaps& m = maps();
  // Pending flushes belong to the old clock; the next delta of each key arms a new one.
  for (auto it = m.flushTimers.cbegin(); it != m.flushTimers.cend(); ++it)
    m.clock().cancel(it.value());
  m.flushTimers.clear();
  m.scheduler = std::move(scheduler);
}

} // namespace yorb::im
