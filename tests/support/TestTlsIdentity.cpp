/*
 * Makes a throwaway certificate authority and a server certificate signed by it, by running
 * openssl in a temporary folder and loading the results into Qt objects. The files are needed only
 * while make() runs, and the folder is removed when it returns. The first step that fails ends the
 * work and leaves its text in the identity's error.
 */
#include "TestTlsIdentity.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace yorb::test {

namespace {

// Runs openssl in `dir`; the error text when it fails.
QString openssl(const QString& dir, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(dir);
  // Merged, so that the messages openssl prints on its error stream end up in the text returned
  // below.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("openssl"), arguments);
  // Waited for without a deadline of its own: a busy machine makes key generation slow.
  if (!process.waitForStarted(-1)) return QStringLiteral("openssl did not start");
  if (!process.waitForFinished(-1)) return QStringLiteral("openssl did not finish");
  // The exit code means something only after a normal exit, so a crash is checked for first.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return QStringLiteral("openssl %1: %2")
        .arg(arguments.first(), QString::fromLocal8Bit(process.readAll()));
  return {};
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TestTlsIdentity make() {
  TestTlsIdentity identity;
  QTemporaryDir dir;
  if (!dir.isValid()) {
    identity.error = QStringLiteral("no temporary folder");
    return identity;
  }
  const QString d = dir.path();
  {
    // The inner block closes the file, which flushes it to disk before openssl reads it in the
    // last step.
    QFile ext(dir.filePath(QStringLiteral("server.ext")));
    ext.open(QIODevice::WriteOnly);
    // Clients compare the address they connect to with the subjectAltName entries, and an address
    // needs an IP entry: the common name alone would not do.
    ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n");
  }
  // -nodes leaves the private keys unencrypted, so openssl asks for no passphrase and QSslKey
  // needs none.
  const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"),
                          QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
  // The order matters: the authority's key and certificate come first, then the server's key and
  // signing request, and the last step signs that request with the authority's files.
  const QList<QStringList> steps = {
      QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
          QStringList{
              QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
              QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
              QStringLiteral("-subj"), QStringLiteral("/CN=Yorb Tailnet Local CA (test)"),
              QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
              QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
      QStringList{QStringLiteral("req")} + ec +
          QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                      QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
                      QStringLiteral("/CN=127.0.0.1")},
      QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                  QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                  QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                  QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                  QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                  QStringLiteral("-extfile"), QStringLiteral("server.ext")}};
  for (const QStringList& step : steps) {
    // A step that succeeds returns an empty text, which keeps ok() true.
    identity.error = openssl(d, step);
    if (!identity.ok()) return identity;
  }
  identity.authority = QSslCertificate(readFile(dir.filePath(QStringLiteral("ca.pem"))));
  identity.certificate = QSslCertificate(readFile(dir.filePath(QStringLiteral("server.pem"))));
  identity.key = QSslKey(readFile(dir.filePath(QStringLiteral("server.key"))), QSsl::Ec);
  // Qt reports unreadable data as a null object, not as an error, so each one is checked here.
  if (identity.authority.isNull() || identity.certificate.isNull() || identity.key.isNull())
    identity.error = QStringLiteral("the generated certificates could not be read");
  return identity;
}

} // namespace

const TestTlsIdentity& testTlsIdentity() {
  // Built on the first call and kept for the life of the process, a failure included: later calls
  // do not try again.
  static const TestTlsIdentity identity = make();
  return identity;
}

} // namespace yorb::test
