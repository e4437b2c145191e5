/*
 * Runs the chat choice handlers directly, without a page, and checks their effects from three
 * sides: the callbacks they invoke, the values the settings service holds, and the PUT requests
 * the development service recorded. Each handler returns a task that finish() runs to its end
 * before anything is checked. The last tests turn to the chat background: the key and JSON under
 * which a colour is stored, and the label and palette of its picker.
 */
#include "DevService.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/appearance/ChatBackgroundService.h"
#include "core/i18n/AppLocale.h"
#include "core/prefs/Preferences.h"
#include "settings/UserSettingsService.h"
#include "settings/ui/AccountSettingsPage.h"
#include "settings/ui/ChatBackgroundSheet.h"

#include <QtTest/QtTest>

using namespace yorb::settings;
using yorb::test::DevService;
using yorb::test::finish;
using Json = nlohmann::json;

// The choice handlers behind the chat rows, against the stand-in: what they send, when they close
// their sheet, when they ask and which toast they show.
class ChatSettingsActionsTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  std::unique_ptr<yorb::test::SignedInAuth> auth_;
  std::unique_ptr<UserSettingsService> settings_;
  // The callbacks from context() write to these counters and the toast list. One test object
  // serves all slots, so init clears them each time.
  int closed_ = 0;
  int asked_ = 0;
  bool confirmAnswer_ = true;
  QStringList toasts_;

  // Makes a fresh context for a handler call, while all contexts share the counters of this
  // object. The answer is read when the confirm task runs, so a test sets confirmAnswer_ before
  // starting the handler.
  ChatChoiceContext context() {
    ChatChoiceContext c;
    c.closeSheet = [this] { ++closed_; };
    // A coroutine lambda keeps its captures in the closure and not in the coroutine frame, so the
    // context has to live until this task is done.
    c.confirm = [this](QString) -> yorb::core::Task<bool> {
      ++asked_;
      co_return confirmAnswer_;
    };
    c.toastError = [this](QString key) { toasts_ << key; };
    return c;
  }
  // Returns the bodies of the PUT requests in recorded order. The method filter is needed because
  // other requests to the same path, such as reads, must not count as saves.
  QList<Json> puts() const {
    QList<Json> out;
    for (const Json& r : svc_->requests("/users/settings"))
      if (r.value("method", "") == "PUT") out << r.value("body", Json());
    return out;
  }
  // Limits the failure to PUT, so a read of the same path does not use it up. It has to be armed
  // before the handler starts.
  void failNextPut() {
    QVERIFY(svc_->failNext("/users/settings", Json{{"method", "PUT"}, {"status", 500}}));
  }

