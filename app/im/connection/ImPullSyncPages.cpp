/*
 * Takes one page of pulled messages through the local store, the open chats and the session list.
 * Its messages are first sorted into fresh ones, edits and revokes, then written in that order, so
 * that an edit or a revoke finds a message of the same page already stored. Session deltas are
 * built from the fresh messages between the edits and the revokes. Only then does the cursor move,
 * followed by the unread snapshot, voice calls, session resync and the next page. The signed-in
 * user is checked again after each wait that has work behind it, because the state may belong to
 * someone else by then.
 */
#include "im/connection/ImPullSyncPages.h"

#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/InboxSeqRange.h"
#include "im/messages/LocalMessageChangeBus.h"
#include "im/messages/MessageRemovalLog.h"
#include "im/messages/PushedMessageRules.h"
#include "im/messages/StreamingTextStore.h"
#include "records/MessageModel.h"
#include "store/DbGuards.h"
#include "store/LocalDb.h"
#include "store/SessionDelta.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace yorb::im {

namespace {

using json::field;
using json::Json;
using json::textForm;
using json::toIntOrZero;

QString trimmedText(const Json& map, const char* key) {
  return text::trimmed(textForm(field(map, key)));
}

// What one page holds once its messages are sorted out.
struct PulledPage {
  qint64 maxSeq = 0;
  std::vector<Json> fresh;   // stored with one batch insert
  std::vector<Json> edits;   // written one by one
  std::vector<Json> revoked; // deleted after the insert
};

// The fresh messages by session in page order, each session's group in page order too.
struct SessionGroup {
  QString sessionId;
  std::vector<Json> rows;
};

// Messages of sessions A, B, A give two groups: A with two rows, then B with one. The hash holds
// positions in the vector, not pointers, because the vector may move its groups as it grows.
// Messages without a session id are left out.
std::vector<SessionGroup> groupBySession(const std::vector<Json>& messages) {
  std::vector<SessionGroup> groups;
  QHash<QString, std::size_t> at;
  for (const Json& message : messages) {
    const QString sessionId = trimmedText(message, "session_id");
    if (sessionId.isEmpty()) continue;
    auto found = at.constFind(sessionId);
    if (found == at.constEnd()) {
      found = at.insert(sessionId, groups.size());
      groups.push_back(SessionGroup{sessionId, {}});
    }
    groups[*found].rows.push_back(message);
  }
  return groups;
}

} // namespace

