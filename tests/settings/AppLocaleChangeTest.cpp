/*
 * Drives a language change from the call to its outcome: the current locale, the code saved in the
 * device preferences, and the PUT body that the development service recorded. Each test starts
 * from en_US with a fresh service, a signed-in user and a settings service, joined to the locale
 * code by a sync hook that init installs and cleanup clears. The hook asks whether a user is
 * signed in and then sends the tag, so a test steers the result by flipping that flag or by making
 * the next PUT fail. Table rows supply the locales and the expected texts.
 */
#include "DevService.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/LocalePreferences.h"
#include "core/i18n/SupportedLanguages.h"
#include "core/prefs/Preferences.h"
#include "settings/UserSettingsService.h"

#include <QtTest/QtTest>

using namespace yorb::i18n;
using yorb::settings::UserSettingsService;
using yorb::test::DevService;
using yorb::test::finish;
using Json = nlohmann::json;

// QTest::addColumn and QFETCH pass values through QVariant, which needs both types registered, the
// optional one separately.
Q_DECLARE_METATYPE(yorb::i18n::AppLocale)
Q_DECLARE_METATYPE(std::optional<yorb::i18n::AppLocale>)

// Switching the language while running: saved on the device, sent to the service for a
// signed-in user, rolled back when the service refuses.
class AppLocaleChangeTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<yorb::test::SignedInAuth> auth_;
  std::unique_ptr<UserSettingsService> settings_;
  // Read by the sync hook at the time of the change, so a test can sign out after init has
  // installed the hook.
  bool signedIn_ = true;

  // Bodies of the recorded PUTs only; the reads that load the settings use the same path and must
  // not count.
  Json puts() const {
    Json out = Json::array();
    for (const Json& r : svc_->requests("/users/settings"))
      if (r.value("method", "") == "PUT") out.push_back(r.at("body"));
    return out;
  }
  std::optional<QString> saved() const {
    return openLocalePreferences()->getString(QString::fromLatin1(kAppLocaleKey));
  }

