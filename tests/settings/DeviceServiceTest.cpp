// The device sessions client: how a reply and its entries are read, and the two requests against
// the local service (the list with this device flagged, the percent-encoded DELETE, the refused
// blank id).
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "settings/DeviceService.h"

#include <QTimeZone>
#include <QtTest/QtTest>

using namespace yorb;
using settings::DeviceService;
using settings::DeviceSession;
using Json = nlohmann::json;

namespace {

// Only the status code and the body are set. The default of 200 lets most callers vary the body
// alone, and the by-value parameter is moved into the response.
http::HttpResponse reply(Json body, int status = 200) {
  http::HttpResponse response;
  response.statusCode = status;
  response.data = std::move(body);
  return response;
}

} // namespace

// The two data-driven tests feed hand-made JSON straight to the reading functions;
// listsAndRemovesOnTheService is the one that needs a running service and a signed-in user.
class DeviceServiceTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each entry travels as serialised bytes and is parsed again in the test, so the column can be a
  // plain QByteArray. The rows vary the JSON type of `online` as well as its value.
  void readsEntriesLeniently_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("platformName");
    QTest::addColumn<bool>("seen");
    // A null `platform` leaves the key out instead of writing a JSON null, so the row without a
    // platform covers an absent key.
    const auto entry = [](Json online, Json platform, const char* lastSeen) {
      Json e{{"session_id", "s"}, {"online", std::move(online)}, {"last_seen_at", lastSeen}};
      if (!platform.is_null()) e["platform"] = std::move(platform);
      return QByteArray::fromStdString(e.dump());
    };
    const char* at = "2025-03-07T01:05:00Z";
    // Blanks and letter case around a textual `online` do not matter: " YES " reads as true.
    QTest::newRow("text yes, macOS") << entry(" YES ", "macOS", at) << true
                                     << i18n::tr(u"device_management_platform_macos") << true;
    QTest::newRow("number, android push")
        << entry(1, "Android_JPush", at) << true << i18n::tr(u"device_management_platform_android")
        << true;
    // A platform without a text of its own is shown as it was sent, but trimmed: " Tizen " becomes
    // "Tizen".
    QTest::newRow("true, unknown platform")
        << entry(true, " Tizen ", at) << true << QStringLiteral("Tizen") << true;
    // Three fallbacks in one row: the number 0 is offline, an absent platform gets the unknown
    // text, and a time that does not parse is shown as "--".
    QTest::newRow("zero, no platform, bad time")
        << entry(0, nullptr, "yesterday") << false << i18n::tr(u"common_unknown_error") << false;
    QTest::newRow("text no, web") << entry("no", "web", at) << false
                                  << i18n::tr(u"device_management_platform_web") << true;
  }
  void readsEntriesLeniently() {
    QFETCH(QByteArray, entry);
    QFETCH(bool, online);
    QFETCH(QString, platformName);
    QFETCH(bool, seen);
    const DeviceSession session = DeviceSession::fromJson(Json::parse(entry.toStdString()));
    QCOMPARE(session.online, online);
    QCOMPARE(settings::devicePlatformName(session.platform), platformName);
    // The expected text starts from 01:05 UTC and is converted to local time, so the test holds in
    // any zone; one hour east of UTC it reads 2025-03-07 02:05.
    const QString expected = seen ? QDateTime(QDate(2025, 3, 7), QTime(1, 5), QTimeZone::utc())
                                        .toLocalTime()
                                        .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                  : QStringLiteral("--");
    QCOMPARE(settings::formatDeviceTime(session.lastSeenAt), expected);
  }

  void readsListReplies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("error");
    const QString failed = i18n::tr(u"device_management_load_failed");
    const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
    // Four elements, two usable: the blank id and the bare number 3 are skipped without failing
    // the reply, which leaves "a" and "b" in their order.
    const Json items = Json::array(
        {Json{{"session_id", "a"}}, Json{{"session_id", " "}}, 3, Json{{"session_id", "b"}}});
    QTest::newRow("no code is success")
        << dump(Json{{"data", {{"items", items}}}}) << 200 << true
        << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QString();
    // A wrong type for `items` counts as an empty list, not as an error.
    QTest::newRow("items not a list")
        << dump(Json{{"code", 0}, {"data", {{"items", Json::object()}}}}) << 200 << true
        << QStringList{} << QString();
    // The code may come as text: "0" means success just like the number 0.
    QTest::newRow("no data") << dump(Json{{"code", "0"}}) << 200 << true << QStringList{}
                             << QString();
    // A non-zero code fails the reply even with HTTP status 200, and the trimmed `msg` becomes the
    // error.
    QTest::newRow("service refusal") << dump(Json{{"code", 500}, {"msg", " busy "}}) << 200 << false
                                     << QStringList{} << QStringLiteral("busy");
    QTest::newRow("blank msg") << dump(Json{{"code", 7}, {"msg", "  "}}) << 200 << false
                               << QStringList{} << failed;
    // Code 0 is not enough: a status of 204 still fails, with the general load text.
    QTest::newRow("not 200") << dump(Json{{"code", 0}}) << 204 << false << QStringList{} << failed;
    QTest::newRow("not an object")
        << dump(Json::array({1})) << 200 << false << QStringList{} << failed;
  }
  void readsListReplies() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, ok);
    QFETCH(QStringList, ids);
    QFETCH(QString, error);
    const settings::DeviceListResult result =
        DeviceService::readListReply(reply(Json::parse(body.toStdString()), status));
    QCOMPARE(result.ok, ok);
    QStringList got;
    for (const DeviceSession& s : result.sessions)
      got << s.sessionId;
    QCOMPARE(got, ids);
    QCOMPARE(result.error, error);
  }

  void listsAndRemovesOnTheService() {
    test::SignedInService env;
    QVERIFY(env.ready());
    DeviceService service;
    // The binder ties the client to the signed-in account; this comes before the first request.
    service.bindAuth(env.binder());
    auto listed = test::finish(service.listSessions());
    QVERIFY(listed && listed->ok);
    QCOMPARE(listed->sessions.size(), 3);
    QVERIFY(listed->sessions[0].current);
    QVERIFY(!listed->sessions[1].current);

    // Empties the request log, so that the listing above is not counted with the DELETE.
    env.clearRequests();
    // The outer blanks are trimmed and the inner one is encoded, so " tablet-android 2 " goes out
    // as tablet-android%202.
    auto removed = test::finish(service.removeSession(QStringLiteral(" tablet-android 2 ")));
    QVERIFY(removed && removed->success);
    const Json sent = env.service.requests();
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(QString::fromStdString(sent[0]["method"].get<std::string>()),
             QStringLiteral("DELETE"));
    QCOMPARE(QString::fromStdString(sent[0]["path"].get<std::string>()),
             QStringLiteral("/v1/devices/sessions/tablet-android%202"));

    // The service refuses the current device: its msg is the failure text.
    auto refused = test::finish(service.removeSession(QStringLiteral("desktop-this")));
    QVERIFY(refused && !refused->success);
    QCOMPARE(refused->httpStatus, 400);
    QCOMPARE(refused->message, QStringLiteral("cannot remove the current device"));

    env.clearRequests();
    // An id that is blank after trimming is refused locally. The result still carries code 10003
    // and status 400 like a service reply, while the request log stays empty.
    auto blank = test::finish(service.removeSession(QStringLiteral("  ")));
    QVERIFY(blank && !blank->success);
    QCOMPARE(blank->code, qint64(10003));
    QCOMPARE(blank->httpStatus, 400);
    QCOMPARE(blank->message, i18n::tr(u"device_management_remove_failed"));
    QCOMPARE(env.service.requests().size(), size_t(0));
  }
};

YORB_TEST(DeviceServiceTest)
#include "DeviceServiceTest.moc"