core::Task<void> ImPullSyncPages::handlePullSyncResp(Json payload) {
  co_await core::bindTo(this);
  const ImTicket ticket = state_.ticket();
  // A message revoked here from now on, by this page itself (its revoke after its message) or by
  // anything while the page is handled, is not stored or shown again by it.
  const MessageRemovalLog& removals = MessageRemovalLog::instance();
  const MessageRemovalLog::Mark readSince = removals.mark();
  // Messages of deleted sessions are weighed against the current deletion times.
  auto deletedLoad = im_.loadDeletedSessions();
  co_await std::move(deletedLoad);
  if (!state_.isSameUser(ticket)) co_return;

  const Json& more = field(payload, "has_more");
  // Only a JSON true counts; a missing flag, a number or a string makes this the last page.
  const bool hasMore = more.is_boolean() && more.get<bool>();
  const Json& list = field(payload, "messages");
  const std::vector<Json> messages =
      list.is_array() ? list.get<std::vector<Json>>() : std::vector<Json>();
  const bool hasSnapshot = payload.is_object() && payload.contains("unread_snapshot");
  // The snapshot is applied on the last page only, but its presence on an earlier page already
  // turns off the counting of unread messages below.
  const bool applySnapshot = hasSnapshot && !hasMore;
  const Json& voiceCalls = field(payload, "active_voice_calls");
  const bool applyCalls = !voiceCalls.is_null() && !hasMore;

  PulledPage page;
  // Stays true when there is nothing to insert, so a page of edits or revokes alone still moves
  // the cursor.
  bool inserted = true;
  if (!messages.empty()) {
    for (const Json& raw : messages) {
      // An entry that is no object becomes an empty one and drops out at the session id check.
      Json message = raw.is_object() ? raw : Json::object();
      // Every message counts for the cursor, also those left out below.
      page.maxSeq = std::max(page.maxSeq, takeInboxSeq(message, u"pull_sync_resp"));
      const QString sessionId = trimmedText(message, "session_id");
      if (sessionId.isEmpty()) continue;
      qint64 created = toIntOrZero(field(message, "created_at"));
      // A time below ten billion is taken as seconds: 1700000000 becomes 1700000000000, while
      // 1700000000000 stays as it is and 0 stays 0. This has to come before the acceptance check,
      // which is given the time in milliseconds.
      if (created > 0 && created < 10000000000LL) created *= 1000;
      if (!im_.acceptMessageForSession(sessionId, created)) continue;
      message["created_at"] = created;
      const QString msgId = textForm(field(message, "msg_id"));
      const Json& revokedFlag = field(message, "is_revoked");
      // A flag that is exactly true is handled at once and the message goes no further, even
      // without an id to delete. Looser forms of the flag pass on to page.revoked and are handled
      // after the insert.
      if (revokedFlag.is_boolean() && revokedFlag.get<bool>()) {
        if (!msgId.isEmpty()) {
          auto removal = im_.applyRevokedMessage(
              QStringLiteral("deleteMessage(pull_sync_resp_revoke)"), msgId, sessionId);
          co_await std::move(removal);
          if (!state_.isSameUser(ticket)) co_return;
        }
        continue;
      }
      // For types other than 4 the text known from streaming may replace the received content,
      // before the message is stored or shown.
      if (!msgId.isEmpty() && toIntOrZero(field(message, "msg_type")) != 4) {
        const QString content = textForm(field(message, "content"));
        const QString completed = im_.fallbackStreamText(content, msgId);
        if (completed != content) message["content"] = completed.toStdString();
      }
      if (json::parseLooseBool(revokedFlag))
        page.revoked.push_back(std::move(message));
      else if (trimmedText(message, "sync_event") == u"edit")
        page.edits.push_back(std::move(message));
      else if (payloadIsSuppressedAgentNotice(message))
        im_.forgetMessage(msgId, sessionId);
      else
        page.fresh.push_back(std::move(message));
    }

    // The highest sequence stored before this page: what is at or below it was counted already.
    auto maxRead = store::runDbOp(store::LocalDb::getMaxInboxSeq(),
                                  QStringLiteral("getMaxInboxSeq(pull_sync_resp)"), qint64(0));
    // Must be read before the insert, which would raise the maximum to this page's own messages
    // and leave none of them to count. With 120 stored and a page of 119 to 122, only 121 and 122
    // reach the session deltas.
    const qint64 localMax = co_await std::move(maxRead);
    if (!state_.isSameUser(ticket)) co_return;

    // Messages revoked during the waits so far are dropped before the write; the second pass below
    // covers the write itself.
    removals.dropRemovedSince(page.fresh, readSince);
    if (!page.fresh.empty()) {
      const QString label = QStringLiteral("batchInsertMessages(pull_sync_resp)");
      auto write = store::runDbWrite(store::LocalDb::batchInsertMessages(page.fresh, label), label);
      inserted = co_await std::move(write);
      if (!state_.isSameUser(ticket)) co_return;
      // One revoked during the write was deleted after it; the open list must not get it.
      std::vector<Json> shown = page.fresh;
      removals.dropRemovedSince(shown, readSince);
      // Listeners get one insert event per session with all its rows, not one per message.
      for (const SessionGroup& group : groupBySession(shown)) {
        QStringList ids;
        qint64 newest = 0;
        for (const Json& row : group.rows) {
          const QString id = trimmedText(row, "msg_id");
          if (!id.isEmpty()) ids << id;
          newest = std::max(newest, toIntOrZero(field(row, "created_at")));
        }
        // A group whose rows all lack an id announces nothing.
        if (ids.isEmpty()) continue;
        LocalMessageChangeBus::instance().emitChange(
            LocalMessagesInserted{group.sessionId, ids, newest, group.rows});
      }
    }

    QSet<QString> editedSessions;
    for (const Json& edit : page.edits) {
      auto write = store::runDbOp(
          store::LocalDb::upsertMessage(edit, QStringLiteral("upsertMessage(pull_sync_resp_edit)")),
          QStringLiteral("upsertMessage(pull_sync_resp_edit)"), false);
      co_await std::move(write);
      if (!state_.isSameUser(ticket)) co_return;
      const QString sessionId = trimmedText(edit, "session_id");
      const QString msgId = trimmedText(edit, "msg_id");
      if (!sessionId.isEmpty()) editedSessions.insert(sessionId);
      if (!sessionId.isEmpty() && !msgId.isEmpty())
        LocalMessageChangeBus::instance().emitChange(LocalMessageUpdated{sessionId, msgId, edit});
    }

    // With no known user this is empty, and no message is then taken as the user's own.
    const QString me = text::trimmed(im_.auth().currentUserId().value_or(QString()));
    QMap<QString, store::SessionDelta> deltas;
    QHash<QString, QString>& knownTypes = state_.sessions.knownSessionTypes;
    for (const Json& message : page.fresh) {
      const QString sessionId = trimmedText(message, "session_id");
      // A page can repeat messages that are already stored; skipping them here keeps a second pull
      // from raising the unread count again.
      if (toIntOrZero(field(message, "inbox_seq")) <= localMax || sessionId.isEmpty()) continue;
      const qint64 created = toIntOrZero(field(message, "created_at"));
      const QString content = textForm(field(message, "content"));
      const QString senderId = trimmedText(message, "sender_id");
      const qint64 senderType = toIntOrZero(field(message, "sender_type"));
      const qint64 msgType = toIntOrZero(field(message, "msg_type"));
      // The message's own code comes first, then the type known for the session, then "private".
      // The result is remembered, since batchApplySessionDeltas is given the same map.
      const QString type = sessionTypeFromCode(
          field(message, "session_type"), knownTypes.value(sessionId, QStringLiteral("private")));
      knownTypes.insert(sessionId, type);
      const bool mine = !me.isEmpty() && senderType == 1 && senderId == me;
      const bool open = im_.isOpenSession(sessionId);
      // The user's own messages and those of an open session never count as unread, nor does
      // anything on a page with a snapshot.
      const bool countUnread = !hasSnapshot && !mine && !open;
      if (open) {
        const auto read = MessageModel::fromMap(message);
        ImMessageState& m = state_.messages;
        // A finished message replaces its stream. remove() is true only while the id was still
        // streaming, so the clean-up below runs just for such a message; it comes last in the
        // condition because it changes the set.
        if (read.ok() && read->msgType != 4 && !read->msgId.isEmpty() &&
            m.streamingMessageIds.remove(read->msgId)) {
          im_.dropStreamState(read->msgId);
          im_.clearStreamTracking(read->msgId);
          m.placeholderIndex.remove(read->msgId);
          StreamingTextStore::complete(read->msgId, read->content);
        }
        im_.autoMarkReadIfOpen(sessionId, senderId, trimmedText(message, "msg_id"));
      }
      // Type 4 and card links give no preview text, so the text of an earlier message is kept.
      const QString preview = (msgType == 4 || isCardLinkMessage(content)) ? QString() : content;
      auto entry = deltas.find(sessionId);
      if (entry == deltas.end()) {
        store::SessionDelta fresh;
        fresh.lastContent = preview;
        fresh.lastCreatedAt = created;
        entry = deltas.insert(sessionId, fresh);
      }
      // Equal times let the later one in the page win. Messages "a" at 1000, "b" at 3000 and "c"
      // at 2000 leave "b" and 3000; a card link at 4000 then moves the time to 4000 but keeps "b".
      if (created >= entry->lastCreatedAt) {
        entry->lastCreatedAt = created;
        if (!preview.isEmpty()) entry->lastContent = preview;
      }
      if (countUnread) entry->unreadInc += 1;
      // The first sender of type 1 or 2 who is not the user becomes the peer of a private session;
      // peerType 0 means none is set yet, so later senders do not replace it.
      if (type == u"private" && !mine && (senderType == 1 || senderType == 2) &&
          !senderId.isEmpty() && entry->peerType == 0) {
        entry->peerId = senderId;
        entry->peerType = senderType;
      }
    }

    if (!deltas.isEmpty()) {
      // While the page carries a snapshot, the snapshot alone decides the counts.
      if (hasSnapshot)
        for (store::SessionDelta& delta : deltas)
          delta.unreadInc = 0;
      const QString label = hasSnapshot
                                ? QStringLiteral("batchApplySessionDeltas(pull_sync_resp,snapshot)")
                                : QStringLiteral("batchApplySessionDeltas(pull_sync_resp)");
      auto write = store::runDbOp(im_.batchApplySessionDeltas(deltas, knownTypes), label, false);
      co_await std::move(write);
      if (!state_.isSameUser(ticket)) co_return;
    }

    QSet<QString> revokedSessions;
    // Runs after the insert and the deltas, so that a preview taken from a message revoked here is
    // corrected by the refresh below.
    for (const Json& message : page.revoked) {
      const QString sessionId = trimmedText(message, "session_id");
      if (!sessionId.isEmpty()) revokedSessions.insert(sessionId);
      auto removal = im_.handleRevokedPushMessage(
          message, QStringLiteral("deleteMessage(pull_sync_revoke)"), false);
      co_await std::move(removal);
      if (!state_.isSameUser(ticket)) co_return;
    }

    // One preview refresh per session, however many of its messages went.
    QStringList refreshed = revokedSessions.values();
    // Sets have no fixed order; sorting makes the refreshes run in the same order each time.
    // Sessions with revokes come first, and one that also had edits is refreshed once, with the
    // revoke flag set.
    refreshed.sort();
    QStringList edited;
    for (const QString& sessionId : editedSessions)
      if (!revokedSessions.contains(sessionId)) edited << sessionId;
    edited.sort();
    for (const QString& sessionId : refreshed + edited) {
      auto refresh = im_.refreshSessionPreview(sessionId, 0, revokedSessions.contains(sessionId));
      const core::Outcome<void> out = co_await std::move(refresh);
      if (!state_.isSameUser(ticket)) co_return;
      // A failed refresh is only logged: the messages are stored, so the cursor may still move.
      if (!out.ok())
        core::writeLog(QStringLiteral("⚠️ pull_sync_resp preview refresh failed: ") +
                       out.error().message);
    }
  }

  // A failed batch write leaves the cursor where it was, so that the page is pulled again.
  if (inserted) im_.advanceInboxSeq(Json(page.maxSeq));

  // Comes after the deltas, so that the server's counts are the last ones written for this page.
  if (applySnapshot) {
    auto snapshot = im_.applyUnreadSnapshot(payload);
    co_await std::move(snapshot);
    if (!state_.isSameUser(ticket)) co_return;
  }

  if (applyCalls) {
    if (voiceCalls.is_array()) {
      QList<Json> calls;
      for (const Json& call : voiceCalls)
        if (call.is_object()) calls.append(call);
      im_.notifyActiveVoiceCalls(calls);
    } else {
      // The rest of the page still applies: the list resync below must not be lost to it.
      core::writeLog(QStringLiteral("⚠️ pull_sync_resp active_voice_calls is ") +
                     json::typeName(voiceCalls) + QStringLiteral(", not a list; ignored"));
    }
  }

  // An empty page ends the chain even when has_more is true, since it brings no message that could
  // move the cursor on.
  const bool morePages = inserted && hasMore && !messages.empty();
  // The last page always resyncs the session list. Pages in between do so only when it has never
  // been done or kPullSyncResyncIntervalMs has passed, so a long chain of pages does not ask for
  // the list each time.
  if (!morePages || state_.sessions.lastSessionResyncAtMs == 0 ||
      state_.monotonicMs() - state_.sessions.lastSessionResyncAtMs >= kPullSyncResyncIntervalMs) {
    // Set before the wait, so that the interval runs from the start of the resync and not from its
    // end.
    im_.setLastSessionResyncAt(state_.monotonicMs());
    auto resync = im_.syncSessionsFromServer(false);
    co_await std::move(resync);
    if (!state_.isSameUser(ticket)) co_return;
    auto badge = im_.syncBadgeIfDirty();
    co_await std::move(badge);
    if (!state_.isSameUser(ticket)) co_return;
  }

  // After a failed write the pull is scheduled, not called directly, and starts from the unmoved
  // cursor. The next page is asked for only once this one has been handled completely.
  if (!inserted) {
    im_.schedulePullSync();
  } else if (hasMore && !messages.empty()) {
    auto next = im_.pullSync();
    co_await std::move(next);
  }
}

} // namespace yorb::im
