/*
 * Saves small byte strings through the output-directory functions and checks which folder and file
 * name received them, or which error came back. Paths resolve under one temporary root shared by
 * all cases, so each test function uses folder names of its own. Most cases hand the candidate
 * list straight to writeToOutputDirectoryIn; the last installs a provider and goes through
 * writeToOutputDirectory.
 */
#include "TestRegistry.h"

#include "richtext/OutputDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace yorb::richtext;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so comparing with the non-empty expected bytes also
// fails when the file is missing.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class OutputDirectoryTest : public QObject {
  Q_OBJECT
  QTemporaryDir root_;

  QString at(const QString& name) const { return root_.filePath(name); }

private Q_SLOTS:
  void firstWritableCandidateTakesTheFile_data() {
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<int>("chosen"); // index into candidates; -1: the call fails
    QTest::addColumn<QString>("error");
    // A folder that cannot be created: its parent is a regular file.
    QTest::newRow("missing downloads folder is created")
        << QStringList{u"downloads/nested"_s, u"documents"_s} << 0 << QString();
    // The root outlives the rows, so successful rows must end in different folders: a second
    // picture.png in one folder would become picture(1).png and miss the expected path.
    QTest::newRow("unusable downloads: documents")
        << QStringList{u"plain-file/downloads"_s, u"documents"_s} << 1 << QString();
    QTest::newRow("every candidate fails: the last error")
        << QStringList{u"plain-file/a"_s, u"plain-file/b"_s} << -1 << u"Cannot create directory "_s;
    QTest::newRow("no candidate at all")
        << QStringList{} << -1 << u"No writable output directory found"_s;
  }
  void firstWritableCandidateTakesTheFile() {
    QFETCH(QStringList, candidates);
    QFETCH(int, chosen);
    QFETCH(QString, error);
    QVERIFY(root_.isValid());
    // A regular file in the middle of a path stops directory creation even for an administrator,
    // which permission bits would not. Later rows just truncate it again.
    QFile plain(at(u"plain-file"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QStringList dirs;
    for (const QString& c : candidates)
      dirs << at(c);
    const auto result = writeToOutputDirectoryIn(dirs, "png bytes", u"picture.png"_s);
    QCOMPARE(result.ok(), chosen >= 0);
    if (chosen < 0) {
      QVERIFY2(result.error().message.startsWith(error), qPrintable(result.error().message));
      // With several failures the message must name the last candidate, here plain-file/b. The
      // guard keeps last() off the empty list.
      if (!dirs.isEmpty()) QVERIFY(result.error().message.contains(dirs.last()));
      return;
    }
    const QString expected = QDir::cleanPath(dirs[chosen] + u"/picture.png"_s);
    QCOMPARE(result.value().path, expected);
    QCOMPARE(readAll(expected), QByteArray("png bytes"));
  }

  // Two saves of one name (the same millisecond, or a name taken from message content) keep
  // both files; the result names the file really written.
  void takenNameGetsTheFirstFreeNumber() {
    const QStringList dirs{at(u"keep"_s)};
    QVERIFY(writeToOutputDirectoryIn(dirs, "first", u"x.png"_s).ok());
    const auto second = writeToOutputDirectoryIn(dirs, "second", u"x.png"_s);
    const auto third = writeToOutputDirectoryIn(dirs, "third", u"x.png"_s);
    QVERIFY(second.ok() && third.ok());
    // The number goes before the extension and counts up past taken names: x.png, x(1).png,
    // x(2).png.
    QCOMPARE(second.value().path, QDir::cleanPath(at(u"keep/x(1).png"_s)));
    QCOMPARE(third.value().path, QDir::cleanPath(at(u"keep/x(2).png"_s)));
    QCOMPARE(readAll(at(u"keep/x.png"_s)), QByteArray("first"));
    QCOMPARE(readAll(second.value().path), QByteArray("second"));
    QCOMPARE(QDir(dirs.first()).entryList(QDir::Files).size(), 3);
  }

  // A link under the name is never written through.
  void linkUnderTheNameIsLeftAlone() {
    const QStringList dirs{at(u"links"_s)};
    QVERIFY(QDir().mkpath(dirs.first()));
    const QString target = at(u"outside.png"_s);
    // The link dangles, and QFile::exists() follows links, so it reports this name as free
    // although the entry is there. A write through the link would create outside.png.
    QVERIFY(QFile::link(target, at(u"links/l.png"_s)));
    const auto result = writeToOutputDirectoryIn(dirs, "bytes", u"l.png"_s);
    QVERIFY(result.ok());
    QCOMPARE(result.value().path, QDir::cleanPath(at(u"links/l(1).png"_s)));
    QVERIFY(!QFile::exists(target));
  }

  // A name never leads out of the output folder.
  void namesThatArePathsAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << u"../escape.png"_s;
    QTest::newRow("sub-folder") << u"a/b.png"_s;
    QTest::newRow("backslash") << u"a\\b.png"_s;
    QTest::newRow("dot-dot") << u".."_s;
    QTest::newRow("dot") << u"."_s;
    QTest::newRow("only dots") << u"..."_s;
    QTest::newRow("empty") << QString();
  }
  void namesThatArePathsAreRefused() {
    QFETCH(QString, name);
    // The folder sits one level down so that "../escape.png" would land in names/, still inside
    // the temporary root, where the next check looks.
    QVERIFY(!writeToOutputDirectoryIn({at(u"names/inner"_s)}, "x", name).ok());
    QVERIFY(!QFile::exists(at(u"names/escape.png"_s)));
  }

  void providerReplacesThePlatformFolders() {
    setOutputDirectoryProvider([this] { return QStringList{at(u"provided"_s)}; });
    const auto result = writeToOutputDirectory("bytes", u"p.png"_s);
    // Reset before the checks, because a failing QVERIFY returns at once and would leave a
    // provider installed that captures this object.
    setOutputDirectoryProvider({});
    QVERIFY(result.ok());
    QCOMPARE(result.value().path, QDir::cleanPath(at(u"provided/p.png"_s)));
    QVERIFY(!outputDirectoryCandidates().contains(at(u"provided"_s)));
  }
};

YORB_TEST(OutputDirectoryTest)
#include "OutputDirectoryTest.moc"
