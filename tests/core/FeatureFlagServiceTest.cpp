#include "DevService.h"
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/flags/FeatureFlagService.h"
#include "core/prefs/Preferences.h"

#include <QtTest/QtTest>

using namespace yorb::core;
using yorb::test::DevService;
using yorb::test::FakeTimerSource;
using Json = nlohmann::json;

namespace {

// Puts different flags in the general list and in the first account's list, so an answer shows
// which of the two it came from.
QByteArray seedWithFeatures() {
  Json seed = Json::parse(DevService::defaultSeed().toStdString());
  seed["features"] = Json::array({"auth_register"});
  seed["accounts"][0]["features"] = Json::array({"voice_call"});
  return QByteArray::fromStdString(seed.dump());
}

std::shared_ptr<Preferences> store() {
  return Preferences::open(Preferences::Scope::profile).store;
}

} // namespace

class FeatureFlagServiceTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<FakeTimerSource> clock_;
  // The session holds a bindable to this property, so it is declared before flags_ and thus
  // destroyed after it.
  QProperty<bool> signedIn_{false};
  std::unique_ptr<FeatureFlagService> flags_;

  // Starts the service against the stand-in, as its registration does.
  void start() {
    flags_ = std::make_unique<FeatureFlagService>();
    // Set before init(), so that a retry scheduled by the first fetch already runs on the fake
    // clock.
    flags_->setTimerSource(clock_.get());
    FeatureFlagService::Session session;
    const QString base = svc_->baseUrl().toString();
    session.bindHttpClient = [base](yorb::http::HttpClient* client) { client->setBaseUrl(base); };
    session.isLoggedIn = QBindable<bool>(&signedIn_);
    QVERIFY(yorb::test::awaitDone(flags_->init(std::move(session))));
  }
  int requests(const char* path) const { return int(svc_->requests(path).size()); }

private Q_SLOTS:
  // Must run before the first store() call, so that the profile's settings are placed in the
  // temporary directory and not in the user's own.
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  void init() {
    clock_ = std::make_unique<FakeTimerSource>();
    svc_ = std::make_unique<DevService>(seedWithFeatures());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    // The data directory is shared by all tests here, so a list cached by an earlier one has to be
    // removed.
    store()->remove(kFeatureFlagsCacheKey);
    signedIn_ = false;
  }
  void cleanup() {
    // The service goes first because it was given a plain pointer to the clock.
    flags_.reset();
    clock_.reset();
  }

  // The cached list applies before the first fetch answers; the fetched one then replaces it and
  // becomes the cache.
  void cachedListFirstThenFetched() {
    // The number 7 is there on purpose: an entry that is not a string is kept as its text, "7".
    store()->setString(kFeatureFlagsCacheKey, "[\"region_select\",7]");
    start();
    QVERIFY(flags_->loaded());
    QCOMPARE(flags_->features(), (QStringList{"region_select", "7"}));
    QVERIFY(flags_->isEnabled(u"region_select"));
    QTRY_VERIFY_WITH_TIMEOUT(flags_->isEnabled(u"auth_register"), 5000);
    // The fetched list replaces the cached one and is not merged with it.
    QVERIFY(!flags_->isEnabled(u"region_select"));
    QCOMPARE(requests("/features"), 1);
    QCOMPARE(store()->getString(kFeatureFlagsCacheKey),
             std::optional<QString>("[\"auth_register\"]"));
  }

  void cacheThatIsNotJsonLoadsEmpty() {
    store()->setString(kFeatureFlagsCacheKey, "{not json");
    // A refused fetch cannot fill the list, so the empty result below comes from the unreadable
    // cache.
    svc_->failNext("/features", Json{{"status", 200}, {"code", 10001}});
    start();
    QVERIFY(flags_->loaded());
    QVERIFY(flags_->features().isEmpty());
  }

  // A failed request is retried after 2 s, then 4 s; the third answer applies.
  void failuresAreRetriedWithBackoff() {
    QVERIFY(svc_->failNext("/features", Json{{"status", 500}, {"count", 2}}));
    start();
    // Waits for the retry timer as well as the request. Advancing the clock before the timer is
    // set would not count towards its delay.
    QTRY_COMPARE_WITH_TIMEOUT(clock_->pending() > 0 && requests("/features") == 1, true, 5000);
    // One millisecond short of 2 s, so no retry may go out. The real wait that follows gives a
    // premature request time to reach the server.
    clock_->advance(1999);
    QTest::qWait(50);
    QCOMPARE(requests("/features"), 1);
    clock_->advance(1);
    QTRY_COMPARE_WITH_TIMEOUT(requests("/features"), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(clock_->pending() > 0, 5000);
    // The second delay is counted from the second failure: 3999 ms is still too early, and one
    // more reaches 4 s.
    clock_->advance(3999);
    QTest::qWait(50);
    QCOMPARE(requests("/features"), 2);
    QVERIFY(flags_->features().isEmpty());
    clock_->advance(1);
    QTRY_VERIFY_WITH_TIMEOUT(flags_->isEnabled(u"auth_register"), 5000);
    QCOMPARE(requests("/features"), 3);
  }

  // A refusal in the envelope changes nothing and is not retried.
  void refusalIsFinal() {
    store()->setString(kFeatureFlagsCacheKey, "[\"region_select\"]");
    QVERIFY(svc_->failNext("/features", Json{{"status", 200}, {"code", 10001}}));
    start();
    QTRY_COMPARE_WITH_TIMEOUT(requests("/features"), 1, 5000);
    QTest::qWait(100);
    // Far beyond the 2 s and 4 s delays, so a retry that had been scheduled would fire here.
    clock_->advance(60000);
    QTest::qWait(100);
    QCOMPARE(requests("/features"), 1);
    QCOMPARE(flags_->features(), QStringList{"region_select"});
  }

  // Signed in, the user's list is asked for; every change of the flag asks again.
  void pathFollowsSignIn() {
    // Set before start(), so the very first request already goes to the user's path and the
    // general one stays at 0.
    signedIn_ = true;
    start();
    QTRY_COMPARE_WITH_TIMEOUT(requests("/users/features"), 1, 5000);
    QCOMPARE(requests("/features"), 0);
    // Writing the property is enough to cause the new fetch; the service is not called.
    signedIn_ = false;
    QTRY_COMPARE_WITH_TIMEOUT(requests("/features"), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(flags_->isEnabled(u"auth_register"), 5000);
  }
};

YORB_TEST(FeatureFlagServiceTest)
#include "FeatureFlagServiceTest.moc"
