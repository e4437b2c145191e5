// yorb-devservice: a local stand-in of the Yorb service for tests and the demo.
//   yorb-devservice --seed FILE [--port N] [--verbose]
// Binds 127.0.0.1 only; port 0 takes a free port. Once listening it prints one line
// "listening 127.0.0.1:PORT" on standard output.
#include "DevContext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <cstdio>

using namespace yorb::devservice;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("yorb-devservice"));

  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed JSON file."),
                                      QStringLiteral("file"));
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("Loopback port; 0 takes a free one."),
                                      QStringLiteral("port"), QStringLiteral("27180"));
  const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                         QStringLiteral("Log each request's path and status."));
  parser.addOptions({seedOption, portOption, verboseOption});
  parser.process(app);

  bool portOk = false;
  const uint port = parser.value(portOption).toUInt(&portOk);
  if (!portOk || port > 65535) {
    std::fprintf(stderr, "yorb-devservice: bad --port %s\n", qPrintable(parser.value(portOption)));
    return 2;
  }
  if (!parser.isSet(seedOption)) {
    std::fprintf(stderr, "yorb-devservice: --seed FILE is required\n");
    return 2;
  }
  QFile seedFile(parser.value(seedOption));
  if (!seedFile.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "yorb-devservice: cannot read seed %s: %s\n",
                 qPrintable(seedFile.fileName()), qPrintable(seedFile.errorString()));
    return 2;
  }
  QString error;
  std::optional<DevState> state = DevState::fromSeed(seedFile.readAll(), &error);
  if (!state) {
    std::fprintf(stderr, "yorb-devservice: bad seed %s: %s\n", qPrintable(seedFile.fileName()),
                 qPrintable(error));
    return 2;
  }

  DevSocketHub hub;
  DevHttpServer http(hub);
  http.setVerbose(parser.isSet(verboseOption));
  auto* tcp = new QTcpServer(&http);
  if (!tcp->listen(QHostAddress::LocalHost, quint16(port))) {
    std::fprintf(stderr, "yorb-devservice: cannot listen on 127.0.0.1:%u: %s\n", port,
                 qPrintable(tcp->errorString()));
    return 3;
  }
  http.bind(tcp);

  DevContext context{*state, hub, http, tcp->serverPort()};
  registerAuthRoutes(context);
  registerQrRoutes(context);
  registerConnectionCommands(context);
  registerControlRoutes(context);
  registerSocketControlRoutes(context);

  std::printf("listening 127.0.0.1:%u\n", unsigned(context.port));
  std::fflush(stdout);
  return app.exec();
}
