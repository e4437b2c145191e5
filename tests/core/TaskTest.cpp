#include "TestRegistry.h"

#include "core/async/Awaiters.h"
#include "core/async/HandoffStream.h"
#include "core/async/Task.h"
#include "core/async/TaskCombinators.h"
#include "core/async/ThreadHandoff.h"
#include "core/log/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTcpServer>
#include <QThread>
#include <QtConcurrent/QtConcurrent>
#include <QtTest/QtTest>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace yorb::core;

namespace {

class Emitter : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void nothing();
  void one(int value);
  void two(const QString& text, int value);
};

// Lives on another thread: emits twice and deletes itself there.
class Worker : public QObject {
  Q_OBJECT
public:
  void finishAndGo() {
    emit done(1);
    emit done(2);
    delete this;
  }
Q_SIGNALS:
  void done(int value);
};

// Counts how many of its kind are alive, to see when a coroutine's locals are unwound.
struct Alive {
  static inline int count = 0;
  Alive() { ++count; }
  Alive(const Alive&) = delete;
  ~Alive() { --count; }
};

struct LogCapture {
  QStringList lines;
  LogCapture() {
    setLogHook([this](const QString& line) { lines << line; });
  }
  ~LogCapture() { setLogHook({}); }
};

Task<int> valueAfter(int ms, int value) {
  co_await delay(ms);
  co_return value;
}

Task<int> immediate(int value) {
  co_return value;
}

Task<int> throwsAfter(int ms) {
  co_await delay(ms);
  throw std::runtime_error("boom");
  co_return 1;
}

} // namespace

class TaskTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void startsEagerlyAndSharesOneRun() {
    int started = 0;
    auto body = [&]() -> Task<int> {
      ++started;
      co_return co_await valueAfter(10, 5);
    };
    Task<int> task = body();
    QCOMPARE(started, 1); // ran up to its first wait already
    QVERIFY(!task.isFinished());

