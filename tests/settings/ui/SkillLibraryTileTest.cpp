// The account settings page's skill library tile opens the library sheet, listing the user's
// skills from the service.
#include "DevService.h"
#include "OverlayHostWindow.h"
#include "SignedInDevService.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "connector/skills/SkillLibraryController.h"
#include "connector/ui/SkillLibraryPage.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "settings/ui/AccountSettingsPage.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;

class SkillLibraryTileTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void theTileOpensTheLibrarySheet() {
    // Starts from fresh preferences, so values left by other tests do not play a part.
    core::Preferences::resetForTesting();
    SignedInService signedIn;
    QVERIFY(signedIn.ready());
    // Declared before root, so the page is destroyed before the registry it refers to.
    core::ServiceRegistry registry;
    // The controller as the account would have bound it (the tile makes one when none is there).
    auto* controller = new connector::SkillLibraryController(signedIn.service.baseUrl().toString());
    // Applies the signed-in service's binder to the controller's client, which the sheet later
    // uses to list the skills.
    signedIn.binder()(controller->client());
    registry.put(controller);
    QWidget root;
    core::OverlayHost::install(&root);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new settings::AccountSettingsPage(registry, &root);
    column->addWidget(page);
    root.resize(1280, 800);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    auto* tile = page->findChild<core::SettingsTile*>(QStringLiteral("settingsSkillLibrary"));
    QVERIFY(tile && tile->isEnabled());
    // The tile may lie below the visible part of the page, where a pointer could not reach it.
    if (auto* scroll = page->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(tile);
    // Tests the same point that is clicked next: 40 pixels from the left edge and half way down
    // the tile.
    QTRY_VERIFY(pointerReaches(tile, {40, tile->height() / 2}));
    QVERIFY(clickAsUser(tile, {40, tile->height() / 2}));
    connector::SkillLibraryPage* sheet = nullptr;
    // The sheet is looked for under root, where the overlay host was installed, and may appear
    // some time after the click.
    QTRY_VERIFY((sheet = root.findChild<connector::SkillLibraryPage*>()) && sheet->isVisible());
    // The row exists only once the service's list has arrived, so this waits for the load as well
    // as for the sheet.
    QTRY_VERIFY(sheet->list() && sheet->list()->findChild<QWidget*>(
                                     QStringLiteral("skillLibraryRow_sys_yorb_basics")));
    // Proves that the sheet took the registered controller and did not make another one.
    QCOMPARE(&sheet->controller(), controller);
  }
};

YORB_TEST(SkillLibraryTileTest)
#include "SkillLibraryTileTest.moc"
