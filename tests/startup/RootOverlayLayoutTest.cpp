/*
 * Checks layoutRootOverlay, which turns a window size and a few flags into positions, so no window
 * is needed. A minimised call, a banner and a notification are stacked from the top edge down, a
 * call under way takes over with its own panel, and with nothing to show the page is left alone.
 * The rows hold exact pixels that build on each other, so a changed height or gap affects several
 * of them.
 */
#include "TestRegistry.h"

#include "startup/root/RootOverlayLayout.h"

#include <QtTest/QtTest>

using namespace yorb::startup;

// Lets std::optional<int> serve as a test column; it must stand before the first addColumn with
// that type.
Q_DECLARE_METATYPE(std::optional<int>)

// Where the root overlay puts the call views, the banner and the notification.
class RootOverlayLayoutTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void stackedBelowTheTop_data() {
    QTest::addColumn<bool>("minimisedCall");
    QTest::addColumn<bool>("banner");
    QTest::addColumn<bool>("notification");
    QTest::addColumn<std::optional<int>>("bannerTop");
    QTest::addColumn<std::optional<int>>("notificationTop");
    // A shown banner or call bar moves the page below it, clear of the page's back button, menu
    // and rail.
    QTest::addColumn<int>("pageTop");
    const std::optional<int> none;
    // The stack starts at 8. The call bar ends at 8 + 56 = 64, where the banner follows. A banner
    // takes up 52, so what comes next starts at 8 + 52 = 60, or at 64 + 52 = 116 under the call
    // bar.
    QTest::newRow("banner") << false << true << false << std::optional(8) << none << 60;
    QTest::newRow("banner under the call bar")
        << true << true << false << std::optional(64) << none << 116;
    // A notification does not move the page: its top stays 0 here, and under a banner it is the
    // banner's 60.
    QTest::newRow("notification alone") << false << false << true << none << std::optional(8) << 0;
    QTest::newRow("notification under the banner")
        << false << true << true << std::optional(8) << std::optional(60) << 60;
    QTest::newRow("all three") << true << true << true << std::optional(64) << std::optional(116)
                               << 116;
    // Without a banner the page keeps a gap of 8 to the call bar: 64 + 8 = 72.
    QTest::newRow("call bar alone") << true << false << false << none << none << 72;
  }
  void stackedBelowTheTop() {
    QFETCH(bool, minimisedCall);
    QFETCH(bool, banner);
    QFETCH(bool, notification);
    QFETCH(std::optional<int>, bannerTop);
    QFETCH(std::optional<int>, notificationTop);
    QFETCH(int, pageTop);
    RootOverlayInput in;
    in.window = QSize(1000, 700);
    // A minimised call needs both flags; callMinimized alone counts as no call.
    in.callOverlay = minimisedCall;
    in.callMinimized = minimisedCall;
    in.banner = banner;
    in.notification = notification;
    const RootOverlayLayout out = layoutRootOverlay(in);
    QVERIFY(!out.pageOnly);
    QCOMPARE(out.bannerTop, bannerTop);
    QCOMPARE(out.notificationTop, notificationTop);
    QCOMPARE(out.pageTop, pageTop);
    QCOMPARE(out.callBar.has_value(), minimisedCall);
    // The width is the window's 1000 less 12 on either side.
    if (out.callBar) QCOMPARE(*out.callBar, QRect(12, 8, 976, 56));
    QVERIFY(!out.callPanel);
  }

  void nothingToShowLeavesThePage() {
    RootOverlayInput in;
    in.window = QSize(1000, 700);
    QVERIFY(layoutRootOverlay(in).pageOnly);
    in.callMinimized = true; // minimised without a call: nothing
    QVERIFY(layoutRootOverlay(in).pageOnly);
  }

  void callPanel_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("panel");
    QTest::addColumn<bool>("fills");
    QTest::addColumn<int>("contentHeight");
    QTest::addColumn<bool>("card");
    // One pixel under the limit of 720 the panel takes the whole window, and the content height is
    // reported as 0.
    QTest::newRow("719 wide fills")
        << QSize(719, 800) << QRect(0, 0, 719, 800) << true << 0 << false;
    // The agent call card dims the whole window, however wide.
    QTest::newRow("agent card") << QSize(1280, 800) << QRect(0, 0, 1280, 800) << true << 0 << true;
    // 0.9 of 800 is 720, above the cap of 640, so the panel is 640 high. Centring gives (720 -
    // 420) / 2 = 150 and (800 - 640) / 2 = 80.
    QTest::newRow("720 wide is centred")
        << QSize(720, 800) << QRect(150, 80, 420, 640) << false << 640 << false;
    // The panel shrinks to 0.9 * 500 = 450 but the content keeps 560, so it is taller than its
    // panel.
    QTest::newRow("low window") << QSize(1280, 500) << QRect(430, 25, 420, 450) << false << 560
                                << false;
    // 0.9 * 660 = 594 lies between 560 and 640, so panel and content have the same height.
    QTest::newRow("0.9 of the height")
        << QSize(1000, 660) << QRect(290, 33, 420, 594) << false << 594 << false;
  }
  // A call under way covers everything else, banner and notification included.
  void callPanel() {
    QFETCH(QSize, window);
    QFETCH(QRect, panel);
    QFETCH(bool, fills);
    QFETCH(int, contentHeight);
    QFETCH(bool, card);
    RootOverlayInput in;
    in.window = window;
    in.callOverlay = true;
    in.callCard = card;
    // Both are set in every row, so their absence below shows that the call panel suppresses them.
    in.banner = true;
    in.notification = true;
    const RootOverlayLayout out = layoutRootOverlay(in);
    QCOMPARE(out.callPanel, std::optional(panel));
    QCOMPARE(out.callPanelFills, fills);
    QCOMPARE(out.callPanelContentHeight, contentHeight);
    QCOMPARE(out.callPanelDims, card);
    QVERIFY(!out.bannerTop && !out.notificationTop && !out.callBar);
  }
};

YORB_TEST(RootOverlayLayoutTest)
#include "RootOverlayLayoutTest.moc"
