// Confirming another device's QR sign-in from here, against the local service: the login link
// and its region, the scan and the answer, and what the user is told.
#include "DevService.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "auth/QrLoginService.h"
#include "conversations/QrLoginScanHandler.h"
#include "conversations/QrScanActions.h"
#include "core/http/AppRegion.h"
#include "core/i18n/Translations.h"
#include "core/links/DeepLinkService.h"
#include "core/registry/ServiceRegistry.h"

#include <QUrlQuery>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::conversations;
using test::DevService;
using Json = nlohmann::json;

// Each test talks to its own signed-in local service. The handler reaches the fixture through
// callbacks that read signedIn_, restBase_ and answer_ when called, so a test can change these
// after init() and before the scan.
class QrLoginScanTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::SignedInService> svc_;
  std::unique_ptr<auth::QrLoginService> qr_;
  std::unique_ptr<QrLoginScanHandler> handler_;
  bool signedIn_ = true;
  QString restBase_;
  // What the prompt returns: true confirms, false rejects, and no value means the dialog was
  // closed without an answer.
  std::optional<bool> answer_;
  int asked_ = 0;

  // A new login code of the service, as its panel shows it; `region` replaces its "rg".
  QString newLoginCode(const std::optional<QString>& region = std::nullopt) {
    const auto created = svc_->service.request("POST", QStringLiteral("/v1/auth/qr/create"));
    QUrl link(QString::fromStdString(created.data().value("qr_text", "")));
    // The old "rg" is removed first, as adding alone would leave two of them in the link.
    if (region) {
      QUrlQuery query(link);
      query.removeAllQueryItems(QStringLiteral("rg"));
      query.addQueryItem(QStringLiteral("rg"), *region);
      link.setQuery(query);
    }
    pollToken_ = QString::fromStdString(created.data().value("poll_token", ""));
    return link.toString();
  }
  // Belongs to the code made last. Asking statusOf() about an older link would pair its sid with
  // the wrong token.
  QString pollToken_;

  // Asks the service the way the waiting device would, with the sid from the link and the kept
  // poll token. A reply without a status gives an empty string.
  std::string statusOf(const QString& link) {
    const QString sid = QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("sid"));
    return svc_->service
        .request(
            "GET",
            QStringLiteral("/v1/auth/qr/status?session_id=%1&poll_token=%2").arg(sid, pollToken_))
        .data()
        .value("status", "");
  }

  // Takes the place of the confirm dialog. The counter shows whether the handler asked at all,
  // even where the answer is empty.
  core::Task<std::optional<bool>> ask() {
    ++asked_;
    co_return answer_;
  }

