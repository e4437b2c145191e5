// Messages on the chat socket. `send_msg` is stored, answered with `send_ack` (the same id again
// for a client message id seen before, as the real service de-duplicates by it) and pushed to the
// session's other members as `push_msg`, each with the next number of their own inbox. A send
// script makes the next sends be refused with `send_nack`, or stored without their ack reaching
// the client (as when the connection or the application ends in between). `retry_msg` is
// answered with `retry_msg_ack`. A message to an agent (a private session whose peer has type 2)
// is answered by that agent with a streamed reply (the demo's rich text, or an exec approval card
// for a message asking to approve, until a test scripts the text): `stream_chunk` frames, then
// `stream_finish` (or `stream_error` when the reply script says so), its run announced before with
// `agent_output_status` "running" and after with "completed" (or "failed"), and the sender told
// how far the message got (`agent_delivery_status` queued, received, streaming, then responded or
// failed); an exec decision is answered at once with an `exec_status` card instead; a message
// sent while the agent answers waits in the agent's queue (see DevAgentQueue);
// `agent_output_get` answers with the session's run in progress, if any. Every inbox entry is kept,
// so `pull_sync` answers with what came after the client's number, in pages of `pull_sync_resp`.
// `POST /v1/messages/delete` revokes a message: its sender (or any member, for a message of an
// agent) may, and every member gets `push_revoke`. Control routes push messages, edits and
// revokes into a user's inbox (also while the user is offline), set the pull page size and
// snapshot, and script the agent's replies. Every member's session entry follows the messages it
// got (preview, time, unread count), so the session and conversation pages show them.
#include "DevAgentQueue.h"
#include "DevContext.h"
#include "DevFrames.h"
#include "DevInbox.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <vector>

#include <algorithm>
#include <memory>
#include <optional>

namespace yorb::devservice {

namespace {

constexpr int kSendInvalid = 40001;
constexpr int kSendForbidden = 40003;
constexpr int kMessageNotFound = 40004;

const QString kMessagesControl = QStringLiteral("/_control/messages");

// How the demo agent answers; the defaults until a test scripts otherwise.
struct DevReplyScript {
  QString text; // empty: a reply made from the message
  int chunkChars = 12;
  int delayMs = 40;
  QString errorMsg;        // non-empty: the reply fails after its chunks
  bool emptyFinal = false; // stream_finish carries an empty final_content
  // The reply's end (its stream_finish or stream_error and the closing status) waits for
  // `/_control/messages/agent_reply_finish`, so a test sees the reply while it streams.
  bool holdFinish = false;
};

// How the next `send_msg` frames are answered.
struct DevSendScript {
  QString mode = QStringLiteral("ack"); // "ack", "nack" or "drop_ack"
  int count = -1;                       // frames the mode holds for; -1: until changed
  int nackCode = 40029;
  QString nackMsg;
  int retryCode = 0;
  QString retryMsg;
};

// A message the service holds and may still revoke.
struct DevHeldMessage {
  QString sessionId;
  QString senderId;
  int senderType = 1;
};

struct DevMessageBook {
  DevInbox inbox;
  QHash<QString, DevHeldMessage> held;                    // message id -> message
  QHash<QString, QHash<QString, Json>> acksByClientMsgId; // user id -> client id -> send_ack
  DevReplyScript reply;
  DevSendScript send;
  // Session id -> the `agent_output_status` payload of its agent's run in progress.
  QHash<QString, Json> activeRuns;
  qint64 nextRun = 1;
  // The ends of replies held by `holdFinish`, in the order they are due.
  std::vector<std::function<void()>> heldFinishes;

  // The script for the next frame; a counted mode falls back to "ack" once used up.
  DevSendScript takeSendScript() {
    const DevSendScript current = send;
    if (send.count > 0 && --send.count == 0) send = DevSendScript{};
    return current;
  }

