// The storage page as a user sees it: the counts, the local-data row asked about and run through
// the pointer (its busy ring cleared afterwards), and the page's screens.
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "core/i18n/Translations.h"
#include "core/ui/OverlayHost.h"
#include "settings/ui/StoragePage.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using settings::StorageCleanupSteps;
using settings::StoragePage;

namespace {

// The steps keep the pointer, so the counter must outlive the page that holds them. It also
// decides the counts: at 0 they are 12, 348 and 27, and after a clearing 0, 0 and 3, so a page
// that reloads shows a visible change.
StorageCleanupSteps countingSteps(int* cleared) {
  StorageCleanupSteps steps;
  steps.tableCounts = [cleared]() -> core::Task<core::Outcome<store::LocalDbCounts>> {
    co_return core::Outcome<store::LocalDbCounts>::success(
        *cleared ? store::LocalDbCounts{0, 0, 3} : store::LocalDbCounts{12, 348, 27});
  };
  // Deletes nothing; it raises the counter, which switches tableCounts to the second set.
  steps.recreateSchema = [cleared]() -> core::Task<core::Outcome<bool>> {
    ++*cleared;
    co_return core::Outcome<bool>::success(true);
  };
  return steps;
}

// Searches visible overlay entries only and returns nullptr when nothing matches, so a caller can
// poll until the dialog is open.
template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

} // namespace

class StoragePageTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<QWidget> window_;
  // Owned by window_, and therefore invalid once that is reset.
  StoragePage* page_ = nullptr;
  int cleared_ = 0;

  // Hands the page steps that point at cleared_, so no real database is touched.
  void showPage(QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new StoragePage(countingSteps(&cleared_), window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

private Q_SLOTS:
  void init() { cleared_ = 0; }
  // Destroys the page, and with it the steps pointing at cleared_, before init() sets the counter
  // for the next test.
  void cleanup() { window_.reset(); }

  void clearingLocalDataThroughTheRow() {
    test::ToastCapture toasts;
    showPage();
    // Waits for the first load; index 1 is the second count, 348 before clearing and 0 after it.
    QTRY_COMPARE(page_->countText(1), QStringLiteral("348"));
    QVERIFY(test::clickAsUser(page_->localRow()));
    QPushButton* confirm = nullptr;
    // Pressing the row only asks; the clearing starts with this button.
    QTRY_VERIFY((confirm = onOverlay<QPushButton>(QStringLiteral("confirmButton"))));
    QTRY_VERIFY(test::pointerReaches(confirm));
    QVERIFY(test::clickAsUser(confirm));
    QTRY_COMPARE(cleared_, 1);
    QTRY_COMPARE(page_->countText(1), QStringLiteral("0"));
    // Checked without waiting: once the new counts are on the page, the busy ring must already be
    // gone.
    QVERIFY(!page_->localRow()->isBusy());
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"storage_clear_local_success"), false}));
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        showPage(size);
        // Waits for the counts to load, so that the progress display is not in the image.
        QTRY_VERIFY(!page_->showsProgress());
        QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("settings"),
                                  test::screenName(QStringLiteral("storage"), look), size,
                                  look.dark)
                     .isEmpty());
        window_.reset();
      }
    }
    // Returns to the default look for the tests that follow.
    test::applyScreenLook({});
  }
};

YORB_TEST(StoragePageTest)
#include "StoragePageTest.moc"
