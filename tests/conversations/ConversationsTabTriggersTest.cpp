// When the conversations tab refreshes and loads the next page, where the scroll to the first
// unread tile aims, and how a tile slides.
#include "ConversationListTestSupport.h"
#include "TestRegistry.h"

#include "conversations/ConversationTileMoves.h"
#include "conversations/ConversationTileSlide.h"
#include "conversations/ConversationsTabTriggers.h"

#include <QPromise>
#include <QVariantAnimation>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::conversations;

namespace {

struct Counts {
  int refreshes = 0;
  int reloads = 0;
  int loads = 0;
};

// Loads that end when the test says so.
struct TabFixture {
  Counts counts;
  int tab = 0;
  bool inShell = true;
  std::shared_ptr<QPromise<void>> pending;
  std::unique_ptr<ConversationsTabTriggers> triggers;

  TabFixture() {
    ConversationsTabTriggers::Actions a;
    a.currentTab = [this] { return tab; };
    a.refreshAll = [this] { ++counts.refreshes; };
    a.refreshAndReload = [this] { ++counts.reloads; };
    a.loadMoreAtEnd = [this] {
      ++counts.loads;
      pending = std::make_shared<QPromise<void>>();
      pending->start();
      return waitFor(pending->future());
    };
    triggers = std::make_unique<ConversationsTabTriggers>(std::move(a));
  }
  static core::Task<void> waitFor(QFuture<void> f) {
    auto waited = core::awaitFuture(std::move(f));
    co_await std::move(waited);
  }
  void finishLoad() {
    pending->finish();
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }
};

ConversationItems unreadAt(int index, int size) {
  ConversationItems items;
  for (int i = 0; i < size; ++i) {
    ConversationListItem item;
    item.key = QString::number(i);
    item.unreadCount = i == index ? 1 : 0;
    items << std::make_shared<const ConversationListItem>(item);
  }
  return items;
}

} // namespace

class ConversationsTabTriggersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void nearTheEndLoadsOncePerLoad() {
    TabFixture f;
    f.triggers->onScrolled(true, 2000, 1000); // 1000 left
    QCOMPARE(f.counts.loads, 0);
    f.triggers->onScrolled(true, 2000, 1640); // exactly 360 left
    QCOMPARE(f.counts.loads, 1);
    f.triggers->onScrolled(true, 2000, 1800);
    f.triggers->onScrolled(true, 2000, 2000);
    QCOMPARE(f.counts.loads, 1);
    QVERIFY(f.triggers->isLoadingMore());
    f.finishLoad();
    QVERIFY(!f.triggers->isLoadingMore());
    f.triggers->onScrolled(true, 2000, 2000);
    QCOMPARE(f.counts.loads, 2);
    // Without an attached scroll position nothing loads.
    f.finishLoad();
    f.triggers->onScrolled(false, 0, 0);
    QCOMPARE(f.counts.loads, 2);
  }

  void anotherTabStartsNothing() {
    TabFixture f;
    f.tab = 3;
    f.triggers->onFirstFrame(true);
    f.triggers->onApplicationResumed();
    f.triggers->onScrolled(true, 100, 100);
    QCOMPARE(f.counts.refreshes, 0);
    QCOMPARE(f.counts.loads, 0);
    // Back to the conversations tab: one refresh.
    f.tab = 0;
    f.triggers->onCurrentTabChanged(0);
    QCOMPARE(f.counts.refreshes, 1);
    f.triggers->onCurrentTabChanged(2);
    QCOMPARE(f.counts.refreshes, 1);
  }

  void currentTabRefreshes() {
    TabFixture f;
    f.triggers->onFirstFrame(false); // no longer shown
    QCOMPARE(f.counts.refreshes, 0);
    f.triggers->onFirstFrame(true);
    f.triggers->onApplicationResumed();
    QCOMPARE(f.counts.refreshes, 2);
    f.triggers->onRoutePoppedAbove();
    QCOMPARE(f.counts.reloads, 1);
    // Outside the home shell the tab always counts as current.
    ConversationsTabTriggers::Actions bare;
    int refreshes = 0;
    bare.refreshAll = [&refreshes] { ++refreshes; };
    ConversationsTabTriggers outside(std::move(bare));
    outside.onApplicationResumed();
    QCOMPARE(refreshes, 1);
  }

  void unreadScrollTarget() {
    QCOMPARE(firstUnreadIndex(unreadAt(-1, 5)), std::nullopt);
    QCOMPARE(firstUnreadIndex(unreadAt(30, 40)), std::optional<int>(30));
    QCOMPARE(estimatedTileOffset(30, 10000), 30 * 82.0 + 64);
    QCOMPARE(estimatedTileOffset(30, 1200), 1200.0);
    QCOMPARE(estimatedTileOffset(0, -5), 0.0);
  }

  void moveToTheTopFromFive() {
    ConversationMoveState state;
    computeConversationMoves(test::spaced("a b c d e f"), test::spaced("f a b c d e"), state);
    QCOMPARE(state.offsets.value(QStringLiteral("f")), 5 * 82.0);
    QCOMPARE(state.counters.value(QStringLiteral("f")), 1);
  }

  // Only the first 80 of either list can slide.
  void movesStayInTheWindow() {
    QStringList before;
    for (int i = 0; i < 200; ++i)
      before << QString::number(i);
    QStringList after = before;
    after.move(150, 120); // both places outside the window
    after.move(0, 1);
    ConversationMoveState state;
    computeConversationMoves(before, after, state);
    QVERIFY(!state.offsets.contains(QStringLiteral("150")));
    QCOMPARE(state.offsets.value(QStringLiteral("0")), -82.0);
    QCOMPARE(state.offsets.value(QStringLiteral("1")), 82.0);
    QCOMPARE(state.offsets.size(), 2);
  }

  void slideRunsAndContinues() {
    ConversationTileSlide slide(0);
    QVariantAnimation* anim = slide.animation();
    slide.update(410, 1, false);
    QVERIFY(slide.isRunning());
    QCOMPARE(anim->duration(), 260);
    QCOMPARE(slide.offset(), 410.0);
    anim->pause();
    anim->setCurrentTime(130);
    const qreal mid = slide.offset();
    QVERIFY(mid > 0 && mid < 410);
    // The curve eases out: past the halfway line at half the time.
    QVERIFY(mid < 205);
    // A second reorder continues from where the tile is.
    slide.update(-82, 2, false);
    QCOMPARE(slide.offset(), mid - 82);
    // The same counter again changes nothing.
    slide.update(500, 2, false);
    QCOMPARE(slide.offset(), mid - 82);
    // Settled: stopped at its place.
    slide.update(0, 2, true);
    QVERIFY(!slide.isRunning());
    QCOMPARE(slide.offset(), 0.0);
    // A counter taken at build time does not slide.
    ConversationTileSlide built(7);
    built.update(300, 7, false);
    QVERIFY(!built.isRunning());
    // Shifts below half a pixel are skipped.
    built.update(0.3, 8, false);
    QVERIFY(!built.isRunning());
  }
};

YORB_TEST(ConversationsTabTriggersTest)
#include "ConversationsTabTriggersTest.moc"
