/*
 * Runs UserSettingsService against a local development service and checks what it reads, what it
 * sends and which state it keeps. Each test gets a fresh service, sign-in and settings object;
 * most then queue a canned reply with serveOnce(), start a load or an update, and look at the
 * getters and at the requests the service recorded. The user id is read through a callback, so a
 * test can change the user by assigning userId_. The application's language and its saved choice
 * are shared by the whole process, and init() and cleanup() have to put them back around each
 * test.
 */
#include "DevService.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/i18n/AppLocale.h"
#include "core/i18n/AppLocaleChange.h"
#include "core/i18n/LocalePreferences.h"
#include "core/prefs/Preferences.h"
#include "settings/UserSettingsService.h"

#include <QtTest/QtTest>

using namespace yorb::settings;
using yorb::test::DevService;
using yorb::test::finish;
using Json = nlohmann::json;

// Lets an optional text be a column of the data tables and be fetched from a row, so that "no
// language" can differ from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Wraps data in the envelope that counts as success, with the number 0 as code.
Json reply(Json data) {
  return Json{{"code", 0}, {"msg", "ok"}, {"data", std::move(data)}};
}

} // namespace

class UserSettingsServiceTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Each of these three uses the one before it: the sign-in talks to the service, and the settings
  // send through the sign-in. cleanup() therefore drops them in the reverse order.
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<yorb::test::SignedInAuth> auth_;
  std::unique_ptr<UserSettingsService> settings_;
  // What the bound callback returns. Assigning another id changes the user for settings_ without a
  // new sign-in.
  QString userId_;

  // The bodies of the recorded requests with this method, oldest first. A request without a body
  // counts as null, so the size of the array is still the number of requests.
  Json requests(const char* method) const {
    Json out = Json::array();
    for (const Json& r : svc_->requests("/users/settings"))
      if (r.value("method", "") == method) out.push_back(r.value("body", Json()));
    return out;
  }
  // The methods of the recorded requests in their order. Comparing the whole list shows both the
  // sequence and that nothing else was sent.
  QStringList methods() const {
    QStringList out;
    for (const Json& r : svc_->requests("/users/settings"))
      out << QString::fromStdString(r.value("method", ""));
    return out;
  }
  // Sets the answer to the next request with this method; the one after it gets the service's own
  // answer again. Despite the name of failNext, the status here is 200. A delay keeps the request
  // open, so that a test can look at the state in between.
  void serveOnce(const char* method, Json body, int delayMs = 0) {
    Json spec{{"method", method}, {"status", 200}, {"body", std::move(body)}};
    if (delayMs > 0) spec["delay_ms"] = delayMs;
    // In a helper a failing QVERIFY returns only from the helper. The test is marked as failed but
    // runs on.
    QVERIFY(svc_->failNext("/users/settings", spec));
  }

