#include "DevService.h"
#include "TestRegistry.h"

#include <QXmlStreamReader>
#include <QtTest/QtTest>

using nlohmann::json;
using yorb::test::DevService;

namespace {

// "short/build" of each item of an appcast.
QStringList itemsOf(const QByteArray& xml) {
  // name() gives an element's local name without its namespace prefix, so prefixed version
  // elements match as well.
  QXmlStreamReader reader(xml);
  QStringList items;
  QString shortVersion, version;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() && reader.name() == QLatin1String("shortVersionString"))
      shortVersion = reader.readElementText();
    else if (reader.isStartElement() && reader.name() == QLatin1String("version"))
      version = reader.readElementText();
    else if (reader.isEndElement() && reader.name() == QLatin1String("item")) {
      // Both values are cleared after each item, so one that lacks an element does not take over
      // its predecessor's. A release with only a short version gives "1.1.0/".
      items << shortVersion + u'/' + version;
      shortVersion.clear();
      version.clear();
    }
  }
  // Broken XML gives a marker entry, so it cannot pass for a feed without items.
  return reader.hasError() ? QStringList{QStringLiteral("malformed")} : items;
}

} // namespace

class DevServiceUpdateFeedTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each platform has its feed: none set gives no items; the control API sets the releases.
  void feedPerPlatform() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const QString path = QStringLiteral("/v1/app/appcast.xml?platform=macos");
    DevService::Reply empty = svc.request("GET", path);
    QCOMPARE(empty.status, 200);
    QCOMPARE(itemsOf(empty.raw), QStringList());

    const json releases = json::array(
        {{{"version", "120"}, {"short_version", "1.2.0"}}, {{"short_version", "1.1.0"}}});
    QVERIFY(svc.request("POST", "/_control/appcast",
                        json{{"platform", "macos"}, {"releases", releases}})
                .ok());
    QCOMPARE(itemsOf(svc.request("GET", path).raw), (QStringList{"1.2.0/120", "1.1.0/"}));
    // The releases were posted for macos only, so the other feed must still be empty.
    QCOMPARE(itemsOf(svc.request("GET", "/v1/app/appcast.xml?platform=windows").raw),
             QStringList());
    // The platform is required when reading, and the list of releases when posting.
    QCOMPARE(svc.request("GET", "/v1/app/appcast.xml").status, 400);
    QCOMPARE(svc.request("POST", "/_control/appcast", json{{"platform", "macos"}}).status, 400);
  }
};

YORB_TEST(DevServiceUpdateFeedTest)
#include "DevServiceUpdateFeedTest.moc"
