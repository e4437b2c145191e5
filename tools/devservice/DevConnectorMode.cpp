#include "DevConnectorMode.h"

#include "DevConnectorServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace yorb::devservice {

namespace {

constexpr int kWatchIntervalMs = 500;

// Reads standard input only to notice its end; whatever arrives is thrown away. The notifier is a
// child of the application and goes with it.
void quitAtEndOfStdin(QCoreApplication& app) {
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &app] {
    char buffer[4096];
    // The read is needed even though the data is unused, since the notifier would keep firing for
    // bytes left in the pipe.
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero bytes means end of input. EINTR and EAGAIN are passing conditions, so the next
    // activation tries again; other errors count as the end.
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      // A descriptor at its end stays readable, so the notifier would fire again and again until
      // the loop stops.
      notifier->setEnabled(false);
      app.quit();
    }
  });
}

// A stand-in started detached by a test ends once that test is gone, even if it crashed.
void quitWhenGone(QCoreApplication& app, pid_t pid) {
  auto* timer = new QTimer(&app);
  QObject::connect(timer, &QTimer::timeout, &app, [pid, &app] {
    // Signal 0 delivers nothing and only checks that the process exists. ESRCH alone means it is
    // gone; EPERM, for instance, means it runs under another user.
    if (::kill(pid, 0) != 0 && errno == ESRCH) app.quit();
  });
  timer->start(kWatchIntervalMs);
}

// Takes 0 to 65535 and leaves *port untouched on failure. "70000" parses but is out of range,
// while "-1" and an empty text already fail in toUInt.
bool portFrom(const QString& text, quint16* port) {
  bool ok = false;
  const uint value = text.toUInt(&ok);
  if (!ok || value > 65535) return false;
  *port = quint16(value);
  return true;
}

} // namespace

std::optional<int> runConnectorModeIfAsked(int argc, char** argv) {
  bool asked = false;
  for (int i = 1; i < argc; ++i)
    asked = asked || std::strcmp(argv[i], "--connector") == 0;
  // Decided before any application object exists, since a process may hold just one and the caller
  // needs its own when this returns nothing.
  if (!asked) return std::nullopt;

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("yorb-devservice"));
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption connector(QStringLiteral("connector"),
                                     QStringLiteral("Run the stand-in of the local connector."));
  const QCommandLineOption healthPort(QStringLiteral("health-port"),
                                      QStringLiteral("Health port; 0 takes a free one."),
                                      QStringLiteral("port"), QStringLiteral("19579"));
  const QCommandLineOption apiPort(QStringLiteral("api-port"),
                                   QStringLiteral("API port; 0 takes a free one."),
                                   QStringLiteral("port"), QStringLiteral("19580"));
  const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Initial state JSON file."),
                                QStringLiteral("file"));
  const QCommandLineOption verbose(QStringLiteral("verbose"),
                                   QStringLiteral("Log each request's path and status."));
  const QCommandLineOption stdinClose(QStringLiteral("exit-on-stdin-close"),
                                      QStringLiteral("Exit when standard input is closed."));
  const QCommandLineOption watchPid(QStringLiteral("watch-pid"),
                                    QStringLiteral("Exit once this process is gone."),
                                    QStringLiteral("pid"));
  parser.addOptions({connector, healthPort, apiPort, seed, verbose, stdinClose, watchPid});
  // process() ends the program itself for --help and for unknown options, so the code below sees
  // only options that parsed.
  parser.process(app);

  quint16 health = 0, api = 0;
  if (!portFrom(parser.value(healthPort), &health) || !portFrom(parser.value(apiPort), &api)) {
    std::fprintf(stderr, "yorb-devservice: bad --health-port or --api-port\n");
    return 2;
  }
  if (parser.isSet(stdinClose)) quitAtEndOfStdin(app);
  if (parser.isSet(watchPid)) {
    bool ok = false;
    const qint64 pid = parser.value(watchPid).toLongLong(&ok);
    // kill() takes zero and negative numbers as process groups, so only a positive id can be
    // watched.
    if (!ok || pid <= 0) {
      std::fprintf(stderr, "yorb-devservice: bad --watch-pid\n");
      return 2;
    }
    quitWhenGone(app, pid_t(pid));
  }

  DevConnectorServer server;
  server.setVerbose(parser.isSet(verbose));
  QString error;
  if (parser.isSet(seed)) {
    QFile file(parser.value(seed));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "yorb-devservice: cannot read seed %s\n", qPrintable(file.fileName()));
      return 2;
    }
    const QByteArray text = file.readAll();
    // With exceptions off, broken JSON becomes a discarded value, which goes to loadState like any
    // other seed.
    const Json state =
        Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (!server.loadState(state, &error)) {
      std::fprintf(stderr, "yorb-devservice: bad seed %s: %s\n", qPrintable(file.fileName()),
                   qPrintable(error));
      return 2;
    }
  }
  // The seed is loaded before the ports open, so the first request already meets the seeded state.
  if (!server.listen(health, api, &error)) {
    std::fprintf(stderr, "yorb-devservice: %s\n", qPrintable(error));
    return 3;
  }
  // The ports are asked back from the server because the requested ones may have been 0.
  std::printf("listening health 127.0.0.1:%u api 127.0.0.1:%u\n", unsigned(server.healthPort()),
              unsigned(server.apiPort()));
  // Output to a pipe is buffered in full, so without the flush a waiting parent would not see the
  // line while the loop runs.
  std::fflush(stdout);
  return app.exec();
}

} // namespace yorb::devservice
