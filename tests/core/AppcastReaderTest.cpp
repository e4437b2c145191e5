/*
 * Checks that Sparkle appcasts are read into items and that the newest release is picked from such
 * items. Feeds are built in memory by feed(), parsed by readAppcast() and flattened by summary()
 * to one line of text per item, which lets a row state its whole expectation as text. A malformed
 * feed has to come back as a failed Outcome, not as an empty list. The version order is tested on
 * its own first; the choice of a release then runs on items built by hand, without any XML.
 */
#include "TestRegistry.h"

#include "core/appcast/AppcastReader.h"

#include <QtTest/QtTest>

using namespace yorb::core;

namespace {

// The items are pasted in as raw XML, so they must be well-formed themselves. The sparkle prefix
// is declared here because a namespace-aware parser rejects elements whose prefix is unknown.
QByteArray feed(const QByteArray& items) {
  return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
         "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
         "<title>Yorb</title>" +
         items + "</channel></rss>";
}

// "short/build link" of each item, for comparing lists at a glance.
QStringList summary(const QList<AppcastItem>& items) {
  // Empty parts keep their separators: build 8 without a short version or link, but with the
  // download URL u, gives "/8  u" with two spaces.
  QStringList out;
  for (const AppcastItem& item : items)
    out << item.shortVersion + u'/' + item.version + u' ' + item.link + u' ' + item.downloadUrl;
  return out;
}

} // namespace

class AppcastReaderTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readsItems_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("items");
    // The blanks around the version are trimmed. The blank at the end of the expected text is the
    // separator before an empty download URL.
    QTest::newRow("elements")
        << feed("<item><sparkle:version>120</sparkle:version>"
                "<sparkle:shortVersionString> 1.2.0 </sparkle:shortVersionString>"
                "<link>https://y.example/1.2</link></item>")
        << QStringList{"1.2.0/120 https://y.example/1.2 "};
    QTest::newRow("enclosure attributes")
        << feed("<item><enclosure url=\"https://y.example/a.dmg\" sparkle:version=\"7\" "
                "sparkle:shortVersionString=\"0.9\"/></item>")
        << QStringList{"0.9/7  https://y.example/a.dmg"};
    // Only the build is overridden by the element; the download URL still comes from the
    // enclosure.
    QTest::newRow("element wins over enclosure")
        << feed("<item><enclosure url=\"u\" sparkle:version=\"7\"/>"
                "<sparkle:version>8</sparkle:version></item>")
        << QStringList{"/8  u"};
    QTest::newRow("items without a version are skipped")
        << feed("<item><title>nothing</title></item><item><sparkle:version>2</sparkle:version></"
                "item>")
        << QStringList{"/2  "};
    QTest::newRow("no items") << feed("") << QStringList();
    // The item has a short version and no build, and is kept: either of the two is enough.
    QTest::newRow("unknown elements are skipped")
        << feed("<item><description><![CDATA[<b>notes</b>]]></description><x><y/></x>"
                "<sparkle:shortVersionString>3</sparkle:shortVersionString></item>")
        << QStringList{"3/  "};
  }
  void readsItems() {
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, items);
    const Outcome<QList<AppcastItem>> read = readAppcast(xml);
    QVERIFY2(read.ok(), qPrintable(read.error().message));
    QCOMPARE(summary(read.value()), items);
  }

  void malformedFeedFails_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("truncated") << QByteArray("<rss><channel><item><sparkle:version>1");
    QTest::newRow("not xml") << QByteArray("{\"version\": \"1.0\"}");
    QTest::newRow("empty") << QByteArray();
  }
  void malformedFeedFails() {
    QFETCH(QByteArray, xml);
    const Outcome<QList<AppcastItem>> read = readAppcast(xml);
    QVERIFY(!read.ok());
    // Only the start is compared, which leaves the rest of the message free to differ from row to
    // row.
    QVERIFY(read.error().message.startsWith(QStringLiteral("appcast is not well-formed")));
  }

  void versionOrder_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // Compared as text, 1.9 would come out on top, since the character 9 sorts after 1.
    QTest::newRow("numbers, not text") << "1.10"
                                       << "1.9" << 1;
    QTest::newRow("equal") << "1.2.0"
                           << "1.2.0" << 0;
    QTest::newRow("leading zeros") << "1.02"
                                   << "1.2" << 0;
    QTest::newRow("a further number is newer") << "1.0.1"
                                               << "1.0" << 1;
    // What follows the common part decides by its kind: a number makes the version newer, as in
    // 1.0.1, while a word marks it as a pre-release.
    QTest::newRow("a further word is older") << "1.0b1"
                                             << "1.0" << -1;
    QTest::newRow("beta before release") << "2.0.0-beta1"
                                         << "2.0.0" << -1;
    // The case differs on purpose. By character code the capital R sorts before the small b, which
    // would turn the order around.
    QTest::newRow("beta before rc") << "2.0-beta"
                                    << "2.0-RC" << -1;
    QTest::newRow("number above word") << "2.0.1"
                                       << "2.0.b" << 1;
    // Thirty digits do not fit in a 64-bit integer, so the parts cannot be compared by converting
    // them to one.
    QTest::newRow("huge build numbers") << "123456789012345678901234567890"
                                        << "123456789012345678901234567889" << 1;
  }
  void versionOrder() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(compareVersions(a, b), order);
    // Swapping the arguments must flip the sign. The result has to be exactly -1, 0 or 1, not just
    // negative or positive.
    QCOMPARE(compareVersions(b, a), -order);
  }

  // The newest release above the running one; the build decides between equal versions.
  void newestRelease_data() {
    QTest::addColumn<QStringList>("releases"); // "short/build"
    QTest::addColumn<QString>("running");      // "version/build"
    QTest::addColumn<int>("newest");
    QTest::newRow("nothing newer") << QStringList{"1.0.0/10", "0.9/9"} << "1.0.0/10" << -1;
    // The expected index 1 is that of 1.3, in the middle of the list, so the order of the feed
    // does not decide.
    QTest::newRow("newest of several")
        << QStringList{"1.1/11", "1.3/13", "1.2/12"} << "1.0/10" << 1;
    QTest::newRow("same version, newer build") << QStringList{"1.0/11"} << "1.0/10" << 0;
    QTest::newRow("same version, same build") << QStringList{"1.0/10"} << "1.0/10" << -1;
    // Without a build there is nothing to show that the release is newer, so it is not offered.
    QTest::newRow("same version, build unknown") << QStringList{"1.0/"} << "1.0/10" << -1;
  }
  void newestRelease() {
    QFETCH(QStringList, releases);
    QFETCH(QString, running);
    QFETCH(int, newest);
    QList<AppcastItem> items;
    for (const QString& r : releases) {
      AppcastItem item;
      // The text is split at the slash, so "1.0/" gives the version 1.0 and an empty build.
      item.shortVersion = r.section(u'/', 0, 0);
      item.version = r.section(u'/', 1, 1);
      items << item;
    }
    // QCOMPARE wants the same type on both sides, hence the conversion of the int column.
    QCOMPARE(newestReleaseIndex(items, running.section(u'/', 0, 0), running.section(u'/', 1, 1)),
             qsizetype(newest));
  }
};

YORB_TEST(AppcastReaderTest)
#include "AppcastReaderTest.moc"
