// Read receipts and presence on the chat socket. `session_read` is answered with
// `session_read_ack` and told to the reader's other sockets (`unread_sync` with 0) and to the
// other members (`session_read_sync`). `session_activity_set` keeps the user's viewing or
// composing activity for a while and pushes it to the session's other sockets;
// `session_activity_list` answers with the activities still alive.
#include "DevContext.h"
#include "DevFrames.h"

#include <QDateTime>
#include <QHash>

#include <memory>

namespace yorb::devservice {

namespace {

// An activity not announced again within this time is gone.
constexpr qint64 kActivityTtlMs = 10000;
// Both codes travel in the "code" field of a session_read_ack, where 0 means the read was
// accepted.
constexpr int kReadInvalid = 4001;
constexpr int kReadForbidden = 4003;

// A decimal id above 0, without sign or other characters.
bool isPositiveDecimal(const QString& id) {
  if (id.isEmpty()) return false;
  bool nonZero = false;
  for (QChar c : id) {
    // Only ASCII digits pass, so "+5", "-5", "1.0" and digits of other scripts are refused.
    if (c < u'0' || c > u'9') return false;
    nonZero = nonZero || c != u'0';
  }
  // Leading zeros are allowed, but not zeros alone: "007" passes and "000" does not.
  return nonZero;
}

// Both positive decimals: by length without leading zeros, then by digits.
int compareDecimal(QString a, QString b) {
  // The parameters are copies, so stripping them leaves the caller's text alone. Nothing is
  // converted to an integer, so an id of any length compares without overflow.
  while (a.startsWith(u'0'))
    a.remove(0, 1);
  while (b.startsWith(u'0'))
    b.remove(0, 1);
  // Without leading zeros the longer number is the larger: "0099" becomes "99" and sorts before
  // "120", though a plain text comparison would put it after.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // At equal length, text order is number order. Callers may rely only on the sign; "042" and "42"
  // give 0.
  return a.compare(b);
}

// The state shared by the three commands below, held in memory only. Each handler keeps a shared
// pointer to it, so it lives as long as any of them does.
struct DevPresenceBook {
  // user id -> session id -> the newest message id read
  QHash<QString, QHash<QString, QString>> readPositions;
  // session id -> "user id:kind" -> the activity as the service pushes it
  QHash<QString, QHash<QString, Json>> activities;

  // Drops the session's expired entries while it collects the rest. Expiry is applied only here,
  // when someone asks for the list; no push announces it.
  Json liveActivities(const QString& sessionId, qint64 now) {
    Json list = Json::array();
    auto& entries = activities[sessionId];
    for (auto it = entries.begin(); it != entries.end();) {
      // An entry is gone from the very millisecond of its expires_at.
      if (it->value("expires_at", qint64(0)) <= now) {
        // Erasing returns the next entry, so the iterator must not be advanced again.
        it = entries.erase(it);
        continue;
      }
      list.push_back(*it);
      ++it;
    }
    return list;
  }
};

bool isMember(const DevContext& context, const QString& userId, const QString& sessionId) {
  return context.state.membersOfSession(sessionId).contains(userId);
}

// To every socket of the users but the one the change came from.
void pushTo(DevContext& context, const QStringList& users, int fromConnection, const Json& frame) {
  for (const QString& user : users) {
    SocketSelector selector;
    selector.userId = user;
    selector.exceptConnectionId = fromConnection;
    context.hub.inject(selector, frame, std::nullopt);
  }
}

QStringList othersOf(const DevContext& context, const QString& sessionId, const QString& userId) {
  QStringList members = context.state.membersOfSession(sessionId);
  members.removeAll(userId);
  return members;
}

} // namespace

// The handlers capture the context by reference, so it must outlive the hub's use of them.
void registerReadAndPresenceCommands(DevContext& context) {
  auto book = std::make_shared<DevPresenceBook>();
  DevSocketHub& hub = context.hub;

  hub.addCommand(
      QStringLiteral("session_read"), [&context, book](SocketClient& client, const Json& frame) {
        const Json& payload = framePayload(frame);
        const QString sessionId = jsonText(payload, "session_id").trimmed();
        const QString read = jsonText(payload, "last_read_msg_id").trimmed();
        // A refusal echoes the id as the client sent it; a success replaces it below with the
        // stored position.
        Json ack{{"session_id", toStd(sessionId)}, {"last_read_msg_id", toStd(read)}};
        // This check must come before compareDecimal, which expects two positive decimals.
        if (sessionId.isEmpty() || !isPositiveDecimal(read)) {
          ack["code"] = kReadInvalid;
          ack["msg"] = "invalid read position";
          context.hub.send(client, replyFrame("session_read_ack", frame, std::move(ack)));
          return;
        }
        if (!isMember(context, client.userId, sessionId)) {
          ack["code"] = kReadForbidden;
          ack["msg"] = "no access to the session";
          context.hub.send(client, replyFrame("session_read_ack", frame, std::move(ack)));
          return;
        }
        // A first read creates an empty position here, and empty stands for nothing read yet.
        QString& position = book->readPositions[client.userId][sessionId];
        // The position never moves back: with "120" stored, a read of "99" is still acknowledged
        // with code 0, but reports "120".
        const bool moved = position.isEmpty() || compareDecimal(read, position) > 0;
        if (moved) position = read;
        ack["code"] = 0;
        ack["last_read_msg_id"] = toStd(position);
        context.hub.send(client, replyFrame("session_read_ack", frame, std::move(ack)));
        // A repeated or older read changes nothing, so the other sockets hear nothing.
        if (!moved) return;
        context.state.noteSessionRead(client.userId, sessionId);
        // The time in milliseconds serves as the seq of both pushes.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        pushTo(context, {client.userId}, client.id,
               Json{{"cmd", "unread_sync"},
                    {"seq", now},
                    {"payload", {{"session_id", toStd(sessionId)}, {"unread_count", 0}}}});
        pushTo(context, othersOf(context, sessionId, client.userId), client.id,
               Json{{"cmd", "session_read_sync"},
                    {"seq", now},
                    {"payload",
                     {{"session_id", toStd(sessionId)},
                      {"reader_id", toStd(client.userId)},
                      {"last_read_msg_id", toStd(position)}}}});
      });

