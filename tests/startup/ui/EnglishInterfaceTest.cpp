// What an English user reads where the texts used to be fixed Chinese: the tray menu, the joined
// names of a visible-to message and the composer's indicator, the fallbacks of missing texts,
// the phone country names and the start-up failure screen. None holds a Chinese character.

#include "FakeDesktopHosts.h"
#include "ShippedTranslations.h"
#include "TestRegistry.h"

#include "auth/PhoneLoginController.h"
#include "chat/MessageRowLabels.h"
#include "chat/composer/ComposerRules.h"
#include "conversations/ConversationItemActions.h"
#include "core/desktop/DesktopTray.h"
#include "core/registry/ServiceRegistry.h"
#include "richtext/ChatMessagePreview.h"
#include "startup/ui/BootstrapFallbackApp.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;

class EnglishInterfaceTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { test::installShippedTranslations(QStringLiteral("en_US")); }
  void cleanupTestCase() {
    i18n::setTranslationTable({});
    i18n::setCurrentAppLocale(std::nullopt);
  }

  void noChineseText_data() {
    QTest::addColumn<QStringList>("texts");
    const QStringList five{"Ann", "Bob", "Cy", "Dan", "Eve"};

    core::ServiceRegistry registry;
    auto tray = std::make_shared<test::FakeTrayState>();
    core::DesktopTray desktopTray(std::make_unique<test::FakeTrayHost>(tray),
                                  QStringLiteral("default"), registry);
    QVERIFY(desktopTray.init().ok());
    QStringList menu;
    for (const core::TrayMenuItem& item : tray->menu)
      menu << item.label;
    QTest::newRow("tray menu") << menu;

    QTest::newRow("visible-to names of a message") << QStringList{chat::visibleToNamesText(
        {"2", "3", "4", "5"}, QStringLiteral("1"),
        [&five](const QStringList& ids) { return five.mid(0, ids.size()); })};
    QTest::newRow("visible-to indicator")
        << QStringList{chat::visibleToIndicatorText(five), chat::visibleToIndicatorText({"Ann"})};

    // The fallbacks of a text the table lacks.
    const i18n::TranslationTable saved = i18n::translationTable();
    i18n::setTranslationTable({});
    const QStringList fallbacks{conversations::threadCountText(4),
                                richtext::bindDirectoryMessageText(QStringLiteral("app"))};
    i18n::setTranslationTable(saved);
    QTest::newRow("fallback texts") << fallbacks;

    QStringList countries;
    for (const auth::PhoneCountryCode& entry : auth::phoneCountryCodes())
      countries << entry.name;
    QTest::newRow("phone country names") << countries;

    startup::BootstrapFallbackApp screen;
    screen.setState(false, QStringLiteral("Initialization timeout in AuthService after 12s"),
                    [] {});
    QTest::newRow("start-up failure screen")
        << QStringList{screen.findChild<QLabel*>("startFailureLine")->text(),
                       screen.findChild<QPushButton*>("startRetryButton")->text()};
  }
  void noChineseText() {
    QFETCH(QStringList, texts);
    QVERIFY(!texts.isEmpty());
    for (const QString& text : texts) {
      QVERIFY2(!test::hasChinese(text), qPrintable(text));
      // A text the table lacks would show its key.
      QVERIFY2(!text.contains(u'_'), qPrintable(text));
    }
  }
};

YORB_TEST(EnglishInterfaceTest)
#include "EnglishInterfaceTest.moc"