    // Two awaiters of the same run both get its value, in the order they came.
    QStringList order;
    auto waiter = [&](QString name) -> Task<void> {
      const int v = co_await task;
      order << name + QString::number(v);
    };
    waiter(QStringLiteral("a"));
    waiter(QStringLiteral("b"));
    QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"a5", "b5"}), 2000);
    QCOMPARE(started, 1);
    QCOMPARE(task.result(), std::optional<int>(5));

    // A finished task is awaited without suspending.
    int a = 0, b = 0;
    invokeHeld([&]() -> Task<void> {
      a = co_await immediate(3);
      b = co_await task;
    });
    QCOMPARE(a, 3);
    QCOMPARE(b, 5);
  }

  void detachedRunGoesOnAndFreesItself() {
    bool done = false;
    [](bool& flag) -> Task<void> {
      co_await delay(5);
      co_await delay(5);
      flag = true;
    }(done); // handle dropped at once
    QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
  }

  void escapingExceptionIsLoggedNotRethrown() {
    LogCapture log;
    Task<int> failing = throwsAfter(5);
    std::optional<int> seen;
    invokeHeld([&]() -> Task<void> { seen = co_await failing; });
    QTRY_VERIFY_WITH_TIMEOUT(seen.has_value(), 2000);
    QCOMPARE(*seen, 0); // awaiting a failed task gives T{}
    QVERIFY(failing.hasFailed());
    QVERIFY(!failing.result().has_value());
    QVERIFY(log.lines.join('\n').contains(QStringLiteral("Unhandled exception in task: boom")));
  }

  // The bound object dies while the coroutine waits: its wait is dropped at once, its locals are
  // unwound there, it never runs again, and whoever awaits it still gets an end.
  void boundCoroutineNeverResumesAfterItsObjectDies() {
    auto* owner = new QObject;
    bool resumed = false;
    auto body = [&](QObject* context) -> Task<int> {
      co_await bindTo(context);
      Alive local;
      co_await delay(30);
      resumed = true;
      co_return 1;
    };
    Task<int> task = body(owner);
    std::optional<int> awaited;
    invokeHeld([&]() -> Task<void> { awaited = co_await task; });
    QCOMPARE(Alive::count, 1);

    delete owner;
    QCOMPARE(Alive::count, 0);
    QVERIFY(task.isFinished());
    QVERIFY(task.isCancelled());
    QCOMPARE(awaited, std::optional<int>(0));
    QTest::qWait(60); // past the timer it waited for
    QVERIFY(!resumed);
  }

  void cancellationDropsEachKindOfWait_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("signal") << 0;
    QTest::newRow("child task") << 1;
    QTest::newRow("future") << 2;
    QTest::newRow("reply") << 3;
    QTest::newRow("hand-off") << 4;
    QTest::newRow("hand-off stream") << 5;
  }
  void cancellationDropsEachKindOfWait() {
    QFETCH(int, kind);
    Emitter emitter;
    QNetworkAccessManager network;
    QTcpServer silent; // accepts and never answers, so the reply stays open
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QPromise<int> promise;
    promise.start();
    QPromise<int> childGate;
    childGate.start();
    auto handoff = makeHandoff<int>();
    auto stream = makeHandoffStream<int, int>();
    auto childBody = [&]() -> Task<int> {
      co_return (co_await awaitFuture(childGate.future())).value_or(-1);
    };
    Task<int> child = invokeHeld(childBody);

    auto* owner = new QObject;
    bool resumed = false;
    auto body = [&](QObject* context) -> Task<void> {
      co_await bindTo(context);
      if (kind == 0) co_await awaitSignal(&emitter, &Emitter::one);
      if (kind == 1) co_await child;
      if (kind == 2) co_await awaitFuture(promise.future());
      if (kind == 3) {
        QNetworkReply* reply = network.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()))));
        reply->setParent(context); // dies with the owner, before the coroutine is dropped
        co_await awaitReply(reply);
      }
      if (kind == 4) co_await std::move(handoff.second);
      if (kind == 5) co_await stream.second.next();
      resumed = true;
    };
    Task<void> task = body(owner);
    QTest::qWait(5);
    QVERIFY(!task.isFinished());
    delete owner;
    QVERIFY(task.isCancelled());

    emit emitter.one(1);
    promise.addResult(1);
    promise.finish();
    childGate.addResult(9);
    childGate.finish();
    std::thread([&] { handoff.first.send(1); }).join(); // finds no waiter left to wake
    std::thread([&] {
      stream.first.send(1);
      stream.first.finish(2);
    }).join();
    QTRY_VERIFY_WITH_TIMEOUT(child.isFinished(), 2000); // the child runs on by itself
    QCOMPARE(child.result(), std::optional<int>(9));
    QTest::qWait(10);
    QVERIFY(!resumed);
  }

  // A coroutine that destroys its own object runs on to its next wait, and stops there.
  void objectDestroyedWhileRunningStopsAtNextWait() {
    auto* owner = new QObject;
    int steps = 0;
    auto body = [&](QObject* context) -> Task<void> {
      co_await bindTo(context);
      ++steps;
      delete context;
      ++steps;
      co_await delay(0);
      ++steps;
    };
    Task<void> task = body(owner);
    QCOMPARE(steps, 2);
    QVERIFY(task.isCancelled());

    bool ranNull = false;
    Task<void> unbound = [&]() -> Task<void> {
      co_await bindTo(nullptr);
      ranNull = true;
    }();
    QVERIFY(unbound.isCancelled());
    QVERIFY(!ranNull);
  }

  // Deleting an object ends everything bound to it, also what was bound after a child that is
  // cancelled first and wakes it on the way out: nothing runs on the dying object.
  void nothingBoundRunsOnceDestructionBegan_data() {
    QTest::addColumn<bool>("viaThen");
    QTest::newRow("then") << true;
    QTest::newRow("coroutine bound after its child") << false;
  }
  void nothingBoundRunsOnceDestructionBegan() {
    QFETCH(bool, viaThen);
    auto* owner = new QObject;
    auto child = [](QObject* context) -> Task<int> {
      co_await bindTo(context);
      co_await delay(1000);
      co_return 1;
    };
    Task<int> task = child(owner);
    bool ran = false;
    Task<void> parent;
    if (viaThen) {
      task.then(owner, [&ran](int) { ran = true; });
    } else {
      parent = [](QObject* context, Task<int> awaited, bool& flag) -> Task<void> {
        co_await bindTo(context);
        co_await awaited;
        flag = true;
      }(owner, task, ran);
    }
    delete owner;
    QVERIFY(task.isCancelled());
    QVERIFY(viaThen || parent.isCancelled());
    QTest::qWait(10);
    QVERIFY(!ran);
  }

  void thenRunsUnlessItsContextDiesFirst() {
    Task<int> task = valueAfter(10, 4);
    int got = -1;
    bool lateRan = false;
    auto* context = new QObject;
    task.then(nullptr, [&](int v) { got = v; });
    task.then(context, [&](int) { lateRan = true; });
    delete context;
    QTRY_COMPARE_WITH_TIMEOUT(got, 4, 2000);
    QVERIFY(!lateRan);
  }

  void awaitSignalGivesItsArguments() {
    Emitter emitter;
    std::optional<bool> none;
    std::optional<std::optional<int>> one;
    std::optional<std::optional<std::tuple<QString, int>>> two;
    std::optional<bool> timer;
    QTimer tick;
    tick.setSingleShot(true);
    invokeHeld([&]() -> Task<void> { none = co_await awaitSignal(&emitter, &Emitter::nothing); });
    invokeHeld([&]() -> Task<void> { one = co_await awaitSignal(&emitter, &Emitter::one); });
    invokeHeld([&]() -> Task<void> { two = co_await awaitSignal(&emitter, &Emitter::two); });
    // A private signal's QPrivateSignal tag is not an argument.
    invokeHeld([&]() -> Task<void> { timer = co_await awaitSignal(&tick, &QTimer::timeout); });
    emit emitter.nothing();
    emit emitter.one(7);
    emit emitter.two(QStringLiteral("x"), 8);
    emit emitter.one(99); // only the first emission counts
    tick.start(1);
    QCOMPARE(none, std::optional<bool>(true));
    QCOMPARE(one, std::optional<std::optional<int>>(7));
    QVERIFY(two.has_value() && two->has_value());
    QCOMPARE(std::get<0>(**two), QStringLiteral("x"));
    QCOMPARE(std::get<1>(**two), 8);
    QTRY_COMPARE_WITH_TIMEOUT(timer, std::optional<bool>(true), 2000);

    // The sender dies before it emits.
    auto* doomed = new Emitter;
    std::optional<std::optional<int>> lost;
    invokeHeld([&]() -> Task<void> { lost = co_await awaitSignal(doomed, &Emitter::one); });
    delete doomed;
    QCOMPARE(lost, std::optional<std::optional<int>>(std::in_place)); // resumed, with nothing
  }

  // A signal emitted on another thread resumes the coroutine on the thread that awaits.
  void signalFromAnotherThreadResumesHere() {
    QThread worker;
    Emitter emitter;
    QThread* resumedOn = nullptr;
    std::optional<int> value;
    invokeHeld([&]() -> Task<void> {
      value = *co_await awaitSignal(&emitter, &Emitter::one);
      resumedOn = QThread::currentThread();
    });
    QObject* runner = new QObject;
    runner->moveToThread(&worker);
    worker.start();
    QMetaObject::invokeMethod(runner, [&] { emit emitter.one(3); });
    QTRY_COMPARE_WITH_TIMEOUT(value, std::optional<int>(3), 2000);
    QCOMPARE(resumedOn, QThread::currentThread());
    runner->deleteLater();
    worker.quit();
    worker.wait();
  }

  // Calls queued from another thread behind the one that resumed the coroutine (a second
  // emission, the sender's destruction) find nothing once the coroutine has moved on and ended.
  void signalQueuedTwiceResumesOnce() {
    QThread thread;
    thread.start();
    auto* worker = new Worker;
    worker->moveToThread(&thread);
    int resumed = 0;
    std::optional<int> value;
    [](Worker* sender, int& count, std::optional<int>& out) -> Task<void> {
      out = *co_await awaitSignal(sender, &Worker::done);
      ++count;
    }(worker, resumed, value); // not held: the frame is freed when it ends
    QMetaObject::invokeMethod(worker, &Worker::finishAndGo, Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(value, std::optional<int>(1), 2000);
    thread.quit();
    thread.wait(); // both emissions and the destruction are queued here by now
    QTest::qWait(10);
    QCOMPARE(resumed, 1);
    QCOMPARE(value, std::optional<int>(1));
  }

  // A value handed over from another thread resumes the coroutine on the thread that awaits; a
  // sender dropped unsent ends the wait with none; one sent before the wait gives it at once.
  void handoffFromAnotherThreadResumesHere() {
    auto sent = makeHandoff<std::unique_ptr<int>>();
    auto dropped = makeHandoff<int>();
    auto early = makeHandoff<int>();
    std::optional<std::optional<std::unique_ptr<int>>> value;
    std::optional<std::optional<int>> none;
    std::optional<std::optional<int>> first;
    QThread* resumedOn = nullptr;
    invokeHeld([&]() -> Task<void> {
      value = co_await std::move(sent.second);
      resumedOn = QThread::currentThread();
    });
    invokeHeld([&]() -> Task<void> { none = co_await std::move(dropped.second); });
    QVERIFY(!value && !none);
    std::thread([&] {
      QThread::msleep(5);
      sent.first.send(std::make_unique<int>(7));
      auto gone = std::move(dropped.first);
    }).join();
    early.first.send(3);
    invokeHeld([&]() -> Task<void> { first = co_await std::move(early.second); });
    QCOMPARE(first, std::optional<std::optional<int>>(3));
    QVERIFY(!value); // only the awaiting thread's event loop resumes it
    QTRY_VERIFY_WITH_TIMEOUT(value && none, 2000);
    QVERIFY(*value && **value && ***value == 7);
    QCOMPARE(resumedOn, QThread::currentThread());
    QCOMPARE(*none, std::optional<int>());
  }

  // Parts handed over from another thread reach the waiting coroutine on its own thread, in
  // order: those sent while it works on the last ones are all taken at its next wait, and the end
  // comes after the last part. A sender dropped without an end ends the stream with none.
  void handoffStreamGivesEveryPartInOrderThenTheEnd() {
    auto stream = makeHandoffStream<std::unique_ptr<int>, QString>();
    auto dropped = makeHandoffStream<int, int>();
    std::vector<int> got;
    std::vector<QThread*> resumedOn;
    int waits = 0;
    std::optional<std::optional<QString>> end;
    std::optional<std::optional<int>> none;
    std::mutex gate;
    std::condition_variable changed;
    bool firstTaken = false;
    bool allSent = false;
    invokeHeld([&]() -> Task<void> {
      for (;;) {
        auto next = stream.second.next();
        auto parts = co_await std::move(next);
        ++waits;
        resumedOn.push_back(QThread::currentThread());
        for (const auto& part : parts.parts)
          got.push_back(*part);
        if (waits == 1) {
          // The next parts are all sent while this one is worked on, and come as one.
          std::unique_lock lock(gate);
          firstTaken = true;
          changed.notify_all();
          changed.wait(lock, [&] { return allSent; });
        }
        if (parts.ended) {
          end = std::move(parts.end);
          co_return;
        }
      }
    });
    invokeHeld([&]() -> Task<void> {
      auto next = dropped.second.next();
      none = (co_await std::move(next)).end;
    });
    std::thread sender([&] {
      stream.first.send(std::make_unique<int>(1));
      std::unique_lock lock(gate);
      changed.wait(lock, [&] { return firstTaken; });
      stream.first.send(std::make_unique<int>(2));
      stream.first.send(std::make_unique<int>(3));
      stream.first.finish(QStringLiteral("done"));
      stream.first.send(std::make_unique<int>(4)); // after the end: dropped
      auto gone = std::move(dropped.first);
      allSent = true;
      changed.notify_all();
    });
    QTRY_VERIFY_WITH_TIMEOUT(end && none, 2000);
    sender.join();
    QCOMPARE(got, (std::vector<int>{1, 2, 3}));
    QCOMPARE(waits, 2);
    QCOMPARE(end, std::optional<std::optional<QString>>(QStringLiteral("done")));
    QCOMPARE(*none, std::optional<int>());
    for (QThread* thread : resumedOn)
      QCOMPARE(thread, QThread::currentThread());
  }

  void awaitFutureGivesResultOrNothing() {
    std::optional<std::optional<int>> computed;
    std::optional<std::optional<int>> thrown;
    std::optional<std::optional<int>> cancelled;
    std::optional<bool> done;
    QThread* resumedOn = nullptr;
    invokeHeld([&]() -> Task<void> {
      computed = co_await awaitFuture(QtConcurrent::run([] {
        QThread::msleep(5);
        return 42;
      }));
      resumedOn = QThread::currentThread();
    });
    invokeHeld([&]() -> Task<void> {
      thrown =
          co_await awaitFuture(QtConcurrent::run([]() -> int { throw QUnhandledException(); }));
    });
    QPromise<int> promise;
    promise.start();
    invokeHeld([&]() -> Task<void> { cancelled = co_await awaitFuture(promise.future()); });
    promise.future().cancel();
    promise.finish();
    invokeHeld([&]() -> Task<void> { done = co_await awaitFuture(QtConcurrent::run([] {})); });

    QTRY_VERIFY_WITH_TIMEOUT(computed && thrown && cancelled && done, 3000);
    QCOMPARE(*computed, std::optional<int>(42));
    QCOMPARE(resumedOn, QThread::currentThread());
    QCOMPARE(*thrown, std::optional<int>());
    QCOMPARE(*cancelled, std::optional<int>());
    QCOMPARE(*done, true);
  }

  void awaitReplyEndsOnFinishAbortAndDeletion() {
    QNetworkAccessManager network;
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QUrl hanging(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));

    QByteArray body;
    bool finished = false;
    invokeHeld([&]() -> Task<void> {
      QNetworkReply* reply = co_await awaitReply(
          network.get(QNetworkRequest(QUrl(QStringLiteral("data:text/plain,hello")))));
      body = reply->readAll();
      finished = reply->isFinished();
      reply->deleteLater();
    });

    QNetworkReply* aborted = network.get(QNetworkRequest(hanging));
    std::optional<QNetworkReply::NetworkError> abortError;
    invokeHeld([&]() -> Task<void> {
      QNetworkReply* reply = co_await awaitReply(aborted);
      abortError = reply->error();
    });

    QNetworkReply* deleted = network.get(QNetworkRequest(hanging));
    bool deletedResumed = false;
    invokeHeld([&]() -> Task<void> {
      co_await awaitReply(deleted);
      deletedResumed = true;
    });

    QTRY_VERIFY_WITH_TIMEOUT(finished, 3000);
    QCOMPARE(body, QByteArray("hello"));
    aborted->abort();
    QCOMPARE(abortError, std::optional(QNetworkReply::OperationCanceledError));
    aborted->deleteLater();
    delete deleted;
    QVERIFY(deletedResumed);
  }
};

YORB_TEST(TaskTest)
#include "TaskTest.moc"
