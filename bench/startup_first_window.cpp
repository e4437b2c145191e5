// Wall-clock times of whole processes.
//
// The application's start against a bare Qt window's, launched in turn on the same screen: from
// the launch until the process has drawn its first window's first frame, and the memory it holds
// at that moment (resident, from /proc). The application starts with a profile of its own that is
// kept across the runs (a second start, signed out: its first screen is the sign-in page); the
// bare window is this executable run with --bare-window, a QApplication showing an empty
// QMainWindow of the application's default size. One start of each is made first and not counted
// (it fills the disk cache and the profile). --app=PATH starts another build of the application
// instead (a build of another branch, to set two against the same bare window at the same time).
//
//   BM_FirstWindow: the application and the bare window started alternately, so a busy machine
//   weighs on both sides alike; the time is the application's.
//
// After the runs the medians are set against each other:
//   first window ours/bare Qt: A / B ms, ratio R
//   first window cpu ours/bare Qt: A / B ms
//   first window cpu ratio: R
//   first window cpu until main ours/bare Qt: A / B ms
//   resident memory ours/bare Qt at the first frame: A / B MB, ratio R
// The processor time (user and system, as the process itself reports it at its first frame) is
// the start's own cost; the wall time adds what a busy machine makes it wait. The part spent until
// main (loading the program and its libraries, binding them, the static constructors) is printed
// apart, as each process noted it on entering main; the rest is what the start itself does.

#include "core/startup/FirstFrameProbe.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

using namespace yorb;

namespace {

struct Start {
  double ms = 0;
  double residentMb = 0;
  double cpuMs = 0;
  // Negative when the program does not report it.
  double mainCpuMs = -1;
};

std::vector<Start> ours;
std::vector<Start> bare;
QTemporaryDir* home = nullptr;
QString appExecutable = QStringLiteral(YORB_APP_EXECUTABLE);

QProcessEnvironment childEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("YORB_TEST_RUN"));
  env.insert(QStringLiteral("HOME"), home->path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home->filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home->filePath(QStringLiteral("cache")));
  env.insert(QString::fromLatin1(core::kFirstFrameProbeVariable), QStringLiteral("1"));
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
      !env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

// Launches the program and waits for its first-frame line; the process is ended after it.
std::optional<Start> launch(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(childEnvironment());
  process.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  process.start(program, arguments);
  if (!process.waitForStarted(10'000)) return std::nullopt;
  QByteArray out;
  std::optional<Start> start;
  while (!start) {
    if (!process.waitForReadyRead(30'000)) break;
    out += process.readAllStandardOutput();
    const qsizetype at = out.indexOf("first_frame ");
    if (at < 0 || out.indexOf('\n', at) < 0) continue;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const QByteArray line = out.mid(at, out.indexOf('\n', at) - at);
    Start read{ms, -1, -1, -1};
    for (const QByteArray& field : line.split(' ')) {
      if (field.startsWith("rss_kb=")) read.residentMb = field.mid(7).toDouble() / 1024;
      if (field.startsWith("cpu_ms=")) read.cpuMs = field.mid(7).toDouble();
      if (field.startsWith("main_cpu_ms=")) read.mainCpuMs = field.mid(12).toDouble();
    }
    if (read.residentMb >= 0 && read.cpuMs >= 0) start = read;
  }
  if (!process.waitForFinished(5'000)) {
    process.kill();
    process.waitForFinished(5'000);
  }
  return start;
}

std::optional<Start> launchOurs() {
  return launch(appExecutable, {});
}

std::optional<Start> launchBare() {
  return launch(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-window")});
}

void BM_FirstWindow(benchmark::State& state) {
  for (auto _ : state) {
    const std::optional<Start> b = launchBare();
    const std::optional<Start> o = launchOurs();
    if (!b || !o) {
      state.SkipWithError("a process did not report its first frame");
      return;
    }
    bare.push_back(*b);
    ours.push_back(*o);
    state.SetIterationTime(o->ms / 1e3);
  }
  state.counters["bare_ms"] = bare.back().ms;
  state.counters["rss_mb"] = ours.back().residentMb;
  state.counters["bare_rss_mb"] = bare.back().residentMb;
  state.counters["cpu_ms"] = ours.back().cpuMs;
  state.counters["bare_cpu_ms"] = bare.back().cpuMs;
}

double median(std::vector<Start> starts, double Start::*field) {
  if (starts.empty()) return 0;
  std::sort(starts.begin(), starts.end(),
            [field](const Start& a, const Start& b) { return a.*field < b.*field; });
  const std::size_t n = starts.size();
  return n % 2 ? starts[n / 2].*field : (starts[n / 2 - 1].*field + starts[n / 2].*field) / 2;
}

// The bare side: an empty main window that reports its first frame once it is out.
class BareCentral : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), palette().window());
    if (std::exchange(painted_, true)) return;
    QTimer::singleShot(0, qApp, [] {
      const QByteArray line = core::firstFrameProbeLine();
      std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
      std::fflush(stdout);
      QCoreApplication::quit();
    });
  }

private:
  bool painted_ = false;
};

int runBareWindow(int argc, char** argv) {
  core::noteMainEntered();
  QApplication app(argc, argv);
  QMainWindow window;
  window.setCentralWidget(new BareCentral);
  window.resize(1280, 800);
  window.show();
  return app.exec();
}

} // namespace

BENCHMARK(BM_FirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (qstrcmp(argv[i], "--bare-window") == 0) return runBareWindow(argc, argv);
  // Taken out before the benchmark library reads the rest.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--app=", 6) == 0)
      appExecutable = QString::fromLocal8Bit(argv[i] + 6);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  home = &dir;
  // Not counted: the first start of each fills the disk cache and the profile.
  if (!launchBare() || !launchOurs()) {
    std::fprintf(stderr, "a process did not report its first frame\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double oursMs = median(ours, &Start::ms);
  const double bareMs = median(bare, &Start::ms);
  const double oursMb = median(ours, &Start::residentMb);
  const double bareMb = median(bare, &Start::residentMb);
  if (bareMs > 0 && bareMb > 0) {
    std::printf("first window ours/bare Qt: %.1f / %.1f ms, ratio %.2f\n", oursMs, bareMs,
                oursMs / bareMs);
    const double oursCpu = median(ours, &Start::cpuMs);
    const double bareCpu = median(bare, &Start::cpuMs);
    std::printf("first window cpu ours/bare Qt: %.1f / %.1f ms\n", oursCpu, bareCpu);
    if (bareCpu > 0) std::printf("first window cpu ratio: %.2f\n", oursCpu / bareCpu);
    const double oursMain = median(ours, &Start::mainCpuMs);
    const double bareMain = median(bare, &Start::mainCpuMs);
    if (oursMain >= 0 && bareMain >= 0)
      std::printf("first window cpu until main ours/bare Qt: %.1f / %.1f ms\n", oursMain, bareMain);
    std::printf("resident memory ours/bare Qt at the first frame: %.1f / %.1f MB, ratio %.2f\n",
                oursMb, bareMb, oursMb / bareMb);
  }
  return 0;
}
