// The AI delegate of a session: `delegate_start` and `delegate_stop` are answered with
// `delegate_ack` on every socket of the user, and `delegate_list` with `delegate_list_resp`.
// The delegate is kept in the user's session entry ("delegate": {agent_id,
// max_consecutive_replies}), so a seed can start a session with one. The voice delegate's
// `call:voice_delegate_start` and `call:voice_delegate_stop` (no seq) are answered with
// `call:voice_delegate_ack` to the sender; POST /_control/voice_delegate/refuse {count?} makes the
// next ones refused with `active` false and an error code, so a start changes nothing.
#include "DevContext.h"
#include "DevFrames.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace yorb::devservice {

namespace {

// Used when a start gives no whole number above zero, and when delegate_list meets a stored
// delegate without a limit.
constexpr qint64 kDefaultReplies = 10;
constexpr qint64 kMaxReplies = 1000;

// Callers send this to the asking socket alone, while a delegate_ack goes out by user id.
Json errorAck(const Json& frame, const QString& sessionId, const QString& msg) {
  return replyFrame(
      "delegate_error", frame,
      Json{{"code", codes::kInvalidInput}, {"msg", toStd(msg)}, {"session_id", toStd(sessionId)}});
}

// Selects by user id alone, so the sender gets its ack through the same call as the user's other
// sockets and needs no separate send. The nullopt stands for no raw text, so the frame is what
// gets injected.
void tellUser(DevContext& context, const QString& userId, const Json& frame, const Json& payload) {
  SocketSelector user;
  user.userId = userId;
  context.hub.inject(user, replyFrame("delegate_ack", frame, payload), std::nullopt);
}

// agent_id is left out rather than sent empty when there is no agent. No request frame is taken,
// since the voice commands carry no seq to echo.
Json voiceAck(const QString& sessionId, const QString& agentId, bool active) {
  Json payload{{"session_id", toStd(sessionId)}, {"active", active}};
  if (!agentId.isEmpty()) payload["agent_id"] = toStd(agentId);
  return Json{{"cmd", "call:voice_delegate_ack"}, {"payload", std::move(payload)}};
}

void registerVoiceDelegateCommands(DevContext& context) {
  // Both commands and the control route share this counter, and their lambdas keep it alive after
  // this function returns. With a count of 2, a start followed by a stop uses it up.
  auto refusals = std::make_shared<qint64>(0);
  // A refusal reports the delegate the session still has, so the client keeps it.
  const auto refused = [&context, refusals](SocketClient& client,
                                            const QString& sessionId) -> std::optional<Json> {
    // A refusal is spent before the session or agent is checked, so a frame naming an unknown
    // session uses one up too.
    if (*refusals <= 0) return std::nullopt;
    --*refusals;
    const Json* entry = context.state.sessionEntryOf(client.userId, sessionId);
    const QString current =
        entry ? toQString(entry->value("voice_delegate", std::string())) : QString();
    // active follows the stored delegate: a session that has a1 gets active true with agent_id a1
    // next to the error code, and one without gets active false. An unknown session counts as
    // having none.
    Json ack = voiceAck(sessionId, current, !current.isEmpty());
    ack["payload"]["code"] = codes::kInvalidInput;
    ack["payload"]["msg"] = "scripted refusal";
    return ack;
  };
  context.hub.addCommand(QStringLiteral("call:voice_delegate_start"),
                         [&context, refused](SocketClient& client, const Json& frame) {
                           const Json& payload = framePayload(frame);
                           const QString sessionId = jsonText(payload, "session_id").trimmed();
                           const QString agentId = jsonText(payload, "agent_id").trimmed();
                           if (std::optional<Json> no = refused(client, sessionId)) {
                             context.hub.send(client, *no);
                             return;
                           }
                           Json* entry = context.state.sessionEntryOf(client.userId, sessionId);
                           // An entry marked removed is treated like one that doesn't exist:
                           // nothing is stored, and the ack has active false and no agent_id.
                           const bool known = entry && !entry->value("removed", false);
                           if (known && !agentId.isEmpty())
                             (*entry)["voice_delegate"] = toStd(agentId);
                           context.hub.send(client, voiceAck(sessionId, known ? agentId : QString(),
                                                             known && !agentId.isEmpty()));
                         });
  context.hub.addCommand(QStringLiteral("call:voice_delegate_stop"),
                         [&context, refused](SocketClient& client, const Json& frame) {
                           const QString sessionId =
                               jsonText(framePayload(frame), "session_id").trimmed();
                           if (std::optional<Json> no = refused(client, sessionId)) {
                             context.hub.send(client, *no);
                             return;
                           }
                           // Stopping needs no running delegate: an unknown session, or one
                           // without a voice delegate, gets the same inactive ack.
                           if (Json* entry = context.state.sessionEntryOf(client.userId, sessionId))
                             entry->erase("voice_delegate");
                           context.hub.send(client, voiceAck(sessionId, {}, false));
                         });
  context.http.routes().add(
      "POST", QStringLiteral("/_control/voice_delegate/refuse"), [refusals](const HttpCall& call) {
        const Json spec = call.hasJsonObject() ? call.json : Json::object();
        // A missing count means one refusal. The value replaces what is left of an earlier count
        // instead of adding to it, so 0 ends the refusals; an explicit null isn't an integer and
        // gets a 400.
        const Json& count = spec.value("count", Json(1));
        if (!count.is_number_integer() || count.get<qint64>() < 0)
          return HttpReply::fail(400, codes::kInvalidInput,
                                 QStringLiteral("count must be a non-negative integer"));
        *refusals = count.get<qint64>();
        return HttpReply::ok(Json{{"count", *refusals}});
      });
}

} // namespace

