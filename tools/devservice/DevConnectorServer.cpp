#include "DevConnectorServer.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace yorb::devservice {

namespace {

// Once the log is this long, each new entry pushes out the oldest.
constexpr size_t kMaxLoggedRequests = 20000;

HttpCall connectorCallFrom(const QHttpServerRequest& request) {
  HttpCall call;
  const char* method =
      QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
  // The enum key is spelled like "Get", while the routes and scripts compare upper-case names.
  call.method = QByteArray(method ? method : "UNKNOWN").toUpper();
  // As sent: an encoded "/" inside a name must not split it.
  call.path = request.url().path(QUrl::FullyEncoded);
  call.query = request.query();
  call.headers = request.headers();
  call.body = request.body();
  // An empty body and broken JSON both end as a discarded value, so handlers see no JSON in either
  // case.
  call.json = call.body.isEmpty()
                  ? Json(Json::value_t::discarded)
                  : Json::parse(call.body.constData(), call.body.constData() + call.body.size(),
                                nullptr, false);
  // The deep value is dropped here, and the flag lets handleRequest refuse the call before it is
  // logged or matched with a script.
  if (!call.json.is_discarded() && !jsonDepthWithin(call.json)) {
    call.json = Json(Json::value_t::discarded);
    call.bodyTooDeep = true;
  }
  return call;
}

// Secrets a client sends (an agent's API key, a relay key) stay out of the log.
Json maskSecrets(Json body) {
  // The body comes by value, so the masking changes the log entry only and handlers still get the
  // real keys.
  if (!body.is_object()) return body;
  for (const char* key : {"api_key", "virtual_key"})
    if (body.contains(key) && body[key].is_string()) body[key] = "***";
  return body;
}

void writeReply(QHttpServerResponder& responder, const HttpReply& reply) {
  responder.write(reply.body, {{"Content-Type", reply.contentType}},
                  static_cast<QHttpServerResponder::StatusCode>(reply.status));
}

} // namespace

// Returns nothing and sets *error at the first member that does not fit. Only the path is
// required.
std::optional<ConnectorScript> ConnectorScript::fromJson(const Json& spec, QString* error) {
  if (!spec.is_object()) {
    *error = QStringLiteral("a script must be an object");
    return std::nullopt;
  }
  ConnectorScript s;
  s.path = jsonText(spec, "path");
  // An empty method is allowed and matches any method in takeScript.
  s.method = jsonText(spec, "method").toUpper().toLatin1();
  if (!s.path.startsWith(u'/')) {
    *error = QStringLiteral("path must start with /");
    return std::nullopt;
  }
  // An absent or null member succeeds and leaves *out empty, so the caller can choose the default.
  // The range is tested on 64 bits before narrowing to int; otherwise 4294967297 could pass as 1.
  const auto intField = [&](const char* key, int min, int max, std::optional<int>* out) {
    const auto it = spec.find(key);
    if (it == spec.end() || it->is_null()) return true;
    if (!it->is_number_integer() || it->get<qint64>() < min || it->get<qint64>() > max) {
      *error = QStringLiteral("%1 must be an integer in %2..%3")
                   .arg(QLatin1String(key))
                   .arg(min)
                   .arg(max);
      return false;
    }
    *out = it->get<int>();
    return true;
  };
  std::optional<int> count, delay;
  if (!intField("count", 1, 1000000, &count) || !intField("delay_ms", 0, 600000, &delay) ||
      !intField("status", 100, 599, &s.status))
    return std::nullopt;
  // A script without a count serves one request. The status has no default here, because an unset
  // one lets the real answer through.
  s.remaining = count.value_or(1);
  s.delayMs = delay.value_or(0);
  if (const auto it = spec.find("silence"); it != spec.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      *error = QStringLiteral("silence must be a boolean");
      return std::nullopt;
    }
    s.silence = it->get<bool>();
  }
  // A null body is kept, unlike null in the other members: it asks for a scripted reply without
  // content, while an absent body does not replace the reply.
  if (const auto it = spec.find("body"); it != spec.end()) s.body = *it;
  return s;
}

DevConnectorServer::DevConnectorServer(QObject* parent) : QAbstractHttpServer(parent) {
  registerRoutes();
  registerControlRoutes();
}

