// The control API tests drive the service with: scripted failures, frames to and from the chat
// sockets, dropped sockets and expired tokens. Loopback only, like the rest of the service.
#include "DevContext.h"

namespace yorb::devservice {

namespace {

const QString kControl = QStringLiteral("/_control");

HttpReply badRequest(const QString& msg) {
  return HttpReply::fail(400, codes::kInvalidInput, msg);
}

// A JSON object in the body decides alone, and the query is then ignored. Without one, connection
// and user_id come from the query; a missing or non-numeric connection becomes 0, because toInt
// gives 0 on failure.
SocketSelector selectorFrom(const HttpCall& call) {
  if (call.hasJsonObject()) return SocketSelector::fromJson(call.json);
  SocketSelector s;
  s.connectionId = call.query.queryItemValue(QStringLiteral("connection")).toInt();
  s.userId = call.query.queryItemValue(QStringLiteral("user_id"));
  return s;
}

} // namespace

void registerControlRoutes(DevContext& context) {
  DevRouteTable& routes = context.http.routes();
  // This is a reference, so handlers that capture it by reference reach the hub itself and can run
  // after this function has returned. The context and its hub must outlive the route table.
  DevSocketHub& hub = context.hub;

  routes.add("POST", kControl + "/fail", [&context](const HttpCall& call) {
    QString error;
    // The script is added only once it has parsed; otherwise the error text becomes the 400 reply.
    auto failure = DevFailureScript::fromJson(call.json, &error);
    if (!failure) return badRequest(error);
    context.http.failures().add(std::move(*failure));
    return HttpReply::ok();
  });
  routes.add("POST", kControl + "/fail/clear", [&context](const HttpCall&) {
    context.http.failures().clear();
    return HttpReply::ok();
  });

  routes.add("GET", kControl + "/requests", [&context](const HttpCall& call) {
    // FullyDecoded also resolves %25, which the default decoding leaves encoded: path=/a%2520b
    // asks for /a%20b.
    return HttpReply::ok(context.http.requestLog(
        call.query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded)));
  });
  routes.add("POST", kControl + "/requests/clear", [&context](const HttpCall&) {
    context.http.clearRequestLog();
    return HttpReply::ok();
  });

  routes.add("POST", kControl + "/tokens/expire", [&context](const HttpCall& call) {
    const int revoked = context.state.revokeAccessTokens(jsonText(call.json, "user_id"));
    return HttpReply::ok(Json{{"revoked", revoked}});
  });

  routes.add("POST", kControl + "/socket/inject", [&hub](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("body must be an object"));
    std::optional<QString> text;
    // A string text wins over frame when both are given. A text of another type counts as absent,
    // so a frame object is then required.
    if (const auto it = call.json.find("text"); it != call.json.end() && it->is_string()) {
      text = toQString(it->get<std::string>());
    } else if (!call.json.contains("frame") || !call.json["frame"].is_object()) {
      return badRequest(QStringLiteral("frame (an object) or text is required"));
    }
    const int delivered =
        hub.inject(selectorFrom(call), call.json.value("frame", Json::object()), text);
    return HttpReply::ok(Json{{"delivered", delivered}});
  });

  routes.add("GET", kControl + "/socket/frames", [&hub](const HttpCall& call) {
    return HttpReply::ok(hub.receivedFrames(
        selectorFrom(call), call.query.queryItemValue(QStringLiteral("cmd"), QUrl::FullyDecoded)));
  });
  routes.add("POST", kControl + "/socket/frames/clear", [&hub](const HttpCall&) {
    hub.clearReceivedFrames();
    return HttpReply::ok();
  });

  routes.add("GET", kControl + "/socket/connections",
             [&hub](const HttpCall&) { return HttpReply::ok(hub.connections()); });

  routes.add("POST", kControl + "/socket/drop", [&hub](const HttpCall& call) {
    // With no JSON body the defaults apply and the selector comes from the query, so a bare POST
    // with ?user_id=u1 asks for a drop with close code 1001.
    const Json spec = call.hasJsonObject() ? call.json : Json::object();
    int closeCode = 1001;
    // Null counts as absent for both options. Both are checked before hub.drop runs, so a bad
    // abort doesn't close any socket.
    if (const auto code = spec.find("close_code"); code != spec.end() && !code->is_null()) {
      // Reading as qint64 puts the range check ahead of the narrowing to int: 4294968296 is
      // rejected instead of wrapping to 1000. 1001.0 is refused as well, being a float in JSON.
      if (!code->is_number_integer() || code->get<qint64>() < 1000 || code->get<qint64>() > 4999)
        return badRequest(QStringLiteral("close_code must be an integer in 1000..4999"));
      closeCode = code->get<int>();
    }
    bool abort = false;
    if (const auto flag = spec.find("abort"); flag != spec.end() && !flag->is_null()) {
      if (!flag->is_boolean()) return badRequest(QStringLiteral("abort must be a boolean"));
      abort = flag->get<bool>();
    }
    return HttpReply::ok(Json{{"dropped", hub.drop(selectorFrom(call), closeCode, abort)}});
  });

  routes.add("POST", kControl + "/socket/script", [&hub](const HttpCall& call) {
    const QString cmd = jsonText(call.json, "cmd");
    if (!call.hasJsonObject() || cmd.isEmpty())
      return badRequest(QStringLiteral("cmd is required"));
    // A missing reply and an explicit null reach the hub alike, as null; a text, number or array
    // is refused.
    const Json reply = call.json.value("reply", Json(nullptr));
    if (!reply.is_null() && !reply.is_object()) {
      return badRequest(QStringLiteral("reply must be a frame object or null"));
    }
    int count = 1;
    if (const auto it = call.json.find("count"); it != call.json.end() && !it->is_null()) {
      // The count stays at 1 when it is missing or null; 0 and 1000001 are refused.
      if (!it->is_number_integer() || it->get<qint64>() < 1 || it->get<qint64>() > 1000000)
        return badRequest(QStringLiteral("count must be an integer in 1..1000000"));
      count = it->get<int>();
    }
    bool floatSeq = false;
    if (const auto it = call.json.find("float_seq"); it != call.json.end() && !it->is_null()) {
      if (!it->is_boolean()) return badRequest(QStringLiteral("float_seq must be a boolean"));
      floatSeq = it->get<bool>();
    }
    hub.scriptReply(cmd, count, reply, floatSeq);
    return HttpReply::ok();
  });

  // {"user_id"?, "features": [names]}: the features a user's next fetch sees.
  routes.add("POST", kControl + "/features", [&context](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("expected a JSON object"));
    // A missing list is passed on as null. setFeatures judges both the user and the list, so one
    // error text covers either failure.
    if (!context.state.setFeatures(jsonText(call.json, "user_id").trimmed(),
                                   call.json.value("features", Json())))
      return badRequest(QStringLiteral("unknown user or features not a list of texts"));
    return HttpReply::ok();
  });
  // Empties the HTTP failures and log and the hub's scripts and frames. Revoked tokens, changed
  // features and the voice delegate's refusal count are left as they are, so tests sharing one
  // service can still affect each other through them.
  routes.add("POST", kControl + "/reset", [&context, &hub](const HttpCall&) {
    context.http.failures().clear();
    context.http.clearRequestLog();
    hub.clearScripts();
    hub.clearReceivedFrames();
    return HttpReply::ok();
  });
}

} // namespace yorb::devservice
