/*
 * Finds out in the background whether a session's unread messages mention the user. update()
 * compares each session's signature with the last one seen, gathers the sessions that still need
 * an answer and starts resolve(), which stores the flags. Three maps keyed by trimmed session id
 * link the two: the flags, the signatures last seen and those being searched. They can change
 * while a search is awaited, so resolve() compares signatures again before it stores a flag.
 */
#include "conversations/UnreadMentionTracker.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"

namespace yorb::conversations {

namespace {

// The loop has no increment of its own because both branches give the next iterator; stepping on
// from an erased one would be invalid.
template <class Map> void keepOnly(Map& map, const QSet<QString>& ids) {
  for (auto it = map.begin(); it != map.end();)
    it = ids.contains(it.key()) ? std::next(it) : map.erase(it);
}

} // namespace

UnreadMentionTracker::UnreadMentionTracker(std::function<QString()> currentUserId,
                                           Resolver resolver, std::function<void()> changed,
                                           QObject* parent)
    : QObject(parent), currentUserId_(std::move(currentUserId)), resolver_(std::move(resolver)),
      changed_(std::move(changed)) {}

QString UnreadMentionTracker::currentUserId() const {
  return currentUserId_ ? text::trimmed(currentUserId_()) : QString();
}

// User "u1" with 3 unread, last message at 500 and update at 510 gives "u1|3|500|510". With the
// user in it, a change of account makes every state count as new.
QString UnreadMentionTracker::signatureOf(const QString& userId, const im::SessionModel& session) {
  return userId + u'|' + QString::number(session.unreadCount) + u'|' +
         QString::number(session.lastMessageTime) + u'|' + QString::number(session.updatedAt);
}

void UnreadMentionTracker::update(const QList<im::SessionModel>& sessions) {
  const QString userId = currentUserId();
  QSet<QString> ids;
  for (const im::SessionModel& s : sessions)
    if (QString id = text::trimmed(s.sessionId); !id.isEmpty()) ids.insert(std::move(id));
  retainSessions(ids);
  // After the clear no signature matches any more, so a search still running has its answer
  // dropped.
  if (userId.isEmpty()) {
    clear();
    return;
  }
  QHash<QString, Entry> batch;
  for (const im::SessionModel& s : sessions) {
    const QString id = text::trimmed(s.sessionId);
    if (id.isEmpty()) continue;
    const QString signature = signatureOf(userId, s);
    // Read before the insert below overwrites it; a session not seen yet gives no value.
    const std::optional<QString> previous =
        seenSignatures_.contains(id) ? std::optional(seenSignatures_.value(id)) : std::nullopt;
    seenSignatures_.insert(id, signature);
    if (s.unreadCount > 0) {
      // The flag alone is not enough, as it may answer an older state; both the same signature and
      // a stored flag are needed to skip the search.
      if (previous == signature && mentionFlags_.contains(id)) continue;
      // The same state is already being searched, as when the list updates twice before the first
      // answer.
      if (pendingSignatures_.value(id) == signature) continue;
      batch.insert(id, Entry{s.unreadCount, signature});
      pendingSignatures_.insert(id, signature);
    } else {
      pendingSignatures_.remove(id);
      if (!mentionFlags_.value(id, false) && previous == signature) continue;
      mentionFlags_.insert(id, false);
    }
  }
  if (!batch.isEmpty()) resolve(std::move(batch), userId);
}

core::Task<void> UnreadMentionTracker::resolve(QHash<QString, Entry> batch, QString userId) {
  co_await core::bindTo(this);
  QMap<QString, qint64> counts;
  for (auto it = batch.cbegin(); it != batch.cend(); ++it)
    counts.insert(it.key(), it->unreadCount);
  // Starts as a failure, so a tracker without a resolver takes the failure path and keeps its
  // flags as they are.
  core::Outcome<QSet<QString>> answer =
      core::Outcome<QSet<QString>>::failure(QStringLiteral("no mention search"));
  if (resolver_) {
    auto search = resolver_(std::move(counts), userId);
    answer = co_await std::move(search);
  }
  if (!answer.ok()) {
    core::writeLog(QStringLiteral("Resolve unread mentions failed: ") + answer.error().message);
    for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
      // A newer state has its own search by now, and its pending mark must stay.
      if (pendingSignatures_.value(it.key()) != it->signature) continue;
      pendingSignatures_.remove(it.key());
      // Without this the next update would take a flag of an older state as the answer for
      // this one and never search again.
      if (seenSignatures_.value(it.key()) == it->signature) seenSignatures_.remove(it.key());
    }
    co_return;
  }
  bool changed = false;
  for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
    if (pendingSignatures_.value(it.key()) == it->signature) pendingSignatures_.remove(it.key());
    // If the count went from 2 to 3 during the search, the seen signature holds 3 and the answer
    // for 2 is dropped here.
    if (seenSignatures_.value(it.key()) != it->signature) continue; // outdated answer
    const bool flag = answer.value().contains(it.key());
    const auto stored = mentionFlags_.constFind(it.key());
    // A first answer counts as a change even when it is false, because no flag was stored yet. The
    // callback then runs once for the whole batch, after all its flags are written.
    if (stored != mentionFlags_.cend() && *stored == flag) continue;
    mentionFlags_.insert(it.key(), flag);
    changed = true;
  }
  if (changed && changed_) changed_();
}

bool UnreadMentionTracker::hasMention(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  return !id.isEmpty() && mentionFlags_.value(id, false);
}

void UnreadMentionTracker::retainSessions(const QSet<QString>& sessionIds) {
  if (sessionIds.isEmpty()) {
    clear();
    return;
  }
  keepOnly(mentionFlags_, sessionIds);
  keepOnly(seenSignatures_, sessionIds);
  keepOnly(pendingSignatures_, sessionIds);
}

void UnreadMentionTracker::clear() {
  mentionFlags_.clear();
  seenSignatures_.clear();
  pendingSignatures_.clear();
}

} // namespace yorb::conversations
