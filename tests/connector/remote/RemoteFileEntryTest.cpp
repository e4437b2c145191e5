/*
 * Checks in table form how a remote file entry is read from JSON and how remote paths are split
 * into base name and parent. Each data row pairs an input with the expected outcome as text, and
 * the slot of the same name without `_data` runs once per row. Entries are flattened to a single
 * line by `describe`, so one comparison covers all six fields; rows that must fail carry the start
 * of the error instead. A separate test pins down that equality looks at the id alone.
 */
#include "TestRegistry.h"

#include "connector/remote/RemoteFileEntry.h"
#include "connector/remote/RemotePath.h"

#include <QtTest/QtTest>

using namespace yorb::connector;
using Json = nlohmann::json;

// Lets the two types travel through QVariant, which `addColumn` and `QFETCH` rely on for the table
// columns.
Q_DECLARE_METATYPE(nlohmann::json)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// "<none>" stands for no value.
std::optional<QString> maybe(const char* text) {
  if (QLatin1String(text) == QLatin1String("<none>")) return std::nullopt;
  return QString::fromUtf8(text);
}

// Missing optionals print as "-", so an absent size differs from a size of 0. Times are turned to
// UTC and written without milliseconds. The multi-argument `arg` fills all markers in one pass, so
// a "%1" inside a name would stay as it is.
QString describe(const RemoteFileEntry& e) {
  return QStringLiteral("%1|%2|%3|%4|%5|%6")
      .arg(e.id, e.name, e.isDirectory ? QStringLiteral("dir") : QStringLiteral("file"),
           e.size ? QString::number(*e.size) : QStringLiteral("-"),
           e.modifiedAt ? e.modifiedAt->toUTC().toString(Qt::ISODate) : QStringLiteral("-"),
           e.mimeType.value_or(QStringLiteral("-")));
}

} // namespace

class RemoteFileEntryTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fileObjects_data() {
    QTest::addColumn<Json>("file");
    QTest::addColumn<QString>("entry"); // or "fail:" and the start of the reading error
    QTest::newRow("complete") << Json{{"id", "/a/b.txt"},
                                      {"name", " b.txt "},
                                      {"is_directory", false},
                                      {"size", 12},
                                      {"modified_at", "2024-05-01T08:00:00Z"},
                                      {"mime_type", "text/plain"}}
                              << "/a/b.txt| b.txt |file|12|2024-05-01T08:00:00Z|text/plain";
    // The name stays empty here; it is not derived from the path.
    QTest::newRow("path trimmed stands in for the id")
        << Json{{"path", " /tmp/a "}, {"is_directory", true}} << "/tmp/a||dir|-|-|-";
    // The path holds only spaces, so it counts as empty once trimmed and the third candidate is
    // taken.
    QTest::newRow("current path after empty id and path")
        << Json{{"id", ""}, {"path", "  "}, {"current_path", "/x"}} << "/x||file|-|-|-";
    QTest::newRow("numeric id as text") << Json{{"id", 42}, {"name", 7}} << "42|7|file|-|-|-";
    QTest::newRow("nothing at all") << Json::object() << "||file|-|-|-";
    QTest::newRow("directory only when the boolean true")
        << Json{{"id", "/d"}, {"is_directory", "true"}} << "/d||file|-|-|-";
    // 10:00 at +02:00 is 08:00 UTC; the 250 ms vanish in the printed form.
    QTest::newRow("time with offset")
        << Json{{"id", "/t"}, {"modified_at", "2024-05-01T10:00:00.250+02:00"}}
        << "/t||file|-|2024-05-01T08:00:00Z|-";
    QTest::newRow("milliseconds are no time")
        << Json{{"id", "/t"}, {"modified_at", 1714550400000}} << "/t||file|-|-|-";
    QTest::newRow("unreadable time")
        << Json{{"id", "/t"}, {"modified_at", "yesterday"}} << "/t||file|-|-|-";
    QTest::newRow("null size") << Json{{"id", "/n"}, {"size", nullptr}} << "/n||file|-|-|-";
    // A bad time is dropped and the entry survives, but a size of the wrong type makes the whole
    // reading fail.
    QTest::newRow("fractional size fails the listing")
        << Json{{"id", "/s"}, {"size", 1.5}} << "fail:RemoteFileEntry.size expects integer";
    QTest::newRow("size as text fails the listing")
        << Json{{"id", "/s"}, {"size", "12"}} << "fail:RemoteFileEntry.size expects integer";
    QTest::newRow("not an object") << Json(3) << "fail:RemoteFileEntry expects a map";
  }
  void fileObjects() {
    QFETCH(Json, file);
    QFETCH(QString, entry);
    const auto read = RemoteFileEntry::fromJson(file);
    // `mid(5)` cuts off "fail:", and only the beginning of the message is compared, so its tail
    // may change freely.
    if (entry.startsWith(QLatin1String("fail:"))) {
      QVERIFY(!read.ok());
      QVERIFY2(read.error.startsWith(entry.mid(5)), qPrintable(read.error));
      return;
    }
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(describe(*read), entry);
  }

  void entriesAreEqualByIdAlone() {
    RemoteFileEntry a{QStringLiteral("/x"), QStringLiteral("x"), true, {}, {}, {}};
    // Name, directory flag and size all differ from `a`, leaving the id as the only common ground.
    RemoteFileEntry b{QStringLiteral("/x"), QStringLiteral("renamed"), false, 3, {}, {}};
    QVERIFY(a == b);
    b.id = QStringLiteral("/y");
    QVERIFY(!(a == b));
  }

  void pathFunctions_data() {
    QTest::addColumn<std::optional<QString>>("path");
    QTest::addColumn<std::optional<QString>>("baseName");
    QTest::addColumn<std::optional<QString>>("parent");
    auto row = [](const char* name, const char* path, const char* base, const char* parent) {
      QTest::newRow(name) << maybe(path) << maybe(base) << maybe(parent);
    };
    row("posix folder", "/Users/me", "me", "/Users");
    row("trailing slash", "/Users/me/", "me", "/Users");
    row("below the top", "/Users", "Users", "/");
    row("top", "/", "<none>", "<none>");
    row("empty", "", "<none>", "<none>");
    row("none", "<none>", "<none>", "<none>");
    // Backslashes are accepted as separators, but the parent comes back with forward slashes.
    row("windows backslashes", "C:\\Work\\src", "src", "C:/Work");
    // Unlike "/Users", whose parent is "/", a folder directly on a drive has the bare drive as
    // parent, without a slash.
    row("windows folder", "C:/Work", "Work", "C:");
    row("bare drive", "C:", "C:", "<none>");
    row("drive with slash", "C:\\", "C:", "<none>");
    row("relative name", "Work", "Work", "<none>");
    row("virtual home", "::home", "::home", "<none>");
  }
  void pathFunctions() {
    QFETCH(std::optional<QString>, path);
    QFETCH(std::optional<QString>, baseName);
    QFETCH(std::optional<QString>, parent);
    QCOMPARE(remotePathBaseName(path), baseName);
    QCOMPARE(remoteParentPath(path), parent);
  }
};

YORB_TEST(RemoteFileEntryTest)
#include "RemoteFileEntryTest.moc"
