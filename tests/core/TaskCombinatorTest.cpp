/*
 * Exercises the coroutine helpers for time limits, joining, init steps, shared runs, locking and
 * serial lanes. The tests start coroutines that run at once up to their first wait, hold them open
 * with short delays or a QPromise used as a gate, and assert the state in between. They then spin
 * the event loop through the QTRY macros until counters, result slots or log lines show the end.
 * Coroutines write to test locals by reference, so a test has to see its runs end before it
 * returns.
 */
#include "TestRegistry.h"

#include "core/async/AsyncMutex.h"
#include "core/async/Awaiters.h"
#include "core/async/Outcome.h"
#include "core/async/SerialLane.h"
#include "core/async/SingleFlight.h"
#include "core/async/TaskCombinators.h"
#include "core/log/Log.h"
#include "core/startup/InitStep.h"

#include <QPromise>
#include <QtTest/QtTest>

#include <memory>
#include <stdexcept>

using namespace yorb::core;

namespace {

Task<int> valueAfter(int ms, int value) {
  co_await delay(ms);
  co_return value;
}

Task<Outcome<int>> stepAfter(int ms, Outcome<int> outcome) {
  co_await delay(ms);
  co_return outcome;
}

// The text is taken by value so that the frame owns it across the wait; a reference to a caller's
// temporary would dangle.
Task<QString> textAfter(int ms, QString text) {
  co_await delay(ms);
  co_return text;
}

// Holds the previous handle in its own frame. Called in a loop, it builds a chain in which each
// link awaits the one before and adds one.
Task<int> plusOne(Task<int> previous) {
  co_return (co_await previous) + 1;
}

// Collects log lines through the global hook while it is in scope. The hook captures this, so the
// destructor has to clear it, or a later log line would write to a dead object.
struct LogCapture {
  QStringList lines;
  LogCapture() {
    setLogHook([this](const QString& line) { lines << line; });
  }
  ~LogCapture() { setLogHook({}); }
  // A substring match, so a caller can leave off text that varies, such as what follows "Good (".
  bool has(const QString& text) const { return lines.join('\n').contains(text); }
};

} // namespace

class TaskCombinatorTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The limit gives the fallback, while the inner run goes on and still delivers its value to
  // whoever else awaits it or registered on it.
  void timeoutGivesFallbackWithoutCancelling() {
    QPromise<int> gate;
    // The future stays unfinished until finish() is called, so the inner run cannot end before the
    // test lets it.
    gate.start();
    auto waitGate = [&]() -> Task<int> {
      co_return (co_await awaitFuture(gate.future())).value_or(-1);
    };
    Task<int> inner = invokeHeld(waitGate);
    int late = 0;
    // A null context here means bound to no object, and the callback still runs. This differs from
    // bindTo(nullptr), which cancels the coroutine.
    inner.then(nullptr, [&](int v) { late = v; });
    std::optional<int> limited;
    // Captures of a coroutine lambda live in the lambda object, not in the frame. A temporary
    // lambda must therefore outlive its first wait, which is why it goes through invokeHeld
    // instead of being called directly.
    invokeHeld([&]() -> Task<void> { limited = co_await withTimeout(inner, 10, -1); });
    QTRY_COMPARE_WITH_TIMEOUT(limited, std::optional<int>(-1), 2000);
    QVERIFY(!inner.isFinished());
    gate.addResult(7);
    gate.finish();
    QTRY_COMPARE_WITH_TIMEOUT(late, 7, 2000);

    std::optional<int> inTime;
    std::optional<bool> voidInTime;
    invokeHeld([&]() -> Task<void> { inTime = co_await withTimeout(valueAfter(1, 3), 1000, -1); });
    invokeHeld([&]() -> Task<void> {
      // For a void task withTimeout takes no fallback and gives a bool, true when the task ended
      // within the limit.
      voidInTime =
          co_await withTimeout(invokeHeld([]() -> Task<void> { co_await delay(1); }), 1000);
    });
    QTRY_COMPARE_WITH_TIMEOUT(inTime, std::optional<int>(3), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(voidInTime, std::optional<bool>(true), 2000);
  }

  void whenAllKeepsOrderAndNeverFails() {
    std::optional<std::vector<int>> values;
    QPromise<int> gate;
    gate.start();
    auto waitGate = [&]() -> Task<int> {
      co_return (co_await awaitFuture(gate.future())).value_or(-1);
    };
    Task<int> slow = invokeHeld(waitGate);
    Task<int> failing = invokeHeld([]() -> Task<int> {
      co_await delay(5);
      throw std::runtime_error("no");
    });
    Task<int> fast = valueAfter(1, 3);
    std::vector<Task<int>> tasks{slow, failing, fast};
    invokeHeld([&]() -> Task<void> { values = co_await whenAll(tasks); });
    // With these two ended, only the gated task can still hold back the result.
    QTRY_VERIFY_WITH_TIMEOUT(fast.isFinished() && failing.isFinished(), 2000);
    QVERIFY(!values); // waits for the slowest
    gate.addResult(1);
    gate.finish();
    QTRY_VERIFY_WITH_TIMEOUT(values.has_value(), 2000);
    // Values are placed by position in the input, not by time of ending: slow ends last but comes
    // first, and the task that threw leaves a default 0.
    QCOMPARE(*values, (std::vector<int>{1, 0, 3}));
  }

  void initStepLogsEachEnd() {
    // The limit is printed in seconds: "12s" here, and "0.3s" for the 300 ms limit in the next
    // test.
    QCOMPARE(initStepTimeoutMessage(QStringLiteral("AuthService"), kInitStepLimitMs),
             QStringLiteral("Initialization timeout in AuthService after 12s"));
    LogCapture log;
    std::optional<Outcome<int>> ok, failed, innerTimeout;
    invokeHeld([&]() -> Task<void> {
      ok = co_await runInitStep([] { return stepAfter(1, Outcome<int>::success(5)); },
                                QStringLiteral("Good"));
    });
    invokeHeld([&]() -> Task<void> {
      failed = co_await runInitStep([] { return stepAfter(1, Outcome<int>::failure("broken")); },
                                    QStringLiteral("Bad"));
    });
    // A time-out raised inside the step counts as the step's time-out.
    invokeHeld([&]() -> Task<void> {
      innerTimeout = co_await runInitStep(
          [] { return stepAfter(1, Outcome<int>::timeout("socket timed out", 50)); },
          QStringLiteral("Slowish"));
    });
    QTRY_VERIFY_WITH_TIMEOUT(ok && failed && innerTimeout, 2000);
    QCOMPARE(ok->value(), 5);
    QVERIFY(log.has(QStringLiteral("✅ Init step ready: Good (")));
    QCOMPARE(failed->error().message, QStringLiteral("broken"));
    QVERIFY(log.has(QStringLiteral("❌ Init step failed: Bad, error: broken")));
    QVERIFY(innerTimeout->timedOut());
    QVERIFY(log.has(QStringLiteral("⏱️ Initialization timeout in Slowish after 12s")));
    // The inner message and its 50 ms are replaced, so a caller sees the step's name and limit
    // whichever time-out came first.
    QCOMPARE(innerTimeout->error().message,
             QStringLiteral("Initialization timeout in Slowish after 12s"));
    QCOMPARE(innerTimeout->error().limitMs, kInitStepLimitMs);
  }

  // One step succeeds, one fails, one runs past its limit: the wait ends only after all three
  // have ended, never fails, and the late step still finishes its work afterwards.
  void waitAllStepsOverMixedSteps() {
    LogCapture log;
    bool lateRegistered = false;
    QPromise<int> gate;
    gate.start();
    auto late = [&]() -> Task<Outcome<int>> {
      co_await awaitFuture(gate.future());
      lateRegistered = true; // what a late step registers stays registered
      co_return Outcome<int>::success(3);
    };
    // 200 ms is far more than the 1 and 5 ms these two steps take, while C waits at the gate and
    // has to hit its 300 ms limit.
    Task<Outcome<int>> good = runInitStep([] { return stepAfter(1, Outcome<int>::success(1)); },
                                          QStringLiteral("A"), 200);
    Task<Outcome<int>> bad = runInitStep([] { return stepAfter(5, Outcome<int>::failure("x")); },
                                         QStringLiteral("B"), 200);
    Task<Outcome<int>> slow = runInitStep(late, QStringLiteral("C"), 300);
    bool all = false;
    invokeHeld([&]() -> Task<void> {
      co_await waitAllSteps(good, bad, slow);
      all = true;
    });
    // Empty means the callback never ran, which a plain bool could not tell from false. It records
    // whether the joint wait had already ended when B failed.
    std::optional<bool> allWhenBadEnded;
    bad.then(nullptr, [&](const Outcome<int>&) { allWhenBadEnded = all; });
    QTRY_VERIFY_WITH_TIMEOUT(all, 2000);
    QCOMPARE(allWhenBadEnded, std::optional<bool>(false));
    QVERIFY(good.result()->ok());
    QVERIFY(!bad.result()->ok());
    QVERIFY(slow.result()->timedOut());
    QVERIFY(log.has(QStringLiteral("⏱️ Initialization timeout in C after 0.3s")));
    QVERIFY(!lateRegistered);
    // No result is added: the late step ignores what the future gives, so the end alone wakes it.
    gate.finish();
    QTRY_VERIFY_WITH_TIMEOUT(lateRegistered, 2000);
  }

  void singleFlightSharesOneRun() {
    SingleFlight<int> flight;
    int runs = 0;
    const QString captured = QStringLiteral("kept alive");
    auto job = [&runs, captured]() -> Task<int> {
      ++runs;
      co_await delay(10);
      co_return int(captured.size()); // the lambda's capture is still alive here
    };
    Task<int> first = flight.run(job);
    Task<int> second = flight.run(job);
    QVERIFY(flight.isRunning());
    // The job starts inside the first run() call, so it is counted before the event loop turns;
    // the second call joined it.
    QCOMPARE(runs, 1);
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished() && second.isFinished(), 2000);
    // 10 is the length of "kept alive", read from the capture after the wait.
    QCOMPARE(first.result(), std::optional<int>(10));
    QCOMPARE(second.result(), std::optional<int>(10));
    Task<int> third = flight.run(job); // after the end, a fresh run
    QCOMPARE(runs, 2);
    QTRY_VERIFY_WITH_TIMEOUT(third.isFinished(), 2000);
  }

  // Shared handles of one run all see its value: callers of one SingleFlight run that each await
  // their handle as a temporary, and an await after then().
  void everyAwaiterOfARunGetsItsValue() {
    SingleFlight<QString> flight;
    auto job = [] { return textAfter(5, QStringLiteral("shared value")); };
    QStringList got;
    auto caller = [&]() -> Task<void> {
      Task<QString> run = flight.run(job);
      // Awaiting a moved handle invites moving the value out of the shared run; the first caller
      // would then leave an empty string for the other two.
      got << co_await std::move(run);
    };
    for (int i = 0; i < 3; ++i)
      invokeHeld(caller);
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 2000);
    QCOMPARE(got, QStringList(3, QStringLiteral("shared value")));

    Task<QString> task = textAfter(5, QStringLiteral("kept"));
    QString fromThen;
    task.then(nullptr, [&](QString text) { fromThen = text; });
    QString later;
    invokeHeld([&]() -> Task<void> { later = co_await task; });
    QTRY_COMPARE_WITH_TIMEOUT(later, QStringLiteral("kept"), 2000);
    QCOMPARE(fromThen, QStringLiteral("kept"));
    QCOMPARE(task.result(), std::optional<QString>(QStringLiteral("kept")));
    QString afterAll;
    invokeHeld([&]() -> Task<void> { afterAll = co_await std::move(task); });
    // Needs no QTRY: the task has ended, so the await did not suspend and the slot is filled when
    // invokeHeld returns.
    QCOMPARE(afterAll, QStringLiteral("kept"));
  }

  // Long chains that finish at once: each end wakes the next, and the stack stays flat.
  void deepChainsFinishOnAFlatStack_data() {
    QTest::addColumn<QString>("shape");
    QTest::newRow("chained awaiters") << QStringLiteral("chain");
    QTest::newRow("lane jobs") << QStringLiteral("lane");
    QTest::newRow("mutex waiters") << QStringLiteral("mutex");
  }
  void deepChainsFinishOnAFlatStack() {
    QFETCH(QString, shape);
    // Deep enough that resuming each waiter by a nested call would overflow the stack and crash
    // the test.
    constexpr int n = 100000;
    QPromise<void> gate;
    gate.start();
    auto waitGate = [&]() -> Task<void> { co_await awaitFuture(gate.future()); };
    Task<void> opened = invokeHeld(waitGate);
    int done = 0;
    std::vector<Task<void>> ends;
    Task<int> last;
    SerialLane lane;
    AsyncMutex mutex;
    if (shape == QStringLiteral("chain")) {
      auto first = [&]() -> Task<int> {
        co_await opened;
        co_return 0;
      };
      last = invokeHeld(first);
      // Each link waits on the one before, so the last value is 0 + 100000 = n.
      for (int i = 0; i < n; ++i)
        last = plusOne(last);
    } else if (shape == QStringLiteral("lane")) {
      // Only the first job waits at the gate. The others start after it has opened, so each ends
      // without suspending and the queue drains in one go, which is the case that could nest.
      auto job = [&]() -> Task<void> {
        co_await opened;
        ++done;
      };
      ends.reserve(n);
      for (int i = 0; i < n; ++i)
        ends.push_back(lane.run(job));
    } else {
      auto user = [&]() -> Task<void> {
        // The guard frees the lock when the frame unwinds, and that hands it to the next waiter.
        auto guard = co_await mutex.lock();
        co_await opened;
        ++done;
      };
      ends.reserve(n);
      for (int i = 0; i < n; ++i)
        ends.push_back(invokeHeld(user));
      // The first user holds the lock and waits at the gate, so all but one are queued.
      QCOMPARE(mutex.waiting(), n - 1);
    }
    gate.finish();
    QTRY_VERIFY_WITH_TIMEOUT(opened.isFinished(), 5000);
    if (shape == QStringLiteral("chain")) {
      // A plain check without waiting: the whole chain has to be done by the time opened is seen
      // finished.
      QVERIFY(last.isFinished());
      QCOMPARE(last.result(), std::optional<int>(n));
    } else {
      QVERIFY(ends.back().isFinished());
      QCOMPARE(done, n);
      QVERIFY(!mutex.isLocked() && !lane.isBusy());
    }
  }

  // Waiters far down a queue may get the lock while their wake is still held back; one dropped
  // in that moment passes the lock on, so nobody is left waiting and the lock ends free.
  void droppedWhileTheLockIsHandedToIt() {
    constexpr int n = 300;
    AsyncMutex mutex;
    std::vector<std::unique_ptr<QObject>> contexts;
    // One context more than there are users, because the last user, 299, still resets
    // contexts[300].
    for (int i = 0; i <= n; ++i)
      contexts.push_back(std::make_unique<QObject>());
    QPromise<void> gate;
    gate.start();
    int inside = 0, ran = 0;
    bool overlapped = false;
    auto user = [&](int i) -> Task<void> {
      co_await bindTo(contexts[i].get());
      auto guard = co_await mutex.lock();
      // If the lock excludes others, inside is 0 at each entry; a higher count means two holders
      // at once.
      overlapped = overlapped || inside > 0;
      ++inside;
      // Only user 0 waits here, so the others are all queued before the gate opens and then pass
      // through without suspending.
      if (i == 0) co_await awaitFuture(gate.future());
      --inside;
      ++ran;
      // Unlocked by hand before the reset, so the lock has already moved on when the next context
      // dies. Left to the guard's destructor, the reset would hit a waiter that is merely queued,
      // which is not the case under test.
      guard.unlock();
      contexts[i + 1].reset(); // the next waiter: already done, or handed the lock just now
    };
    std::vector<Task<void>> users;
    for (int i = 0; i < n; ++i)
      users.push_back(user(i));
    gate.finish();
    QTRY_VERIFY_WITH_TIMEOUT(users.back().isFinished(), 5000);
    int cancelled = 0;
    for (const Task<void>& task : users) {
      QVERIFY(task.isFinished());
      // A cancelled task also reports itself as finished, so the two ends are told apart here.
      cancelled += task.isCancelled() ? 1 : 0;
    }
    // The split between run and dropped is left open; what must hold is that each user is counted
    // exactly once.
    QCOMPARE(ran + cancelled, n);
    QVERIFY(!overlapped);
    QVERIFY(!mutex.isLocked());
  }

  void mutexIsFifoAndSkipsDroppedWaiters() {
    AsyncMutex mutex;
    QStringList order;
    auto user = [&](QString name, QObject* context) -> Task<void> {
      // The null case has to skip the bind, since bindTo(nullptr) would cancel the coroutine at
      // once.
      if (context) co_await bindTo(context);
      auto guard = co_await mutex.lock();
      order << name + ">";
      co_await delay(5);
      order << "<" + name;
    };
    auto* dropped = new QObject;
    Task<void> a = user(QStringLiteral("a"), nullptr);
    Task<void> b = user(QStringLiteral("b"), dropped);
    Task<void> c = user(QStringLiteral("c"), nullptr);
    // The first user took the lock and ran on to its delay, so the other two wait.
    QCOMPARE(mutex.waiting(), 2);
    delete dropped; // b leaves the queue
    QCOMPARE(mutex.waiting(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(c.isFinished(), 2000);
    QCOMPARE(order, (QStringList{"a>", "<a", "c>", "<c"}));
    QVERIFY(!mutex.isLocked());
  }

  // Jobs start one after another in order; a job that fails or throws does not stop the lane.
  void laneGoesOnAfterAFailure() {
    SerialLane lane;
    QStringList order;
    auto job = [&](QString name, int ms, bool fail) {
      // All but the order list is copied, since this lambda outlives the call that built it. The
      // body reads name and fail after its wait, so the lane must keep the lambda until the job
      // ends.
      return [&order, name, ms, fail]() -> Task<Outcome<int>> {
        order << name + ">";
        co_await delay(ms);
        order << "<" + name;
        if (fail) throw std::runtime_error("job failed");
        co_return Outcome<int>::success(ms);
      };
    };
    // The first job is the slowest, 20 ms against 1, so overlapping jobs would log "2>" before
    // "<1".
    Task<Outcome<int>> first = lane.run(job("1", 20, false));
    Task<Outcome<int>> second = lane.run(job("2", 1, true));
    Task<Outcome<int>> third = lane.run(job("3", 1, false));
    // The first job is already running and does not count as queued.
    QCOMPARE(lane.queued(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(third.isFinished(), 2000);
    QCOMPARE(order, (QStringList{"1>", "<1", "2>", "<2", "3>", "<3"}));
    QVERIFY(first.result()->ok());
    QVERIFY(!second.result()->ok()); // the thrown job gives a default (failed) outcome
    QCOMPARE(third.result()->value(), 1);
    QVERIFY(!lane.isBusy());
  }

  // Destroying a lane (with its mutex) wakes queued jobs, which then do not run; the running
  // one finishes without touching the dead lane.
  void laneDestroyedWithQueuedJobs() {
    auto lane = std::make_unique<SerialLane>();
    int ran = 0;
    auto job = [&ran]() -> Task<int> {
      ++ran;
      co_await delay(10);
      co_return 1;
    };
    Task<int> running = lane->run(job);
    Task<int> queued = lane->run(job);
    lane.reset();
    // Checked with no event loop turn since the reset, so the wake happens during destruction. The
    // job that did not run gives a default 0 instead of 1.
    QVERIFY(queued.isFinished());
    QCOMPARE(queued.result(), std::optional<int>(0));
    QTRY_VERIFY_WITH_TIMEOUT(running.isFinished(), 2000);
    // The count rises on entry to the body, so 1 shows that the queued job was never entered.
    QCOMPARE(ran, 1);
  }
};

YORB_TEST(TaskCombinatorTest)
#include "TaskCombinatorTest.moc"