  qint64 nextInboxSeq(DevState& state, const QString& userId) {
    return inbox.nextSeq(state, userId);
  }
};

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// The user's own entry of the session, or null when the user is not a member.
const Json* sessionEntry(const DevState& state, const QString& userId, const QString& sessionId) {
  const DevAccount* account = state.findById(userId);
  if (!account) return nullptr;
  for (const Json& entry : account->sessions)
    if (entry.is_object() && jsonText(entry, "session_id").trimmed() == sessionId) return &entry;
  return nullptr;
}

int sessionTypeCode(const Json& entry) {
  return jsonText(entry, "type") == QLatin1String("group") ? 2 : 1;
}

void pushToUser(DevContext& context, const QString& userId, const Json& frame,
                int exceptConnection = 0) {
  SocketSelector selector;
  selector.userId = userId;
  selector.exceptConnectionId = exceptConnection;
  context.hub.inject(selector, frame, std::nullopt);
}

// The agent's answer to an exec decision ("[[exec-approval-resolution|approval_id=…|
// approval_command_id=…|decision=…]]"): a status card naming the approval, as an agent host
// reports the outcome; none for any other text.
std::optional<QString> execDecisionAnswer(const QString& content) {
  static const QString prefix = QStringLiteral("[[exec-approval-resolution|");
  const QString text = content.trimmed();
  if (!text.startsWith(prefix) || !text.endsWith(QStringLiteral("]]"))) return std::nullopt;
  QHash<QString, QString> fields;
  for (const QString& part : text.mid(prefix.size(), text.size() - prefix.size() - 2).split(u'|')) {
    const qsizetype eq = part.indexOf(u'=');
    if (eq > 0) fields.insert(part.left(eq), QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8()));
  }
  const QString id = fields.value(QStringLiteral("approval_id"));
  const QString decision = fields.value(QStringLiteral("decision"));
  if (id.isEmpty() || decision.isEmpty()) return std::nullopt;
  const QString summary = decision == u"deny"    ? QStringLiteral("Exec approval denied.")
                          : decision == u"allow" ? QStringLiteral("Exec approval allowed once.")
                          : decision == u"allow-always"
                              ? QStringLiteral("Exec approval allowed always.")
                              : QStringLiteral("Exec approval submitted.");
  // The resolution's status word, as the agent's exec status card reports it.
  const QString status = decision == u"deny"           ? QStringLiteral("resolved-deny")
                         : decision == u"allow-always" ? QStringLiteral("resolved-allow-always")
                         : decision.startsWith(u"allow-rule:")
                             ? QStringLiteral("resolved-allow-rule")
                             : QStringLiteral("resolved-allow-once");
  const auto enc = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
  QString card = QStringLiteral("yorb://card/exec_status?status=") + status +
                 QStringLiteral("&summary=") + enc(summary) + QStringLiteral("&approval_id=") +
                 enc(id) + QStringLiteral("&decision=") + enc(decision);
  if (const QString command = fields.value(QStringLiteral("approval_command_id"));
      !command.isEmpty())
    card += QStringLiteral("&approval_command_id=") + enc(command);
  return card;
}

// The agent's reply in pieces of at most `chunkChars` characters (never splitting a surrogate
// pair).
QStringList replyChunks(const QString& text, int chunkChars) {
  QStringList chunks;
  const int size = qMax(1, chunkChars);
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype n = qMin<qsizetype>(size, text.size() - at);
    if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate()) ++n;
    chunks << text.mid(at, n);
    at += n;
  }
  return chunks;
}

