/*
 * Checks how the HTTP settings are worked out: base URLs, region, locale header, bearer token and
 * final request URL. Nothing is sent, so no server or waiting is needed. Tables feed most tests,
 * with columns matched by name. Region endpoints and environment variables are shared by the whole
 * process, so tests that change them depend on their being put back. The last test covers how a
 * set of clients follows one base URL.
 */
#include "TestRegistry.h"

#include "core/http/AppRegion.h"
#include "core/http/AuthInterceptor.h"
#include "core/http/BoundHttpClients.h"
#include "core/http/HttpClient.h"
#include "core/http/LocaleHeader.h"

#include <QtTest/QtTest>

using namespace yorb::http;
using yorb::i18n::AppLocale;

namespace {

// Binding needs a gate; these tests never send.
class NoGate : public AuthGate {
public:
  yorb::core::Task<void> waitForAuthOperation() override { co_return; }
  yorb::core::Task<bool> ensureFreshToken() override { co_return true; }
  yorb::core::Task<yorb::http::TokenRefreshStatus> refreshTokenIfNeeded(bool) override {
    co_return yorb::http::TokenRefreshStatus::ready;
  }
  QString accessToken() const override { return {}; }
  void handleUnauthorized(const QString&) override {}
};

} // namespace

class HttpConfigTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QtTest calls this after each test function and each table row, failed ones included, so
  // endpoints set by regionUrl() do not reach the next one.
  void cleanup() { resetRegionEndpoints(); }

  void defaultBaseUrl_data() {
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << ""
                          << "http://127.0.0.1:27180/v1";
    QTest::newRow("blank") << " \t "
                           << "http://127.0.0.1:27180/v1";
    // Only the outer white space goes; the text itself is taken as it is.
    QTest::newRow("trimmed, not validated") << "  https://api.example/v1 \n"
                                            << "https://api.example/v1";
  }
  void defaultBaseUrl() {
    QFETCH(QString, build);
    QTEST(defaultApiBaseUrlFrom(build), "expected");
  }

  void regionUrl_data() {
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ends in /v1") << "https://cn.example/v1"
                                 << "https://cn.example/v1";
    // Already versioned, so it stays untouched with its last slash; joining with a path deals with
    // that slash, as resolveUrl() checks.
    QTest::newRow("ends in /v1/") << "https://cn.example/v1/"
                                  << "https://cn.example/v1/";
    QTest::newRow("no version") << "https://cn.example"
                                << "https://cn.example/v1";
    // The slash is not doubled when v1 is added.
    QTest::newRow("trailing slash") << "https://cn.example/"
                                    << "https://cn.example/v1";
  }
  void regionUrl() {
    QFETCH(QString, configured);
    // Only cn is replaced. The checks on global below therefore see its default, which also shows
    // that setting one region leaves the other alone.
    setRegionEndpoints(AppRegion::cn, {configured, QStringLiteral("wss://cn.example/ws")});
    QTEST(apiBaseUrlForRegion(AppRegion::cn), "expected");
    // The default configuration already ends in /v1 for both regions.
    QVERIFY(apiBaseUrlForRegion(AppRegion::global).startsWith(QLatin1String("https://")));
    QVERIFY(apiBaseUrlForRegion(AppRegion::global).endsWith(QLatin1String("/v1")));
  }

  void region_data() {
    // The marker is needed because an empty stored text is a case of its own in this table.
    QTest::addColumn<QString>("stored"); // "<none>": nothing stored
    QTest::addColumn<QString>("device"); // the system's locale name as the system gives it
    QTest::addColumn<int>("expected");
    const int cn = int(AppRegion::cn), global = int(AppRegion::global);
    QTest::newRow("stored cn") << "cn"
                               << "en_US" << cn;
    // A stored value that is not exactly "cn" means global without asking the device: zh_CN alone
    // would have given cn.
    QTest::newRow("stored CN is not cn") << "CN"
                                         << "zh_CN" << global;
    QTest::newRow("stored padded") << " cn"
                                   << "zh_CN" << global;
    QTest::newRow("stored global") << "global"
                                   << "zh_CN" << global;
    // Empty text counts as nothing stored, so the device decides.
    QTest::newRow("empty: device zh Hans") << ""
                                           << "zh_Hans" << cn;
    // Only what the name carries counts: no script or country is filled in.
    const struct {
      const char* name;
      int region;
    } devices[] = {{"zh_CN", cn},
                   {"zh_CN.UTF-8", cn},
                   {"zh-Hans-SG", cn},
                   {"zh_Hans_MY", cn},
                   {"zh_Hant_CN", cn},
                   {"zh_cn.gb18030", cn},
                   {"zh", global},
                   {"zh_SG", global},
                   {"zh_MY", global},
                   {"zh_TW", global},
                   {"zh_HK.UTF-8", global},
                   {"zh_Hant", global},
                   {"zh-Hant-TW", global},
                   {"en_US", global},
                   {"en_CN", global},
                   {"C", global},
                   {"", global}};
    for (const auto& d : devices)
      QTest::addRow("none: device %s", d.name) << "<none>" << d.name << d.region;
  }
  void region() {
    QFETCH(QString, stored);
    QFETCH(QString, device);
    const std::optional<QString> value =
        stored == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(stored);
    QFETCH(int, expected);
    QCOMPARE(int(appRegionFrom(value, device)), expected);
  }

  // The device's region comes from the locale name the environment gives, LC_ALL first.
  void deviceRegionReadsTheSystemName_data() {
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("expected");
    const int cn = int(AppRegion::cn), global = int(AppRegion::global);
    // Both other variables would give cn, so global can only come from LC_ALL.
    QTest::newRow("LC_ALL wins") << "zh_SG.UTF-8"
                                 << "zh_CN"
                                 << "zh_CN.UTF-8" << global;
    // An empty variable is skipped as if it were not set.
    QTest::newRow("then LC_MESSAGES") << ""
                                      << "zh_Hant_CN"
                                      << "en_US.UTF-8" << cn;
    QTest::newRow("then LANG") << ""
                               << ""
                               << "zh_CN.UTF-8" << cn;
  }
  void deviceRegionReadsTheSystemName() {
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const QString values[] = {lcAll, lcMessages, lang};
    // Stays empty for a variable that was not set, which differs from one set to empty text, so
    // that the restore can unset it again.
    std::optional<QByteArray> saved[3];
    for (int i = 0; i < 3; ++i) {
      if (qEnvironmentVariableIsSet(names[i])) saved[i] = qgetenv(names[i]);
      // All three are written, even with empty text, so that the values of the machine running the
      // test cannot decide the result.
      qputenv(names[i], values[i].toUtf8());
    }
    // The result is only stored here and compared after the restore: a failed QTEST returns at
    // once and would leave the changed environment behind.
    const AppRegion region = defaultRegionForDevice();
    for (int i = 0; i < 3; ++i)
      saved[i] ? qputenv(names[i], *saved[i]) : qunsetenv(names[i]);
    QTEST(int(region), "expected");
  }

  void regionNames() {
    QCOMPARE(yorb::core::enumName(AppRegion::cn), QStringLiteral("cn"));
    QCOMPARE(yorb::core::enumName(AppRegion::global), QStringLiteral("global"));
    QCOMPARE(parseAppRegion(QStringLiteral("cn")), AppRegion::cn);
    // A null string is no known name and gives global, like other unknown text.
    QCOMPARE(parseAppRegion(QString()), AppRegion::global);
  }

  void localeHeader_data() {
    QTest::addColumn<bool>("hasLocale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en US") << true << "en"
                           << "US"
                           << "en-US";
    QTest::newRow("ar") << true << "ar"
                        << ""
                        << "ar";
    QTest::newRow("no locale") << false << ""
                               << ""
                               << "zh-CN";
    // Without a language the country is not used either: the result is the whole default zh-CN,
    // not a mix with US.
    QTest::newRow("blank language") << true << " "
                                    << "US"
                                    << "zh-CN";
    QTest::newRow("padded") << true << " ja "
                            << " JP "
                            << "ja-JP";
    // Withdrawn codes are replaced by their successors: iw by he, and BU by MM.
    QTest::newRow("deprecated codes") << true << "iw"
                                      << "BU"
                                      << "he-MM";
  }
  void localeHeader() {
    QFETCH(bool, hasLocale);
    QFETCH(QString, language);
    QFETCH(QString, country);
    const auto locale =
        hasLocale ? std::optional<AppLocale>(AppLocale{language, country}) : std::nullopt;
    QTEST(localeHeaderValueFor(locale), "expected");
  }

  void bearerToken_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("token");
    QTest::newRow("plain") << QByteArray("Authorization") << QByteArray("Bearer abc") << "abc";
    // Neither the header name nor the scheme depends on letter case, and extra spaces around the
    // token are dropped.
    QTest::newRow("lower name, any case")
        << QByteArray("authorization") << QByteArray("  bEaReR   abc  ") << "abc";
    QTest::newRow("basic") << QByteArray("Authorization") << QByteArray("Basic abc") << "";
    // A scheme without a token gives empty text, just like another scheme or no header at all.
    QTest::newRow("bearer alone") << QByteArray("Authorization") << QByteArray("Bearer") << "";
    QTest::newRow("no header") << QByteArray("X-Other") << QByteArray("Bearer abc") << "";
  }
  void bearerToken() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    HttpHeaders headers;
    headers.set(name, value);
    QTEST(bearerTokenOf(headers), "token");
  }

  void resolveUrl_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("keeps /v1") << "http://h:1/v1"
                               << "/auth/refresh"
                               << "http://h:1/v1/auth/refresh";
    QTest::newRow("both slashes") << "http://h/v1/"
                                  << "/users"
                                  << "http://h/v1/users";
    QTest::newRow("no slash") << "http://h/v1"
                              << "users"
                              << "http://h/v1/users";
    // A full URL as the path is used alone and the base is ignored.
    QTest::newRow("absolute path") << "http://h/v1"
                                   << "https://o.example/x"
                                   << "https://o.example/x";
  }
  void resolveUrl() {
    QFETCH(QString, base);
    HttpClient client(HttpClientOptions::at(base));
    HttpRequestOptions options;
    QFETCH(QString, path);
    options.path = path;
    QTEST(client.resolveUrl(options).toString(), "expected");
  }

  void queryValuesStayData() {
    HttpClient client(HttpClientOptions::at(QStringLiteral("http://h/v1")));
    HttpRequestOptions options;
    options.path = QStringLiteral("/search?page=2");
    // Each of these characters has a meaning in a query. Left as it is, the & would start a second
    // parameter and the + could be read as a space.
    options.query = {{QStringLiteral("q"), QStringLiteral("a&b=c+d é")}};
    // FullyEncoded is needed to see what would be sent, as the default form decodes some
    // characters for display. The path's own page=2 stays in front, and é becomes its two UTF-8
    // bytes, %C3%A9.
    QCOMPARE(client.resolveUrl(options).toString(QUrl::FullyEncoded),
             QStringLiteral("http://h/v1/search?page=2&q=a%26b%3Dc%2Bd%20%C3%A9"));
  }

  void baseUrlNeedsHost() {
    HttpClient client(HttpClientOptions::at(QStringLiteral("http://h/v1")));
    QString error;
    // A bare path has no host to connect to. The refusal names the text and leaves the old URL in
    // force.
    QVERIFY(!client.setBaseUrl(QStringLiteral("/v1"), &error));
    QVERIFY(error.contains(QLatin1String("/v1")));
    QCOMPARE(client.baseUrl(), QStringLiteral("http://h/v1"));
    // Empty text is accepted, unlike a URL without a host, and clears the base URL.
    QVERIFY(client.setBaseUrl(QString()));
    QCOMPARE(client.baseUrl(), QString());
  }

  // Binding copies the base URL in force; every later change reaches the bound clients in order;
  // blank text changes nothing, and a URL without host is refused with an error.
  void boundClientsFollowBaseUrl() {
    NoGate gate;
    HttpClient own(HttpClientOptions::at(QStringLiteral("http://own.example/v1")));
    HttpClient early(HttpClientOptions::at(QStringLiteral("http://127.0.0.1:27180/v1")));
    HttpClient late;
    // Works with pointers to the gate and the clients, so it is declared after them and is
    // destroyed first.
    BoundHttpClients bound(&gate, &own);
    // The URL that early was built with is overwritten by the one of own, and one interceptor is
    // added.
    bound.bindHttpClient(&early);
    QCOMPARE(early.baseUrl(), QStringLiteral("http://own.example/v1"));
    QCOMPARE(early.interceptorCount(), 1);

    QVERIFY(bound.applyApiBaseUrl(QStringLiteral("  https://cn.example/v1 ")));
    // Bound after the change and without a URL of its own, this client must get the new one, not
    // the one own started with.
    bound.bindHttpClient(&late);
    bound.bindHttpClient(&early); // held once, but a second interceptor
    QCOMPARE(bound.clients(), (QList<HttpClient*>{&early, &late}));
    QCOMPARE(early.interceptorCount(), 2);
    for (HttpClient* c : {&own, &early, &late})
      QCOMPARE(c->baseUrl(), QStringLiteral("https://cn.example/v1"));

    // Reports success although nothing changes, whereas setBaseUrl() with empty text clears the
    // URL.
    QVERIFY(bound.applyApiBaseUrl(QStringLiteral(" \t")));
    QCOMPARE(late.baseUrl(), QStringLiteral("https://cn.example/v1"));

    QString error;
    QVERIFY(!bound.applyApiBaseUrl(QStringLiteral("no-host"), &error));
    QVERIFY(!error.isEmpty());
    // A refusal must leave all three clients as they were, not only some of them.
    for (HttpClient* c : {&own, &early, &late})
      QCOMPARE(c->baseUrl(), QStringLiteral("https://cn.example/v1"));
  }
};

YORB_TEST(HttpConfigTest)
#include "HttpConfigTest.moc"
