#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace yorb::test {

// An account of the default test seed.
struct DevSeedAccount {
  QString id;
  QString username;
  QString password;
  QString nickname;
  QString email;
  qint64 latestInboxSeq = 0;
};

// Runs yorb-devservice (path from YORB_DEVSERVICE) on a free loopback port for one test and
// stops it on destruction. Control calls are plain blocking HTTP on their own socket: they never
// spin the test's event loop, so they cannot reorder what the code under test sees.
class DevService {
public:
  // alice: nickname, e-mail, latest inbox sequence 42, one session; bob: no nickname;
  // carol: a password with spaces around it.
  static DevSeedAccount alice();
  static DevSeedAccount bob();
  static DevSeedAccount carol();
  static QByteArray defaultSeed();
  // The default seed with one more session of the account `userId` (alice by default).
  static QByteArray seedWithSession(const nlohmann::json& session,
                                    const QString& userId = QStringLiteral("1001"));

  // The default seed with `agents` owned by the account `userId` (alice by default).
  static QByteArray seedWithAgents(const nlohmann::json& agents,
                                   const QString& userId = QStringLiteral("1001"));
  // Agents of every status (1 can be chosen, 2 and 3 cannot), provider type (4 is a voice agent)
  // and media capability ("text", "voice", "multimodal", none).
  static nlohmann::json agentsOfEveryKind();

  explicit DevService(const QByteArray& seed = defaultSeed());
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  // False when the service did not start; errorString() says why.
  bool isRunning() const;
  QString errorString() const { return error_; }

  qint64 processId() const; // 0 when not started
  quint16 port() const { return port_; }
  QUrl baseUrl() const;                   // http://127.0.0.1:PORT/v1
  QUrl apiUrl(const QString& path) const; // baseUrl() + path, e.g. "/auth/login"
  QUrl wsUrl() const;                     // ws://127.0.0.1:PORT/ws

  struct Reply {
    int status = 0; // 0: no HTTP reply
    QByteArray raw;
    nlohmann::json body; // discarded when the reply was not JSON
    QString error;
    bool ok() const { return status == 200 && body.is_object() && body.value("code", -1) == 0; }
    nlohmann::json data() const { return ok() ? body.at("data") : nlohmann::json(); }
  };
  // One blocking request to the service (any path, e.g. "/_control/reset" or "/v1/auth/login").
  Reply request(const QByteArray& method, const QString& path,
                const nlohmann::json& body = nullptr) const;

  // Control helpers; each returns false / -1 when the control call failed.
  // The next `count` requests of `apiPath` (below "/v1") fail as `spec` says: any of
  // status, code, msg, body (raw text), delay_ms, count, method.
  bool failNext(const QString& apiPath, nlohmann::json spec = nlohmann::json::object());
  // The features the next fetch of a user (of signed-out clients for an empty id) sees.
  bool setFeatures(const QStringList& names, const QString& userId = {});
  // Sends a frame to the authenticated sockets (of one user when `userId` is set).
  int injectFrame(const nlohmann::json& frame, const QString& userId = {});
  int injectText(const QString& text, const QString& userId = {});
  // Frames the clients sent, oldest first: [{connection, user_id, at_ms, frame | text}].
  nlohmann::json receivedFrames(const QString& cmd = {}) const;
  // Closes the sockets (of one user); `abort` drops them without a close handshake.
  int dropSockets(const QString& userId = {}, bool abort = false);
  // The next `count` frames of `cmd` get `reply` instead of the normal answer (null: silence);
  // with `floatSeq` the `seq` copied from the frame is written as a floating-point number.
  bool scriptSocketReply(const QString& cmd, const nlohmann::json& reply, int count = 1,
                         bool floatSeq = false);
  // Sends `kicked` to the authenticated sockets (of one user), with the reason when given, and
  // closes them unless `keepOpen`.
  int kickSockets(const std::optional<QString>& reason, const QString& userId = {},
                  bool keepOpen = false);
  // The service stops answering `cmd` (every command when empty) until called with false.
  bool stallSocketCommand(const QString& cmd, bool stalled = true);
  // The service keeps the frames of `cmd` unanswered until called with false, then answers them.
  bool holdSocketCommand(const QString& cmd, bool held = true);
  // Makes the access tokens invalid (of one user); refresh tokens keep working.
  int expireTokens(const QString& userId = {});
  // The "/v1" requests received, oldest first: [{method, path, query, headers, body}].
  nlohmann::json requests(const QString& apiPath = {}) const;

private:
  int countFrom(const Reply& reply, const char* key) const;

  std::unique_ptr<QTemporaryFile> seedFile_;
  std::unique_ptr<QProcess> process_;
  quint16 port_ = 0;
  QString error_;
};

} // namespace yorb::test
