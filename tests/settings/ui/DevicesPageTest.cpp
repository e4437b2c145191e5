// The devices page against the local service: the progress ring from the first frame, this device
// with log-out and the others with remove, a removal that makes only its tile busy (and clears it
// after a failure), a successful removal that reloads the list, an answer after the page closed,
// and the page's screens.
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/OverlayHost.h"
#include "settings/ui/DevicesPage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using settings::DeviceManagementPage;
using settings::DeviceSessionTile;

namespace {

template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

} // namespace

class DevicesPageTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  core::ServiceRegistry registry_;
  std::unique_ptr<QWidget> window_;
  DeviceManagementPage* page_ = nullptr;
  bool progressFromStart_ = false;

  void showPage(QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new DeviceManagementPage(registry_, env_->binder(), window_.get());
    progressFromStart_ = page_->showsProgress();
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Presses a tile's remove button and confirms the question, as the user does.
  void removeThroughDialog(DeviceSessionTile* tile) {
    QVERIFY(tile->removeButton());
    QVERIFY(test::clickAsUser(tile->removeButton()));
    QPushButton* confirm = nullptr;
    QTRY_VERIFY((confirm = onOverlay<QPushButton>(QStringLiteral("confirmButton"))));
    QTRY_VERIFY(test::pointerReaches(confirm));
    QVERIFY(test::clickAsUser(confirm));
  }

private Q_SLOTS:
  void init() {
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY(env_->ready());
  }
  void cleanup() {
    window_.reset();
    page_ = nullptr;
    env_.reset();
  }

  void listsThisDeviceAndTheOthers() {
    test::applyScreenLook({}); // the application's style sheet, as the running app has it
    showPage();
    QVERIFY(progressFromStart_);
    QTRY_VERIFY(!page_->showsProgress());
    const QList<DeviceSessionTile*> tiles = page_->tiles();
    QCOMPARE(tiles.size(), 3);
    QVERIFY(tiles[0]->session().current);
    QVERIFY(tiles[0]->logoutButton() && !tiles[0]->removeButton());
    for (int i = 1; i < 3; ++i)
      QVERIFY(tiles[i]->removeButton() && !tiles[i]->logoutButton());
    // The buttons are small, and the log-out button beside the chips does not stretch them.
    QVERIFY(tiles[0]->logoutButton()->height() <= 36);
    QVERIFY(tiles[1]->removeButton()->height() <= 36);
    const auto chipOf = [](DeviceSessionTile* tile) {
      return tile->findChild<QLabel*>(QStringLiteral("deviceStatusChip"));
    };
    QVERIFY(chipOf(tiles[0]) && chipOf(tiles[1]));
    QCOMPARE(chipOf(tiles[0])->height(), chipOf(tiles[1])->height());
  }

  void failedRemovalBusiesOnlyItsTileAndClearsIt() {
    test::ToastCapture toasts;
    showPage();
    QTRY_COMPARE(page_->tiles().size(), 3);
    QVERIFY(env_->service.failNext(
        QStringLiteral("/devices/sessions/phone-ios-1"),
        {{"status", 500}, {"code", 50001}, {"msg", "server busy"}, {"delay_ms", 1500}}));
    removeThroughDialog(page_->tiles()[1]);
    QTRY_VERIFY(page_->tiles()[1]->isBusy());
    QVERIFY(!page_->tiles()[1]->removeButton()->isEnabled());
    QVERIFY(!page_->tiles()[2]->isBusy());
    QVERIFY(page_->tiles()[2]->removeButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!page_->tiles()[1]->isBusy(), 10000);
    QVERIFY(page_->state().removingIds().isEmpty());
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("server busy"), true}));
    QCOMPARE(page_->tiles().size(), 3);
  }

  void removalReloadsTheList() {
    test::ToastCapture toasts;
    showPage();
    QTRY_COMPARE(page_->tiles().size(), 3);
    env_->clearRequests();
    removeThroughDialog(page_->tiles()[2]);
    QTRY_COMPARE(page_->tiles().size(), 2);
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"device_management_remove_success"), false}));
    const nlohmann::json sent = env_->requests(QStringLiteral("/devices/sessions"));
    QVERIFY(!sent.empty());
  }

  void answerAfterCloseShowsNothing() {
    test::ToastCapture toasts;
    QVERIFY(env_->service.failNext(QStringLiteral("/devices/sessions"),
                                   {{"status", 500}, {"msg", "late"}, {"delay_ms", 300}}));
    showPage();
    window_.reset();
    page_ = nullptr;
    // The page's client went with it, so the delayed answer has nobody to reach; an absence can
    // only be watched for as long as the answer takes to come.
    QTest::qWait(600);
    QCOMPARE(toasts.size(), 0);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        showPage(size);
        QTRY_COMPARE(page_->tiles().size(), 3);
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("settings"),
                                  test::screenName(QStringLiteral("devices"), look), size,
                                  look.dark)
                     .isEmpty());
        window_.reset();
      }
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(DevicesPageTest)
#include "DevicesPageTest.moc"
