#include "AppDelegate.h"
#include "LoginItemHandler.h"
#include "MainWindow.h"

#include "core/HostInterface.h"
#include "core/channel/MethodChannel.h"
#include "core/startup/FirstFrameProbe.h"
#include "core/startup/FontConfigWarmup.h"

#include <memory>

int main(int argc, char** argv) {
  yorb::core::noteMainEntered();
  yorb::HostContext context;
  // The library gets the arguments as given, without the program path. Taken before the
  // application object exists: it removes the options Qt knows (and their values) from argv.
  for (int i = 1; i < argc; ++i) context.arguments << QString::fromLocal8Bit(argv[i]);

  yorb::core::FontConfigWarmup fonts;
  yorb::host::AppDelegate app(argc, argv);
  fonts.wait();
  yorb::host::MainWindow window;
  context.window = &window;

  auto registry = std::make_shared<yorb::host::XdgAutostartRegistry>(
      QCoreApplication::applicationFilePath());
  auto* channel = yorb::MethodChannel::named(QString::fromLatin1(yorb::kLoginItemChannelName));
  channel->setMethodCallHandler([registry](const yorb::MethodCall& call) {
    return yorb::host::handleLoginItemCall(*registry, call);
  });
  context.loginItemChannel = channel;

  const int early = yorb_app_main(&context);
  if (early >= 0) return early;
  return app.exec();
}
