/*
 * Keeps the open chat sockets and decides what happens to each text frame they send. A frame is
 * recorded first, then dropped if its command is stalled, kept if it is held, and otherwise
 * dispatched to a scripted reply or to the registered handler. Control calls act on the same
 * client list through a selector, to push frames, close sockets or kick logins. Clients are
 * addressed by number rather than by pointer wherever a socket may have closed in the meantime.
 */
#include "DevSocketHub.h"

#include <QDateTime>
#include <QWebSocket>

#include <cstdio>

namespace yorb::devservice {

namespace {
// Enough for any test; keeps a long demo session from growing without bound.
constexpr size_t kMaxReceivedFrames = 20000;
} // namespace

// A connection id overrides the other fields: it matches that socket even before it has
// authenticated. Without one, the socket must be authenticated and not be the excepted one.
bool SocketSelector::matches(const SocketClient& client) const {
  if (connectionId != 0) return client.id == connectionId;
  if (!client.authenticated || client.id == exceptConnectionId) return false;
  return userId.isEmpty() || client.userId == userId;
}

// The connection may be a number or text, so 7 and "7" select the same socket. Text that does not
// convert gives 0, which counts as no connection named.
SocketSelector SocketSelector::fromJson(const Json& spec) {
  SocketSelector s;
  if (!spec.is_object()) return s;
  s.userId = jsonText(spec, "user_id");
  if (const auto it = spec.find("connection"); it != spec.end() && it->is_number_integer()) {
    s.connectionId = it->get<int>();
  } else if (it != spec.end()) {
    s.connectionId = jsonText(*it).toInt();
  }
  return s;
}

DevSocketHub::DevSocketHub(QObject* parent) : QObject(parent) {}

// The sockets are children of this object and are destroyed after its members. Cutting the signals
// first keeps a late disconnect from calling remove() on a list that is already gone.
DevSocketHub::~DevSocketHub() {
  for (auto& c : clients_) {
    if (c->socket) c->socket->disconnect(this);
  }
}

// Registering a command again replaces its earlier handler.
void DevSocketHub::addCommand(const QString& cmd, SocketCommand handler, bool requiresAuth) {
  commands_.insert(cmd, Command{std::move(handler), requiresAuth});
}

void DevSocketHub::accept(std::unique_ptr<QWebSocket> owned) {
  QWebSocket* socket = owned.release();
  // Ownership passes from the unique_ptr to the Qt parent, so the socket is freed with the hub
  // unless deleteLater comes first.
  socket->setParent(this);
  // A refused socket is never listed or connected to a handler, so control calls cannot see it.
  if (socket->requestUrl().path() != QLatin1String("/ws")) {
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
    socket->deleteLater();
    return;
  }
  auto client = std::make_unique<SocketClient>();
  client->id = nextId_++;
  client->socket = socket;
  // The id is copied out before the client is moved away. The callbacks capture it instead of a
  // pointer, so a late signal simply finds no client.
  const int id = client->id;
  clients_.push_back(std::move(client));
  connect(socket, &QWebSocket::textMessageReceived, this,
          [this, id](const QString& text) { onText(id, text); });
  connect(socket, &QWebSocket::disconnected, this, [this, id] { remove(id); });
}

// Clients are held by unique_ptr, so the returned pointer survives growth of the list, but not the
// removal of that client.
SocketClient* DevSocketHub::find(int connectionId) {
  for (auto& c : clients_) {
    if (c->id == connectionId) return c.get();
  }
  return nullptr;
}

void DevSocketHub::remove(int connectionId) {
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if ((*it)->id != connectionId) continue;
    // This runs from the socket's own disconnected signal, so the socket must not be deleted on
    // the spot.
    if ((*it)->socket) (*it)->socket->deleteLater();
    clients_.erase(it);
    return;
  }
}

void DevSocketHub::send(const SocketClient& client, const Json& frame) {
  if (client.socket) client.socket->sendTextMessage(toQString(frame.dump()));
}

void DevSocketHub::onText(int connectionId, const QString& text) {
  SocketClient* client = find(connectionId);
  if (!client) return;
  const std::string utf8 = text.toStdString();
  // With exceptions turned off, bad text yields a discarded value that can still be recorded
  // below.
  Json frame = Json::parse(utf8, nullptr, false);
  // Kept and answered like text that is not JSON: copying or dumping it would exhaust the stack.
  if (!frame.is_discarded() && !jsonDepthWithin(frame)) frame = Json(Json::value_t::discarded);
  // The oldest record makes room before the new one goes in, so the log never exceeds the limit.
  if (received_.size() >= kMaxReceivedFrames) received_.erase(received_.begin());
  // The user id is the one known on arrival, so later authentication does not change earlier
  // records. The frame is copied here, which lets the hold below move the original away.
  received_.push_back(Received{connectionId, client->userId, QDateTime::currentMSecsSinceEpoch(),
                               frame, frame.is_discarded() ? text : QString()});
  if (frame.is_discarded() || !frame.is_object()) return;

  const QString cmd = jsonText(frame, "cmd");
  // Stalls are tested before holds, so a frame that falls under both is lost to dispatch and not
  // answered when either is lifted.
  if (stallAll_ || stalled_.contains(cmd)) return;
  if (const auto held = held_.find(cmd); held != held_.end()) {
    held->push_back(HeldFrame{connectionId, std::move(frame)});
    return;
  }
  dispatch(*client, cmd, frame);
}

