/*
 * Runs the registered test classes in name order and turns their results into an exit code.
 * Classes enter one shared map during static initialisation, so the map is filled before main()
 * starts reading it.
 */
#include "FakeMediaController.h"
#include "TestRegistry.h"

#include <QtTest/QtTest>

#ifdef YORB_TEST_WIDGETS
#include "diagrams/ui/ChatMermaidBlockView.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include <cstdio>
#include <map>
#include <string>

namespace yorb::test {

namespace {
struct Entry {
  std::function<QObject*()> factory;
  bool onlyWhenNamed = false;
};

// A function-local static is built on first use, so a registration from another source file works
// whatever order the static initialisers run in.
std::map<std::string, Entry>& registry() {
  static std::map<std::string, Entry> tests;
  return tests;
}
} // namespace

int registerTest(const char* name, std::function<QObject*()> factory) {
  // emplace() keeps the first entry when a name is already taken, by a test or by a helper.
  registry().emplace(name, Entry{std::move(factory), false});
  return 0;
}

int registerTestHelper(const char* name, std::function<QObject*()> factory) {
  registry().emplace(name, Entry{std::move(factory), true});
  return 0;
}

} // namespace yorb::test

int main(int argc, char** argv) {
  qputenv("YORB_TEST_RUN", "1");
  // Has to be set before the application object, which loads the platform plugin when constructed.
  // A value from the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApplication app(argc, argv);
  // No test decodes media unless it asks for the platform player.
  yorb::test::installFailingMediaControllers();
#ifdef YORB_TEST_WIDGETS
  // Markdown views draw diagrams as the application's do.
  yorb::diagrams::ChatMermaidBlockView::install();
#endif

  // Strip our own --class option; everything else goes to QtTest.
  QStringList passThrough;
  QString only;
  const QStringList args = app.arguments();
  for (int i = 0; i < args.size(); ++i) {
    // A trailing --class without a name falls through to QtTest.
    if (args[i] == QLatin1String("--class") && i + 1 < args.size()) {
      only = args[++i];
    } else if (args[i] == QLatin1String("--list")) {
      for (const auto& [name, entry] : yorb::test::registry())
        if (!entry.onlyWhenNamed) std::printf("%s\n", name.c_str());
      return 0;
    } else {
      passThrough << args[i];
    }
  }

  int failedClasses = 0;
  int ran = 0;
  for (const auto& [name, entry] : yorb::test::registry()) {
    // Without --class, helpers are skipped. With it, only the exact name runs, helper or not.
    if (only.isEmpty() ? entry.onlyWhenNamed : only != QLatin1String(name.c_str())) continue;
    QObject* test = entry.factory();
    ++ran;
    if (QTest::qExec(test, passThrough) != 0) ++failedClasses;
    delete test;
  }
  // Exit code 2 tells a wrong name apart from failed tests, which give 1.
  if (ran == 0) {
    std::fprintf(stderr, "no test class named %s\n", qPrintable(only));
    return 2;
  }
  return failedClasses == 0 ? 0 : 1;
}