private Q_SLOTS:
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  void init() {
    // All tests share one home folder, so the cached preferences and the key saved by the previous
    // test both have to go before the next starts.
    yorb::core::Preferences::resetForTesting();
    openLocalePreferences()->remove(QString::fromLatin1(kAppLocaleKey));
    setCurrentAppLocale(AppLocale{"en", "US"});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    auth_ = std::make_unique<yorb::test::SignedInAuth>(*svc_, DevService::alice());
    settings_ = std::make_unique<UserSettingsService>();
    // The binder comes from auth_, which in turn was built on svc_; hence the order here and the
    // reverse order in cleanup.
    settings_->bindAuth({auth_->binder(), [] { return DevService::alice().id; }});
    signedIn_ = true;
    PreferredLanguageSync sync;
    sync.canSync = [this] { return signedIn_; };
    // Reaches the service through this, not a copied pointer, so a test that replaces settings_ is
    // followed without a new hook.
    sync.update = [this](QString tag) { return settings_->updatePreferredLanguage(tag); };
    setPreferredLanguageSync(std::move(sync));
  }
  void cleanup() {
    // The hook goes first because its lambdas use settings_, which the next line destroys.
    setPreferredLanguageSync({});
    settings_.reset();
    auth_.reset();
    svc_.reset();
  }

  void sendsTheLanguageWhenSignedIn_data() {
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("stored");
    QTest::newRow("German") << AppLocale{"de", "DE"} << "de"
                            << "de_DE";
    QTest::newRow("Arabic") << AppLocale{"ar", {}} << "ar"
                            << "ar";
    // Choosing the locale that is already current still has to produce one PUT.
    QTest::newRow("the current one again") << AppLocale{"en", "US"} << "en"
                                           << "en_US";
  }
  void sendsTheLanguageWhenSignedIn() {
    QFETCH(AppLocale, locale);
    QFETCH(QString, sent);
    const auto accepted = finish(changeAppLocale(locale));
    // The first check is that the task finished with a value, the second that the value is true.
    QVERIFY(accepted && *accepted);
    QCOMPARE(currentAppLocale(), std::optional<AppLocale>(locale));
    QTEST(saved().value_or(QString()), "stored");
    // Comparing the whole array also catches a second PUT or an extra field in the body.
    QCOMPARE(puts(), Json::array({Json{{"preferred_language", sent.toStdString()}}}));
    QCOMPARE(settings_->preferredLanguage(), sent);
  }

  void signedOutSendsNothing() {
    signedIn_ = false;
    const auto accepted = finish(changeAppLocale(AppLocale{"ja", "JP"}));
    QVERIFY(accepted && *accepted);
    QCOMPARE(saved(), std::optional<QString>("ja_JP"));
    QCOMPARE(puts(), Json::array());
  }

  // A refusal or a failed request brings the previous locale back, English without one.
  void refusalRollsBack_data() {
    QTest::addColumn<std::optional<AppLocale>>("previous");
    QTest::addColumn<QString>("back");
    QTest::addColumn<int>("status");
    // Here the HTTP status is 200 and only the code in the body, 10003, signals the refusal; the
    // next row fails by status.
    QTest::newRow("no previous, refused") << std::optional<AppLocale>() << "en_US" << 200;
    QTest::newRow("French before, server error")
        << std::optional<AppLocale>(AppLocale{"fr", "FR"}) << "fr_FR" << 500;
  }
  void refusalRollsBack() {
    QFETCH(std::optional<AppLocale>, previous);
    QFETCH(int, status);
    setCurrentAppLocale(previous);
    QVERIFY(finish(settings_->ensureLoaded()));
    // Limited to PUT, so a read of the settings cannot use up the prepared failure.
    QVERIFY(svc_->failNext("/users/settings",
                           Json{{"method", "PUT"}, {"status", status}, {"code", 10003}}));
    const auto accepted = finish(changeAppLocale(AppLocale{"ru", "RU"}));
    QVERIFY(accepted && !*accepted);
    QTEST(currentAppLocale().value_or(AppLocale{}).code(), "back");
    QTEST(saved().value_or(QString()), "back");
  }

  // A service that does not answer in time is a refusal too.
  void timeOutRollsBack() {
    // Swaps in a client that waits 300 ms for an answer, while the service holds the PUT for 3000
    // ms. The new object has no binding yet, so bindAuth is repeated.
    settings_ = std::make_unique<UserSettingsService>([] {
      auto o = yorb::http::HttpClientOptions::serviceDefaults();
      o.receiveTimeoutMs = 300;
      return o;
    }());
    settings_->bindAuth({auth_->binder(), [] { return DevService::alice().id; }});
    QVERIFY(finish(settings_->ensureLoaded()));
    QVERIFY(svc_->failNext("/users/settings", Json{{"method", "PUT"}, {"delay_ms", 3000}}));
    const auto accepted = finish(changeAppLocale(AppLocale{"ko", "KR"}));
    QVERIFY(accepted && !*accepted);
    QCOMPARE(currentAppLocale()->code(), QStringLiteral("en_US"));
  }

  void nativeNames_data() {
    QTest::addColumn<std::optional<AppLocale>>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("marked"); // the locale code of the one matching entry, or empty
    // A Chinese locale for TW falls back to the English name, yet no entry is marked, not even the
    // English one.
    QTest::newRow("zh TW matches none")
        << std::optional<AppLocale>(AppLocale{"zh", "TW"}) << "English"
        << "";
    // The Arabic entry has no country, so ar with EG still matches it and the marked code is ar,
    // not ar_EG.
    QTest::newRow("ar with a country")
        << std::optional<AppLocale>(AppLocale{"ar", "EG"}) << "العربية"
        << "ar";
    QTest::newRow("pt BR") << std::optional<AppLocale>(AppLocale{"pt", "BR"}) << "Português"
                           << "pt_BR";
    QTest::newRow("no locale") << std::optional<AppLocale>() << "English"
                               << "";
  }
  void nativeNames() {
    QFETCH(std::optional<AppLocale>, locale);
    QFETCH(QString, marked);
    QTEST(languageNativeNameFor(locale), "name");
    QStringList matching;
    // Collects every match instead of stopping at the first, so two entries claiming the same
    // locale fail the test.
    for (const SupportedLanguage& entry : supportedLanguages())
      if (languageEntryMatches(entry, locale)) matching << entry.locale.code();
    QCOMPARE(matching, marked.isEmpty() ? QStringList() : QStringList{marked});
  }

  void localeTexts() {
    QCOMPARE(localePreferenceValue(AppLocale{"en", "US"}), QStringLiteral("en_US"));
    // The saved form joins with an underscore, the tag with a hyphen; the tag also trims the
    // country, so " US " gives en-US.
    QCOMPARE(localeLanguageTag(AppLocale{"en", " US "}), QStringLiteral("en-US"));
    QCOMPARE(localeLanguageTag(AppLocale{"ar", {}}), QStringLiteral("ar"));
  }
};

YORB_TEST(AppLocaleChangeTest)
#include "AppLocaleChangeTest.moc"
