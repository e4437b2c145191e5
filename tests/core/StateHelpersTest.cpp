/*
 * Checks that observable values stay silent on equal writes and that a debouncer turns a burst of
 * calls into one run. The first test counts notifications from an observable list, from a value
 * bound to its size and from a bindable property on a small QObject. The second counts runs of one
 * callback against real timers, so it needs a running event loop.
 */
#include "TestRegistry.h"

#include "core/async/Debouncer.h"
#include "core/state/Observable.h"

#include <QtTest/QtTest>

using namespace yorb::core;

namespace {

class FlagHolder : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList features READ features WRITE setFeatures NOTIFY featuresChanged BINDABLE
                 bindableFeatures)
public:
  QStringList features() const { return features_; }
  void setFeatures(const QStringList& list) { features_ = list; }
  QBindable<QStringList> bindableFeatures() { return &features_; }
Q_SIGNALS:
  void featuresChanged();

private:
  // The property compares before it stores, so the plain assignment in setFeatures emits the
  // signal by itself, and only on a change.
  Q_OBJECT_BINDABLE_PROPERTY(FlagHolder, QStringList, features_, &FlagHolder::featuresChanged)
};

} // namespace

class StateHelpersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Setting an equal value or list notifies nobody: no observer, no binding, no signal.
  void equalValueNotifiesNobody() {
    ObservableList<QString> features;
    features = QStringList{"a", "b"};
    int changes = 0;
    auto watch = features.onValueChanged([&] { ++changes; });
    Observable<int> size;
    size.setBinding([&] { return int(features.value().size()); });
    int sizeChanges = 0;
    auto sizeWatch = size.onValueChanged([&] { ++sizeChanges; });

    features = QStringList{"a", "b"};
    QCOMPARE(changes, 0);
    // Order is part of a list's value: the swap notifies the list's watcher, while the bound size
    // stays 2.
    features = QStringList{"b", "a"};
    QCOMPARE(changes, 1);
    QCOMPARE(sizeChanges, 0); // re-evaluated to an equal value
    features = QStringList{"b"};
    QCOMPARE(sizeChanges, 1);

    FlagHolder holder;
    QSignalSpy spy(&holder, &FlagHolder::featuresChanged);
    holder.setFeatures({"x"});
    holder.setFeatures({"x"});
    QCOMPARE(spy.count(), 1);
  }

  void debouncerRunsOnceAfterThePause() {
    int runs = 0;
    Debouncer debouncer(20, [&] { ++runs; });
    debouncer.schedule();
    debouncer.schedule();
    debouncer.schedule();
    QVERIFY(debouncer.isPending());
    QTRY_COMPARE_WITH_TIMEOUT(runs, 1, 2000);
    // Twice the 20 ms pause, so a run left over from the extra schedule() calls would show.
    QTest::qWait(40);
    QCOMPARE(runs, 1);

    debouncer.schedule();
    debouncer.cancel();
    QTest::qWait(40);
    QCOMPARE(runs, 1);

    debouncer.schedule();
    debouncer.flush();
    QCOMPARE(runs, 2);
    debouncer.flush(); // nothing pending
    QCOMPARE(runs, 2);
  }
};

YORB_TEST(StateHelpersTest)
#include "StateHelpersTest.moc"