  hub.addCommand(QStringLiteral("session_activity_set"), [&context, book](SocketClient& client,
                                                                          const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    const QString kind = jsonText(payload, "kind").trimmed();
    // Unlike session_read, a bad or forbidden request gets no reply at all.
    if (sessionId.isEmpty() || (kind != u"viewing" && kind != u"composing") ||
        !isMember(context, client.userId, sessionId))
      return;
    const auto active = payload.find("active");
    // A missing or non-boolean "active" counts as false and so clears the activity.
    const bool isActive = active != payload.end() && active->is_boolean() && active->get<bool>();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Json activity{{"session_id", toStd(sessionId)},
                        {"kind", toStd(kind)},
                        {"active", isActive},
                        {"actor_id", toStd(client.userId)},
                        {"actor_type", "human"},
                        {"executor_id", ""},
                        {"executor_type", ""},
                        {"source", "client"},
                        {"ref_msg_id", ""},
                        {"ref_event_id", ""},
                        {"status_text", ""},
                        {"updated_at", now},
                        {"expires_at", isActive ? now + kActivityTtlMs : 0}};
    // Viewing and composing are kept apart, but a user's sockets share one entry per kind:
    // announcing again from any of them replaces it and renews its expiry, and clearing from one
    // clears it for all.
    const QString key = client.userId + u':' + kind;
    if (isActive)
      book->activities[sessionId].insert(key, activity);
    else
      book->activities[sessionId].remove(key);
    const Json push{{"cmd", "session_activity_sync"}, {"seq", now}, {"payload", activity}};
    // The sender is among the members, so their own other sockets are told too, also when the
    // activity ends.
    pushTo(context, context.state.membersOfSession(sessionId), client.id, push);
  });

  hub.addCommand(QStringLiteral("session_activity_list"), [&context, book](SocketClient& client,
                                                                           const Json& frame) {
    const QString sessionId = jsonText(framePayload(frame), "session_id").trimmed();
    // A missing session id or a non-member gets an empty list, not an error.
    Json activities = Json::array();
    if (!sessionId.isEmpty() && isMember(context, client.userId, sessionId))
      activities = book->liveActivities(sessionId, QDateTime::currentMSecsSinceEpoch());
    context.hub.send(client, replyFrame("session_activity_list_resp", frame,
                                        {{"session_id", toStd(sessionId)},
                                         {"activities", std::move(activities)}}));
  });
}

} // namespace yorb::devservice