private Q_SLOTS:
  void initTestCase() {
    // The angle brackets tell translated texts from a message passed on from the service, such as
    // "busy" in failuresAreTold().
    i18n::setTranslationTable({{"auth_error_unauthorized", "<unauthorized>"},
                               {"conversations_scan_invalid_qr", "<invalid>"},
                               {"login_qr_scan_failed", "<scan failed>"},
                               {"login_qr_scan_invalid_hint", "<expired>"},
                               {"login_qr_confirm_failed", "<confirm failed>"},
                               {"login_qr_confirm_success", "<confirmed>"},
                               {"login_qr_reject_success", "<rejected>"},
                               {"login_qr_scan_region_mismatch", "<other region: @region at @url>"},
                               {"region_cn", "China"},
                               {"region_global", "Global"}});
  }
  void init() {
    // The region endpoints are global to the process and some tests change them, so they are reset
    // both before and after each test.
    http::resetRegionEndpoints();
    svc_ = std::make_unique<test::SignedInService>();
    QVERIFY(svc_->ready());
    qr_ = std::make_unique<auth::QrLoginService>();
    qr_->init(svc_->binder());
    signedIn_ = true;
    // By default the handler's base is the local service itself; otherRegionIsRefusedLocally()
    // later registers this same address as the cn one.
    restBase_ = svc_->service.baseUrl().toString();
    answer_ = true;
    asked_ = 0;
    QrLoginScanHandler::Session session;
    session.isLoggedIn = [this] { return signedIn_; };
    session.restBaseUrl = [this] { return restBase_; };
    // The handler gets a bare pointer to the login service and does not own it, which is why
    // cleanup() drops the handler first.
    handler_ = std::make_unique<QrLoginScanHandler>(qr_.get(), std::move(session));
    handler_->setConfirmPrompt([this] { return ask(); });
  }
  void cleanup() {
    handler_.reset();
    qr_.reset();
    svc_.reset();
    http::resetRegionEndpoints();
  }

  void loginLinks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("login");
    // Scheme and host match in any case. The rows below show that the path must match exactly, so
    // one extra slash is enough to refuse a link.
    QTest::newRow("upper-case scheme and host") << "YORB://AUTH/qr-login?sid=a&qt=b" << true;
    QTest::newRow("blank around") << "  yorb://auth/qr-login?sid=a&qt=b&rg=cn " << true;
    QTest::newRow("extra slash") << "yorb://auth/qr-login/?sid=a&qt=b" << false;
    QTest::newRow("no qt") << "yorb://auth/qr-login?sid=a" << false;
    // %20 is decoded before the check, so this sid is blank and counts as missing.
    QTest::newRow("blank sid") << "yorb://auth/qr-login?sid=%20&qt=b" << false;
    QTest::newRow("other host") << "yorb://share/qr-login?sid=a&qt=b" << false;
    QTest::newRow("https") << "https://auth/qr-login?sid=a&qt=b" << false;
  }
  void loginLinks() {
    QFETCH(QString, text);
    QTEST(isQrLoginLink(text), "login");
  }

  void linkRegions() {
    // The value is decoded, trimmed and compared without regard to case: "%20CN%20" becomes cn.
    QCOMPARE(qrLoginLinkRegion("yorb://auth/qr-login?sid=a&qt=b&rg=%20CN%20"),
             std::optional(http::AppRegion::cn));
    // A region that is present but not known, here eu, counts as global.
    QCOMPARE(qrLoginLinkRegion("yorb://auth/qr-login?sid=a&qt=b&rg=eu"),
             std::optional(http::AppRegion::global));
    // A missing or blank region gives no value, which must stay different from global: an unnamed
    // region is no mismatch.
    QVERIFY(!qrLoginLinkRegion("yorb://auth/qr-login?sid=a&qt=b"));
    QVERIFY(!qrLoginLinkRegion("yorb://auth/qr-login?sid=a&qt=b&rg=%20"));
  }

  // The region of the application's base: by host; both regions on one host name none.
  void baseUrlRegions() {
    http::setRegionEndpoints(http::AppRegion::cn, {"https://API.cn.example/v1", {}});
    http::setRegionEndpoints(http::AppRegion::global, {"https://api.global.example/v1", {}});
    // The host alone decides: its case differs from the registered one and the port 8443 is extra,
    // yet it is still cn.
    QCOMPARE(regionOfBaseUrl("https://api.cn.example:8443/v1"), std::optional(http::AppRegion::cn));
    QCOMPARE(regionOfBaseUrl("https://api.global.example/v1"),
             std::optional(http::AppRegion::global));
    QVERIFY(!regionOfBaseUrl("https://elsewhere.example/v1"));
    // Now both regions share one host, so the same address that named cn before can no longer tell
    // them apart.
    http::setRegionEndpoints(http::AppRegion::global, {"https://api.cn.example/v1", {}});
    QVERIFY(!regionOfBaseUrl("https://api.cn.example/v1"));
  }

  // The whole road: the panel's code scanned here, confirmed, and the other device may sign in.
  void confirmLetsTheOtherDeviceIn_data() {
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("status");
    QTest::newRow("confirm") << true << "<confirmed>"
                             << "confirmed";
    QTest::newRow("reject") << false << "<rejected>"
                            << "canceled";
  }
  void confirmLetsTheOtherDeviceIn() {
    QFETCH(bool, approve);
    answer_ = approve;
    test::ToastCapture toasts;
    const QString link = newLoginCode();
    // finish() runs the task to its end and gives no value if it did not end, so the next line
    // checks for a value before reading it.
    const auto handled = test::finish(handler_->handleScannedLogin(link));
    QVERIFY(handled && *handled);
    QCOMPARE(asked_, 1);
    const Json scans = svc_->requests(QStringLiteral("/auth/qr/scan"));
    QCOMPARE(scans.size(), std::size_t(1));
    // The service gets the scanned text as a whole, not just the sid and qt taken from it.
    QCOMPARE(scans[0]["body"].value("raw_payload", ""), link.toStdString());
    const Json answers = svc_->requests(QStringLiteral("/auth/qr/confirm"));
    QCOMPARE(answers.size(), std::size_t(1));
    // A rejection is sent too, as approve false, so the waiting device learns of it; only a closed
    // dialog sends nothing.
    QCOMPARE(answers[0]["body"]["approve"], Json(approve));
    QCOMPARE(toasts.size(), 1);
    QTEST(toasts[0][0].toString(), "toast");
    // The second toast value is false here and true in failuresAreTold(): a rejection is a normal
    // outcome, not an error.
    QCOMPARE(toasts[0][1].toBool(), false);
    QFETCH(QString, status);
    // The last word comes from the service: the status seen by the waiting device has to follow
    // the answer.
    QCOMPARE(statusOf(link), status.toStdString());
  }

  // Closing the dialog from outside answers nothing: the code runs out on its own.
  void dismissedDialogSendsNothing() {
    answer_.reset();
    test::ToastCapture toasts;
    const QString link = newLoginCode();
    QVERIFY(*test::finish(handler_->handleScannedLogin(link)));
    QCOMPARE(asked_, 1);
    QCOMPARE(svc_->requests(QStringLiteral("/auth/qr/confirm")).size(), std::size_t(0));
    QCOMPARE(toasts.size(), 0);
    // The scan goes out before the user is asked, so the code is already "scanned" even though no
    // answer followed.
    QCOMPARE(statusOf(link), std::string("scanned"));
  }

  void failuresAreTold_data() {
    QTest::addColumn<Json>("failure"); // scripted for the scan; null: none
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("toast");
    // No failure is scripted in this row, so the text comes from signedIn_ being false.
    QTest::newRow("signed out") << Json() << false << "<unauthorized>";
    // A success code is not enough: without data there is nothing to confirm, so this counts as a
    // failed scan.
    QTest::newRow("code 0 without data")
        << Json{{"status", 200}, {"body", "{\"code\":0}"}} << true << "<scan failed>";
    // Code 10004 has a text of its own, which replaces the service's "gone".
    QTest::newRow("expired") << Json{{"status", 400}, {"code", 10004}, {"msg", "gone"}} << true
                             << "<expired>";
    // Code 10020 has no such text, so the service's own message is shown; the next row has no
    // message either and falls back to the general text.
    QTest::newRow("service message")
        << Json{{"status", 400}, {"code", 10020}, {"msg", "busy"}} << true << "busy";
    QTest::newRow("server error without body")
        << Json{{"status", 500}, {"body", ""}} << true << "<scan failed>";
  }
  void failuresAreTold() {
    QFETCH(Json, failure);
    QFETCH(bool, signedIn);
    signedIn_ = signedIn;
    // The scripted failure is tied to the scan path, so creating the login code below still works.
    if (!failure.is_null())
      QVERIFY(svc_->service.failNext(QStringLiteral("/auth/qr/scan"), failure));
    test::ToastCapture toasts;
    QVERIFY(*test::finish(handler_->handleScannedLogin(newLoginCode())));
    // The user is not asked about a code whose scan failed, and so no answer may reach the
    // service.
    QCOMPARE(asked_, 0);
    QCOMPARE(svc_->requests(QStringLiteral("/auth/qr/confirm")).size(), std::size_t(0));
    QCOMPARE(toasts.size(), 1);
    QTEST(toasts[0][0].toString(), "toast");
    QCOMPARE(toasts[0][1].toBool(), true);
  }

  // On the cn base a code of the other region is refused here, without asking the service.
  void otherRegionIsRefusedLocally() {
    // Registering the local address as cn makes regionOfBaseUrl() name cn for it, while the link
    // says global.
    http::setRegionEndpoints(http::AppRegion::cn, {restBase_, QString()});
    test::ToastCapture toasts;
    const QString link = newLoginCode(QStringLiteral("global"));
    QVERIFY(*test::finish(handler_->handleScannedLogin(link)));
    QCOMPARE(svc_->requests(QStringLiteral("/auth/qr/scan")).size(), std::size_t(0));
    QCOMPARE(toasts.size(), 1);
    // The text names the region of the application's base, China, and not that of the scanned
    // code.
    QCOMPARE(toasts[0][0].toString(),
             QStringLiteral("<other region: China at http://127.0.0.1:%1/>")
                 .arg(svc_->service.baseUrl().port()));
  }

  // A base of neither region passes the local check; the service's 10011 names global.
  void serviceRefusesOtherRegion() {
    // The address is set so that the expected text is known. It is shown without its path: "/v1"
    // does not appear in the toast.
    http::setRegionEndpoints(http::AppRegion::global, {"https://api.global.example/v1", {}});
    test::ToastCapture toasts;
    QVERIFY(*test::finish(handler_->handleScannedLogin(newLoginCode(QStringLiteral("global")))));
    // One scan request went out, so the refusal came from the service and not from the local
    // check.
    QCOMPARE(svc_->requests(QStringLiteral("/auth/qr/scan")).size(), std::size_t(1));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(),
             QStringLiteral("<other region: Global at https://api.global.example/>"));
  }

  // Without a login handler (its service not started yet) a login code goes to the share links,
  // which call it invalid.
  void withoutQrLoginServiceALoginCodeIsInvalid() {
    // A registry of its own, into which no login service is put. The fixture's qr_ and handler_
    // exist but cannot be found through it.
    core::ServiceRegistry registry;
    auto* links = registry.put<core::DeepLinkService>(new core::DeepLinkService);
    QVERIFY(test::finish(links->init()));
    QrScanActions actions(registry);
    test::ToastCapture toasts;
    // The code is a real one, fresh from the service, so the invalid text is due to the missing
    // login service and not to a bad link.
    QVERIFY(test::finish(actions.dispatchScannedText(newLoginCode())));
    QCOMPARE(svc_->requests(QStringLiteral("/auth/qr/scan")).size(), std::size_t(0));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), QStringLiteral("<invalid>"));
  }
};

YORB_TEST(QrLoginScanTest)
#include "QrLoginScanTest.moc"
