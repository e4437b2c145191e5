// The usage rings, the usage card, the presence badge and the notification banner as a user
// meets them, and the gallery of the shared display views.
#include "FakeTimerSource.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "chat/ui/CountdownRing.h"
#include "chat/ui/InAppNotificationBanner.h"
#include "chat/ui/PresenceBadge.h"
#include "chat/ui/UsageDetailCard.h"
#include "core/theme/Theme.h"
#include "core/ui/GroupAvatarMosaic.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::chat;
using namespace std::chrono_literals;

namespace {

// Makes n members with ids counting up from 40. Every third one gets kind 2 and the others kind 1:
// members(5) has ids 40 to 44, and only 42 is of kind 2. Names start over after twelve.
QList<core::SessionMember> members(int n) {
  static const char* names[] = {"Ann", "bob",  "Chen", "dora", "Eli", "小林",
                                "Gus", "hana", "Ivo",  "Jo",   "Kai", "Lu"};
  QList<core::SessionMember> out;
  for (int i = 0; i < n; ++i)
    out << core::SessionMember{
        QString::number(40 + i), i % 3 == 2 ? 2 : 1, QString::fromUtf8(names[i % 12]), {}};
  return out;
}

// The style is taken from the parent's theme, so the parent must already carry the look that is
// wanted. The parent also owns the label.
QLabel* caption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  const theme::Theme& t = core::themeOf(parent);
  core::applyTextStyle(label, t.text.labelMedium.withColor(t.palette.secondaryText));
  return label;
}

// Without a body the field stays empty, which is how the banner tests get the title-only form. The
// body is long on purpose, so that it takes up clearly more height than the title alone.
cards::InAppNotification note(bool withBody, bool zh) {
  cards::InAppNotification n;
  n.sessionId = QStringLiteral("s1");
  n.title = zh ? QStringLiteral("小林") : QStringLiteral("Alice Martin");
  if (withBody)
    n.body = zh ? QStringLiteral("请确认是否执行命令 git push origin main，并在完成后告诉我结果。")
                : QStringLiteral("Please approve running git push origin main, and tell me "
                                 "when it is done so I can carry on with the release notes.");
  n.sessionType = QStringLiteral("private");
  return n;
}

} // namespace

class UsageRingViewsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs before each test function and each data row, so colour checks start from the default look
  // whatever ran before.
  void init() { test::applyScreenLook({}); }

  // A tap on an enabled ring runs its action; a disabled one is drawn in the disabled colour and
  // a tap through the window does nothing.
  void disabledRingsIgnoreTaps() {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // The two rings have the same figure, colour and diameter, so differences in the painter
    // checks below come from the disabled state.
    auto* enabled = new CountdownRing(QStringLiteral("5h"), 42.56, Qt::red, 30, &window);
    auto* disabled = new CountdownRing(QStringLiteral("7d"), 42.56, Qt::red, 30, &window);
    disabled->setDisabledRing(true);
    row->addWidget(enabled);
    row->addWidget(disabled);
    int taps = 0;
    // Both actions raise the same counter. The disabled ring is tapped first, so a count of 0
    // there and 1 after the enabled ring shows which of them reacted.
    enabled->setTapAction([&] { ++taps; });
    disabled->setTapAction([&] { ++taps; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(test::clickAsUser(disabled));
    QCOMPARE(taps, 0);
    QVERIFY(test::clickAsUser(enabled));
    QCOMPARE(taps, 1);
    // A tap in the square's corner lies outside the round button.
    QVERIFY(test::clickAsUser(enabled, QPoint(1, 1)));
    QCOMPARE(taps, 1);

    // The exact disabled colour is not fixed here, only that it is not the ring's own red. The
    // track is still made from that red, at an opacity of 0.12.
    const QColor off = disabled->ringPainter().color();
    QVERIFY(off != QColor(Qt::red));
    QCOMPARE(disabled->ringPainter().trackColor(), theme::withOpacity(Qt::red, 0.12));
    // A disabled ring draws its inner ring in the disabled colour too. The enabled one gives the
    // same value of 30 a green of its own.
    disabled->setSecondaryValue(30.0);
    QCOMPARE(disabled->ringPainter().secondary()->color, off);
    enabled->setSecondaryValue(30.0);
    QCOMPARE(enabled->ringPainter().secondary()->color, QColor(0x66, 0xBB, 0x6A));
  }

  // Setting what is already drawn asks for no repaint; a new value does.
  void onlyChangesRepaint() {
    CountdownRing ring(QStringLiteral("5h"), 20, Qt::red, 30);
    // Requests made during construction are left out by counting from here.
    const int start = ring.paintRequests();
    ring.setValue(20);
    ring.setColor(Qt::red);
    // Of the four calls only this one adds a request: 20 and red are already set, and 150 is drawn
    // as a full circle, so the 100 after it changes nothing.
    ring.setValue(150);
    ring.setValue(100); // both draw a full circle
    QCOMPARE(ring.paintRequests(), start + 1);
    // The inner value and the label each add one request, which makes three since the start.
    ring.setSecondaryValue(10.0);
    ring.setLabel(QStringLiteral("7d"));
    QCOMPARE(ring.paintRequests(), start + 3);
  }

  // The inner ring follows the window once a minute, not in between.
  void timedRingRebuildsEveryMinute() {
    // The fake timers and the clock variable are declared before the ring, which uses both. Time
    // moves only when the test says so, and the clock and the timers are moved separately.
    test::FakeTimerSource timers;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // The window lasts 5 hours and resets in 1 hour, so 4 of 5 hours have passed and the inner
    // ring stands at 80.
    auto ring = std::make_unique<TimedUsageRing>(
        QStringLiteral("5h"), 42.56, Qt::red, 30, now.addSecs(3600), 5h, nullptr,
        [&now] { return now; }, &timers);
    QCOMPARE(*ring->secondaryValue(), 80.0);
    // The clock jumps half an hour, but the ring reads it only when its timer fires. After 59
    // seconds it still shows 80; the sixtieth second brings 4.5 of 5 hours, which is 90.
    now = now.addSecs(30 * 60);
    timers.advance(59 * 1000);
    QCOMPARE(*ring->secondaryValue(), 80.0);
    timers.advance(1000);
    QCOMPARE(*ring->secondaryValue(), 90.0);
    // The clock is now half an hour past the reset. 5.5 of 5 hours would be 110, so the 100 shows
    // that the value is capped.
    now = now.addSecs(3600);
    timers.advance(60 * 1000);
    QCOMPARE(*ring->secondaryValue(), 100.0);
    // The ring goes while the timer source lives on. A timer it left running would fire in the
    // next line and call into a destroyed object.
    ring.reset();
    timers.advance(60 * 1000); // nothing runs for the destroyed ring
  }

  void cardShowsTheFigure() {
    // The figure is rounded to one decimal, so 42.56 gives 42.6, while a whole number such as 37.0
    // is shown without decimals. An empty description makes no label at all, so the accessor
    // returns null.
    UsageDetailCard card(QStringLiteral("5-hour limit"), 42.56, QString(), Qt::red);
    QCOMPARE(card.figureText(), QStringLiteral("42.6"));
    QVERIFY(!card.descriptionLabel());
    UsageDetailCard whole(QStringLiteral("t"), 37.0, QStringLiteral("<b>x</b>"), Qt::red);
    QCOMPARE(whole.figureText(), QStringLiteral("37"));
    // The description is text, not markup.
    QVERIFY(whole.descriptionLabel()->text().contains(QStringLiteral("&lt;b&gt;")));
  }

  // The four combinations of agent and online, at a badge size of 16. An offline person shows
  // nothing and must take no width, so that no gap is left beside the name.
  void presence_data() {
    QTest::addColumn<bool>("agent");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("shows");
    QTest::addColumn<int>("width");
    QTest::newRow("offline person") << false << false << int(PresenceBadge::Shows::nothing) << 0;
    QTest::newRow("online person") << false << true << int(PresenceBadge::Shows::dot) << 14;
    QTest::newRow("offline agent") << true << false << int(PresenceBadge::Shows::agentMark) << 22;
    QTest::newRow("online agent") << true << true << int(PresenceBadge::Shows::agentMark) << 22;
  }
  void presence() {
    QFETCH(bool, agent);
    QFETCH(bool, online);
    PresenceBadge badge(agent, online, 16);
    // The enum is compared as an int because the data column is declared as int.
    QTEST(int(badge.shows()), "shows");
    QTEST(badge.sizeHint().width(), "width");
    const QColor green(0x4C, 0xAF, 0x50);
    // Online is green for people and agents alike. Only an offline agent falls back to the theme's
    // primary colour.
    if (online) QCOMPARE(badge.markColor(), green);
    if (agent && !online)
      QCOMPARE(badge.markColor(), theme::ThemeState::instance().current().colors.primary);
    // A colour passed in takes the place of that fallback, so it is checked only for the offline
    // agent.
    PresenceBadge tinted(agent, online, 16, QColor(Qt::magenta));
    if (agent && !online) QCOMPARE(tinted.markColor(), QColor(Qt::magenta));
  }

  // A tap opens, a drag dismisses, a banner without body shows its title alone.
  void bannerTapAndSwipe() {
    QWidget window;
    window.resize(500, 200);
    int opened = 0;
    int dismissed = 0;
    auto* banner = new InAppNotificationBanner([&] { ++opened; }, [&] { ++dismissed; }, &window);
    banner->setNotification(note(false, false));
    // The window has no layout, so the banner is placed by hand, with the height it asks for at
    // this width.
    banner->setGeometry(0, 0, 500, banner->heightForWidth(500));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(banner->bodyLabel()->isHidden());
    // Measured before the body is set, as the baseline that the banner with a body must exceed at
    // the same width.
    const int titleOnly = banner->heightForWidth(500);
    banner->setNotification(note(true, false));
    QVERIFY(banner->bodyLabel()->isVisibleTo(banner));
    QVERIFY(banner->heightForWidth(500) > titleOnly);
    const QPoint middle = banner->cardRect().center();
    QVERIFY(test::clickAsUser(banner, middle));
    QCOMPARE(opened, 1);
    QCOMPARE(dismissed, 0);
    // A drag of 160 pixels to the right must count as one dismissal. The opened count staying at 1
    // shows that the release at its end is not also taken for a tap.
    QVERIFY(test::dragAsUser(banner, middle, middle + QPoint(160, 0)));
    QCOMPARE(opened, 1);
    QCOMPARE(dismissed, 1);
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      // Selects the language of the sample texts. Locales other than zh_CN get the English ones.
      const bool zh = look.locale == u"zh_CN";
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        // Read after the look has been applied, so the colours and text styles below belong to the
        // look being drawn.
        const theme::Theme& t = core::themeOf(&sheet);
        auto* column = new QVBoxLayout(&sheet);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(10);

        column->addWidget(caption(QStringLiteral("CountdownRing / TimedUsageRing"), &sheet));
        auto* rings = new QGridLayout;
        rings->setHorizontalSpacing(18);
        rings->setVerticalSpacing(8);
        const QColor color = t.colors.primary;
        // The timed rings follow the real clock. With 2 of 5 hours left, their inner ring stands
        // at about 60 in every picture, whenever the test runs.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        struct RingCase {
          QString label;
          qreal value;
          bool disabled;
          bool inner;
        };
        const QList<RingCase> cases = {
            {QStringLiteral("5h"), 0, false, false},    {QStringLiteral("5h"), 42.56, false, false},
            {QStringLiteral("7d"), 100, false, false},  {QStringLiteral("5h"), 42.56, true, false},
            {QStringLiteral("5h"), 42.56, false, true}, {QStringLiteral("7d"), 42.56, true, true},
            {QStringLiteral("压缩"), 63, false, false}};
        int c = 0;
        for (const RingCase& rc : cases) {
          // Each case fills one grid column, with the ring at a diameter of 30 above the same ring
          // at 60.
          for (int r = 0; r < 2; ++r) {
            const qreal d = r == 0 ? 30 : 60;
            // A TimedUsageRing is also a CountdownRing, so both kinds can be disabled and placed
            // through one pointer.
            CountdownRing* ring = rc.inner
                                      ? new TimedUsageRing(rc.label, rc.value, color, d,
                                                           now.addSecs(2 * 3600), 5h, &sheet)
                                      : new CountdownRing(rc.label, rc.value, color, d, &sheet);
            ring->setDisabledRing(rc.disabled);
            rings->addWidget(ring, r, c, Qt::AlignCenter);
          }
          ++c;
        }
        // After the loop c is the column just past the last ring. Giving it all the stretch keeps
        // the rings together on the left.
        rings->setColumnStretch(c, 1);
        column->addLayout(rings);

        // Narrow: the card above the mosaics and badges.
        auto* middle =
            new QBoxLayout(size.width() < 900 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        middle->setSpacing(24);
        auto* card = new UsageDetailCard(
            zh ? QStringLiteral("5 小时用量") : QStringLiteral("5-hour usage limit"), 42.56,
            zh ? QStringLiteral("已用: 42.6%\n剩余: 57.4%\n2小时后重置")
               : QStringLiteral("Used: 42.6%\nRemaining: 57.4%\nResets in 2h"),
            color, &sheet);
        // The palette colour is painted only because the card fills its own background. Both
        // settings are needed to set it off from the sheet.
        card->setAutoFillBackground(true);
        QPalette cardPalette = card->palette();
        cardPalette.setColor(QPalette::Window, t.colors.surfaceContainer);
        card->setPalette(cardPalette);
        card->setFixedWidth(300);
        middle->addWidget(card, 0, Qt::AlignTop);

        auto* right = new QVBoxLayout;
        right->setSpacing(10);
        right->addWidget(caption(QStringLiteral("GroupAvatarMosaic 1 / 4 / 5 / 12"), &sheet));
        auto* mosaics = new QHBoxLayout;
        mosaics->setSpacing(16);
        // The group colour is derived from a fixed text for each count, so every picture uses the
        // same input.
        for (const int n : {1, 4, 5, 12})
          mosaics->addWidget(new core::GroupAvatarMosaic(
              members(n), core::avatarColorFor(QStringLiteral("g%1").arg(n)), 48, &sheet));
        mosaics->addStretch(1);
        right->addLayout(mosaics);
        right->addWidget(caption(QStringLiteral("PresenceBadge"), &sheet));
        auto* badges = new QHBoxLayout;
        badges->setSpacing(4);
        const QStringList names = {
            zh ? QStringLiteral("小林 (在线)") : QStringLiteral("Ann (online)"),
            zh ? QStringLiteral("助手 (离线)") : QStringLiteral("Helper (offline)"),
            zh ? QStringLiteral("助手 (在线)") : QStringLiteral("Helper (online)")};
        // Matched by index with the names above, so the two lists must keep the same order. The
        // offline person is left out because that badge draws nothing.
        const std::pair<bool, bool> states[] = {{false, true}, {true, false}, {true, true}};
        for (int i = 0; i < 3; ++i) {
          badges->addWidget(
              new PresenceBadge(states[i].first, states[i].second, 16, std::nullopt, &sheet));
          auto* name = new QLabel(names[i], &sheet);
          core::applyTextStyle(name, t.text.bodyMedium);
          badges->addWidget(name);
          badges->addSpacing(16);
        }
        badges->addStretch(1);
        right->addLayout(badges);
        right->addStretch(1);
        middle->addLayout(right, 1);
        column->addLayout(middle);

        column->addWidget(caption(QStringLiteral("InAppNotificationBanner"), &sheet));
        for (const bool body : {true, false}) {
          auto* banner = new InAppNotificationBanner({}, {}, &sheet);
          banner->setNotification(note(body, zh));
          // On the wide sheet this limit decides the width. On the narrow one the margins leave
          // 600 - 48 = 552, so the banner is slightly narrower than 560.
          banner->setMaximumWidth(560);
          column->addWidget(banner);
        }
        // Takes up the spare height, so the sections stay at their natural size at the top of the
        // sheet.
        column->addStretch(1);
        QVERIFY(
            !test::grabScreen(&sheet, QStringLiteral("chat"),
                              test::screenName(QStringLiteral("usage_rings_shared_views"), look),
                              size, look.dark)
                 .isEmpty());
      }
    }
    test::applyScreenLook({});
  }
};

YORB_TEST(UsageRingViewsTest)
#include "UsageRingViewsTest.moc"