private Q_SLOTS:
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  void init() {
    yorb::core::Preferences::resetForTesting();
    yorb::i18n::setCurrentAppLocale(yorb::i18n::AppLocale{"en", "US"});
    svc_ = std::make_unique<DevService>();
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    auth_ = std::make_unique<yorb::test::SignedInAuth>(*svc_, DevService::alice());
    settings_ = std::make_unique<UserSettingsService>();
    const QString id = DevService::alice().id;
    settings_->bindAuth({auth_->binder(), [id] { return id; }});
    // Loading first gives the handlers and the later value checks a known starting state.
    QVERIFY(finish(settings_->ensureLoaded()));
    closed_ = asked_ = 0;
    confirmAnswer_ = true;
    toasts_.clear();
  }
  void cleanup() {
    settings_.reset();
    auth_.reset();
    svc_.reset();
    yorb::core::Preferences::resetForTesting();
  }

  void unchangedChoiceClosesWithoutRequest() {
    QVERIFY(finish(selectFriendAddSetting(settings_.get(), 1, 1, context())));
    QVERIFY(finish(selectAllowGroupInvite(settings_.get(), true, true, context())));
    // The padded " a1 " counts as equal to "a1", so the handler neither asks nor sends, and just
    // closes the sheet.
    QVERIFY(finish(selectDefaultAgent(settings_.get(), QStringLiteral(" a1 "), QStringLiteral("a1"),
                                      context())));
    QCOMPARE(closed_, 3);
    QCOMPARE(asked_, 0);
    QVERIFY(puts().isEmpty());
  }

  void changedChoiceIsSentThenCloses() {
    // The arguments are the current value, then the chosen one: going from 1 to 3 is a change, so
    // one PUT goes out and the service then holds 3.
    QVERIFY(finish(selectFriendAddSetting(settings_.get(), 1, 3, context())));
    QCOMPARE(settings_->friendAddSetting(), 3);
    QVERIFY(finish(selectAllowGroupInvite(settings_.get(), true, false, context())));
    QCOMPARE(settings_->allowGroupInvite(), false);
    QCOMPARE(closed_, 2);
    QCOMPARE(puts().size(), 2);
    QVERIFY(toasts_.isEmpty());
  }

  void defaultAgentAsksFirst() {
    // Declined: nothing sent, the sheet stays.
    confirmAnswer_ = false;
    QVERIFY(
        finish(selectDefaultAgent(settings_.get(), QString(), QStringLiteral("a1"), context())));
    QCOMPARE(asked_, 1);
    QCOMPARE(closed_, 0);
    QVERIFY(puts().isEmpty());
    // Confirmed: sent, closed.
    confirmAnswer_ = true;
    QVERIFY(
        finish(selectDefaultAgent(settings_.get(), QString(), QStringLiteral("a1"), context())));
    QCOMPARE(asked_, 2);
    QCOMPARE(closed_, 1);
    QCOMPARE(puts().size(), 1);
    // None asks nothing and sends null.
    QVERIFY(
        finish(selectDefaultAgent(settings_.get(), QStringLiteral("a1"), QString(), context())));
    QCOMPARE(asked_, 2);
    QCOMPARE(puts().size(), 2);
    const Json body = puts().last();
    // Looks for null anywhere in the body, so the test does not depend on the field's name.
    QVERIFY2(body.dump().find("null") != std::string::npos, body.dump().c_str());
  }

  // This handler is given no current value to compare with, so choosing v1 twice sends two PUTs
  // and closes the sheet twice.
  void voiceBrainSameAgentIsSentAgain() {
    QVERIFY(finish(selectVoiceBrainAgent(settings_.get(), QStringLiteral("v1"), context())));
    QVERIFY(finish(selectVoiceBrainAgent(settings_.get(), QStringLiteral("v1"), context())));
    QCOMPARE(puts().size(), 2);
    QCOMPARE(closed_, 2);
  }

  void failureToastsAndKeepsTheSheet_data() {
    // The number picks the handler in the switch of the test below; 5 reaches its default branch.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("key");
    QTest::newRow("friend add") << 0 << QStringLiteral("settings_chat_friend_add_save_failed");
    QTest::newRow("group invite") << 1
                                  << QStringLiteral("settings_chat_allow_group_invite_save_failed");
    QTest::newRow("default agent")
        << 2 << QStringLiteral("settings_chat_default_agent_save_failed");
    QTest::newRow("voice brain") << 3 << QStringLiteral("settings_chat_voice_brain_save_failed");
    QTest::newRow("voice default")
        << 4 << QStringLiteral("settings_chat_voice_default_agent_save_failed");
    QTest::newRow("realtime") << 5
                              << QStringLiteral("settings_chat_voice_brain_realtime_save_failed");
  }
  void failureToastsAndKeepsTheSheet() {
    QFETCH(int, which);
    QFETCH(QString, key);
    failNextPut();
    yorb::core::Task<void> run;
    UserSettingsService* s = settings_.get();
    switch (which) {
    case 0:
      // Each case picks a real change, here 1 to 2, since an unchanged choice would close the
      // sheet without a request and leave the failure unused.
      run = selectFriendAddSetting(s, 1, 2, context());
      break;
    case 1:
      run = selectAllowGroupInvite(s, true, false, context());
      break;
    case 2:
      // Reaches the request only because init leaves confirmAnswer_ true; a declined question
      // would send nothing.
      run = selectDefaultAgent(s, QString(), QStringLiteral("a1"), context());
      break;
    case 3:
      run = selectVoiceBrainAgent(s, QStringLiteral("v1"), context());
      break;
    case 4:
      run = selectVoiceDefaultAgent(s, QStringLiteral("v1"), context());
      break;
    default:
      run = setVoiceBrainRealtime(s, false, context());
      break;
    }
    QVERIFY(finish(run));
    QCOMPARE(toasts_, QStringList{key});
    QCOMPARE(closed_, 0);
    // The old values must survive the failed save. The friend, group and realtime cases tried to
    // store 2, false and false, so a value changed early and not put back would show here.
    QCOMPARE(s->friendAddSetting(), 1);
    QCOMPARE(s->allowGroupInvite(), true);
    QCOMPARE(s->voiceBrainRealtime(), true);
  }

  void backgroundColourAndResetAreStoredPerUser_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("key");
    // The stored key uses the trimmed id, so " u1 " ends in "u1", while a missing user gets the
    // __anonymous__ suffix.
    QTest::newRow("user") << QStringLiteral(" u1 ")
                          << QStringLiteral("chat_background_style_v1:u1");
    QTest::newRow("nobody") << QString()
                            << QStringLiteral("chat_background_style_v1:__anonymous__");
  }
  void backgroundColourAndResetAreStoredPerUser() {
    QFETCH(QString, user);
    QFETCH(QString, key);
    yorb::core::ChatBackgroundService bg([user]() -> std::optional<QString> {
      if (user.isEmpty()) return std::nullopt;
      return user;
    });
    bg.init();
    bg.setColor(0xFFE3F2FD);
    QCOMPARE(bg.style().color, 0xFFE3F2FDu);
    QVERIFY(bg.style().imageUrl.isEmpty());
    // Reading back through the storage key shows that the colour was saved and not merely held in
    // memory.
    QCOMPARE(bg.load(bg.storageKey()), bg.style());
    bg.resetToDefault();
    auto prefs = yorb::core::ChatBackgroundService::openPreferences();
    QVERIFY(prefs);
    // A reset writes the default style out instead of removing the key. The colour is stored as an
    // unsigned decimal: 4294111986 is 0xFFF2F2F2.
    QCOMPARE(prefs->getString(key).value_or(QString()),
             QStringLiteral("{\"color\":4294111986,\"image_url\":\"\"}"));
    QCOMPARE(bg.style(), yorb::core::ChatBackgroundStyle());
  }

  void colourLabels_data() {
    QTest::addColumn<quint32>("argb");
    QTest::addColumn<QString>("label");
    QTest::newRow("default") << 0xFFF2F2F2u << QStringLiteral("#F2F2F2");
    // The label drops the top eight bits and keeps leading zeros, so 0x80010203 becomes #010203
    // with six digits.
    QTest::newRow("alpha left out") << 0x80010203u << QStringLiteral("#010203");
  }
  void colourLabels() {
    QFETCH(quint32, argb);
    QFETCH(QString, label);
    QCOMPARE(chatBackgroundColorLabel(argb), label);
    QCOMPARE(chatBackgroundPalette().size(), 12);
    // The first palette entry is the same colour a reset stores.
    QCOMPARE(chatBackgroundPalette().first(), 0xFFF2F2F2u);
  }
};

YORB_TEST(ChatSettingsActionsTest)
#include "ChatSettingsActionsTest.moc"