// Both ports must open before either is bound to the HTTP server, so a failure on the second
// leaves no half-working service.
bool DevConnectorServer::listen(quint16 healthPort, quint16 apiPort, QString* error) {
  auto* health = new QTcpServer(this);
  auto* api = new QTcpServer(this);
  if (!health->listen(QHostAddress::LocalHost, healthPort)) {
    *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                 .arg(healthPort)
                 .arg(health->errorString());
    return false;
  }
  if (!api->listen(QHostAddress::LocalHost, apiPort)) {
    *error =
        QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(apiPort).arg(api->errorString());
    return false;
  }
  // Read back from the sockets, since port 0 gets its number only now. handleRequest compares
  // against healthPort_ to tell the two ports apart.
  healthPort_ = health->serverPort();
  apiPort_ = api->serverPort();
  bind(health);
  bind(api);
  return true;
}

// An empty text from apply means success, so *error is overwritten in both cases.
bool DevConnectorServer::loadState(const Json& seed, QString* error) {
  *error = state_.apply(seed);
  return error->isEmpty();
}

bool DevConnectorServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  HttpCall call = connectorCallFrom(request);
  const bool onHealthPort = socket->localPort() == healthPort_;
  // Shared because a silenced or delayed answer outlives this call.
  auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
  if (call.bodyTooDeep) {
    writeReply(*responder, HttpReply::json(400, Json{{"error", "the body nests too deep"}}));
    return true;
  }
  // Control paths count on the API port only. On the health port the same path is logged like any
  // other and ends in a 404 unless a script answers it.
  const bool isControl = !onHealthPort && call.path.startsWith(QLatin1String("/_control/"));
  if (isControl) {
    writeReply(*responder, dispatch(call, onHealthPort));
    return true;
  }
  // Logging comes before the script is taken, so silenced and scripted requests show up in the log
  // too.
  logCall(call);
  const std::optional<ConnectorScript> script = takeScript(call);
  if (script && script->silence) {
    // Held until the client gives up; pending silences of closed connections go first.
    std::erase_if(silent_, [](const auto& held) {
      return !held.first || held.first->state() != QAbstractSocket::ConnectedState;
    });
    // Keeping the responder without writing to it leaves the client waiting. The reset route lets
    // go of these as well.
    silent_.emplace_back(QPointer<QTcpSocket>(socket), responder);
    return true;
  }
  std::optional<HttpReply> scripted;
  // A status alone or a body alone is enough to replace the answer; a body alone goes out with
  // 200. With neither, as in a script that only delays, the route still runs.
  if (script && (script->status || script->body)) {
    HttpReply reply;
    reply.status = script->status.value_or(200);
    // A string goes out as it is, as plain text, which allows a reply that is not JSON. Other
    // values are written as JSON, and null adds no content.
    if (script->body && script->body->is_string()) {
      reply.body = QByteArray::fromStdString(script->body->get<std::string>());
      reply.contentType = "text/plain; charset=utf-8";
    } else if (script->body && !script->body->is_null()) {
      reply.body = QByteArray::fromStdString(script->body->dump());
    }
    scripted = reply;
  }
  if (!script || script->delayMs == 0) {
    writeReply(*responder, scripted ? *scripted : dispatch(call, onHealthPort));
    return true;
  }
  QPointer<QTcpSocket> alive(socket);
  // The route runs when the delay ends, not when the request arrives, so it sees and changes the
  // state of that moment. That happens even if the client has left; only the write depends on the
  // connection. Passing this as context drops the timer if the server is destroyed.
  QTimer::singleShot(
      script->delayMs, this,
      [this, responder, alive, call = std::move(call), scripted, onHealthPort]() mutable {
        const HttpReply reply = scripted ? *scripted : dispatch(call, onHealthPort);
        if (alive && alive->state() == QAbstractSocket::ConnectedState)
          writeReply(*responder, reply);
      });
  return true;
}

void DevConnectorServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  QHttpServerResponder responder = makeResponder(request, socket);
  writeReply(responder, HttpReply::json(404, Json{{"error", "not found"}}));
}

