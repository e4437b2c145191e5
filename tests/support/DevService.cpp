/*
 * Builds JSON seeds, starts the service on one of them and wraps its control endpoints. The
 * constructor writes the seed to a temporary file, starts the process and waits for the line that
 * names its port; a failure on the way leaves port_ at 0 and a text in error_. After that, the
 * control calls go through request(), which turns a loopback reply into a Reply, and their results
 * come from ok(), data() or countFrom(). Helpers that take a user id leave "user_id" out of the
 * body when it is empty, which addresses the call to no single user.
 */
#include "DevService.h"

#include "LoopbackHttpCall.h"
#include "StandInProcess.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

namespace yorb::test {

namespace {

using Json = nlohmann::json;

// Empty nickname and e-mail are left out instead of being written as "", so bob's entry has
// neither key.
Json accountJson(const DevSeedAccount& a) {
  Json j{{"id", a.id.toStdString()},
         {"username", a.username.toStdString()},
         {"password", a.password.toStdString()},
         {"latest_inbox_seq", a.latestInboxSeq}};
  if (!a.nickname.isEmpty()) j["nickname"] = a.nickname.toStdString();
  if (!a.email.isEmpty()) j["email"] = a.email.toStdString();
  return j;
}

} // namespace

DevSeedAccount DevService::alice() {
  return {QStringLiteral("1001"),
          QStringLiteral("alice"),
          QStringLiteral("alice-pass-1"),
          QStringLiteral("Alice"),
          QStringLiteral("alice@example.test"),
          42};
}

DevSeedAccount DevService::bob() {
  return {QStringLiteral("1002"), QStringLiteral("bob"), QStringLiteral("bob-pass-2"), {}, {}, 0};
}

DevSeedAccount DevService::carol() {
  return {QStringLiteral("1003"),
          QStringLiteral("carol"),
          QStringLiteral("  carol pass  "),
          QStringLiteral("Carol"),
          {},
          0};
}

QByteArray DevService::defaultSeed() {
  Json aliceJson = accountJson(alice());
  // The session's peer is bob: peer_id "1002" and both peer names match his seed account.
  aliceJson["sessions"] = Json::array({Json{{"session_id", "s_alice_bob"},
                                            {"type", "private"},
                                            {"peer_id", "1002"},
                                            {"peer_type", 1},
                                            {"peer_nickname", "bob"},
                                            {"peer_username", "bob"},
                                            {"updated_at", 1766300000000},
                                            {"last_message", "hi"},
                                            {"last_message_time", 1766300000000}}});
  const Json seed{{"region", "cn"},
                  {"token_ttl_s", 7200},
                  {"accounts", Json::array({aliceJson, accountJson(bob()), accountJson(carol())})}};
  return QByteArray::fromStdString(seed.dump(2));
}

// Appends, so alice ends up with two sessions. For an account without a "sessions" key, operator[]
// creates a null that push_back turns into an array. An unknown `userId` matches no account and
// gives the default seed without an error.
QByteArray DevService::seedWithSession(const nlohmann::json& session, const QString& userId) {
  nlohmann::json doc = nlohmann::json::parse(defaultSeed().toStdString());
  for (nlohmann::json& account : doc["accounts"])
    if (account.value("id", "") == userId.toStdString()) account["sessions"].push_back(session);
  return QByteArray::fromStdString(doc.dump());
}

// Replaces the account's whole "agents" value, unlike seedWithSession(), which appends. An unknown
// `userId` leaves the seed unchanged here too.
QByteArray DevService::seedWithAgents(const nlohmann::json& agents, const QString& userId) {
  nlohmann::json doc = nlohmann::json::parse(defaultSeed().toStdString());
  for (nlohmann::json& account : doc["accounts"])
    if (account.value("id", "") == userId.toStdString()) account["agents"] = agents;
  return QByteArray::fromStdString(doc.dump());
}

nlohmann::json DevService::agentsOfEveryKind() {
  using Json = nlohmann::json;
  // A null `media` leaves "media_capability" out altogether, which is how "a_plain" stands for an
  // agent with no stated capability.
  const auto agent = [](const char* id, const char* name, int status, int providerType,
                        const char* media) {
    Json a{{"id", id}, {"agent_name", name}, {"status", status}, {"provider_type", providerType}};
    if (media) a["media_capability"] = media;
    return a;
  };
  return Json::array({agent("a_text", "Text helper", 1, 1, "text"),
                      agent("a_plain", "Plain helper", 1, 2, nullptr),
                      agent("a_coder", "Coder", 1, 3, "multimodal"),
                      agent("a_voice", "Voice helper", 1, 4, "voice"),
                      agent("a_voice_mm", "Voice and video", 1, 4, "multimodal"),
                      agent("a_paused", "Paused helper", 2, 1, "text"),
                      agent("a_voice_off", "Retired voice", 3, 4, "voice")});
}

bool DevService::setFeatures(const QStringList& names, const QString& userId) {
  // Starts as an array, so an empty `names` is sent as [] and not as null.
  nlohmann::json list = nlohmann::json::array();
  for (const QString& name : names)
    list.push_back(name.toStdString());
  nlohmann::json body{{"features", list}};
  if (!userId.isEmpty()) body["user_id"] = userId.toStdString();
  return request("POST", QStringLiteral("/_control/features"), body).ok();
}

DevService::DevService(const QByteArray& seed) {
  const QString program = qEnvironmentVariable("YORB_DEVSERVICE");
  if (program.isEmpty()) {
    error_ = QStringLiteral("YORB_DEVSERVICE is not set (the path of yorb-devservice)");
    return;
  }
  // Held as a member so that the file exists as long as this object: the child opens it by name at
  // a time this side does not control. It is removed when the member is destroyed, after the
  // destructor body has stopped the process.
  seedFile_ = std::make_unique<QTemporaryFile>();
  // Flushing matters because the child reads the file through its own handle and would miss bytes
  // still in this one's buffer.
  if (!seedFile_->open() || seedFile_->write(seed) != seed.size() || !seedFile_->flush()) {
    error_ = QStringLiteral("cannot write the seed file: ") + seedFile_->errorString();
    return;
  }

  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The service ends with this process, and with its standard input (the pipe QProcess holds),
  // so a crashed test cannot leave it running with the test runner's standard error open.
  process_->start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                            seedFile_->fileName(), QStringLiteral("--exit-on-stdin-close")});
  // No deadline of its own: only the service's exit says that it will not listen.
  if (!process_->waitForStarted(-1)) {
    error_ = QStringLiteral("cannot start %1: %2").arg(program, process_->errorString());
    return;
  }

  // The service prints "listening 127.0.0.1:PORT" once it accepts connections.
  static const QRegularExpression listening(
      QStringLiteral("^listening 127\\.0\\.0\\.1:(\\d+)\\s*$"));
  // Keeps what the child printed while waiting, so that the error below can quote it if the
  // expected line does not come.
  QByteArray seen;
  const std::optional<QRegularExpressionMatch> found = awaitOutputLine(*process_, listening, &seen);
  if (found) {
    port_ = quint16(found->captured(1).toUInt());
    return;
  }
  error_ = QStringLiteral("yorb-devservice exited with code %1 before listening")
               .arg(process_->exitCode());
  if (!seen.isEmpty())
    error_ += QStringLiteral("; it printed: ") + QString::fromUtf8(seen).trimmed();
}

