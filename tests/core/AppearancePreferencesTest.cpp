/*
 * Checks the services that keep the user's appearance choices in the profile's preference store. A
 * service takes up stored values in its init() call, so a test writes the store first and creates
 * the service afterwards. A second service on the same store plays the part of a restarted
 * application. The store is shared by all tests here: init() empties it before each of them, and
 * cleanup() makes it available again after the test that takes it away.
 */
#include "TestAwait.h"
#include "TestRegistry.h"

#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/appearance/ChatSkillUsageService.h"
#include "core/appearance/ChatThinkingCollapseService.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/prefs/Preferences.h"

#include <QtTest/QtTest>

using namespace yorb::core;
using yorb::test::awaitDone;

namespace {

// The callers dereference the result directly, so this is for use only while the store is
// available.
std::shared_ptr<Preferences> store() {
  return Preferences::open(Preferences::Scope::profile).store;
}

// What a service that owns `key` reads from the store at start-up, in text form.
QString readAtStart(const QString& key) {
  // Any key other than the theme's is answered by the font size service, so rows for another
  // service need a branch of their own here.
  if (key == QLatin1String(kAppThemeModeKey)) {
    ThemePreferenceService theme;
    theme.init();
    return enumName(theme.themeMode());
  }
  ChatFontSizeService font;
  font.init();
  // The scale is written in its shortest form, which is why the rows expect "medium 1" and not
  // "medium 1.0".
  return enumName(font.level()) + u' ' + QString::number(font.scale());
}

} // namespace

class AppearancePreferencesTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private Q_SLOTS:
  // Has to come before init() opens the store for the first time, which is the order in which Qt
  // Test calls the two.
  void initTestCase() { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
  // Also runs before each data row. Without it, a value stored by one row would still be there for
  // the rows that expect nothing stored.
  void init() {
    for (const QString& key : store()->keys())
      store()->remove(key);
  }
  void cleanup() { Preferences::setUnavailableForTesting(false); }

  void storedValueAtStart_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored"); // "-": nothing stored
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const char* key, const char* stored,
                        const char* expected) {
      QTest::newRow(name) << QString::fromLatin1(key) << QString::fromLatin1(stored)
                          << QString::fromLatin1(expected);
    };
    row("theme dark", kAppThemeModeKey, "dark", "dark");
    // The stored name must match exactly. Anything else counts as unknown and leaves the light
    // theme.
    row("theme Dark is not dark", kAppThemeModeKey, "Dark", "light");
    row("theme absent", kAppThemeModeKey, "-", "light");
    row("font small", kChatFontSizeLevelKey, "small", "small 0.9");
    row("font large", kChatFontSizeLevelKey, "large", "large 1.12");
    // An unknown level falls back to the default level and its scale, the same as when nothing is
    // stored.
    row("font huge", kChatFontSizeLevelKey, "huge", "medium 1");
    row("font absent", kChatFontSizeLevelKey, "-", "medium 1");
  }
  void storedValueAtStart() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // The marker keeps the key out of the store altogether, which is not the same as storing an
    // empty text.
    if (stored != QLatin1String("-")) store()->setString(key, stored);
    QCOMPARE(readAtStart(key), expected);
  }

  // A change is stored and notified; choosing the current value again does neither.
  void settersStoreOnlyChanges() {
    store()->setString(kChatFontSizeLevelKey, "large");
    ChatFontSizeService font;
    font.init();
    int notified = 0;
    // The notifier has to be kept in a variable, because destroying it ends the subscription and
    // the count would stay at 0.
    const QPropertyNotifier watch = font.bindableLevel().addNotifier([&] { ++notified; });
    // Removed behind the service's back: the service still holds large, so a needless write of the
    // same level would make the key appear again.
    store()->remove(kChatFontSizeLevelKey);
    font.changeLevel(ChatFontSizeLevel::large);
    QCOMPARE(notified, 0);
    QVERIFY(!store()->contains(kChatFontSizeLevelKey));
    font.changeLevel(ChatFontSizeLevel::small);
    QCOMPARE(notified, 1);
    QCOMPARE(font.scale(), 0.9);
    QCOMPARE(store()->getString(kChatFontSizeLevelKey), std::optional<QString>("small"));
    font.setLevel(ChatFontSizeLevel::medium); // the level alone, not stored
    QCOMPARE(store()->getString(kChatFontSizeLevelKey), std::optional<QString>("small"));

    ThemePreferenceService theme;
    theme.init();
    // Light is already the value at start, so this is no change and must not create the key.
    theme.setDarkMode(false);
    QVERIFY(!store()->contains(kAppThemeModeKey));
    theme.setDarkMode(true);
    QCOMPARE(store()->getString(kAppThemeModeKey), std::optional<QString>("dark"));

    ChatThinkingCollapseService thinking;
    thinking.init();
    QVERIFY(!thinking.collapsed());
    // Setting this value gives a task, which is awaited so that the store is looked at only after
    // the work is finished.
    QVERIFY(awaitDone(thinking.setCollapsed(false)));
    QVERIFY(!store()->contains(kChatThinkingCollapsedKey));
    QVERIFY(awaitDone(thinking.setCollapsed(true)));
    // A new service has no memory of the call above, so it can know the value only from the store.
    ChatThinkingCollapseService restarted;
    restarted.init();
    QVERIFY(restarted.collapsed());
  }

  void recentSkills_data() {
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QStringList>("recent");
    // Using a skill again moves it to the front without listing it twice.
    QTest::newRow("a b a") << QStringList{"a", "b", "a"} << QStringList{"a", "b"};
    QTest::newRow("empty names") << QStringList{"a", "", " "} << QStringList{"a"};
    QStringList many, newest;
    // Fifty names are kept. After s1 to s51 the list runs from s51 down to s2, and the oldest, s1,
    // has dropped out.
    for (int i = 1; i <= 51; ++i)
      many << QStringLiteral("s%1").arg(i);
    for (int i = 51; i >= 2; --i)
      newest << QStringLiteral("s%1").arg(i);
    QTest::newRow("51 distinct") << many << newest;
  }
  void recentSkills() {
    QFETCH(QStringList, used);
    QFETCH(QStringList, recent);
    ChatSkillUsageService skills;
    skills.init();
    for (const QString& name : used)
      skills.recordUse(name);
    QCOMPARE(skills.recent(), recent);
    // The order must survive a restart as well, not only the names.
    ChatSkillUsageService restarted;
    restarted.init();
    QCOMPARE(restarted.recent(), recent);
  }

  void backgroundStyle_data() {
    QTest::addColumn<QString>("stored"); // "-": nothing stored
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QString>("imageUrl");
    // Taken from a default style and not written as a number, so the rows stay right if the
    // default colour changes.
    const quint32 grey = ChatBackgroundStyle().color;
    // JSON has no hexadecimal numbers, so the colour is stored in decimal: 4278190335 is
    // 0xFF0000FF. The blanks around the address are trimmed.
    QTest::newRow("colour and image")
        << "{\"color\":4278190335,\"image_url\":\" https://i/b.png \"}" << quint32(0xFF0000FF)
        << "https://i/b.png";
    // The fields are read one by one, so an unusable image does not cost the user the stored
    // colour.
    QTest::newRow("image not text")
        << "{\"color\":4278190335,\"image_url\":5}" << quint32(0xFF0000FF) << "";
    QTest::newRow("colour not an integer") << "{\"color\":1.5}" << grey << "";
    QTest::newRow("not an object") << "[1]" << grey << "";
    QTest::newRow("not JSON") << "{" << grey << "";
    QTest::newRow("empty") << "" << grey << "";
    QTest::newRow("absent") << "-" << grey << "";
  }
  void backgroundStyle() {
    QFETCH(QString, stored);
    QFETCH(quint32, color);
    QFETCH(QString, imageUrl);
    // The key is a fixed prefix followed by the service's storage key, which is the anonymous one
    // while no user is given.
    if (stored != QLatin1String("-"))
      store()->setString(QStringLiteral("chat_background_style_v1:__anonymous__"), stored);
    ChatBackgroundService background; // nobody signed in
    background.init();
    QCOMPARE(background.storageKey(), QStringLiteral("__anonymous__"));
    QCOMPARE(background.style().color, color);
    QCOMPARE(background.style().imageUrl, imageUrl);
  }

  // The style follows the signed-in user; the same user again reloads nothing.
  void backgroundFollowsUser() {
    // The service asks for the user through a lambda that refers to this variable. It is declared
    // first so that it outlives the service, and assigning to it acts as signing in.
    std::optional<QString> user;
    store()->setString("chat_background_style_v1:42", "{\"color\":255,\"image_url\":\"u\"}");
    ChatBackgroundService background([&user] { return user; });
    background.init();
    // The style stored for user 42 must not show while nobody is signed in.
    QCOMPARE(background.style(), ChatBackgroundStyle());
    // The blanks are trimmed before the id becomes part of the key, so the entry for 42 is found.
    user = QStringLiteral(" 42 ");
    background.reloadForCurrentUser();
    QCOMPARE(background.storageKey(), QStringLiteral("42"));
    QCOMPARE(background.style(), (ChatBackgroundStyle{255, "u"}));
    // With the entry gone, a real reload would bring back the default colour. That 255 remains
    // proves that the second call did not read the store.
    store()->remove("chat_background_style_v1:42");
    background.reloadForCurrentUser();
    QCOMPARE(background.style().color, quint32(255));
  }

  // Without a store every service keeps its defaults; each warns once.
  void withoutStore() {
    Preferences::setUnavailableForTesting(true);
    yorb::test::LogCapture log;
    // The second run uses new service objects, so a warning remembered by the object alone would
    // be counted twice.
    for (int run = 0; run < 2; ++run) {
      ThemePreferenceService theme;
      theme.init();
      theme.setDarkMode(true);
      ChatFontSizeService font;
      font.init();
      QCOMPARE(font.level(), ChatFontSizeLevel::medium);
      ChatSkillUsageService skills;
      skills.init();
      skills.recordUse("a");
      // Uses are still kept in memory for the life of the service; only storing them is skipped.
      QCOMPARE(skills.recent(), QStringList{"a"});
    }
    QCOMPARE(log.count("Preference store unavailable, theme preference persistence skipped"), 1);
    QCOMPARE(log.count("Preference store unavailable, chat font size persistence skipped"), 1);
    QCOMPARE(log.count("Preference store unavailable, skill usage persistence skipped"), 1);
  }
};

YORB_TEST(AppearancePreferencesTest)
#include "AppearancePreferencesTest.moc"