// Produces the unscripted reply. The health port knows just GET /healthz and does not reach the
// route table.
HttpReply DevConnectorServer::dispatch(HttpCall& call, bool onHealthPort) {
  HttpReply reply;
  if (onHealthPort) {
    reply = call.method == "GET" && call.path == QLatin1String("/healthz")
                ? HttpReply::json(200, state_.healthJson())
                : HttpReply::json(404, Json{{"error", "not found"}});
  } else {
    const RouteHandler* handler = routes_.match(call);
    try {
      reply = handler ? (*handler)(call) : HttpReply::json(404, Json{{"error", "not found"}});
    } catch (const std::exception& e) {
      // Handlers read JSON members without guarding each type, so a mismatch that throws becomes a
      // 400 here instead of leaving the event handler.
      reply = HttpReply::json(400, Json{{"error", std::string("bad request: ") + e.what()}});
    }
  }
  // Scripted replies and silences do not pass through here, so they leave no line.
  if (verbose_)
    std::fprintf(stderr, "connector: %s %s -> %d\n", call.method.constData(), qPrintable(call.path),
                 reply.status);
  return reply;
}

// Scripts are tried in the order they were added. Two for one path are used one after the other:
// the second starts when the first has no uses left.
std::optional<ConnectorScript> DevConnectorServer::takeScript(const HttpCall& call) {
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (it->path != call.path || (!it->method.isEmpty() && it->method != call.method)) continue;
    ConnectorScript used = *it;
    // The copy above is taken first because erasing destroys the script. A count of 2 serves two
    // requests and is removed with the second.
    if (--it->remaining <= 0) scripts_.erase(it);
    return used;
  }
  return std::nullopt;
}

void DevConnectorServer::logCall(const HttpCall& call) {
  if (requestLog_.size() >= kMaxLoggedRequests) requestLog_.erase(requestLog_.begin());
  requestLog_.push_back(
      Json{{"method", call.method.toStdString()},
           {"path", toStd(call.path)},
           {"query", toStd(call.query.toString(QUrl::FullyDecoded))},
           {"body", call.json.is_discarded() ? Json(nullptr) : maskSecrets(call.json)}});
}

void DevConnectorServer::registerControlRoutes() {
  const QString control = QStringLiteral("/_control");
  const auto badRequest = [](const QString& text) {
    return HttpReply::json(400, Json{{"error", toStd(text)}});
  };
  routes_.add("GET", control + "/state",
              [this](const HttpCall&) { return HttpReply::json(200, state_.toJson()); });
  routes_.add("POST", control + "/state", [this, badRequest](const HttpCall& call) {
    if (!call.hasJsonObject()) return badRequest(QStringLiteral("the state must be an object"));
    // The reply to a successful change is the full state after it, so a test can check what was
    // taken over.
    const QString error = state_.apply(call.json);
    return error.isEmpty() ? HttpReply::json(200, state_.toJson()) : badRequest(error);
  });
  routes_.add("POST", control + "/script", [this, badRequest](const HttpCall& call) {
    QString error;
    auto script = ConnectorScript::fromJson(call.json, &error);
    if (!script) return badRequest(error);
    scripts_.push_back(std::move(*script));
    return HttpReply::json(200, Json{{"ok", true}});
  });
  routes_.add("GET", control + "/requests", [this](const HttpCall& call) {
    // The log keeps paths as sent, still encoded, while this value is decoded once. To find
    // /api/agents/a%20b, the query must carry a%2520b.
    const QString path = call.query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded);
    if (path.isEmpty()) return HttpReply::json(200, requestLog_);
    Json out = Json::array();
    for (const Json& entry : requestLog_)
      if (entry["path"] == toStd(path)) out.push_back(entry);
    return HttpReply::json(200, out);
  });
  // Goes back to the built-in state, not to a seed loaded at the start. Ports and verbosity stay,
  // and an answer already being delayed is still sent.
  routes_.add("POST", control + "/reset", [this](const HttpCall&) {
    scripts_.clear();
    requestLog_ = Json::array();
    silent_.clear();
    state_ = DevConnectorState();
    return HttpReply::json(200, state_.toJson());
  });
}

} // namespace yorb::devservice
