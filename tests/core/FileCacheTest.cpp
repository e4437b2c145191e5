/*
 * Drives a FileCache against real folders under a temporary root and checks both what the caller
 * gets back and which files stay on disk. One helper opens the caches with the same settings: a
 * stale period of 14 days, a limit of three objects and a clock that reads a field of the fixture.
 * Tests age entries by moving that field forward instead of waiting. Root and clock are shared by
 * the whole class, so each test that uses the root takes its own name in it.
 */
#include "TestRegistry.h"

#include "core/io/FileCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using yorb::core::FileCache;
using yorb::core::FileCacheSettings;

namespace {

// One day in milliseconds, 86,400,000. The LL suffix makes the value 64-bit, which the fixture's
// start time of 1000 days (86,400,000,000) needs.
constexpr qint64 kDay = 24 * 3600 * 1000LL;

// A file that cannot be opened reads as empty bytes, so a comparison with non-empty content also
// proves that the file exists.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates or truncates the file and closes it on return, so the bytes are on disk before a cache
// looks at them. QVERIFY returns from this helper only; the calling test goes on, already marked
// as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Counts made from this list include the cache's own index file, not just the stored objects.
QStringList filesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

class FileCacheTest : public QObject {
  Q_OBJECT
  QTemporaryDir root_;
  // Starting at day 1000 keeps the time positive when the stale period is taken off: 1000 - 14
  // leaves day 986.
  qint64 now_ = 1000 * kDay;

  QString folder(const char* name) const { return root_.filePath(QLatin1String(name)); }
  // The lambda captures this, so a cache sees a change of now_ at its next reading of the clock. A
  // cache must therefore not outlive the fixture.
  std::unique_ptr<FileCache> open(const QString& dir) {
    return std::make_unique<FileCache>(dir,
                                       FileCacheSettings{14 * kDay, 3, [this] { return now_; }});
  }

private Q_SLOTS:
  // Entries survive a new instance on the same folder; a file deleted behind the cache's back
  // loses its entry; the folder is the user's alone.
  void keepsEntriesAcrossInstances() {
    const QString dir = folder("persist");
    QString path;
    {
      // The inner block destroys this cache before the next one opens, so whatever the second
      // instance finds must have come from the disk.
      auto cache = open(dir);
      QVERIFY(cache->openError().isEmpty());
      const auto put = cache->putBytes(QStringLiteral("https://h/a.mp4"), "abc", "mp4", kDay);
      QVERIFY(put.ok());
      path = put.value();
      QVERIFY(path.startsWith(dir + u'/'));
      QVERIFY(path.endsWith(QLatin1String(".mp4")));
      const auto other = cache->putBytes(QStringLiteral("https://h/b"), "b", {}, kDay);
      QVERIFY(other.ok());
      QVERIFY(QFile::remove(other.value()));
      // The result holds an optional: the lookup itself succeeds and its value is empty. A
      // vanished file is a miss, not an error.
      QVERIFY(!cache->entry(QStringLiteral("https://h/b")).value());
    }
    // Every group and other bit is in this mask, so a single one left on the folder fails the
    // comparison below.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(QFile::permissions(dir).testFlag(QFile::ExeOwner));
    QCOMPARE(QFile::permissions(dir) & others, QFile::Permissions());
    auto again = open(dir);
    const auto found = again->entry(QStringLiteral("https://h/a.mp4"));
    QVERIFY(found.ok() && found.value());
    QCOMPARE(found.value()->path, path);
    // The clock has not moved since the put, so the expiry is exactly the put time plus the one
    // day passed in.
    QCOMPARE(found.value()->validTillMs, now_ + kDay);
    QCOMPARE(found.value()->length, 3);
    QCOMPARE(contentOf(path), QByteArray("abc"));
    // Only a.mp4 counts; the entry for the deleted file was not carried over.
    QCOMPARE(again->count(), 1);
  }

  // Replacing an entry removes the old file; putFile moves the source in.
  void replacesAndMoves() {
    const QString dir = folder("replace");
    auto cache = open(dir);
    const QString first = cache->putBytes(QStringLiteral("k"), "one", "bin", kDay).value();
    const QString source = root_.filePath(QStringLiteral("download.tmp"));
    writeFile(source, "two");
    // Same key as the first put, so this call has to drop the old file as well as take over the
    // new one.
    const auto second = cache->putFile(QStringLiteral("k"), source, "bin", kDay);
    QVERIFY(second.ok());
    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFile::exists(source));
    QCOMPARE(contentOf(second.value()), QByteArray("two"));
    QCOMPARE(filesIn(dir).size(), 2); // the file and the index
    QVERIFY(cache->remove(QStringLiteral("k")));
    QVERIFY(!QFile::exists(second.value()));
    // The second removal finds nothing under the key and reports that with false.
    QVERIFY(!cache->remove(QStringLiteral("k")));
  }