// Scripts come before the handler table and its authentication check, so they also answer unknown
// commands and unauthenticated sockets. The oldest script for the command is used up first.
void DevSocketHub::dispatch(SocketClient& client, const QString& cmd, const Json& frame) {
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (it->cmd != cmd) continue;
    // The reply and the flag are copied because the script may be erased before they are used.
    // With a count of 2, the first frame leaves 1 and the second removes the script.
    Json reply = it->reply;
    const bool floatSeq = it->floatSeq;
    if (--it->remaining <= 0) scripts_.erase(it);
    if (reply.is_object()) {
      // A seq written in the script wins. Otherwise the frame's own is echoed, and with floatSeq a
      // 7 goes back as 7.0.
      if (!reply.contains("seq") && frame.contains("seq")) {
        const Json& seq = frame["seq"];
        reply["seq"] = floatSeq && seq.is_number() ? Json(seq.get<double>()) : seq;
      }
      send(client, reply);
    }
    return;
  }
  const auto command = commands_.constFind(cmd);
  if (command == commands_.constEnd()) return;
  if (command->requiresAuth && !client.authenticated) return;
  // A frame whose values have unexpected types gets no answer; the service goes on.
  try {
    command->handler(client, frame);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "devservice: %s frame ignored: %s\n", qPrintable(cmd), e.what());
  }
}

int DevSocketHub::inject(const SocketSelector& selector, const Json& frame,
                         const std::optional<QString>& text) {
  int sent = 0;
  for (auto& c : clients_) {
    if (!c->socket || !selector.matches(*c)) continue;
    // When text is given it is sent unchanged and the JSON frame is ignored, which allows sending
    // text that is not valid JSON.
    c->socket->sendTextMessage(text ? *text : toQString(frame.dump()));
    ++sent;
  }
  return sent;
}

int DevSocketHub::drop(const SocketSelector& selector, int closeCode, bool abort) {
  // Targets are gathered first because closing can emit disconnected, and remove() would then
  // erase from the list being walked. The QPointers turn null if a socket is deleted meanwhile.
  std::vector<QPointer<QWebSocket>> targets;
  for (auto& c : clients_) {
    if (c->socket && selector.matches(*c)) targets.push_back(c->socket);
  }
  for (auto& socket : targets) {
    if (!socket) continue;
    // An abort skips the closing handshake, so closeCode has no effect then.
    if (abort) {
      socket->abort();
    } else {
      socket->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode),
                    QStringLiteral("dropped"));
    }
  }
  return int(targets.size());
}

void DevSocketHub::scriptReply(const QString& cmd, int count, Json reply, bool floatSeq) {
  // A count of zero or less is taken as one.
  scripts_.push_back(Script{cmd, qMax(1, count), std::move(reply), floatSeq});
}

void DevSocketHub::setStalled(const QString& cmd, bool stalled) {
  if (cmd.isEmpty()) {
    stallAll_ = stalled;
    // Lifting the general stall also lifts the single ones. Lifting a single one leaves a general
    // stall in force.
    if (!stalled) stalled_.clear();
  } else if (stalled) {
    stalled_.insert(cmd);
  } else {
    stalled_.remove(cmd);
  }
}

void DevSocketHub::setHeld(const QString& cmd, bool held) {
  if (held) {
    // Holding a command that is already held keeps the frames gathered so far.
    if (!held_.contains(cmd)) held_.insert(cmd, {});
    return;
  }
  // Taking the list out ends the hold before any frame is answered, so new frames of this command
  // are no longer kept. A command that was not held gives an empty list.
  const std::vector<HeldFrame> frames = held_.take(cmd);
  // The client is looked up for each frame, since answering one may close a socket. Scripts set
  // during the hold apply to these frames too.
  for (const HeldFrame& h : frames)
    if (SocketClient* client = find(h.connectionId)) dispatch(*client, cmd, h.frame);
}

int DevSocketHub::kick(const SocketSelector& selector, const std::optional<QString>& reason,
                       bool keepOpen) {
  Json payload = Json::object();
  if (reason) payload["reason"] = toStd(*reason);
  const Json frame{{"cmd", "kicked"}, {"payload", payload}};
  // Gathered before sending for the same reason as in drop().
  std::vector<QPointer<QWebSocket>> targets;
  for (auto& c : clients_) {
    if (c->socket && selector.matches(*c)) targets.push_back(c->socket);
  }
  for (auto& socket : targets) {
    if (!socket) continue;
    socket->sendTextMessage(toQString(frame.dump()));
    // The close frame goes after the kick, so the client reads the reason first.
    if (!keepOpen) socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("kicked"));
  }
  return int(targets.size());
}

// Connection and user must both match here when both are given, unlike in matches(). Frames of
// closed or unauthenticated sockets are included, as the log outlives its clients.
Json DevSocketHub::receivedFrames(const SocketSelector& selector, const QString& cmd) const {
  Json out = Json::array();
  for (const Received& r : received_) {
    if (selector.connectionId != 0 && r.connectionId != selector.connectionId) continue;
    if (!selector.userId.isEmpty() && r.userId != selector.userId) continue;
    // A command filter leaves out records that are not objects, so unparsed text shows up only
    // without one.
    if (!cmd.isEmpty() && (!r.frame.is_object() || jsonText(r.frame, "cmd") != cmd)) continue;
    Json entry{{"connection", r.connectionId}, {"user_id", toStd(r.userId)}, {"at_ms", r.atMs}};
    if (r.frame.is_discarded()) {
      entry["text"] = toStd(r.text);
    } else {
      entry["frame"] = r.frame;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// Sockets that have not authenticated are listed too, which lets a caller find their connection
// number.
Json DevSocketHub::connections() const {
  Json out = Json::array();
  for (const auto& c : clients_) {
    out.push_back(Json{{"connection", c->id},
                       {"authenticated", c->authenticated},
                       {"user_id", toStd(c->userId)},
                       {"device_id", toStd(c->deviceId)},
                       {"platform", toStd(c->platform)}});
  }
  return out;
}

} // namespace yorb::devservice
