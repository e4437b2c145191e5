#pragma once

// What the chat-service tests share: a session stand-in, a socket channel the test drives by
// hand, a chat server on loopback, and a service built over them on a fake clock.

#include "FakeImScheduler.h"
#include "TestAwait.h"

#include "FakeImAuth.h"
#include "WiredChatService.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "im/ImService.h"
#include "im/connection/ImCommandTable.h"
#include "im/connection/ImSocketChannel.h"

#include <QHostAddress>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

#include <deque>
#include <memory>
#include <vector>

namespace yorb::test {

using http::TokenRefreshStatus;
using Json = nlohmann::json;

// A channel that does what the test tells it: ready, fail, end, deliver text. What it saw is
// kept in a record that outlives it (a dropped channel goes with deleteLater).
class ScriptedChannel : public im::ImSocketChannel {
public:
  struct Record {
    QUrl url;
    bool closed = false;
    bool failWrites = false;
    std::vector<Json> written;

    // The frames written with this command.
    std::vector<Json> sent(const std::string& cmd) const {
      std::vector<Json> out;
      for (const Json& f : written)
        if (f.is_object() && f.value("cmd", "") == cmd) out.push_back(f);
      return out;
    }
  };

  std::shared_ptr<Record> record = std::make_shared<Record>();

  void open(const QUrl& target) override { record->url = target; }
  bool write(const QString& text, QString* error) override {
    if (record->failWrites) {
      if (error) *error = QStringLiteral("broken pipe");
      return false;
    }
    record->written.push_back(Json::parse(text.toStdString(), nullptr, false));
    return true;
  }
  bool close(QString*) override {
    record->closed = true;
    return true;
  }

  void becomeReady() { Q_EMIT ready(); }
  void fail(const QString& error) { Q_EMIT failed(error); }
  void end() { Q_EMIT ended(); }
  void deliver(const Json& frame) { Q_EMIT textReceived(QString::fromStdString(frame.dump())); }
};

// A chat server on loopback that answers `auth` (unless told not to) and records every frame.
class FakeChatServer : public QObject {
public:
  struct Peer {
    QPointer<QWebSocket> socket;
    std::vector<Json> frames;
  };

  std::optional<Json> authAck = Json{{"code", 0}, {"msg", "ok"}, {"user_id", "1001"}};
  bool answerPings = false;

  FakeChatServer() : server_(QStringLiteral("fake-chat"), QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QWebSocketServer::newConnection, this, [this] {
      while (QWebSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        auto peer = std::make_shared<Peer>();
        peer->socket = socket;
        peers_.push_back(peer);
        Peer* raw = peer.get();
        QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                         [this, raw](const QString& text) { onText(*raw, text); });
      }
    });
  }

  QString url() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(server_.serverPort()); }
  void stopListening() { server_.close(); }
  int connections() const { return int(peers_.size()); }
  Peer& last() { return *peers_.back(); }

  void send(const Json& frame) {
    last().socket->sendTextMessage(QString::fromStdString(frame.dump()));
  }
  std::vector<Json> framesOf(const std::string& cmd) const {
    std::vector<Json> out;
    for (const auto& peer : peers_)
      for (const Json& f : peer->frames)
        if (f.is_object() && f.value("cmd", "") == cmd) out.push_back(f);
    return out;
  }

private:
  void onText(Peer& peer, const QString& text) {
    const Json frame = Json::parse(text.toStdString(), nullptr, false);
    peer.frames.push_back(frame);
    const std::string cmd = frame.is_object() ? frame.value("cmd", "") : "";
    if (cmd == "auth" && authAck) {
      peer.socket->sendTextMessage(QString::fromStdString(
          Json{{"cmd", "auth_ack"}, {"seq", 1}, {"payload", *authAck}}.dump()));
    } else if (cmd == "ping" && answerPings) {
      peer.socket->sendTextMessage(
          QString::fromStdString(Json{{"cmd", "pong"}, {"seq", frame["seq"]}}.dump()));
    }
  }

  QWebSocketServer server_;
  std::vector<std::shared_ptr<Peer>> peers_;
};

// A chat service over the fakes. With `scripted` the service's channels are ScriptedChannels
// (in `channels`, in the order made); otherwise real WebSockets.
struct ImHarness {
  std::shared_ptr<FakeImScheduler> clock = std::make_shared<FakeImScheduler>();
  std::shared_ptr<FakeImAuth> auth = std::make_shared<FakeImAuth>();
  core::ServiceRegistry registry;
  QTemporaryDir prefsDir;
  std::vector<QPointer<ScriptedChannel>> channels;
  std::vector<std::shared_ptr<ScriptedChannel::Record>> records;
  std::unique_ptr<im::ImService> im;

  explicit ImHarness(bool scripted = true) {
    im::ImService::Environment env;
    env.registry = &registry;
    env.scheduler = clock;
    env.auth = auth;
    const QString prefsFile = prefsDir.filePath(QStringLiteral("preferences.ini"));
    env.preferences = [prefsFile](QString*) {
      return core::Preferences::openFile(prefsFile).store;
    };
    if (scripted) {
      env.channels = [this] {
        auto* channel = new ScriptedChannel;
        channels.emplace_back(channel);
        records.push_back(channel->record);
        return im::ImChannelPtr(channel);
      };
    }
    im = makeWiredChatService(std::move(env));
  }

  // The newest channel, and what it saw.
  ScriptedChannel& channel() { return *channels.back(); }
  ScriptedChannel::Record& record() { return *records.back(); }
  im::ImConnectionState& connection() { return im->state().connection; }

  // Starts a connection on a scripted channel and lets the service's auth be accepted. With
  // `settle`, also waits until the auth_ack handler (the post-auth steps with their store reads)
  // has let the main lane go, so that the test's frames do not queue behind it.
  bool connectAndAuthenticate(const Json& ack = Json{{"code", 0}, {"user_id", "1001"}},
                              bool settle = true) {
    im->startConnection(QStringLiteral("ws://chat.test/ws"));
    if (channels.empty()) return false;
    channel().becomeReady();
    if (record().sent("auth").empty()) return false;
    channel().deliver(Json{{"cmd", "auth_ack"}, {"seq", 1}, {"payload", ack}});
    if (settle && !settleMainLane()) return false;
    return im->isAuthenticated();
  }

  // Runs the event loop until every frame received so far has been handled on the main lane;
  // false when that took more than 10 s.
  bool settleMainLane() {
    auto reached = std::make_shared<bool>(false);
    const QString probe = QStringLiteral("test_lane_probe");
    im->commands().add(probe, [reached](im::ImInboundFrame) {
      *reached = true;
      return core::Task<void>();
    });
    im->onInboundFrame(QString::fromStdString(Json{{"cmd", probe.toStdString()}}.dump()));
    QElapsedTimer waited;
    waited.start();
    while (!*reached && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return *reached;
  }
};

} // namespace yorb::test