  // Past the object limit the least recently used entry goes; an entry unused for the stale
  // period goes at the next write or the next opening.
  void limitsByCountAndAge() {
    const QString dir = folder("limits");
    auto cache = open(dir);
    cache->putBytes(QStringLiteral("a"), "a", {}, kDay);
    // A step between the calls gives each entry its own time of last use; with equal times the
    // least recently used one would not be defined.
    now_ += 1000;
    cache->putBytes(QStringLiteral("b"), "b", {}, kDay);
    now_ += 1000;
    cache->putBytes(QStringLiteral("c"), "c", {}, kDay);
    now_ += 1000;
    QVERIFY(cache->entry(QStringLiteral("a")).value()); // a is now more recent than b
    now_ += 1000;
    // Last uses are now b at 1 s, c at 2 s and a at 3 s. The fourth entry, d at 4 s, exceeds the
    // limit of three, and b goes.
    cache->putBytes(QStringLiteral("d"), "d", {}, kDay);
    QCOMPARE(cache->count(), 3);
    QVERIFY(!cache->entry(QStringLiteral("b")).value());
    // This lookup counts as a use too and moves a to 4 s, the start of its 15 unused days.
    QVERIFY(cache->entry(QStringLiteral("a")).value());

    now_ += 10 * kDay;
    QVERIFY(cache->entry(QStringLiteral("d")).value());
    now_ += 5 * kDay; // a and c are now 15 days unused, d 5 days
    // The times of last use must reach the disk before the cache is destroyed, since the next
    // instance judges age by what was stored.
    cache->flush();
    cache.reset();
    auto reopened = open(dir);
    // With 14 days allowed, a and c at 15 days are dropped on opening, while d at 5 days stays.
    QCOMPARE(reopened->count(), 1);
    QVERIFY(reopened->entry(QStringLiteral("d")).value());
    QCOMPARE(filesIn(dir).size(), 2);
  }

  // An index is outside input: entries naming paths are dropped and never followed, a damaged
  // index starts an empty cache, and files nobody names are swept away.
  void distrustsTheIndex_data() {
    QTest::addColumn<QByteArray>("index");
    QTest::newRow("not JSON") << QByteArray("{oops");
    QTest::newRow("wrong shape") << QByteArray("[1,2]");
    QTest::newRow("path outside") << QByteArray(
        R"({"entries":[{"key":"k","file":"../victim.txt","valid_till":1,"touched":1}]})");
    QTest::newRow("absolute path") << QByteArray(
        R"({"entries":[{"key":"k","file":"/etc/hostname","valid_till":1,"touched":1}]})");
    QTest::newRow("wrong types") << QByteArray(R"({"entries":[{"key":7,"file":["x"]}]})");
  }
  void distrustsTheIndex() {
    QFETCH(QByteArray, index);
    QTemporaryDir base;
    const QString dir = base.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(dir));
    // Lies beside the cache folder, exactly where "../victim.txt" leads from inside it. A cache
    // that followed the entry could read or delete it.
    writeFile(base.filePath(QStringLiteral("victim.txt")), "keep me");
    writeFile(QDir(dir).filePath(QStringLiteral("index.json")), index);
    writeFile(QDir(dir).filePath(QStringLiteral("leftover.part")), "x");
    auto cache = open(dir);
    QCOMPARE(cache->count(), 0);
    QVERIFY(!cache->entry(QStringLiteral("k")).value());
    QVERIFY(!cache->remove(QStringLiteral("k")));
    QCOMPARE(contentOf(base.filePath(QStringLiteral("victim.txt"))), QByteArray("keep me"));
    QCOMPARE(filesIn(dir), QStringList{QStringLiteral("index.json")});
  }

  void unusableFolderFailsEveryCall() {
    // A plain file stands where the parent folder should be, so the cache folder cannot be
    // created, whatever rights the user has.
    const QString blocker = root_.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "a file, not a folder");
    auto cache = open(blocker + QStringLiteral("/cache"));
    QVERIFY(!cache->openError().isEmpty());
    // An unusable folder gives an error here, not the empty value that stands for a miss.
    QVERIFY(!cache->entry(QStringLiteral("k")).ok());
    QVERIFY(!cache->putBytes(QStringLiteral("k"), "x", {}, kDay).ok());
  }
};

// The Q_OBJECT class is defined in this source file, so moc's output has to be included below it;
// without that the class's meta-object code is undefined at link time.
YORB_TEST(FileCacheTest)
#include "FileCacheTest.moc"