// What the demo agent answers when no test scripts its reply: a message asking it to approve
// something gets an exec approval card; anything else a reply that shows what the chat renders
// (a heading, a list, code, a table, inline and display maths and a flowchart), one block per
// piece of the stream.
QStringList demoReplyPieces(const QString& asked, qint64 approvalNumber) {
  if (asked.contains(QStringLiteral("approve"), Qt::CaseInsensitive)) {
    const auto enc = [](const char* v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    const QString id = QStringLiteral("demo-approval-%1").arg(approvalNumber);
    return {QStringLiteral("yorb://card/exec_approval?approval_id=") + id +
            QStringLiteral("&approval_slug=") + id + QStringLiteral("&approval_command_id=cmd-") +
            id + QStringLiteral("&command=") + enc("git push origin main") +
            QStringLiteral("&host=demo-workstation&cwd=") + enc("/home/demo/projects/yorb") +
            QStringLiteral("&expires_in_seconds=30&allowed_decisions=allow,allow-always,deny")};
  }
  QString quoted = asked.simplified();
  if (quoted.size() > 80) quoted = quoted.left(79) + QChar(0x2026);
  return {
      QStringLiteral("## A quick plan\n\nYou asked: *%1*. Here is how I would go about it:\n\n")
          .arg(quoted),
      QStringLiteral("1. **Measure** the current run time.\n2. Move the sort out of the loop.\n"
                     "3. Measure again and compare.\n\n"),
      QStringLiteral("```python\ndef total(prices, rate):\n    \"\"\"Sum with tax.\"\"\"\n"
                     "    return sum(p * (1 + rate) for p in prices)\n```\n\n"),
      QStringLiteral(
          "| Step | Before | After |\n| --- | ---: | ---: |\n| parse | 120 ms | 35 ms |\n"
          "| sort | 80 ms | 12 ms |\n| total | 200 ms | 47 ms |\n\n"),
      QStringLiteral("The loop costs $O(n \\log n)$ per pass, so the whole run is\n\n"
                     "$$T(n) = \\sum_{k=1}^{n} k \\log k \\approx \\frac{n^2 \\log n}{2}$$\n\n"),
      QStringLiteral("```mermaid\nflowchart TD\n    A[Measure] --> B{Fast enough?}\n"
                     "    B -- yes --> C[Ship it]\n    B -- no --> D[Optimise]\n"
                     "    D --> A\n```\n\n"),
      QStringLiteral("Say **approve** and I will ask to push the change."),
  };
}

// The status of a run of the demo agent; one dispatch generation per run, revisions counting up.
Json runStatus(const Json& base, const std::string& runId, qint64 generation, qint64 revision,
               const char* state, const QString& triggerMsgId) {
  return Json{{"session_id", base["session_id"]},
              {"run_id", runId},
              {"dispatch_generation", generation},
              {"revision", revision},
              {"scope", "session"},
              {"owner_id", base["session_id"]},
              {"agent_id", base["sender_id"]},
              {"trigger_msg_id", toStd(triggerMsgId)},
              {"stream_msg_id", base["msg_id"]},
              {"state", state},
              {"can_stop", std::string(state) == "running"},
              {"stop_reason", ""},
              {"updated_at", nowMs()}};
}

// Streams the agent's reply to every member of the session, one frame per delay, between the
// statuses of its run. The turn is the queue's running event (a new one, or the queued event
// `eventId` that starts now) until the reply ends; then the next queued turn starts.
void streamAgentReply(DevContext& context, const std::shared_ptr<DevMessageBook>& book,
                      const QString& sessionId, const QString& agentId, const QString& asked,
                      const QString& triggerMsgId, const QString& senderId,
                      const QString& clientMsgId = {}, const QString& eventId = {}) {
  DevAgentQueue& queue = *context.agentQueue;
  DevQueueEvent turn;
  turn.eventId = eventId.isEmpty() ? queue.newEventId() : eventId;
  turn.sessionId = sessionId;
  turn.triggerMsgId = triggerMsgId;
  turn.clientMsgId = clientMsgId;
  turn.senderId = senderId;
  turn.agentId = agentId;
  turn.content = asked;
  queue.setRunning(turn);
  const DevReplyScript script = book->reply;
  const QString msgId = context.newMessageId();
  const QStringList chunks = script.text.isEmpty() ? demoReplyPieces(asked, msgId.toLongLong())
                                                   : replyChunks(script.text, script.chunkChars);
  const QString text = chunks.join(QString());
  book->held.insert(msgId, DevHeldMessage{sessionId, agentId, 2});
  const qint64 created = nowMs();
  const Json base{{"msg_id", toStd(msgId)},
                  {"session_id", toStd(sessionId)},
                  {"sender_id", toStd(agentId)},
                  {"sender_type", 2},
                  {"created_at", created}};
  const qint64 generation = book->nextRun++;
  const std::string runId = "run_" + std::to_string(generation);
  std::vector<Json> frames;
  frames.push_back(Json{{"cmd", "agent_output_status"}, {"seq", created}, {"payload", nullptr}});
  for (qsizetype i = 0; i < chunks.size(); ++i) {
    Json payload = base;
    payload["delta_content"] = toStd(chunks.at(i));
    payload["chunk_seq"] = i + 1;
    frames.push_back(Json{{"cmd", "stream_chunk"}, {"seq", created}, {"payload", payload}});
  }
  Json end = base;
  if (!script.errorMsg.isEmpty()) {
    end["error_msg"] = toStd(script.errorMsg);
    frames.push_back(Json{{"cmd", "stream_error"}, {"seq", created}, {"payload", end}});
  } else {
    end["final_content"] = script.emptyFinal ? std::string() : toStd(text);
    frames.push_back(Json{{"cmd", "stream_finish"}, {"seq", created}, {"payload", end}});
  }
  frames.push_back(Json{{"cmd", "agent_output_status"}, {"seq", created}, {"payload", nullptr}});
  const bool failed = !script.errorMsg.isEmpty();
  const QStringList members = context.state.membersOfSession(sessionId);
  const auto turnState = [=, &context](const char* state) {
    const Json frame{{"cmd", "event_state"},
                     {"seq", nowMs()},
                     {"payload", context.agentQueue->eventState(turn, state)}};
    for (const QString& member : members)
      pushToUser(context, member, frame);
  };
  turnState("running");
  const std::size_t last = frames.size() - 1;
  // The sender learns how far its message got: queued now, then received, streaming, responded.
  const auto delivery = [=, &context](const char* status, qint64 revision) {
    pushToUser(context, senderId,
               Json{{"cmd", "agent_delivery_status"},
                    {"seq", nowMs()},
                    {"payload",
                     {{"trigger_msg_id", toStd(triggerMsgId)},
                      {"session_id", toStd(sessionId)},
                      {"status", status},
                      {"dispatch_generation", generation},
                      {"revision", revision}}}});
  };
  delivery("queued", 1);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto sendFrame = [=, &context, frame = frames[i]] {
      Json out = frame;
      // A run's statuses carry the time they are sent at.
      if (i == 0) {
        out["payload"] = runStatus(base, runId, generation, 1, "running", triggerMsgId);
        book->activeRuns.insert(sessionId, out["payload"]);
        delivery("received", 2);
      } else if (i == 1) {
        delivery("streaming", 3);
      } else if (i == last) {
        out["payload"] =
            runStatus(base, runId, generation, 2, failed ? "failed" : "completed", triggerMsgId);
        book->activeRuns.remove(sessionId);
      }
      for (const QString& member : members)
        pushToUser(context, member, out);
      if (i == last) {
        if (!failed)
          for (const QString& member : members)
            context.state.noteSessionMessage(member, Json{{"session_id", base["session_id"]},
                                                          {"sender_id", base["sender_id"]},
                                                          {"sender_type", 2},
                                                          {"content", toStd(text)},
                                                          {"created_at", nowMs()}});
        delivery(failed ? "failed" : "responded", 4);
        context.agentQueue->finishRunning(sessionId);
        turnState(failed ? "failed" : "responded");
        if (context.agentQueue->startNext) context.agentQueue->startNext(sessionId);
      }
    };
    if (script.holdFinish && i + 1 >= last)
      book->heldFinishes.push_back(sendFrame);
    else
      QTimer::singleShot(script.delayMs * int(i + 1), &context.hub, sendFrame);
  }
}

HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

} // namespace

void registerMessageCommands(DevContext& context) {
  auto book = std::make_shared<DevMessageBook>();
  // The history holds what was pushed, and the session reads show what each member got last; an
  // edit or a revoke of a message the history holds gives the session its newest message left.
  book->inbox.onKept = [&context](const QString& userId, const QString& cmd, const Json& payload) {
    DevHistory& history = *context.history;
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    if (cmd == u"push_msg") {
      history.append(sessionId, payload);
      context.state.noteSessionMessage(userId, payload);
      return;
    }
    const bool held = cmd == u"push_edit"
                          ? history.edit(sessionId, payload)
                          : history.revoke(sessionId, jsonText(payload, "msg_id").trimmed());
    if (held) context.state.noteSessionPreview(userId, sessionId, history.latestOf(sessionId));
  };
  DevSocketHub& hub = context.hub;

  // The next queued turn that is not held, once the agent is free.
  context.agentQueue->startNext = [&context, book](const QString& sessionId) {
    DevAgentQueue& queue = *context.agentQueue;
    if (queue.isBusy(sessionId)) return;
    const std::optional<DevQueueEvent> next = queue.takeNext(sessionId);
    if (!next) return;
    streamAgentReply(context, book, sessionId, next->agentId, next->content, next->triggerMsgId,
                     next->senderId, next->clientMsgId, next->eventId);
  };

  hub.addCommand(QStringLiteral("send_msg"), [&context, book](SocketClient& client,
                                                              const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    const QString clientMsgId = jsonText(payload, "client_msg_id").trimmed();
    const auto nack = [&](int code, const char* msg) {
      context.hub.send(
          client,
          Json{{"cmd", "send_nack"},
               {"seq", nowMs()},
               {"payload", {{"client_msg_id", toStd(clientMsgId)}, {"code", code}, {"msg", msg}}}});
    };
    if (sessionId.isEmpty() || clientMsgId.isEmpty()) return nack(kSendInvalid, "invalid message");
    const Json* entry = sessionEntry(context.state, client.userId, sessionId);
    if (!entry) return nack(kSendForbidden, "not a member of this session");
    auto& acks = book->acksByClientMsgId[client.userId];
    const DevSendScript script = book->takeSendScript();
    const QString& mode = script.mode;
    if (mode == u"nack") {
      const std::string msg = toStd(script.nackMsg);
      return nack(script.nackCode, msg.c_str());
    }
    if (const auto seen = acks.constFind(clientMsgId); seen != acks.constEnd()) {
      if (mode != u"drop_ack") context.hub.send(client, *seen);
      return;
    }
    const QString msgId = context.newMessageId();
    book->held.insert(msgId, DevHeldMessage{sessionId, client.userId, 1});
    const qint64 created = nowMs();
    const qint64 seq = book->nextInboxSeq(context.state, client.userId);
    Json ack{{"cmd", "send_ack"},
             {"seq", created},
             {"payload",
              {{"client_msg_id", toStd(clientMsgId)},
               {"msg_id", toStd(msgId)},
               {"inbox_seq", seq},
               {"created_at", created}}}};
    const QString peerId =
        entry->value("peer_type", 0) == 2 ? jsonText(*entry, "peer_id") : QString();
    // The local agent's reply comes from the client's own model.
    const std::optional<Json> hint = localInferenceHint(sessionId, peerId, msgId);
    if (hint) ack["payload"]["local_inference"] = *hint;
    acks.insert(clientMsgId, ack);
    if (mode != u"drop_ack") context.hub.send(client, ack);

    const QString content = jsonText(payload, "content");
    Json message{{"msg_id", toStd(msgId)},
                 {"session_id", toStd(sessionId)},
                 {"session_type", sessionTypeCode(*entry)},
                 {"sender_id", toStd(client.userId)},
                 {"sender_type", 1},
                 {"msg_type", 1},
                 {"content", toStd(content)},
                 {"created_at", created},
                 {"client_msg_id", toStd(clientMsgId)}};
    for (const char* key : {"extra", "quoted_message_id", "visible_to"})
      if (payload.contains(key)) message[key] = payload[key];
    for (const QString& member : context.state.membersOfSession(sessionId)) {
      Json pushed = message;
      pushed["inbox_seq"] =
          member == client.userId ? seq : book->nextInboxSeq(context.state, member);
      book->inbox.keep(member, QStringLiteral("push_msg"), pushed);
      // The sender's other devices learn of it too; the sending socket has its ack.
      pushToUser(context, member, Json{{"cmd", "push_msg"}, {"seq", created}, {"payload", pushed}},
                 member == client.userId ? client.id : 0);
    }
    if (peerId.isEmpty() || hint) return;
    // An exec decision is answered at once with a status card, never queued.
    if (const std::optional<QString> answer = execDecisionAnswer(content)) {
      Json reply{{"msg_id", toStd(context.newMessageId())},
                 {"session_id", toStd(sessionId)},
                 {"session_type", sessionTypeCode(*entry)},
                 {"sender_id", toStd(peerId)},
                 {"sender_type", 2},
                 {"msg_type", 1},
                 {"content", toStd(*answer)},
                 {"created_at", nowMs()}};
      for (const QString& member : context.state.membersOfSession(sessionId)) {
        Json pushed = reply;
        pushed["inbox_seq"] = book->nextInboxSeq(context.state, member);
        book->inbox.keep(member, QStringLiteral("push_msg"), pushed);
        pushToUser(context, member,
                   Json{{"cmd", "push_msg"}, {"seq", nowMs()}, {"payload", pushed}});
      }
      return;
    }
    DevAgentQueue& queue = *context.agentQueue;
    if (!queue.isBusy(sessionId)) {
      streamAgentReply(context, book, sessionId, peerId, content, msgId, client.userId,
                       clientMsgId);
      return;
    }
    // The agent is answering: the turn waits in its queue.
    DevQueueEvent waiting;
    waiting.eventId = queue.newEventId();
    waiting.sessionId = sessionId;
    waiting.triggerMsgId = msgId;
    waiting.clientMsgId = clientMsgId;
    waiting.senderId = client.userId;
    waiting.agentId = peerId;
    waiting.content = content;
    const Json state{{"cmd", "event_state"},
                     {"seq", nowMs()},
                     {"payload", queue.eventState(queue.enqueue(waiting), "queued")}};
    for (const QString& member : context.state.membersOfSession(sessionId)) {
      pushToUser(context, member, state);
    }
  });

  // The run in progress of the session's agent, or none (also for a session of someone else).
  hub.addCommand(QStringLiteral("agent_output_get"), [&context, book](SocketClient& client,
                                                                      const Json& frame) {
    const QString sessionId = jsonText(framePayload(frame), "session_id").trimmed();
    Json payload{{"session_id", toStd(sessionId)}, {"active", false}, {"resolved_at", nowMs()}};
    const auto run = book->activeRuns.constFind(sessionId);
    if (run != book->activeRuns.constEnd() &&
        sessionEntry(context.state, client.userId, sessionId)) {
      payload["active"] = true;
      payload["status"] = *run;
    }
    context.hub.send(
        client, Json{{"cmd", "agent_output_get_resp"}, {"seq", nowMs()}, {"payload", payload}});
  });

  // {last_inbox_seq}: the entries after that number, one page; the client asks for the next.
  hub.addCommand(
      QStringLiteral("pull_sync"), [&context, book](SocketClient& client, const Json& frame) {
        const Json since = framePayload(frame).value("last_inbox_seq", Json());
        // Text that is no number reads as 0: everything the inbox holds.
        const qint64 from = since.is_number_integer() ? since.get<qint64>()
                                                      : jsonText(since).trimmed().toLongLong();
        const DevInboxPage page = book->inbox.pageAfter(client.userId, from);
        Json payload{{"messages", page.messages}, {"has_more", page.hasMore}};
        if (book->inbox.unreadSnapshot.is_object())
          payload["unread_snapshot"] = book->inbox.unreadSnapshot;
        context.hub.send(client, Json{{"cmd", "pull_sync_resp"}, {"payload", std::move(payload)}});
      });

  hub.addCommand(QStringLiteral("retry_msg"), [&context, book](SocketClient& client,
                                                               const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString msgId = jsonText(payload, "msg_id").trimmed();
    const int code = msgId.isEmpty() ? kSendInvalid : book->send.retryCode;
    const QString msg = msgId.isEmpty() ? QStringLiteral("invalid message") : book->send.retryMsg;
    context.hub.send(
        client, Json{{"cmd", "retry_msg_ack"},
                     {"seq", nowMs()},
                     {"payload", {{"msg_id", toStd(msgId)}, {"code", code}, {"msg", toStd(msg)}}}});
  });

  DevRouteTable& routes = context.http.routes();

  // {session_id, msg_id}: the revoke of a held message by its sender, or by a member for an
  // agent's message; each member's inbox gets push_revoke. Once revoked the message is gone.
  routes.add("POST", QStringLiteral("/v1/messages/delete"), [&context, book](const HttpCall& call) {
    HttpReply rejection;
    const DevAccount* account = context.authorize(call, &rejection);
    if (!account) return rejection;
    const QString sessionId = jsonText(call.json, "session_id").trimmed();
    const QString msgId = jsonText(call.json, "msg_id").trimmed();
    if (sessionId.isEmpty() || msgId.isEmpty())
      return badRequest(QStringLiteral("session_id and msg_id are required"));
    const QStringList members = context.state.membersOfSession(sessionId);
    const auto found = book->held.constFind(msgId);
    if (!members.contains(account->id) || found == book->held.constEnd() ||
        found->sessionId != sessionId)
      return HttpReply::fail(404, kMessageNotFound, QStringLiteral("message not found"));
    if (found->senderType != 2 && found->senderId != account->id)
      return HttpReply::fail(403, kSendForbidden,
                             QStringLiteral("only the sender may revoke this message"));
    book->held.erase(found);
    const qint64 now = nowMs();
    for (const QString& member : members) {
      const Json payload{{"session_id", toStd(sessionId)},
                         {"msg_id", toStd(msgId)},
                         {"inbox_seq", book->nextInboxSeq(context.state, member)}};
      book->inbox.keep(member, QStringLiteral("push_revoke"), payload);
      pushToUser(context, member, Json{{"cmd", "push_revoke"}, {"seq", now}, {"payload", payload}});
    }
    return HttpReply::ok();
  });

  // {mode? ("ack" | "nack" | "drop_ack"), count? (frames, else until changed), nack_code?,
  // nack_msg?, retry_code?, retry_msg?}: how the next send_msg and retry_msg frames are answered;
  // an empty object brings the defaults back. "drop_ack" stores the message but sends no ack.
  routes.add("POST", kMessagesControl + "/send_script", [book](const HttpCall& call) {
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    DevSendScript script;
    for (const char* key : {"mode", "nack_msg", "retry_msg"}) {
      const auto it = spec.find(key);
      if (it != spec.end() && !it->is_string())
        return badRequest(QString::fromLatin1(key) + QStringLiteral(" must be text"));
    }
    for (const char* key : {"count", "nack_code", "retry_code"}) {
      const auto it = spec.find(key);
      if (it != spec.end() && !it->is_number_integer())
        return badRequest(QString::fromLatin1(key) + QStringLiteral(" must be a whole number"));
    }
    if (spec.contains("mode")) script.mode = jsonText(spec, "mode");
    if (script.mode != u"ack" && script.mode != u"nack" && script.mode != u"drop_ack")
      return badRequest(QStringLiteral("mode must be ack, nack or drop_ack"));
    if (spec.contains("count")) script.count = qMax(-1, spec["count"].get<int>());
    if (spec.contains("nack_code")) script.nackCode = spec["nack_code"].get<int>();
    if (spec.contains("retry_code")) script.retryCode = spec["retry_code"].get<int>();
    script.nackMsg = jsonText(spec, "nack_msg");
    script.retryMsg = jsonText(spec, "retry_msg");
    book->send = script;
    return HttpReply::ok();
  });

  // ?user_id -> {messages: [{client_msg_id, msg_id}]}: what the service stored of the user's sends.
  routes.add("GET", kMessagesControl + "/sent", [book](const HttpCall& call) {
    const QString userId = call.query.queryItemValue(QStringLiteral("user_id")).trimmed();
    Json list = Json::array();
    const auto acks = book->acksByClientMsgId.value(userId);
    for (auto it = acks.constBegin(); it != acks.constEnd(); ++it)
      list.push_back(
          Json{{"client_msg_id", toStd(it.key())}, {"msg_id", it.value()["payload"]["msg_id"]}});
    return HttpReply::ok(Json{{"messages", list}});
  });

  // {user_id, cmd? ("push_msg" | "push_edit" | "push_revoke"), message (object) or messages (a
  // list of objects, pushed in order), skip? (inbox numbers lost before the first)} ->
  // {inbox_seq, msg_id, delivered} of the last one. A message without `msg_id` or `created_at`
  // gets them; `inbox_seq` is always the user's next.
  routes.add("POST", kMessagesControl + "/push", [&context, book](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("body must be an object"));
    const QString userId = jsonText(call.json, "user_id").trimmed();
    if (!context.state.findById(userId)) return badRequest(QStringLiteral("unknown user_id"));
    const QString cmd =
        call.json.contains("cmd") ? jsonText(call.json, "cmd") : QStringLiteral("push_msg");
    if (cmd != u"push_msg" && cmd != u"push_edit" && cmd != u"push_revoke")
      return badRequest(QStringLiteral("cmd must be push_msg, push_edit or push_revoke"));
    std::vector<Json> messages;
    const auto message = call.json.find("message");
    const auto list = call.json.find("messages");
    if (message != call.json.end() && message->is_object())
      messages.push_back(*message);
    else if (list != call.json.end() && list->is_array() && !list->empty())
      messages = list->get<std::vector<Json>>();
    if (messages.empty() ||
        std::any_of(messages.begin(), messages.end(), [](const Json& m) { return !m.is_object(); }))
      return badRequest(QStringLiteral("message must be an object"));
    const auto skip = call.json.find("skip");
    if (skip != call.json.end() && !skip->is_number_unsigned())
      return badRequest(QStringLiteral("skip must be a whole number"));
    for (qint64 i = 0; skip != call.json.end() && i < skip->get<qint64>(); ++i)
      book->nextInboxSeq(context.state, userId);
    Json last;
    int delivered = 0;
    for (Json& payload : messages) {
      if (!payload.contains("msg_id")) payload["msg_id"] = toStd(context.newMessageId());
      // A pushed message may be revoked later like a sent one.
      if (cmd == u"push_msg")
        book->held.insert(
            jsonText(payload, "msg_id").trimmed(),
            DevHeldMessage{jsonText(payload, "session_id").trimmed(),
                           jsonText(payload, "sender_id").trimmed(),
                           payload.contains("sender_type") && payload["sender_type"] == 2 ? 2 : 1});
      if (cmd != u"push_revoke" && !payload.contains("created_at")) payload["created_at"] = nowMs();
      payload["inbox_seq"] = book->nextInboxSeq(context.state, userId);
      book->inbox.keep(userId, cmd, payload);
      SocketSelector selector;
      selector.userId = userId;
      delivered = context.hub.inject(
          selector, Json{{"cmd", toStd(cmd)}, {"seq", nowMs()}, {"payload", payload}},
          std::nullopt);
      last = payload;
    }
    return HttpReply::ok(Json{
        {"inbox_seq", last["inbox_seq"]}, {"msg_id", last["msg_id"]}, {"delivered", delivered}});
  });

  // {page_size?, unread_snapshot? (object; null: none)}: how pull_sync answers from now on.
  routes.add("POST", kMessagesControl + "/pull", [book](const HttpCall& call) {
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    const auto size = spec.find("page_size");
    if (size != spec.end() &&
        (!size->is_number_unsigned() || size->get<qint64>() < 1 || size->get<qint64>() > 10000))
      return badRequest(QStringLiteral("page_size must be a whole number from 1 to 10000"));
    const auto snapshot = spec.find("unread_snapshot");
    if (snapshot != spec.end() && !snapshot->is_object() && !snapshot->is_null())
      return badRequest(QStringLiteral("unread_snapshot must be an object or null"));
    if (size != spec.end()) book->inbox.pageSize = size->get<int>();
    if (snapshot != spec.end()) book->inbox.unreadSnapshot = *snapshot;
    return HttpReply::ok();
  });

  // {user_id, session_id, kind, payload (object), label?} -> {msg_id, content, delivered}: the
  // agent of the user's agent chat posts a card of any kind ("yorb://card/<kind>?d=<payload
  // JSON>", inside "[label](...)" when a label is given), as a
  // message every member gets (kept in the inbox while offline) and the chat's preview follows.
  routes.add("POST", kMessagesControl + "/agent_card", [&context, book](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("body must be an object"));
    const QString userId = jsonText(call.json, "user_id").trimmed();
    const QString sessionId = jsonText(call.json, "session_id").trimmed();
    const QString kind = jsonText(call.json, "kind").trimmed();
    const Json* entry = sessionEntry(context.state, userId, sessionId);
    if (!entry) return badRequest(QStringLiteral("user_id is no member of session_id"));
    if (entry->value("peer_type", 0) != 2)
      return badRequest(QStringLiteral("session_id is no agent chat"));
    // The kind names a path segment: letters and underscores only, never a second path.
    if (kind.isEmpty() || kind.size() > 64 || !std::all_of(kind.begin(), kind.end(), [](QChar c) {
          return (c >= u'a' && c <= u'z') || c == u'_';
        }))
      return badRequest(QStringLiteral("kind must be lower-case letters and underscores"));
    const auto payload = call.json.find("payload");
    if (payload == call.json.end() || !payload->is_object())
      return badRequest(QStringLiteral("payload must be an object"));
    const QString link =
        QStringLiteral("yorb://card/") + kind + QStringLiteral("?d=") +
        QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(payload->dump())));
    // With a label the card goes out as a Markdown link, as agents write them, so the chat's
    // preview reads the label.
    const QString label = jsonText(call.json, "label").trimmed().remove(u'[').remove(u']');
    const QString content =
        label.isEmpty() ? link : u'[' + label + QStringLiteral("](") + link + u')';
    const QString agentId = jsonText(*entry, "peer_id");
    const QString msgId = context.newMessageId();
    book->held.insert(msgId, DevHeldMessage{sessionId, agentId, 2});
    const Json message{{"msg_id", toStd(msgId)},
                       {"session_id", toStd(sessionId)},
                       {"session_type", sessionTypeCode(*entry)},
                       {"sender_id", toStd(agentId)},
                       {"sender_type", 2},
                       {"msg_type", 1},
                       {"content", toStd(content)},
                       {"created_at", nowMs()}};
    int delivered = 0;
    for (const QString& member : context.state.membersOfSession(sessionId)) {
      Json pushed = message;
      pushed["inbox_seq"] = book->nextInboxSeq(context.state, member);
      // Keeping it in the inbox also notes it in the member's session entry (unread, preview).
      book->inbox.keep(member, QStringLiteral("push_msg"), pushed);
      SocketSelector selector;
      selector.userId = member;
      delivered += context.hub.inject(
          selector, Json{{"cmd", "push_msg"}, {"seq", nowMs()}, {"payload", pushed}}, std::nullopt);
    }
    return HttpReply::ok(
        Json{{"msg_id", toStd(msgId)}, {"content", toStd(content)}, {"delivered", delivered}});
  });

  // {text?, chunk_chars?, delay_ms?, error_msg?, empty_final?, hold_finish?}: how the agent answers
  // from now on; an empty object brings the defaults back.
  routes.add("POST", kMessagesControl + "/agent_reply", [book](const HttpCall& call) {
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    DevReplyScript script;
    for (const char* key : {"text", "error_msg"}) {
      const auto it = spec.find(key);
      if (it != spec.end() && !it->is_string())
        return badRequest(QString::fromLatin1(key) + QStringLiteral(" must be text"));
    }
    for (const char* key : {"chunk_chars", "delay_ms"}) {
      const auto it = spec.find(key);
      if (it != spec.end() && (!it->is_number_unsigned() || it->get<qint64>() > 60000))
        return badRequest(QString::fromLatin1(key) + QStringLiteral(" must be a whole number"));
    }
    const auto empty = spec.find("empty_final");
    if (empty != spec.end() && !empty->is_boolean())
      return badRequest(QStringLiteral("empty_final must be a boolean"));
    const auto hold = spec.find("hold_finish");
    if (hold != spec.end() && !hold->is_boolean())
      return badRequest(QStringLiteral("hold_finish must be a boolean"));
    script.text = jsonText(spec, "text");
    script.errorMsg = jsonText(spec, "error_msg");
    if (spec.contains("chunk_chars")) script.chunkChars = qMax(1, spec["chunk_chars"].get<int>());
    if (spec.contains("delay_ms")) script.delayMs = spec["delay_ms"].get<int>();
    script.emptyFinal = empty != spec.end() && empty->get<bool>();
    script.holdFinish = hold != spec.end() && hold->get<bool>();
    book->reply = script;
    return HttpReply::ok();
  });

  // Sends the ends of the replies held so far -> {finished}.
  routes.add("POST", kMessagesControl + "/agent_reply_finish", [book](const HttpCall&) {
    std::vector<std::function<void()>> due = std::move(book->heldFinishes);
    book->heldFinishes.clear();
    for (const auto& send : due)
      send();
    return HttpReply::ok(Json{{"finished", due.size()}});
  });
}

} // namespace yorb::devservice
