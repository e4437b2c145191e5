/*
 * Starts a helper process, reads its two ports from one line of its output and then drives it by
 * HTTP on the API port. The constructor does the whole setup and reports failure through error_
 * instead of throwing, which leaves both ports at 0. State, scripts and the request log live in
 * the child, so the control methods are thin wrappers over request() and cache nothing here. The
 * destructor kills the child before it removes the seed file.
 */
#include "ConnectorStandIn.h"

#include "StandInProcess.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

namespace yorb::test {

namespace {

using Json = nlohmann::json;

} // namespace

ConnectorStandIn::ConnectorStandIn(const Json& seed) {
  const QString program = qEnvironmentVariable("YORB_DEVSERVICE");
  if (program.isEmpty()) {
    error_ = QStringLiteral("YORB_DEVSERVICE is not set (the path of yorb-devservice)");
    return;
  }
  QStringList arguments{QStringLiteral("--connector"), QStringLiteral("--health-port"),
                        QStringLiteral("0"),           QStringLiteral("--api-port"),
                        QStringLiteral("0"),           QStringLiteral("--exit-on-stdin-close")};
  if (!seed.is_null()) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/connector-seed-XXXXXX.json"));
    // The QTemporaryFile is local to this block and would delete the file when it ends, before the
    // child has read it. seedPath_ takes over, and the destructor removes the file.
    file.setAutoRemove(false);
    const QByteArray text = QByteArray::fromStdString(seed.dump());
    if (!file.open() || file.write(text) != text.size() || !file.flush()) {
      error_ = QStringLiteral("cannot write the seed file");
      return;
    }
    seedPath_ = file.fileName();
    arguments << QStringLiteral("--seed") << seedPath_;
  }
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // It ends with its standard input, the pipe this process holds: a crashed test leaves nothing.
  process_->start(program, arguments);
  // No deadline of its own: only its exit says that it will not listen.
  if (!process_->waitForStarted(-1)) {
    error_ = QStringLiteral("cannot start %1: %2").arg(program, process_->errorString());
    return;
  }
  static const QRegularExpression listening(
      QStringLiteral("^listening health 127\\.0\\.0\\.1:(\\d+) api 127\\.0\\.0\\.1:(\\d+)\\s*$"));
  if (const std::optional<QRegularExpressionMatch> m = awaitOutputLine(*process_, listening)) {
    healthPort_ = quint16(m->captured(1).toUInt());
    apiPort_ = quint16(m->captured(2).toUInt());
    return;
  }
  error_ = QStringLiteral("the stand-in connector did not start listening (exit code %1)")
               .arg(process_->exitCode());
}

ConnectorStandIn::~ConnectorStandIn() {
  kill();
  if (!seedPath_.isEmpty()) QFile::remove(seedPath_);
}

// Does nothing when no process runs, so a test may call it before the destructor does. The ports
// keep their values, which is why isRunning() also looks at the process state.
void ConnectorStandIn::kill() {
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

bool ConnectorStandIn::isRunning() const {
  return apiPort_ != 0 && process_ && process_->state() == QProcess::Running;
}

qint64 ConnectorStandIn::processId() const {
  return process_ ? process_->processId() : 0;
}

LoopbackReply ConnectorStandIn::request(const QByteArray& method, const QString& path,
                                        const Json& body) const {
  return loopbackRequest(apiPort_, method, path, body, kUntilAnswered);
}

bool ConnectorStandIn::setState(const Json& patch) {
  return request("POST", QStringLiteral("/_control/state"), patch).status == 200;
}

Json ConnectorStandIn::state() const {
  return request("GET", QStringLiteral("/_control/state")).body;
}

// `path` and `count` overwrite members of the same name in `spec`, which is a copy, so the
// caller's object stays as it was.
bool ConnectorStandIn::script(const QString& path, Json spec, int count) {
  spec["path"] = path.toStdString();
  spec["count"] = count;
  return request("POST", QStringLiteral("/_control/script"), spec).status == 200;
}

Json ConnectorStandIn::requests(const QString& path) const {
  QString target = QStringLiteral("/_control/requests");
  // A path that is already percent-encoded is encoded once more: "/a%20b" goes out as
  // "%2Fa%2520b", so decoding the query once gives back the path as sent.
  if (!path.isEmpty())
    target += QStringLiteral("?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
  const Json body = request("GET", target).body;
  // Callers can iterate the result without a check; a failed call therefore looks the same as an
  // empty log.
  return body.is_array() ? body : Json::array();
}

bool ConnectorStandIn::reset() {
  return request("POST", QStringLiteral("/_control/reset")).status == 200;
}

} // namespace yorb::test
