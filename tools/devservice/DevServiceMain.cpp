// yorb-devservice: a local stand-in of the Yorb service for tests and the demo.
//   yorb-devservice --seed FILE [--port N] [--verbose] [--exit-on-stdin-close]
// Binds 127.0.0.1 only; port 0 takes a free port. Once listening it prints one line
// "listening 127.0.0.1:PORT" on standard output. It ends with the process that started it, and
// with --exit-on-stdin-close also when its standard input reaches its end. With --connector it is
// the stand-in of the local connector instead (DevConnectorMode.h).
#include "DevAgentBook.h"
#include "DevConnectorMode.h"
#include "DevContext.h"
#include "DevFilePeer.h"
#include "DevHostTree.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

using namespace yorb::devservice;

namespace {

// A service left behind by a crashed test would keep the test's standard error open, and the
// test runner waits for that to close.
bool endWithParent() {
#ifdef Q_OS_LINUX
  const pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) return true;
  // The parent may have gone before the signal was armed.
  return getppid() == parent;
#else
  return true;
#endif
}

// Quits once standard input ends (the writer closed it or died); what it carries is ignored.
void quitAtEndOfInput(QCoreApplication& app) {
  auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &app] {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      notifier->setEnabled(false);
      app.quit();
    }
  });
}

} // namespace

int main(int argc, char** argv) {
  if (const auto code = runConnectorModeIfAsked(argc, argv)) return *code;
  if (!endWithParent()) return 0;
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
  const QCommandLineOption stdinOption(QStringLiteral("exit-on-stdin-close"),
                                       QStringLiteral("Exit when standard input is closed."));
  // The demo host's file peer; the demo seed's agent points at 27181 beside the usual 27180.
  const QCommandLineOption filePeerOption(
      QStringLiteral("file-peer-port"),
      QStringLiteral("Loopback port of the demo host's file peer; 0 takes a free one (the "
                     "default, except 27181 beside --port 27180)."),
      QStringLiteral("port"));
  parser.addOptions({seedOption, portOption, verboseOption, stdinOption, filePeerOption});
  parser.process(app);
  if (parser.isSet(stdinOption)) quitAtEndOfInput(app);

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

  state->setSeedDirectory(QFileInfo(seedFile.fileName()).absolutePath());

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
  registerVerificationRoutes(context);
  registerAccountRoutes(context);
  registerFeatureRoutes(context);
  registerUpdateFeedRoutes(context);
  registerSiteDocumentRoutes(context);
  registerConnectionCommands(context);
  registerControlRoutes(context);
  registerGroupControlRoutes(context);
  const auto agents = std::make_shared<DevAgentBook>();
  registerAgentCategoryRoutes(context, agents);
  registerAgentRoutes(context, agents);
  registerEggRoutes(context, agents);
  registerSocketControlRoutes(context);
  const auto hostTree = std::make_shared<DevHostTree>();
  registerAgentHostCommands(context, hostTree);
  registerFavoritePathRoutes(context);
  registerMediaRoutes(context);
  registerReportRoutes(context);
  registerCallRoutes(context);
  registerSessionRoutes(context);
  registerSessionActions(context, agents);
  registerGroupRoutes(context);
  registerDelegateCommands(context);
  registerFavoriteRoutes(context);
  registerMessageRoutes(context);
  registerFriendRoutes(context);
  registerLinkRoutes(context);
  registerReadAndPresenceCommands(context);
  registerNotificationPrefRoutes(context);
  registerDeviceRoutes(context);
  registerWebhookRoutes(context);
  registerUserSettingsRoutes(context);
  registerWidgetSiteRoutes(context);
  registerGatewayRoutes(context, agents);
  registerSkillRoutes(context);
  registerShareCodeRoutes(context);
  registerMessageCommands(context);
  registerAgentToolbarCommands(context);
  registerAgentQueueCommands(context);
  registerLocalInferenceCommands(context);
  registerAuditCommands(context);

  const uint peerPort = parser.isSet(filePeerOption) ? parser.value(filePeerOption).toUInt()
                        : port == 27180              ? 27181u
                                                     : 0u;
  DevFilePeer filePeer(hostTree);
  if (peerPort <= 65535 && filePeer.listen(QHostAddress::LocalHost, quint16(peerPort)) == 0)
    std::fprintf(stderr, "yorb-devservice: the demo host's file peer cannot listen on %u\n",
                 peerPort);

  std::printf("listening 127.0.0.1:%u\n", unsigned(context.port));
  std::fflush(stdout);
  return app.exec();
}
