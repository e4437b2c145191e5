#include "FakeTimerSource.h"
#include "TestRegistry.h"

#include "cards/InAppNotificationService.h"

#include <QtTest/QtTest>

using yorb::cards::InAppNotification;
using yorb::cards::InAppNotificationService;

// One current notification at a time, for 6 s from its own show.
class InAppNotificationServiceTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void shownForSixSecondsFromItsOwnShow() {
    yorb::test::FakeTimerSource clock;
    InAppNotificationService service(clock);
    const InAppNotification first{"s1", "m1", "Alice", "Approve?"};
    const InAppNotification second{"s2", "m2", "Bob", "Hello"};
    QVERIFY(!service.current());
    service.show(first);
    QCOMPARE(service.current(), std::optional(first));
    clock.advance(4000);
    service.show(second); // replaces it, with 6 s of its own
    clock.advance(2000);
    QCOMPARE(service.current(), std::optional(second));
    clock.advance(3999);
    QCOMPARE(service.current(), std::optional(second));
    clock.advance(1);
    QVERIFY(!service.current());
  }

  void dismissCancelsTheTimer() {
    yorb::test::FakeTimerSource clock;
    InAppNotificationService service(clock);
    int changes = 0;
    const QPropertyNotifier notifier =
        service.bindableCurrent().addNotifier([&changes] { ++changes; });
    service.show({"s1", "m1", "Alice", "Approve?"});
    service.dismiss();
    QVERIFY(!service.current());
    clock.advance(1000);
    service.show({"s3", "m3", "Carol", "Later"});
    clock.advance(5000); // the first show's timer ran out here and must not clear this one
    QVERIFY(service.current());
    clock.advance(1000);
    QVERIFY(!service.current());
    QCOMPARE(changes, 4);
  }
};

YORB_TEST(InAppNotificationServiceTest)
#include "InAppNotificationServiceTest.moc"