// Waits up to 5 seconds after the kill so that the QProcess is normally destroyed with its child
// already gone. A service that failed to start or has ended is skipped.
DevService::~DevService() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

qint64 DevService::processId() const {
  return process_ ? process_->processId() : 0;
}

// port_ is set last in the constructor, so a process that is up but has not reported its port does
// not count as running.
bool DevService::isRunning() const {
  return port_ != 0 && process_ && process_->state() == QProcess::Running;
}

QUrl DevService::baseUrl() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(port_));
}

QUrl DevService::apiUrl(const QString& path) const {
  return QUrl(baseUrl().toString() + path);
}

QUrl DevService::wsUrl() const {
  return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port_));
}

DevService::Reply DevService::request(const QByteArray& method, const QString& path,
                                      const Json& body) const {
  LoopbackReply sent = loopbackRequest(port_, method, path, body, kUntilAnswered);
  Reply reply;
  reply.status = sent.status;
  reply.raw = std::move(sent.raw);
  reply.body = std::move(sent.body);
  reply.error = std::move(sent.error);
  return reply;
}

// Tells "nobody was reached" from "the call failed": data {"delivered": 0} gives 0, while a failed
// reply or a missing key gives -1. An ok reply must have a "data" member, as at() throws without
// one.
int DevService::countFrom(const Reply& reply, const char* key) const {
  return reply.ok() && reply.body.at("data").contains(key)
             ? reply.body.at("data").at(key).get<int>()
             : -1;
}

