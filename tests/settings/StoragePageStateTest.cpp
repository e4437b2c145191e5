// The storage page's state: the summary without a database, the order of the local clean-up's
// steps (recorded by fakes), a failing step that clears busy with an error toast, and a clean-up
// that finishes after the page went away without a toast.
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "settings/StoragePageState.h"

#include <QtTest/QtTest>

using namespace yorb;
using settings::StorageCleanupSteps;
using settings::StoragePageState;

namespace {

// Every step records its name; `failAt` makes that step fail.
StorageCleanupSteps recordingSteps(QStringList& calls, const QString& failAt = {}) {
  StorageCleanupSteps steps;
  // The steps outlive this function and share the caller's list through the pointer, so the list
  // has to live until the last step has run.
  QStringList* log = &calls;
  steps.tableCounts = [log]() -> core::Task<core::Outcome<store::LocalDbCounts>> {
    log->append(QStringLiteral("tableCounts"));
    // The first number is the count of sessions; the order test looks for this 4 in the summary.
    co_return core::Outcome<store::LocalDbCounts>::success({4, 9, 2});
  };
  // This step leaves no record, so it is missing from the expected order. Its answer shows up
  // there as "switchUser:u1".
  steps.activeUserId = [] { return std::optional<QString>(QStringLiteral("u1")); };
  steps.clearImageCache = [log] { log->append(QStringLiteral("clearImageCache")); };
  steps.recreateSchema = [log, failAt]() -> core::Task<core::Outcome<bool>> {
    // The name is recorded before the failure is returned, so a failing step is the last entry of
    // the list.
    log->append(QStringLiteral("recreateSchema"));
    if (failAt == QLatin1String("recreateSchema"))
      co_return core::Outcome<bool>::failure(QStringLiteral("disk full"));
    co_return core::Outcome<bool>::success(true);
  };
  steps.resetChatForLogout = [log]() -> core::Task<void> {
    // The wait comes before the record, so a clean-up that did not await this step would have
    // later names ahead of it. A coroutine lambda also reads its captures through the lambda
    // object, so the steps must stay alive until the wait is over, even if the page state is
    // deleted meanwhile.
    co_await core::delay(0);
    log->append(QStringLiteral("resetForLogout"));
  };
  steps.switchUser = [log](QString id) -> core::Task<core::Outcome<bool>> {
    log->append(QStringLiteral("switchUser:") + id);
    co_return core::Outcome<bool>::success(true);
  };
  steps.reloadUserState = [log, failAt]() -> core::Task<core::Outcome<void>> {
    co_await core::delay(0);
    log->append(QStringLiteral("reloadUserState"));
    if (failAt == QLatin1String("reloadUserState"))
      co_return core::Outcome<void>::failure(QStringLiteral("offline"));
    co_return core::Outcome<void>::success();
  };
  steps.reconnectChat = [log]() -> core::Task<void> {
    log->append(QStringLiteral("reconnect"));
    // Without co_return the body would be no coroutine and would have to return a Task itself.
    // This step finishes without a wait.
    co_return;
  };
  steps.resetFriends = [log] { log->append(QStringLiteral("resetFriends")); };
  steps.loadFriends = [log]() -> core::Task<void> {
    co_await core::delay(0);
    log->append(QStringLiteral("loadFriends"));
  };
  steps.loadFriendRequests = [log]() -> core::Task<void> {
    log->append(QStringLiteral("loadFriendRequests"));
    co_return;
  };
  steps.resetAgents = [log] { log->append(QStringLiteral("resetAgents")); };
  steps.refreshAgents = [log]() -> core::Task<void> {
    co_await core::delay(0);
    log->append(QStringLiteral("refreshAgents"));
  };
  return steps;
}

} // namespace

