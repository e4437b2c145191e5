// Feeds checked-in inputs (seed corpora and the reproducers of fixed faults) once through a fuzz
// target, without libFuzzer, so that the ordinary build and its tests keep every fixed fault
// fixed. A Release build without sanitizers also fails an input that takes longer than the
// hostile-size limit.
#include "FuzzSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
constexpr qint64 kLimitMs = 1000;
#else
constexpr qint64 kLimitMs = 0; // no limit: sanitizers and debug code are far slower
#endif

QStringList inputsUnder(const QString& path) {
  QStringList files;
  if (QFileInfo(path).isFile()) return {path};
  QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << it.next();
  std::sort(files.begin(), files.end());
  return files;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TARGET PATH...\n", argv[0]);
    return 2;
  }
  yorb::fuzz::silenceLogs();
  const yorb::fuzz::Target* target = yorb::fuzz::findTarget(argv[1]);
  if (!target) {
    std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
    return 2;
  }
  int inputs = 0;
  int slow = 0;
  for (int i = 2; i < argc; ++i) {
    const QString root = QString::fromLocal8Bit(argv[i]);
    if (!QFileInfo::exists(root)) {
      std::fprintf(stderr, "missing input path %s\n", argv[i]);
      return 2;
    }
    for (const QString& path : inputsUnder(root)) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 2;
      }
      const QByteArray bytes = file.readAll();
      // Named first, so that a broken property or a sanitizer report is read against its input.
      std::fprintf(stderr, "%s\n", qPrintable(path));
      QElapsedTimer timer;
      timer.start();
      target->run(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                  std::size_t(bytes.size()));
      const qint64 ms = timer.elapsed();
      if (kLimitMs > 0 && ms > kLimitMs) {
        std::fprintf(stderr, "too slow: %lld ms for %lld bytes\n", static_cast<long long>(ms),
                     static_cast<long long>(bytes.size()));
        ++slow;
      }
      ++inputs;
    }
  }
  std::printf("%s: %d inputs replayed\n", target->name, inputs);
  return slow == 0 ? 0 : 1;
}