void registerDelegateCommands(DevContext& context) {
  DevSocketHub& hub = context.hub;

  hub.addCommand(QStringLiteral("delegate_start"), [&context](SocketClient& client,
                                                              const Json& frame) {
    const Json& payload = framePayload(frame);
    const QString sessionId = jsonText(payload, "session_id").trimmed();
    const QString agentId = jsonText(payload, "agent_id").trimmed();
    Json* entry = context.state.sessionEntryOf(client.userId, sessionId);
    if (!entry || entry->value("removed", false) || agentId.isEmpty()) {
      context.hub.send(client, errorAck(frame, sessionId,
                                        QStringLiteral("a session of yours and an agent_id are "
                                                       "required")));
      return;
    }
    const Json& limit = payload.value("max_consecutive_replies", Json());
    qint64 replies = limit.is_number_integer() ? limit.get<qint64>() : kDefaultReplies;
    // Zero and negative limits become the default before the cap applies: -3 gives 10 and 5000
    // gives 1000, while 2.5 already became 10 above because it isn't an integer. The ack carries
    // the resulting number, which may differ from the one requested.
    if (replies <= 0) replies = kDefaultReplies;
    replies = std::min(replies, kMaxReplies);
    (*entry)["delegate"] = Json{{"agent_id", toStd(agentId)}, {"max_consecutive_replies", replies}};
    tellUser(context, client.userId, frame,
             Json{{"session_id", toStd(sessionId)},
                  {"agent_id", toStd(agentId)},
                  {"active", true},
                  {"max_consecutive_replies", replies}});
  });

  hub.addCommand(
      QStringLiteral("delegate_stop"), [&context](SocketClient& client, const Json& frame) {
        const QString sessionId = jsonText(framePayload(frame), "session_id").trimmed();
        Json* entry = context.state.sessionEntryOf(client.userId, sessionId);
        if (!entry) {
          context.hub.send(client,
                           errorAck(frame, sessionId, QStringLiteral("no such session of yours")));
          return;
        }
        // Erasing an absent key does nothing, so a repeated stop is acknowledged like the first.
        entry->erase("delegate");
        tellUser(context, client.userId, frame,
                 Json{{"session_id", toStd(sessionId)}, {"active", false}});
      });

  hub.addCommand(
      QStringLiteral("delegate_list"), [&context](SocketClient& client, const Json& frame) {
        Json delegates = Json::array();
        // An unknown account leaves the list empty, and the reply is still sent.
        if (const DevAccount* account = context.state.findById(client.userId))
          for (const Json& entry : account->sessions) {
            if (!entry.is_object() || entry.value("removed", false)) continue;
            // Sessions without a delegate give null here and are skipped by the object check.
            const Json delegate = entry.value("delegate", Json());
            if (!delegate.is_object()) continue;
            // Values are passed on as stored, so a seeded limit isn't capped: 5000 is listed as
            // 5000. The Json defaults avoid a type conversion, so a value of an unexpected type
            // goes through unchanged.
            delegates.push_back(
                Json{{"session_id", entry.value("session_id", Json(""))},
                     {"agent_id", delegate.value("agent_id", Json(""))},
                     {"max_consecutive_replies",
                      delegate.value("max_consecutive_replies", Json(kDefaultReplies))}});
          }
        context.hub.send(client, replyFrame("delegate_list_resp", frame,
                                            Json{{"delegates", std::move(delegates)}}));
      });

  registerVoiceDelegateCommands(context);
}

} // namespace yorb::devservice