// The tests drive StoragePageState through its replaceable steps: once with those made from an
// empty registry, otherwise with the recording fakes.
class StoragePageStateTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void withoutDatabaseSummaryIsZeroAndCleanupsSucceed() {
    test::ToastCapture toasts;
    core::ServiceRegistry registry;
    StoragePageState state(StorageCleanupSteps::forRegistry(registry));
    // A new state counts as loading before anything was asked for, and stops only when
    // loadSummary() has finished.
    QVERIFY(state.loading());
    QVERIFY(test::finish(state.loadSummary()));
    QVERIFY(!state.loading());
    // Counts can't be negative, so a sum of 0 means that each of the three is 0.
    QCOMPARE(state.summary().sessions + state.summary().messages + state.summary().users,
             qint64(0));
    QVERIFY(test::finish(state.clearImages()));
    QVERIFY(test::finish(state.clearLocal()));
    QVERIFY(!state.busy());
    // Each clean-up shows one toast, so the second entry belongs to clearLocal(). Its false marks
    // it as no error; the failing clean-ups below expect true.
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts[1], (QVariantList{i18n::tr(u"storage_clear_local_success"), false}));
  }

  void localCleanupRunsItsStepsInOrder() {
    test::ToastCapture toasts;
    QStringList calls;
    StoragePageState state(recordingSteps(calls));
    QVERIFY(test::finish(state.clearLocal()));
    // The chat is reset before the user is switched and reconnected only after the user's state is
    // reloaded; friends and agents are each reset before they are fetched anew. The counts come
    // last, so that the summary shows what is left after the clean-up.
    QCOMPARE(calls,
             (QStringList{QStringLiteral("recreateSchema"), QStringLiteral("resetForLogout"),
                          QStringLiteral("switchUser:u1"), QStringLiteral("reloadUserState"),
                          QStringLiteral("reconnect"), QStringLiteral("resetFriends"),
                          QStringLiteral("loadFriends"), QStringLiteral("loadFriendRequests"),
                          QStringLiteral("resetAgents"), QStringLiteral("refreshAgents"),
                          QStringLiteral("tableCounts")}));
    QCOMPARE(state.summary().sessions, qint64(4));
    QVERIFY(!state.busy());
    QCOMPARE(toasts.size(), 1);
  }

  // One row fails at the very first step, the other in the middle, after steps that have waited.
  void failingStepClearsBusy_data() {
    QTest::addColumn<QString>("failAt");
    QTest::newRow("schema") << QStringLiteral("recreateSchema");
    QTest::newRow("reload") << QStringLiteral("reloadUserState");
  }
  void failingStepClearsBusy() {
    QFETCH(QString, failAt);
    test::ToastCapture toasts;
    QStringList calls;
    StoragePageState state(recordingSteps(calls, failAt));
    // The task itself ends normally even when a step fails; the user learns of the failure only
    // through the toast.
    QVERIFY(test::finish(state.clearLocal()));
    QVERIFY(!state.busy());
    // Nothing runs after the failed step, not even the counting for the summary.
    QCOMPARE(calls.last(), failAt);
    QCOMPARE(toasts.size(), 1);
    // The toast carries the general message. The step's own "disk full" or "offline" does not
    // appear in it.
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"storage_clear_failed"), true}));
  }

  void leavingMidwayFinishesWithoutToast() {
    test::ToastCapture toasts;
    QStringList calls;
    // The state is on the heap so that the test can delete it in the middle of a clean-up.
    auto* state = new StoragePageState(recordingSteps(calls));
    // The first of the fakes to wait is resetChatForLogout, so the page is deleted while the later
    // steps are still to come.
    core::Task<void> running = state->clearLocal();
    delete state;
    QVERIFY(test::finish(running));
    // refreshAgents is the last step before the counting. Finding it shows that the clean-up was
    // carried through and not left half done when the page went.
    QVERIFY(calls.contains(QStringLiteral("refreshAgents")));
    QCOMPARE(toasts.size(), 0);
  }
};

YORB_TEST(StoragePageStateTest)
#include "StoragePageStateTest.moc"
