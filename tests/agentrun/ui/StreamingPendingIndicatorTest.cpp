// The three-dot indicator of a reply that streams without text yet: which dot is lit when, its
// size and key, its grab on a bubble, and no animation left running once it is gone.
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "agentrun/ui/StreamingPendingIndicator.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVariantAnimation>
#include <QtTest/QtTest>

using yorb::agentrun::StreamingPendingIndicator;

// Tests the phase arithmetic on plain numbers and then the widget on a bubble local to the test.
// activeDot and dotOpacity are static and take a position in the cycle, where 0 to 1 stands for
// 900 ms and a dot's turn lasts 300 ms. The widget tests reach the animation through cycle(). init
// applies the default look before each test, because grabsOnABubble goes through the other looks.
class StreamingPendingIndicatorTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { yorb::test::applyScreenLook({}); }

  void theLitDotWalksLeftToRight_data() {
    QTest::addColumn<qreal>("value");
    QTest::addColumn<int>("dot");
    QTest::newRow("start") << 0.0 << 0;
    // A third is 0.333..., so 0.34 * 3 = 1.02 lies just inside the second turn and 0.67 * 3 = 2.01
    // just inside the last.
    QTest::newRow("second third") << 0.34 << 1;
    QTest::newRow("last third") << 0.67 << 2;
    QTest::newRow("end of the cycle") << 0.999 << 2;
    // 1.0 * 3 would give index 3, past the last dot; the end of a cycle has to count as the start
    // of the next.
    QTest::newRow("wrapped") << 1.0 << 0;
  }
  void theLitDotWalksLeftToRight() {
    QFETCH(qreal, value);
    QFETCH(int, dot);
    QCOMPARE(StreamingPendingIndicator::activeDot(value), dot);
  }

  void litDotsFadeInOver180ms() {
    using I = StreamingPendingIndicator;
    // 90 ms into the second dot's turn: halfway in, the first halfway out, the third idle.
    const qreal v = (300.0 + 90.0) / 900.0;
    // Opacity spans 0.72 between idle 0.28 and lit 1.0. Halfway through the 180 ms fade both
    // moving dots meet at 0.64.
    QCOMPARE(I::dotOpacity(v, 1), 0.28 + 0.72 * 0.5);
    QCOMPARE(I::dotOpacity(v, 0), 1.0 - 0.72 * 0.5);
    QCOMPARE(I::dotOpacity(v, 2), 0.28);
    const qreal settled = (300.0 + 200.0) / 900.0;
    QCOMPARE(I::dotOpacity(settled, 1), 1.0);
    QCOMPARE(I::dotOpacity(settled, 0), 0.28);
  }

  void itIsFoundByItsKeyAndGoesWithoutARunningAnimation() {
    QWidget bubble;
    auto* layout = new QHBoxLayout(&bubble);
    const QColor text = yorb::core::themeOf(&bubble).colors.onSurface;
    QColor dots = text;
    dots.setAlphaF(0.72);
    new StreamingPendingIndicator(dots, 6, 4, &bubble);
    layout->addWidget(bubble.findChild<QWidget*>(QStringLiteral("stream_pending_indicator")));
    auto* indicator =
        bubble.findChild<StreamingPendingIndicator*>(QStringLiteral("stream_pending_indicator"));
    QVERIFY(indicator);
    // Three dots of 6 with two gaps of 4: 3 * 6 + 2 * 4 = 26 wide, and one dot high.
    QCOMPARE(indicator->size(), QSize(26, 6));
    QPointer<QVariantAnimation> cycle = indicator->cycle();
    QCOMPARE(cycle->state(), QAbstractAnimation::Running);
    QCOMPARE(cycle->duration(), 900);
    delete indicator;
    QVERIFY(cycle.isNull());
  }

  void grabsOnABubble() {
    for (const yorb::test::ScreenLook& look : yorb::test::allScreenLooks()) {
      yorb::test::applyScreenLook(look);
      QWidget bubble;
      const auto& colors = yorb::core::themeOf(&bubble).colors;
      bubble.setAutoFillBackground(true);
      QPalette palette = bubble.palette();
      palette.setColor(QPalette::Window, colors.surfaceContainer);
      bubble.setPalette(palette);
      auto* layout = new QHBoxLayout(&bubble);
      layout->setContentsMargins(12, 10, 12, 10);
      QColor dots = colors.onSurface;
      dots.setAlphaF(0.72);
      auto* indicator = new StreamingPendingIndicator(dots);
      layout->addWidget(indicator, 0, Qt::AlignLeft | Qt::AlignVCenter);
      // 390 ms is 300 + 90, so the picture catches the second dot halfway in and the first halfway
      // out.
      indicator->cycle()->setCurrentTime(390);
      const QString name = yorb::test::screenName(QStringLiteral("stream-pending"), look);
      QVERIFY(
          !yorb::test::grabScreen(&bubble, "agentrun", name, QSize(64, 32), look.dark).isEmpty());
    }
  }
};

YORB_TEST(StreamingPendingIndicatorTest)
#include "StreamingPendingIndicatorTest.moc"