bool DevService::failNext(const QString& apiPath, Json spec) {
  // "/auth/login" becomes "/v1/auth/login". This overwrites a "path" in `spec`; the other members
  // are passed on as given.
  spec["path"] = "/v1" + apiPath.toStdString();
  return request("POST", QStringLiteral("/_control/fail"), spec).ok();
}

int DevService::injectFrame(const Json& frame, const QString& userId) {
  Json spec{{"frame", frame}};
  if (!userId.isEmpty()) spec["user_id"] = userId.toStdString();
  return countFrom(request("POST", QStringLiteral("/_control/socket/inject"), spec), "delivered");
}

// Sends the text under "text" instead of "frame", so it need not be valid JSON, which lets a test
// deliver a malformed message. The result is the number delivered, or -1, as for injectFrame().
int DevService::injectText(const QString& text, const QString& userId) {
  Json spec{{"text", text.toStdString()}};
  if (!userId.isEmpty()) spec["user_id"] = userId.toStdString();
  return countFrom(request("POST", QStringLiteral("/_control/socket/inject"), spec), "delivered");
}

// Returns null, not an empty array, when the control call fails, so a test can tell that from a
// client that sent nothing.
Json DevService::receivedFrames(const QString& cmd) const {
  QString path = QStringLiteral("/_control/socket/frames");
  if (!cmd.isEmpty())
    path += QStringLiteral("?cmd=") + QString::fromUtf8(QUrl::toPercentEncoding(cmd));
  return request("GET", path).data();
}

int DevService::dropSockets(const QString& userId, bool abort) {
  Json spec{{"abort", abort}};
  if (!userId.isEmpty()) spec["user_id"] = userId.toStdString();
  return countFrom(request("POST", QStringLiteral("/_control/socket/drop"), spec), "dropped");
}

// A null `reply` is still written into the body as an explicit null, since that value is what asks
// for silence.
bool DevService::scriptSocketReply(const QString& cmd, const Json& reply, int count,
                                   bool floatSeq) {
  return request("POST", QStringLiteral("/_control/socket/script"),
                 Json{{"cmd", cmd.toStdString()},
                      {"reply", reply},
                      {"count", count},
                      {"float_seq", floatSeq}})
      .ok();
}

int DevService::kickSockets(const std::optional<QString>& reason, const QString& userId,
                            bool keepOpen) {
  Json spec{{"keep_open", keepOpen}};
  // No reason and an empty reason are different cases: nullopt leaves the key out, while an empty
  // string is sent as "".
  if (reason) spec["reason"] = reason->toStdString();
  if (!userId.isEmpty()) spec["user_id"] = userId.toStdString();
  return countFrom(request("POST", QStringLiteral("/_control/socket/kick"), spec), "kicked");
}

bool DevService::stallSocketCommand(const QString& cmd, bool stalled) {
  Json spec{{"stalled", stalled}};
  // Leaving "cmd" out is what makes the stall cover every command. holdSocketCommand() has no such
  // form and sends `cmd` even when it is empty.
  if (!cmd.isEmpty()) spec["cmd"] = cmd.toStdString();
  return request("POST", QStringLiteral("/_control/socket/stall"), spec).ok();
}

bool DevService::holdSocketCommand(const QString& cmd, bool held) {
  return request("POST", QStringLiteral("/_control/socket/hold"),
                 Json{{"cmd", cmd.toStdString()}, {"held", held}})
      .ok();
}

int DevService::expireTokens(const QString& userId) {
  // Starts as an object so that a call for all users sends {} and not null.
  Json spec = Json::object();
  if (!userId.isEmpty()) spec["user_id"] = userId.toStdString();
  return countFrom(request("POST", QStringLiteral("/_control/tokens/expire"), spec), "revoked");
}

Json DevService::requests(const QString& apiPath) const {
  QString path = QStringLiteral("/_control/requests");
  if (!apiPath.isEmpty()) {
    // The log is filtered by the full path, so the prefix is added before encoding: "/auth/login"
    // is sent as "%2Fv1%2Fauth%2Flogin". As in receivedFrames(), a failed call gives null.
    path += QStringLiteral("?path=") + QString::fromUtf8(QUrl::toPercentEncoding("/v1" + apiPath));
  }
  return request("GET", path).data();
}

} // namespace yorb::test
