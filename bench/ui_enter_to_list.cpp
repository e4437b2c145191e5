// Wall-clock time from the Enter that signs in to the conversation list on screen.
//
// The whole application (its root view, the bootstrap, the login page, the home shell) against
// the local service stand-in over loopback: the account and password are typed into the window,
// the clock starts at Enter and stops when the first conversation tile has been painted. Each
// run is a sign-in on a fresh profile with an empty store, as on a new device, so the list comes
// from the service; alice has 30 conversations. One run is made first and not counted.
//
//   BM_EnterToList: the time of each run; the counter empty_frames says how many runs painted the
//   "no conversations" state before the list (the aim is none).
//
// After the runs the median is printed:
//   enter to list: T ms

#include "DevService.h"
#include "StartupTestSupport.h"
#include "TestAwait.h"

#include "auth/ui/LoginPage.h"
#include "conversations/ui/ConversationTile.h"
#include "core/http/AppRegion.h"
#include "core/routes/ui/RouterView.h"
#include "startup/ui/AppRoot.h"
#include "startup/ui/MainApp.h"
#include "store/LocalDb.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace yorb;
using Json = nlohmann::json;

namespace {

constexpr int kConversations = 30;
constexpr int kLimitMs = 20'000;

test::DevService* service = nullptr;
std::vector<double> runsMs;
int emptyFrames = 0;

QByteArray seed() {
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (Json& account : doc["accounts"]) {
    if (account["id"] != "1001") continue;
    Json sessions = Json::array();
    for (int i = 0; i < kConversations; ++i)
      sessions.push_back(Json{{"session_id", "g_bench_" + std::to_string(i)},
                              {"type", "group"},
                              {"title", "Group " + std::to_string(i)},
                              {"updated_at", now - i * 60'000LL},
                              {"unread_count", i % 4},
                              {"last_message", "message number " + std::to_string(i)}});
    account["sessions"] = sessions;
  }
  return QByteArray::fromStdString(doc.dump());
}

// Notes the first painted conversation tile, and whether the empty state was painted first.
class PaintWatch : public QObject {
public:
  bool tilePainted = false;
  bool emptyPainted = false;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || tilePainted) return false;
    if (qobject_cast<conversations::ConversationTile*>(watched))
      tilePainted = true;
    else if (watched->objectName() == u"conversationsEmpty")
      emptyPainted = true;
    return false;
  }
};

template <class Pred> bool waitFor(Pred done, int limitMs = kLimitMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

bool succeeded(core::Task<core::Outcome<bool>> task) {
  const auto outcome = test::awaitTask(task);
  return outcome && outcome->ok();
}

// One sign-in on a fresh profile and store; the time from Enter to the first tile drawn.
std::optional<double> signInOnce(bool& emptyFirst) {
  if (!succeeded(store::LocalDb::switchUser(QStringLiteral("1001"))) ||
      !succeeded(store::LocalDb::recreateSchema()) ||
      !succeeded(store::LocalDb::switchUser(std::nullopt)))
    return std::nullopt;
  test::StartupFixture app;
  app.start();
  std::optional<double> ms;
  {
    startup::AppRoot root(*app.context);
    root.resize(1280, 800);
    root.show();
    root.start();
    auth::LoginPage* page = nullptr;
    if (!waitFor([&] {
          page = root.mainApp()
                     ? qobject_cast<auth::LoginPage*>(root.mainApp()->routerView()->currentPage())
                     : nullptr;
          return page != nullptr;
        }))
      return std::nullopt;
    page->accountField()->setText(test::DevService::alice().username);
    page->passwordField()->setText(test::DevService::alice().password);
    page->passwordField()->setFocus();
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(root.windowHandle(), Qt::Key_Return);
    if (waitFor([&] { return watch.tilePainted; })) ms = double(clock.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&watch);
    emptyFirst = watch.emptyPainted;
  }
  app.stop();
  return ms;
}

void BM_EnterToList(benchmark::State& state) {
  for (auto _ : state) {
    bool emptyFirst = false;
    const std::optional<double> ms = signInOnce(emptyFirst);
    if (!ms) {
      state.SkipWithError("the conversation list was not drawn");
      return;
    }
    runsMs.push_back(*ms);
    emptyFrames += emptyFirst ? 1 : 0;
    state.SetIterationTime(*ms / 1e3);
  }
  state.counters["empty_frames"] = emptyFrames;
}

} // namespace

BENCHMARK(BM_EnterToList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("YORB_DEVSERVICE"))
    qputenv("YORB_DEVSERVICE", YORB_DEVSERVICE_PATH);
  QApplication app(argc, argv);
  if (!test::awaitTask(store::LocalDb::initDatabaseFactory())) return 1;
  test::DevService svc(seed());
  if (!svc.isRunning()) {
    std::fprintf(stderr, "the service stand-in did not start: %s\n", qPrintable(svc.errorString()));
    return 1;
  }
  service = &svc;
  for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
    http::setRegionEndpoints(region, {svc.baseUrl().toString(), svc.wsUrl().toString()});
  // Not counted: the first sign-in reads the translations, fonts and caches.
  bool ignored = false;
  if (!signInOnce(ignored)) {
    std::fprintf(stderr, "the conversation list was not drawn\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::sort(runsMs.begin(), runsMs.end());
  if (!runsMs.empty()) {
    const std::size_t n = runsMs.size();
    const double median = n % 2 ? runsMs[n / 2] : (runsMs[n / 2 - 1] + runsMs[n / 2]) / 2;
    std::printf("enter to list: %.0f ms\n", median);
    std::printf("runs that drew the empty state first: %d of %zu\n", emptyFrames, n);
  }
  return 0;
}
