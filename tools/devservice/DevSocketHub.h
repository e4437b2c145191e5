#pragma once

#include "DevJson.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace yorb::devservice {

// One chat socket and what its `auth` established.
struct SocketClient {
  int id = 0;
  QPointer<QWebSocket> socket;
  bool authenticated = false;
  QString userId;
  QString accessToken;
  QString deviceId;
  QString platform;
};

// Which sockets a control call addresses: one connection, or the sockets of one user, or every
// authenticated socket.
struct SocketSelector {
  int connectionId = 0;
  QString userId;
  int exceptConnectionId = 0; // left out (the socket a pushed change came from)
  bool matches(const SocketClient& client) const;
  static SocketSelector fromJson(const Json& spec);
};

// A frame handler: the client that sent it and the decoded frame {cmd, seq, payload}.
using SocketCommand = std::function<void(SocketClient&, const Json& frame)>;

class DevSocketHub : public QObject {
  Q_OBJECT
public:
  explicit DevSocketHub(QObject* parent = nullptr);
  ~DevSocketHub() override;

  // Commands that need an authenticated socket are ignored (but still recorded) before `auth`.
  void addCommand(const QString& cmd, SocketCommand handler, bool requiresAuth = true);
  void accept(std::unique_ptr<QWebSocket> socket);

  void send(const SocketClient& client, const Json& frame);
  // Sends a frame (a JSON value, or a text frame sent as it is) to the selected sockets.
  int inject(const SocketSelector& selector, const Json& frame, const std::optional<QString>& text);
  int drop(const SocketSelector& selector, int closeCode, bool abort);

  // The next `count` frames of `cmd` get `reply` (its `seq` filled from the frame when absent,
  // written as a floating-point number with `floatSeq`) instead of the command's handler, or no
  // answer at all when `reply` is null.
  void scriptReply(const QString& cmd, int count, Json reply, bool floatSeq = false);
  // Also ends every stall and forgets the held frames.
  void clearScripts() {
    scripts_.clear();
    stalled_.clear();
    stallAll_ = false;
    held_.clear();
  }

  // A stalled command (every command for an empty one) is recorded but never answered, until
  // the stall is lifted: a server that has stopped answering without closing.
  void setStalled(const QString& cmd, bool stalled);
  // A held command is recorded and its frames are kept; lifting the hold answers them in the
  // order they came (those of sockets still open): a service slow to answer.
  void setHeld(const QString& cmd, bool held);
  // Sends `kicked` (with the reason, when given) to the selected sockets, then closes them unless
  // `keepOpen`; gives how many were kicked.
  int kick(const SocketSelector& selector, const std::optional<QString>& reason, bool keepOpen);

  Json receivedFrames(const SocketSelector& selector, const QString& cmd) const;
  void clearReceivedFrames() { received_.clear(); }
  Json connections() const;

private:
  struct Received {
    int connectionId;
    QString userId;
    qint64 atMs;
    Json frame;   // discarded when the text was not JSON
    QString text; // kept for frames that are not JSON
  };
  struct Script {
    QString cmd;
    int remaining;
    Json reply;
    bool floatSeq = false;
  };

  void onText(int connectionId, const QString& text);
  void dispatch(SocketClient& client, const QString& cmd, const Json& frame);
  void remove(int connectionId);
  SocketClient* find(int connectionId);

  std::vector<std::unique_ptr<SocketClient>> clients_;
  struct Command {
    SocketCommand handler;
    bool requiresAuth = true;
  };

  QHash<QString, Command> commands_;
  std::vector<Received> received_;
  std::vector<Script> scripts_;
  QSet<QString> stalled_;
  struct HeldFrame {
    int connectionId;
    Json frame;
  };
  QHash<QString, std::vector<HeldFrame>> held_;
  bool stallAll_ = false;
  int nextId_ = 1;
};

} // namespace yorb::devservice
