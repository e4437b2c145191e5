/*
 * Tests the link check from two sides: the service alone, and the opener that asks it before a
 * link is launched. Requests go over HTTP to a local DevService, which can be told the verdict or
 * the failure to give and which records what it received, so the tests can tell a remembered
 * verdict from a new request. For the opener, a helper replaces the launcher and the warning
 * prompt with recorders. The opener finds the service through a registry, and each test builds its
 * own.
 */
#include "DevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/http/HttpClient.h"
#include "core/links/LinkOpener.h"
#include "core/links/LinkSafetyService.h"
#include "core/registry/ServiceRegistry.h"

#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using core::LinkSafetyService;
using core::LinkSafetyVerdict;
using core::LinkVerdictLevel;
using nlohmann::json;
using test::DevService;

// Needed so that the enum can be a column type and be fetched from a table.
Q_DECLARE_METATYPE(LinkVerdictLevel)

namespace {

QString loginToken(const DevService& svc) {
  const auto account = DevService::alice();
  // Signs in through the server's login route, so the token is one that this very server instance
  // has issued.
  const auto reply = svc.request("POST", QStringLiteral("/v1/auth/login"),
                                 json{{"account", account.username.toStdString()},
                                      {"password", account.password.toStdString()},
                                      {"device_id", "test-device"},
                                      {"platform", "linux"}});
  return QString::fromStdString(reply.data().value("access_token", ""));
}

// The service on the local stand-in, signed in unless told otherwise.
std::unique_ptr<LinkSafetyService> serviceFor(const DevService& svc, bool signedIn = true,
                                              int receiveTimeoutMs = 5000) {
  http::HttpClientOptions options = http::HttpClientOptions::at(svc.baseUrl().toString());
  options.connectTimeoutMs = 5000;
  // The tests with a delayed answer pass 400 ms here, well below the scripted 1500 ms, so the
  // limit is sure to be hit first.
  options.receiveTimeoutMs = receiveTimeoutMs;
  if (signedIn) options.headers.set("Authorization", "Bearer " + loginToken(svc).toUtf8());
  return std::make_unique<LinkSafetyService>(options);
}

// Counts what reached the server. An unchanged count after a check means the verdict came from
// memory.
int checkRequests(const DevService& svc) {
  return int(svc.requests("/link/check").size());
}

LinkSafetyVerdict checked(LinkSafetyService& service, const QString& link) {
  const std::optional<LinkSafetyVerdict> v = test::awaitTask(service.check(link));
  // The marker text keeps a check that never ended from comparing equal to cleanVerdict(), which a
  // bare clean level would not.
  return v.value_or(LinkSafetyVerdict{LinkVerdictLevel::clean, "<never ended>", {}, {}});
}

// The opener's result; false also when it never ended.
bool opens(const QString& link, core::ServiceRegistry& registry) {
  return test::awaitTask(core::openLinkWithSafetyCheck(link, &registry)).value_or(false);
}

// Puts recorders in place of the process-wide launcher and warning prompt for as long as the
// object lives. Both lambdas capture this, so it must not move, and two of them must not overlap:
// the later one takes over, and whichever ends first clears the hooks for both.
struct Opened {
  QList<QUrl> launched;
  QList<QPair<QString, LinkSafetyVerdict>> asked;
  bool answer = false;
  Opened() {
    core::setUrlLauncher([this](const QUrl& url) {
      launched << url;
      // Reports a successful launch; the opener's own result depends on it.
      return true;
    });
    core::setLinkSafetyWarningPresenter(
        [this](const QString& link, const LinkSafetyVerdict& verdict) -> core::Task<bool> {
          asked.append({link, verdict});
          // The answer is read when the prompt is shown, so a test may set it after construction,
          // up to the moment it opens the link.
          co_return answer;
        });
  }
  ~Opened() {
    // Without this reset the global hooks would go on calling into a destroyed object.
    core::setUrlLauncher({});
    core::setLinkSafetyWarningPresenter({});
  }
};

} // namespace

class LinkSafetyServiceTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void verdictFromJson_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<LinkVerdictLevel>("level");
    QTest::addColumn<QString>("host");
    // The verdict word is read without regard to case, as "Suspicious" in the next row shows
    // again.
    QTest::newRow("capitals") << QByteArray("{\"verdict\":\"MALICIOUS\"}") << true
                              << LinkVerdictLevel::malicious << "";
    QTest::newRow("suspicious") << QByteArray("{\"verdict\":\"Suspicious\",\"canonical_host\":"
                                              "\"evil.example\",\"reason\":\"r\"}")
                                << true << LinkVerdictLevel::suspicious << "evil.example";
    // A missing verdict and an unknown word both read as clean. A field of the wrong type further
    // down rejects the whole reply instead.
    QTest::newRow("empty") << QByteArray("{}") << true << LinkVerdictLevel::clean << "";
    QTest::newRow("unknown word") << QByteArray("{\"verdict\":\"weird\"}") << true
                                  << LinkVerdictLevel::clean << "";
    // Null counts as an absent host, whereas the list two rows below is a type error.
    QTest::newRow("null host") << QByteArray("{\"canonical_host\":null}") << true
                               << LinkVerdictLevel::clean << "";
    QTest::newRow("number verdict")
        << QByteArray("{\"verdict\":2}") << false << LinkVerdictLevel::clean << "";
    QTest::newRow("list host") << QByteArray("{\"canonical_host\":[]}") << false
                               << LinkVerdictLevel::clean << "";
    QTest::newRow("no object") << QByteArray("\"clean\"") << false << LinkVerdictLevel::clean << "";
  }
  void verdictFromJson() {
    QFETCH(QByteArray, body);
    QFETCH(bool, reads);
    QFETCH(LinkVerdictLevel, level);
    QFETCH(QString, host);
    const auto v = LinkSafetyVerdict::fromJson(json::parse(body.toStdString()));
    QCOMPARE(v.has_value(), reads);
    // Rows that must be rejected end here, since there is no verdict left to look into.
    if (!v) return;
    QCOMPARE(v->level, level);
    QCOMPARE(v->canonicalHost, host);
  }

  void blankLinksAskNobody() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    auto service = serviceFor(svc);
    // The link is blank once trimmed, so the service answers without sending a request.
    QCOMPARE(checked(*service, QStringLiteral(" \t ")), LinkSafetyVerdict::cleanVerdict());
    QCOMPARE(checkRequests(svc), 0);
  }

  void verdictsAreRememberedAndAskedOnce() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    QVERIFY(svc.request("POST", "/_control/link/verdicts",
                        json{{"url", "https://bad.example/x"},
                             {"verdict", "MALICIOUS"},
                             {"canonical_host", "bad.example"}})
                .ok());
    auto service = serviceFor(svc);
    // The blanks are cut off before the link is sent and remembered. That is why the same link
    // without them is found in memory further down.
    const LinkSafetyVerdict first = checked(*service, QStringLiteral(" https://bad.example/x "));
    QCOMPARE(first.level, LinkVerdictLevel::malicious);
    QCOMPARE(first.canonicalHost, QStringLiteral("bad.example"));
    QCOMPARE(checked(*service, QStringLiteral("https://ok.example/")).level,
             LinkVerdictLevel::clean);
    QCOMPARE(checked(*service, QStringLiteral("https://bad.example/x")), first);
    // Three checks made two requests; the repeated link was answered from memory.
    QCOMPARE(checkRequests(svc), 2);
    const json sent = svc.requests("/link/check").front().at("body");
    // A single link still travels as a list under "urls", in its trimmed form.
    QCOMPARE(sent, json({{"urls", {"https://bad.example/x"}}}));
    // The hit became the most recent.
    QCOMPARE(service->cachedLinks(), (QStringList{"https://ok.example/", "https://bad.example/x"}));
  }

  void theLeastRecentlyUsedVerdictGoesFirst() {
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    auto service = serviceFor(svc);
    // Fills the memory up to its limit without a request, so the count of requests below starts at
    // 0.
    for (int i = 0; i < LinkSafetyService::kMaxCachedVerdicts; ++i)
      service->rememberVerdict(QStringLiteral("https://e.example/%1").arg(i),
                               LinkSafetyVerdict::cleanVerdict());
    // The order was 0, 1, 2 and so on; after this hit it is 1, 2, up to the last filled link, then
    // 0.
    checked(*service, QStringLiteral("https://e.example/0")); // a hit: now the most recent
    QCOMPARE(checkRequests(svc), 0);
    checked(*service, QStringLiteral("https://new.example/"));
    QCOMPARE(checkRequests(svc), 1);
    const QStringList links = service->cachedLinks();
    // The new link made one too many, and one entry left, so the size is back at the limit.
    QCOMPARE(links.size(), LinkSafetyService::kMaxCachedVerdicts);
    // Link 1 was the oldest after the hit on 0. If only the order of insertion counted, 0 would
    // have gone instead.
    QVERIFY(!links.contains(QStringLiteral("https://e.example/1")));
    QCOMPARE(links.first(), QStringLiteral("https://e.example/2"));
    QCOMPARE(links.mid(links.size() - 2),
             (QStringList{"https://e.example/0", "https://new.example/"}));
  }

  void failuresAndOtherShapes_data() {
    QTest::addColumn<QByteArray>("failure"); // the scripted failure of the next check
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<LinkVerdictLevel>("level");
    QTest::addColumn<QString>("reason");
    // A readable reply that carries no verdict counts as clean. This differs from the rows below,
    // where the reply cannot be read or never comes.
    QTest::newRow("no results") << QByteArray("{\"body\":{\"data\":{\"results\":[]}}}") << true
                                << LinkVerdictLevel::clean << "";
    QTest::newRow("no data") << QByteArray("{\"body\":{\"code\":0}}") << true
                             << LinkVerdictLevel::clean << "";
    // A check that fails must not pass for a clean one: it gives suspicious with the reason
    // "network", which leads the opener to ask the user.
    QTest::newRow("not json") << QByteArray("{\"body\":\"<html>\"}") << true
                              << LinkVerdictLevel::suspicious << "network";
    QTest::newRow("verdict not text")
        << QByteArray("{\"body\":{\"data\":{\"results\":[{\"verdict\":1}]}}}") << true
        << LinkVerdictLevel::suspicious << "network";
    QTest::newRow("server error") << QByteArray("{\"status\":500}") << true
                                  << LinkVerdictLevel::suspicious << "network";
    // The answer is held back for 1500 ms while the service waits 400 ms.
    QTest::newRow("time-out") << QByteArray("{\"delay_ms\":1500}") << true
                              << LinkVerdictLevel::suspicious << "network";
    // Without a login the outcome is clean and carries no reason, so a signed-out user gets no
    // warning on every link.
    QTest::newRow("signed out") << QByteArray() << false << LinkVerdictLevel::clean << "";
  }
  void failuresAndOtherShapes() {
    QFETCH(QByteArray, failure);
    QFETCH(bool, signedIn);
    QFETCH(LinkVerdictLevel, level);
    QFETCH(QString, reason);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    // The failure is tied to the path of the check, because serviceFor sends a login request
    // before the check is made.
    if (!failure.isEmpty())
      QVERIFY(svc.failNext(QStringLiteral("/link/check"), json::parse(failure.toStdString())));
    auto service = serviceFor(svc, signedIn, 400);
    const LinkSafetyVerdict v = checked(*service, QStringLiteral("https://x.example/"));
    QCOMPARE(v.level, level);
    QCOMPARE(v.reason, reason);
    QVERIFY(service->cachedLinks().isEmpty()); // nothing remembered: asked again next time
  }

  void openingGoesThroughOneAllowList_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("launched");
    QTest::newRow("blank") << "   " << false << "";
    QTest::newRow("mailto") << "mailto:a@b.example" << true << "mailto:a@b.example";
    // The blanks are removed before the scheme is examined, and the launcher gets the trimmed
    // link.
    QTest::newRow("tel") << " tel:+4912345 " << true << "tel:+4912345";
    QTest::newRow("yorb") << "yorb://open/session?cwd=/tmp" << true
                          << "yorb://open/session?cwd=/tmp";
    // Schemes outside the list are refused outright, without a prompt, and so is text with no
    // scheme at all.
    QTest::newRow("file") << "file:///etc/passwd" << false << "";
    QTest::newRow("script") << "javascript:alert(1)" << false << "";
    QTest::newRow("no scheme") << "example.com" << false << "";
    QTest::newRow("unparsable") << "http://exa mple.com:x" << false << "";
  }
  void openingGoesThroughOneAllowList() {
    QFETCH(QString, link);
    QFETCH(bool, result);
    QFETCH(QString, launched);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    core::ServiceRegistry registry;
    // The registry takes a raw pointer, so the unique_ptr has to let go of the service here;
    // otherwise it would delete the service at the end of this statement.
    registry.put<LinkSafetyService>(serviceFor(svc).release());
    Opened opened;
    QCOMPARE(opens(link, registry), result);
    QCOMPARE(opened.launched.size(), launched.isEmpty() ? 0 : 1);
    // front() needs a non-empty list; the size check above has already left the function if
    // nothing was launched.
    if (!launched.isEmpty()) QCOMPARE(opened.launched.front().toString(), launched);
    QCOMPARE(checkRequests(svc), 0); // none of these is a web link
    QVERIFY(opened.asked.isEmpty());
  }

  void webLinksFollowTheVerdict_data() {
    QTest::addColumn<QString>("verdict"); // scripted; empty: a time-out
    QTest::addColumn<bool>("answer");     // the user's answer when asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("opened");
    QTest::newRow("clean") << "clean" << false << false << true;
    // The answer is set to true to show that it plays no part: a malicious link is refused and the
    // user is never asked.
    QTest::newRow("malicious") << "malicious" << true << false << false;
    QTest::newRow("suspicious, back") << "suspicious" << false << true << false;
    QTest::newRow("suspicious, proceed") << "suspicious" << true << true << true;
    // A check that times out is treated like a suspicious verdict, so the user decides. Answering
    // no keeps the link closed.
    QTest::newRow("time-out, back") << "" << false << true << false;
  }
  void webLinksFollowTheVerdict() {
    QFETCH(QString, verdict);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, opened);
    DevService svc;
    QVERIFY2(svc.isRunning(), qPrintable(svc.errorString()));
    const QString link = QStringLiteral("https://site.example/page");
    // An empty verdict scripts a delayed reply in place of a verdict; the 400 ms limit given to
    // the service below turns it into a time-out.
    if (verdict.isEmpty())
      QVERIFY(svc.failNext(QStringLiteral("/link/check"), json{{"delay_ms", 1500}}));
    else
      QVERIFY(svc.request("POST", "/_control/link/verdicts",
                          json{{"url", link.toStdString()}, {"verdict", verdict.toStdString()}})
                  .ok());
    core::ServiceRegistry registry;
    registry.put<LinkSafetyService>(serviceFor(svc, true, 400).release());
    Opened state;
    // Set before the link is opened, since the prompt returns whatever the field holds at that
    // moment.
    state.answer = answer;
    QCOMPARE(opens(link, registry), opened);
    QCOMPARE(state.asked.size(), asked ? 1 : 0);
    if (asked) {
      QCOMPARE(state.asked.front().first, link);
      // Suspicious is the only level that leads to a prompt, and a time-out arrives with that
      // level too.
      QCOMPARE(state.asked.front().second.level, LinkVerdictLevel::suspicious);
      if (verdict.isEmpty())
        QCOMPARE(state.asked.front().second, LinkSafetyVerdict::networkFailure());
    }
    QCOMPARE(state.launched.size(), opened ? 1 : 0);
  }

  // Before the service is registered, web links open without a check.
  void withoutTheServiceNothingIsChecked() {
    core::ServiceRegistry registry;
    Opened state;
    // The registry is empty and no local server runs. The link must reach the launcher without any
    // verdict to wait for.
    QVERIFY(opens(QStringLiteral("http://plain.example/"), registry));
    QCOMPARE(state.launched.size(), 1);
  }
};

YORB_TEST(LinkSafetyServiceTest)
#include "LinkSafetyServiceTest.moc"
