// Messages on the chat socket. `send_msg` is stored, answered with `send_ack` (the same id again
// for a client message id seen before) and pushed to the session's other members as `push_msg`,
// each with the next number of their own inbox. A message to an agent (a private session whose
// peer has type 2) is answered by that agent with a streamed reply: `stream_chunk` frames, then
// `stream_finish` (or `stream_error` when the reply script says so). Control routes push messages,
// edits and revokes into a user's inbox and script the agent's replies.
#include "DevContext.h"
#include "DevFrames.h"

#include <QDateTime>
#include <QHash>
#include <QTimer>

#include <memory>

namespace yorb::devservice {

namespace {

constexpr int kSendInvalid = 40001;
constexpr int kSendForbidden = 40003;

const QString kMessagesControl = QStringLiteral("/_control/messages");

// How the demo agent answers; the defaults until a test scripts otherwise.
struct DevReplyScript {
  QString text; // empty: a reply made from the message
  int chunkChars = 12;
  int delayMs = 40;
  QString errorMsg;        // non-empty: the reply fails after its chunks
  bool emptyFinal = false; // stream_finish carries an empty final_content
};

struct DevMessageBook {
  QHash<QString, qint64> inboxSeq;                        // user id -> last inbox number
  QHash<QString, QHash<QString, Json>> acksByClientMsgId; // user id -> client id -> send_ack
  qint64 nextMsgId = 880000001;
  DevReplyScript reply;

  qint64 nextInboxSeq(const DevState& state, const QString& userId) {
    auto it = inboxSeq.find(userId);
    if (it == inboxSeq.end()) {
      const DevAccount* account = state.findById(userId);
      it = inboxSeq.insert(userId, account ? account->latestInboxSeq : 0);
    }
    return ++it.value();
  }
  QString newMsgId() { return QString::number(nextMsgId++); }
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

// Streams the agent's reply to every member of the session, one frame per delay.
void streamAgentReply(DevContext& context, const std::shared_ptr<DevMessageBook>& book,
                      const QString& sessionId, const QString& agentId, const QString& asked) {
  const DevReplyScript script = book->reply;
  const QString text = script.text.isEmpty()
                           ? QStringLiteral("You wrote: \"%1\". Here is my answer.").arg(asked)
                           : script.text;
  const QString msgId = book->newMsgId();
  const qint64 created = nowMs();
  const Json base{{"msg_id", toStd(msgId)},
                  {"session_id", toStd(sessionId)},
                  {"sender_id", toStd(agentId)},
                  {"sender_type", 2},
                  {"created_at", created}};
  std::vector<Json> frames;
  const QStringList chunks = replyChunks(text, script.chunkChars);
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
  const QStringList members = context.state.membersOfSession(sessionId);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    QTimer::singleShot(script.delayMs * int(i + 1), &context.hub,
                       [&context, members, frame = frames[i]] {
                         for (const QString& member : members)
                           pushToUser(context, member, frame);
                       });
  }
}

HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

} // namespace

void registerMessageCommands(DevContext& context) {
  auto book = std::make_shared<DevMessageBook>();
  DevSocketHub& hub = context.hub;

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
    if (const auto seen = acks.constFind(clientMsgId); seen != acks.constEnd()) {
      context.hub.send(client, *seen);
      return;
    }
    const QString msgId = book->newMsgId();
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
    context.hub.send(client, ack);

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
      // The sender's other devices learn of it too; the sending socket has its ack.
      pushToUser(context, member, Json{{"cmd", "push_msg"}, {"seq", created}, {"payload", pushed}},
                 member == client.userId ? client.id : 0);
    }
    if (!peerId.isEmpty() && !hint) streamAgentReply(context, book, sessionId, peerId, content);
  });

  DevRouteTable& routes = context.http.routes();

  // {user_id, cmd? ("push_msg" | "push_edit" | "push_revoke"), message (object), skip? (inbox
  // numbers lost before this one)} -> {inbox_seq, msg_id, delivered}. A message without
  // `msg_id` or `created_at` gets them; `inbox_seq` is always the user's next.
  routes.add("POST", kMessagesControl + "/push", [&context, book](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("body must be an object"));
    const QString userId = jsonText(call.json, "user_id").trimmed();
    if (!context.state.findById(userId)) return badRequest(QStringLiteral("unknown user_id"));
    const QString cmd =
        call.json.contains("cmd") ? jsonText(call.json, "cmd") : QStringLiteral("push_msg");
    if (cmd != u"push_msg" && cmd != u"push_edit" && cmd != u"push_revoke")
      return badRequest(QStringLiteral("cmd must be push_msg, push_edit or push_revoke"));
    const auto message = call.json.find("message");
    if (message == call.json.end() || !message->is_object())
      return badRequest(QStringLiteral("message must be an object"));
    const auto skip = call.json.find("skip");
    if (skip != call.json.end() && !skip->is_number_unsigned())
      return badRequest(QStringLiteral("skip must be a whole number"));
    for (qint64 i = 0; skip != call.json.end() && i < skip->get<qint64>(); ++i)
      book->nextInboxSeq(context.state, userId);
    Json payload = *message;
    if (!payload.contains("msg_id")) payload["msg_id"] = toStd(book->newMsgId());
    if (cmd != u"push_revoke" && !payload.contains("created_at")) payload["created_at"] = nowMs();
    payload["inbox_seq"] = book->nextInboxSeq(context.state, userId);
    SocketSelector selector;
    selector.userId = userId;
    const int delivered = context.hub.inject(
        selector, Json{{"cmd", toStd(cmd)}, {"seq", nowMs()}, {"payload", payload}}, std::nullopt);
    return HttpReply::ok(Json{{"inbox_seq", payload["inbox_seq"]},
                              {"msg_id", payload["msg_id"]},
                              {"delivered", delivered}});
  });

  // {text?, chunk_chars?, delay_ms?, error_msg?, empty_final?}: how the agent answers from now
  // on; an empty object brings the defaults back.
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
    script.text = jsonText(spec, "text");
    script.errorMsg = jsonText(spec, "error_msg");
    if (spec.contains("chunk_chars")) script.chunkChars = qMax(1, spec["chunk_chars"].get<int>());
    if (spec.contains("delay_ms")) script.delayMs = spec["delay_ms"].get<int>();
    script.emptyFinal = empty != spec.end() && empty->get<bool>();
    book->reply = script;
    return HttpReply::ok();
  });
}

} // namespace yorb::devservice