private Q_SLOTS:
  // Points the data directory at a temporary one before init() opens the preferences for the first
  // time, so that the tests do not touch the user's own.
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }

  void init() {
    yorb::core::Preferences::resetForTesting();
    // The temporary directory is shared by all tests of the class, so a language saved by an
    // earlier one would still be there and count as the user's choice.
    if (auto prefs = yorb::i18n::openLocalePreferences())
      prefs->remove(QString::fromLatin1(yorb::i18n::kAppLocaleKey));
    yorb::i18n::setCurrentAppLocale(yorb::i18n::AppLocale{"en", "US"});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    auth_ = std::make_unique<yorb::test::SignedInAuth>(*svc_, DevService::alice());
    QVERIFY(!auth_->gate.token.isEmpty());
    userId_ = DevService::alice().id;
    settings_ = std::make_unique<UserSettingsService>();
    // The id is asked for through a callback and not handed over once, which is what lets a test
    // change userId_ later.
    settings_->bindAuth({auth_->binder(), [this] { return userId_; }});
  }
  void cleanup() {
    // The sync set by a test holds references to that test's locals and calls into settings_, so
    // it has to go before settings_ does.
    yorb::i18n::setPreferredLanguageSync({});
    settings_.reset();
    auth_.reset();
    svc_.reset();
    yorb::core::Preferences::resetForTesting();
  }

  // The lenient readers of a reply's `data`.
  void readsTheReply_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("allowGroupInvite");
    QTest::addColumn<bool>("realtime");
    QTest::addColumn<int>("friendAdd");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<std::optional<QString>>("language"); // none: the reply names none
    const auto row = [](const char* name, const char* data, bool invite, bool realtime,
                        int friendAdd, const char* agent, std::optional<QString> language) {
      QTest::newRow(name) << QByteArray(data) << invite << realtime << friendAdd
                          << QString::fromUtf8(agent) << language;
    };
    // The text is trimmed and its case ignored: " FALSE " is false, and so is "0". The next row
    // shows that the text "no" is not read as false.
    row("texts 0 and FALSE",
        "{\"chat\":{\"allow_group_invite\":\"0\","
        "\"voice_brain_realtime\":\" FALSE \"}}",
        false, false, 1, "", std::nullopt);
    row("other text is true", "{\"chat\":{\"allow_group_invite\":\"no\"}}", true, true, 1, "",
        std::nullopt);
    row("JSON false", "{\"chat\":{\"allow_group_invite\":false,\"voice_brain_realtime\":0}}", false,
        false, 1, "", std::nullopt);
    row("numeric text 2", "{\"chat\":{\"friend_add_setting\":\"2\"}}", true, true, 2, "",
        std::nullopt);
    row("3", "{\"chat\":{\"friend_add_setting\":3}}", true, true, 3, "", std::nullopt);
    // The policies run from 1 to 3. 4, a text that is no number and null all fall back to 1, the
    // same as a missing member.
    row("4 is 1", "{\"chat\":{\"friend_add_setting\":4}}", true, true, 1, "", std::nullopt);
    row("x is 1", "{\"chat\":{\"friend_add_setting\":\"x\"}}", true, true, 1, "", std::nullopt);
    row("null is 1", "{\"chat\":{\"friend_add_setting\":null}}", true, true, 1, "", std::nullopt);
    // The text "2" is read as 2, but the JSON number 2.0 is no integer and falls back to 1.
    row("2.0 is 1", "{\"chat\":{\"friend_add_setting\":2.0}}", true, true, 1, "", std::nullopt);
    row("agent trimmed, number as text",
        "{\"chat\":{\"auto_delegate_agent_id\":\" a1 \"},\"preferred_language\":\"en-US\"}", true,
        true, 1, "a1", QStringLiteral("en"));
    // The number is too large for 32 bits and has to come out with all its digits.
    row("numeric agent id", "{\"chat\":{\"auto_delegate_agent_id\":1234567890123}}", true, true, 1,
        "1234567890123", std::nullopt);
    row("missing chat", "{\"preferred_language\":\"ja\"}", true, true, 1, "", QStringLiteral("ja"));
    // A language of null is different from none: the member is there, so the reply counts as
    // naming a language, and null becomes "zh". In the next row the member is missing and the
    // reply names none.
    row("chat not an object", "{\"chat\":[1],\"preferred_language\":null}", true, true, 1, "",
        QStringLiteral("zh"));
    row("data not an object", "[]", true, true, 1, "", std::nullopt);
  }
  void readsTheReply() {
    QFETCH(QByteArray, data);
    QFETCH(std::optional<QString>, language);
    const UserSettingsValues v = UserSettingsValues::fromData(Json::parse(data.toStdString()));
    // QTEST compares with the column of that name in the current row, so these columns need no
    // QFETCH.
    QTEST(v.allowGroupInvite, "allowGroupInvite");
    QTEST(v.voiceBrainRealtime, "realtime");
    QTEST(v.friendAddSetting, "friendAdd");
    QTEST(v.autoDelegateAgentId, "agent");
    QCOMPARE(v.hasPreferredLanguage, language.has_value());
    // Without a language in the reply the value still reads "zh". Only hasPreferredLanguage tells
    // this apart from a reply that really says zh.
    QCOMPARE(v.preferredLanguage, language.value_or(QStringLiteral("zh")));
  }

  // The part before the first "-" or "_" counts, trimmed and in lower case: "ZH_Hant" gives "zh".
  // What is not offered, empty or missing becomes "zh".
  void normalizesLanguageCodes_data() {
    QTest::addColumn<std::optional<QString>>("tag");
    QTest::addColumn<QString>("code");
    QTest::newRow("en-US") << std::optional<QString>("en-US") << "en";
    QTest::newRow("ZH_Hant") << std::optional<QString>("ZH_Hant") << "zh";
    QTest::newRow("pt-BR") << std::optional<QString>("pt-BR") << "pt";
    QTest::newRow(" ar ") << std::optional<QString>(" ar ") << "ar";
    QTest::newRow("hi_IN") << std::optional<QString>("hi_IN") << "hi";
    // The text is cut only at a separator and not after two letters, so "english" does not become
    // "en".
    QTest::newRow("english: no underscore") << std::optional<QString>("english") << "zh";
    QTest::newRow("it: not offered") << std::optional<QString>("it") << "zh";
    QTest::newRow("empty") << std::optional<QString>("") << "zh";
    QTest::newRow("none") << std::optional<QString>() << "zh";
  }
  void normalizesLanguageCodes() {
    QFETCH(std::optional<QString>, tag);
    QTEST(normalizeLanguageCode(tag), "code");
  }

  // Only HTTP 200 with the number 0 as code is accepted: the text "0" is a failure, for the load
  // (defaults, and not counted as loaded) as for an update (false, values kept).
  void codeAsTextFails() {
    serveOnce(
        "GET",
        Json{{"code", "0"}, {"msg", "ok"}, {"data", {{"chat", {{"allow_group_invite", false}}}}}});
    yorb::test::LogCapture log;
    QVERIFY(finish(settings_->ensureLoaded()));
    // The reply said false, but it was not accepted, so the default of true stands.
    QVERIFY(settings_->allowGroupInvite());
    QVERIFY(!settings_->hasLoadedValues());
    // The user is noted even though the load failed. Only hasLoadedValues() tells whether the
    // values came from the service, and that is what makes the next ensureLoaded() ask again.
    QCOMPARE(settings_->loadedUserId(), userId_);
    // The "ok" is the msg of the refused reply, logged as the reason of the failure; it does not
    // mean that the load went well.
    QCOMPARE(log.count("[UserSettingsService][load] ok"), 1);

    QVERIFY(finish(settings_->ensureLoaded()));
    QVERIFY(settings_->hasLoadedValues());
    serveOnce(
        "PUT",
        Json{{"code", "0"}, {"msg", "ok"}, {"data", {{"chat", {{"allow_group_invite", false}}}}}});
    // finish() wraps the update's own bool, so saved tells that the task ended and *saved whether
    // the service accepted the change.
    const auto saved = finish(settings_->updateAllowGroupInvite(false));
    QVERIFY(saved && !*saved);
    QVERIFY(settings_->allowGroupInvite());
    QVERIFY(!settings_->isSaving());
  }

  // Two loads at once are one GET; the second completes with the first.
  void concurrentLoadsShareOneRequest() {
    // The delay of 200 ms keeps the first request open while the second call is made.
    serveOnce("GET", reply({{"chat", {{"friend_add_setting", 2}}}}), 200);
    auto first = settings_->ensureLoaded();
    auto second = settings_->ensureLoaded();
    QVERIFY(settings_->isLoading());
    QVERIFY(finish(second));
    // Only the second task was waited for. The first has to be done by then, because the two share
    // one request.
    QVERIFY(first.isFinished());
    QCOMPARE(settings_->friendAddSetting(), 2);
    QCOMPARE(methods(), QStringList{"GET"});
    QVERIFY(!settings_->isLoading());
    // The values are loaded for this user now, so a further call finishes without a request and
    // the list stays at one GET.
    QVERIFY(finish(settings_->ensureLoaded()));
    QCOMPARE(methods(), QStringList{"GET"});
  }

  // A failed load is tried again by the next ensureLoaded of the same user.
  void failedLoadIsRetried() {
    QVERIFY(svc_->failNext("/users/settings", Json{{"method", "GET"}, {"status", 500}}));
    QVERIFY(finish(settings_->ensureLoaded()));
    QVERIFY(!settings_->hasLoadedValues());
    QVERIFY(finish(settings_->ensureLoaded()));
    QVERIFY(settings_->hasLoadedValues());
    QCOMPARE(methods(), (QStringList{"GET", "GET"}));
  }

  // Each update sends exactly its one member.
  void updateBodies_data() {
    // The number picks the call in the switch of updateBodies(), since each update is a method of
    // its own with its own argument.
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("body");
    // The language stands at the top level of the body; the other settings are inside "chat".
    // "de-DE" is cut to "de" before it is sent.
    QTest::newRow("language tag reduced") << 0 << QByteArray("{\"preferred_language\":\"de\"}");
    QTest::newRow("group invite") << 1 << QByteArray("{\"chat\":{\"allow_group_invite\":false}}");
    QTest::newRow("friend add") << 2 << QByteArray("{\"chat\":{\"friend_add_setting\":3}}");
    QTest::newRow("realtime") << 3 << QByteArray("{\"chat\":{\"voice_brain_realtime\":false}}");
    QTest::newRow("agent trimmed")
        << 4 << QByteArray("{\"chat\":{\"voice_brain_agent_id\":\"a7\"}}");
    // An agent that is taken away is sent as null and not left out, for without the member the
    // body would say nothing about it.
    QTest::newRow("blank agent is null")
        << 5 << QByteArray("{\"chat\":{\"voice_auto_delegate_agent_id\":null}}");
    QTest::newRow("cleared default agent")
        << 6 << QByteArray("{\"chat\":{\"auto_delegate_agent_id\":null}}");
  }
  void updateBodies() {
    QFETCH(int, which);
    QFETCH(QByteArray, body);
    // With the values loaded, the update has no need to load first.
    QVERIFY(finish(settings_->ensureLoaded()));
    yorb::core::Task<bool> update;
    switch (which) {
    case 0:
      update = settings_->updatePreferredLanguage("de-DE");
      break;
    case 1:
      update = settings_->updateAllowGroupInvite(false);
      break;
    case 2:
      update = settings_->updateFriendAddSetting(3);
      break;
    case 3:
      update = settings_->updateVoiceBrainRealtime(false);
      break;
    case 4:
      update = settings_->updateVoiceBrainAgentId(QStringLiteral(" a7 "));
      break;
    case 5:
      update = settings_->updateVoiceAutoDelegateAgentId(QStringLiteral("  "));
      break;
    default:
      update = settings_->updateAutoDelegateAgentId(std::nullopt);
      break;
    }
    const auto saved = finish(update);
    QVERIFY(saved && *saved);
    // Comparing with an array of one also proves that a single PUT went out. Both sides are parsed
    // JSON, so spacing does not matter.
    QCOMPARE(requests("PUT"), Json::array({Json::parse(body.toStdString())}));
  }

  // The whole reply is applied; values change only once the service answered.
  void updateAppliesTheWholeReply() {
    QVERIFY(finish(settings_->ensureLoaded()));
    serveOnce("PUT",
              reply({{"preferred_language", "en"},
                     {"chat", {{"allow_group_invite", false}, {"friend_add_setting", 2}}}}),
              100);
    auto update = settings_->updateAllowGroupInvite(false);
    QVERIFY(settings_->isSaving());
    // The change is not shown ahead of time: false was asked for, but the old value stays until
    // the reply is in.
    QVERIFY(settings_->allowGroupInvite());
    const auto saved = finish(update);
    QVERIFY(saved && *saved);
    QVERIFY(!settings_->allowGroupInvite());
    // The update was about group invites only, so this 2 and the language "en" can come only from
    // the reply.
    QCOMPARE(settings_->friendAddSetting(), 2);
    QCOMPARE(settings_->preferredLanguage(), QStringLiteral("en"));
    QVERIFY(!settings_->isSaving());
  }

  // One row is a refusal inside a reply with HTTP 200, the other an HTTP error. Both must end the
  // same way.
  void refusedUpdateKeepsValues_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::newRow("refused") << 200 << 10003;
    QTest::newRow("server error") << 500 << 50001;
  }
  void refusedUpdateKeepsValues() {
    QFETCH(int, status);
    QFETCH(int, code);
    QVERIFY(finish(settings_->ensureLoaded()));
    QVERIFY(svc_->failNext(
        "/users/settings",
        Json{{"method", "PUT"}, {"status", status}, {"code", code}, {"msg", "nope"}}));
    yorb::test::LogCapture log;
    const auto saved = finish(settings_->updateFriendAddSetting(2));
    QVERIFY(saved && !*saved);
    QCOMPARE(settings_->friendAddSetting(), 1);
    QCOMPARE(log.count("[UserSettingsService][updateFriendAddSetting] nope"), 1);
  }

  // No user, or a policy the service has no value for: nothing is sent.
  void updatesThatSendNothing() {
    // 0 and 4 lie just outside the policies 1 to 3. Nothing was loaded before, so an update that
    // got past the check would leave a GET in the list at the end.
    for (int value : {0, 4}) {
      const auto saved = finish(settings_->updateFriendAddSetting(value));
      QVERIFY(saved && !*saved);
    }
    // An id of blanks counts as no user, for an update as for a load.
    userId_ = QStringLiteral("  ");
    const auto saved = finish(settings_->updateAllowGroupInvite(false));
    QVERIFY(saved && !*saved);
    QVERIFY(finish(settings_->ensureLoaded()));
    QVERIFY(settings_->loadedUserId().isEmpty());
    QCOMPARE(methods(), QStringList{});
  }

  // Settings of another user are loaded before the update goes out.
  void updateForAnotherUserLoadsFirst() {
    QVERIFY(finish(settings_->ensureLoaded()));
    // Empties the service's log, so that the list below starts after the first user's load.
    svc_->request("POST", QStringLiteral("/_control/requests/clear"));
    userId_ = QStringLiteral("someone-else");
    const auto saved = finish(settings_->updateVoiceBrainRealtime(false));
    QVERIFY(saved && *saved);
    // The values of the first user are still held when the update is called, so the new user's
    // settings are fetched first and the change is sent after them.
    QCOMPARE(methods(), (QStringList{"GET", "PUT"}));
    QCOMPARE(settings_->loadedUserId(), QStringLiteral("someone-else"));
  }

  // A reply that names no language leaves both the service's value and the application's
  // language alone, and writes nothing back.
  void replyWithoutLanguageChangesNoLanguage() {
    yorb::i18n::setCurrentAppLocale(yorb::i18n::AppLocale{"de", "DE"});
    serveOnce("GET", reply({{"preferred_language", "ja"}}));
    QVERIFY(finish(settings_->load()));
    QCOMPARE(settings_->preferredLanguage(), QStringLiteral("ja"));
    serveOnce("PUT", reply({{"chat", {{"allow_group_invite", false}}}}));
    const auto saved = finish(settings_->updateAllowGroupInvite(false));
    QVERIFY(saved && *saved);
    QCOMPARE(settings_->preferredLanguage(), QStringLiteral("ja"));
    // The application started in German and took over Japanese from the first reply, as no choice
    // was saved. The second reply names no language and must not turn it back or set it to "zh".
    QCOMPARE(yorb::i18n::currentAppLocale()->code(), QStringLiteral("ja_JP"));
    QCOMPARE(requests("PUT").size(), std::size_t(1));
  }

  // The service's language reaches a device without a saved choice (and goes back once more),
  // never one where the user chose.
  void serviceLanguageOnlyWhereNoneWasChosen() {
    bool signedIn = true;
    yorb::i18n::PreferredLanguageSync sync;
    sync.canSync = [&signedIn] { return signedIn; };
    // The sync leads back into the object under test: when the application takes over a language,
    // this sends it to the service as a PUT.
    sync.update = [this](QString tag) { return settings_->updatePreferredLanguage(tag); };
    yorb::i18n::setPreferredLanguageSync(sync);

    // Saving is what makes French the user's choice. Setting the current language alone would not
    // keep the service's value out.
    yorb::i18n::saveAppLocale(yorb::i18n::AppLocale{"fr", "FR"});
    yorb::i18n::setCurrentAppLocale(yorb::i18n::AppLocale{"fr", "FR"});
    serveOnce("GET", reply({{"preferred_language", "ko"}}));
    QVERIFY(finish(settings_->ensureLoaded()));
    QCOMPARE(yorb::i18n::currentAppLocale()->code(), QStringLiteral("fr_FR"));
    QCOMPARE(requests("PUT").size(), std::size_t(0));

    // Takes the saved choice away while the application is still in French, so the same reply may
    // now change the language.
    yorb::i18n::openLocalePreferences()->remove(QString::fromLatin1(yorb::i18n::kAppLocaleKey));
    serveOnce("GET", reply({{"preferred_language", "ko"}}));
    // The values of this user are already loaded, so only the true, which forces a new load, makes
    // a second GET go out.
    QVERIFY(finish(settings_->ensureLoaded(true)));
    // The PUT is not part of the awaited load, so the test has to wait for it separately.
    QTRY_COMPARE(requests("PUT").size(), std::size_t(1));
    QCOMPARE(requests("PUT")[0], (Json{{"preferred_language", "ko"}}));
    QCOMPARE(yorb::i18n::currentAppLocale()->code(), QStringLiteral("ko_KR"));
    // The language taken over is saved as well, as the full code "ko_KR", while the service was
    // sent only "ko".
    QCOMPARE(yorb::i18n::openLocalePreferences()->getString(yorb::i18n::kAppLocaleKey),
             std::optional<QString>("ko_KR"));
  }

  // Sign-out empties everything, so the next sign-in loads again.
  void resetForgetsTheUser() {
    serveOnce("GET", reply({{"chat", {{"friend_add_setting", 3}}}}));
    QVERIFY(finish(settings_->ensureLoaded()));
    QCOMPARE(settings_->friendAddSetting(), 3);
    settings_->resetToDefaults();
    QCOMPARE(settings_->friendAddSetting(), 1);
    QVERIFY(settings_->loadedUserId().isEmpty());
    QVERIFY(!settings_->hasLoadedValues());
    // With the user forgotten, nothing counts as loaded, so the same user causes a second GET.
    QVERIFY(finish(settings_->ensureLoaded()));
    QCOMPARE(methods(), (QStringList{"GET", "GET"}));
  }

  // A reply that arrives after sign-out fills nothing in.
  void lateReplyAfterSignOut() {
    serveOnce("GET", reply({{"chat", {{"friend_add_setting", 3}}}}), 200);
    auto loading = settings_->ensureLoaded();
    // The reset falls into the 200 ms in which the reply is held back, so the 3 arrives at an
    // object that has already been emptied.
    settings_->resetToDefaults();
    // The load that was overtaken still ends, so whoever awaits it is not left hanging.
    QVERIFY(finish(loading));
    QCOMPARE(settings_->friendAddSetting(), 1);
    QVERIFY(!settings_->hasLoadedValues());
    QVERIFY(!settings_->isLoading());
  }

  // A service destroyed while its request runs resumes nothing.
  void destroyedWhileLoading() {
    serveOnce("GET", reply({}), 300);
    auto loading = settings_->ensureLoaded();
    // Makes sure that the request is really under way, or destroying the object next would test
    // nothing.
    QVERIFY(!loading.isFinished());
    settings_.reset();
    // The caller's task has to end although its service is gone. The macro runs the event loop
    // until it does.
    QTRY_VERIFY(loading.isFinished());
  }
};

YORB_TEST(UserSettingsServiceTest)
#include "UserSettingsServiceTest.moc"
