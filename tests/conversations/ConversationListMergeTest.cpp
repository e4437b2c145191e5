// Server paging mode: the paged conversations with the local sessions merged in (counts, local
// conversations with unread messages, the one visitor tile) and the reaction to live changes.
#include "ConversationListTestSupport.h"
#include "TestRegistry.h"

#include "records/UnreadCountBounds.h"

#include <QtTest/QtTest>

#include <limits>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationItemPtr;
using conversations::ConversationListItem;
using im::SessionModel;

Q_DECLARE_METATYPE(yorb::im::SessionModel)

namespace {

constexpr qint64 T = kListT0;

// A paged conversation as the service counted it.
ConversationItemPtr paged(const char* key, const char* sessionId, qint64 unread, qint64 badge,
                          bool muted = false, std::optional<qint64> threads = std::nullopt,
                          bool visitor = false, qint64 at = T) {
  ConversationListItem item;
  item.key = QString::fromLatin1(key);
  SessionOf latest(sessionId);
  latest.group().at(at).unread(unread);
  if (muted) latest.muted();
  if (visitor) latest.visitor();
  item.latest = latest;
  item.sessions = {item.latest};
  item.unreadCount = unread;
  item.badgeUnreadCount = badge;
  item.hasMutedUnread = badge < unread;
  item.allMuted = muted;
  item.threadCount = threads;
  return std::make_shared<const ConversationListItem>(std::move(item));
}

} // namespace

class ConversationListMergeTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ListHarness> h_;

  void startPaged(conversations::ConversationItems items) {
    h_->start();
    h_->list->paging().serverPaging = true;
    h_->list->paging().pagedItems = std::move(items);
    h_->list->reload();
  }

private Q_SLOTS:
  void init() { h_ = std::make_unique<ListHarness>(); }
  void cleanup() { h_.reset(); }

  // A local conversation the pages do not hold shows only while it has unmuted unread messages.
  void localConversationNeedsUnread_data() {
    QTest::addColumn<SessionModel>("local");
    QTest::addColumn<bool>("shown");
    QTest::newRow("new peer, nothing unread") << SessionModel(SessionOf("s9").peer("u9")) << false;
    QTest::newRow("new peer, one unread")
        << SessionModel(SessionOf("s9").peer("u9").unread(1)) << true;
    QTest::newRow("muted") << SessionModel(SessionOf("s9").peer("u9").muted().unread(4)) << false;
    QTest::newRow("private without peer") << SessionModel(SessionOf("s9").unread(2)) << false;
    QTest::newRow("group") << SessionModel(SessionOf("s9").group().unread(1)) << true;
    QTest::newRow("visitor without peer")
        << SessionModel(SessionOf("s9").visitor().unread(1)) << true;
  }
  void localConversationNeedsUnread() {
    QFETCH(SessionModel, local);
    QFETCH(bool, shown);
    h_->setSessions({local});
    startPaged({paged("session:g1", "g1", 0, 0)});
    QCOMPARE(h_->list->items().size(), shown ? 2 : 1);
    QVERIFY(h_->list->hasConversations());
  }

  // Local override, else the larger of the service's and the local counts.
  void countsOfPagedItems() {
    h_->chat.im->state().sessions.unreadOverrides.insert(QStringLiteral("g5"), {2});
    h_->chat.im->state().sessions.unreadOverrides.insert(QStringLiteral("g6"), {3});
    h_->setSessions({SessionOf("g5").group().unread(9), SessionOf("g7").group().unread(4),
                     SessionOf("g8").group().unread(1)});
    startPaged({paged("session:g5", "g5", 5, 5), paged("session:g6", "g6", 4, 0, true),
                paged("session:g7", "g7", 1, 1), paged("session:g8", "g8", 6, 6)});
    const auto g5 = h_->item(QStringLiteral("session:g5"));
    QCOMPARE(g5->unreadCount, 2);
    QCOMPARE(g5->badgeUnreadCount, 2);
    const auto g6 = h_->item(QStringLiteral("session:g6"));
    QCOMPARE(g6->unreadCount, 3);
    QCOMPARE(g6->badgeUnreadCount, 0); // all muted
    QVERIFY(g6->hasMutedUnread);
    QCOMPARE(h_->item(QStringLiteral("session:g7"))->unreadCount, 4);
    QCOMPARE(h_->item(QStringLiteral("session:g8"))->unreadCount, 6);
    // An unchanged paged item stays the same object.
    QCOMPARE(h_->item(QStringLiteral("session:g8")), h_->list->paging().pagedItems.at(3));
  }

  // Reading the newest of a peer's threads sets its override; the peer's other threads kept
  // here still count on the tile, the muted one as muted unread.
  void overrideOfNewestThreadKeepsTheOthers() {
    h_->chat.im->state().sessions.unreadOverrides.insert(QStringLiteral("p1"), {0});
    h_->setSessions({SessionOf("p1").peer("u9").at(T),
                     SessionOf("p2").peer("u9").at(T - 10).unread(2),
                     SessionOf("p3").peer("u9").at(T - 20).muted().unread(4)});
    startPaged({paged("private:1:u9", "p1", 7, 3, false, 3)});
    const auto tile = h_->item(QStringLiteral("private:1:u9"));
    QCOMPARE(tile->unreadCount, 6);
    QCOMPARE(tile->badgeUnreadCount, 2);
    QVERIFY(tile->hasMutedUnread);
  }

  // All paged visitor conversations become one tile.
  void visitorItemsMerge() {
    startPaged({paged("vk1", "v1", 1, 1, false, 3, true, T + 100),
                paged("vk2", "v2", 2, 0, true, std::nullopt, true, T + 300),
                paged("session:g1", "g1", 0, 0, false, std::nullopt, false, T + 200)});
    QCOMPARE(h_->keys(), spaced("visitor:group session:g1"));
    const auto visitors = h_->item(QStringLiteral("visitor:group"));
    QCOMPARE(visitors->latest.sessionId, QStringLiteral("v2"));
    QCOMPARE(visitors->sessions.size(), 2);
    QCOMPARE(visitors->unreadCount, 3);
    QCOMPARE(visitors->badgeUnreadCount, 1);
    QVERIFY(visitors->hasMutedUnread);
    QVERIFY(!visitors->allMuted);
    QCOMPARE(visitors->threadCount, std::optional<qint64>(4));
  }

  // Counts are added without wrapping wherever tiles sum them: the sessions of one peer, the
  // local sessions beside a paged tile, a local conversation the pages do not hold, the visitor
  // tile and the total the list compares with the chat's.
  void hugeCountsAddUpWithoutWrapping() {
    constexpr qint64 huge = std::numeric_limits<qint64>::max();
    constexpr qint64 max = im::kMaxUnreadCount;
    QList<SessionModel> sessions = {SessionOf("p1").peer("u9").at(T).unread(huge),
                                    SessionOf("p2").peer("u9").at(T).unread(huge),
                                    SessionOf("q1").peer("u8").at(T).unread(huge),
                                    SessionOf("q2").peer("u8").at(T).unread(huge)};
    h_->setSessions(sessions);
    h_->start();
    QCOMPARE(h_->item(QStringLiteral("private:1:u9"))->unreadCount, max);
    QCOMPARE(h_->item(QStringLiteral("private:1:u9"))->badgeUnreadCount, max);
    h_ = std::make_unique<ListHarness>();
    h_->setSessions(sessions);
    startPaged({paged("private:1:u9", "p1", max, max),
                paged("vk1", "v1", max, max, false, std::nullopt, true),
                paged("vk2", "v2", max, max, false, std::nullopt, true)});
    for (const char* key : {"private:1:u9", "private:1:u8", "visitor:group"}) {
      const ConversationItemPtr item = h_->item(QString::fromLatin1(key));
      QVERIFY2(item, key);
      QCOMPARE(item->unreadCount, max);
      QCOMPARE(item->badgeUnreadCount, max);
    }
    // The live change compares the chat's total with the tiles' one; both stop at the bound.
    sessions << SessionOf("r1").group().at(T + 10).unread(huge);
    h_->setSessions(sessions);
    QCOMPARE(h_->chat.im->totalUnreadCount(), max);
    QCOMPARE(h_->item(QStringLiteral("private:1:u8"))->unreadCount, max);
  }

  // A live change: the newer local activity moves into the paged item, the unread total that
  // disagrees rebuilds, and the first page is refreshed later.
  void liveChangeRebuilds() {
    h_->setSessions({SessionOf("g1").group().at(T)});
    startPaged({paged("session:g1", "g1", 0, 0, false, std::nullopt, false, T),
                paged("session:g2", "g2", 0, 0, false, std::nullopt, false, T + 4000)});
    QCOMPARE(h_->keys(), spaced("session:g2 session:g1"));
    h_->setSessions({SessionOf("g1").group().at(T + 9000).unread(1)});
    QCOMPARE(h_->keys(), spaced("session:g1 session:g2"));
    QCOMPARE(h_->item(QStringLiteral("session:g1"))->unreadCount, 1);
    QCOMPARE(h_->list->paging().pagedItems.first()->latest.updatedAt, T + 9000);
    QCOMPARE(h_->list->paging().pagedItems.first()->threadCount, std::optional<qint64>(1));
    QVERIFY(h_->list->isPageRefreshPending());
  }

  // A session the chat service deleted (the user left, the group was dissolved or the user was
  // removed) or revoked takes its tile along, though the service's pages once held it; a
  // conversation with another session left here keeps its tile.
  void removedSessionDropsPagedTile_data() {
    QTest::addColumn<bool>("revoked");
    QTest::addColumn<bool>("otherSessionLeft");
    QTest::newRow("deleted") << false << false;
    QTest::newRow("revoked") << true << false;
    QTest::newRow("another session left") << false << true;
  }
  void removedSessionDropsPagedTile() {
    QFETCH(bool, revoked);
    QFETCH(bool, otherSessionLeft);
    const SessionModel g2 = SessionOf("g2").group().at(T + 4000);
    const SessionModel other = SessionOf("g1b").peer("u9").at(T - 9000);
    h_->setSessions({SessionOf("g1").peer("u9").at(T), other, g2});
    startPaged({paged("private:1:u9", "g1", 0, 0),
                paged("session:g2", "g2", 0, 0, false, std::nullopt, false, T + 4000)});
    QCOMPARE(h_->keys(), spaced("session:g2 private:1:u9"));
    auto& marks = h_->chat.im->state().sessions;
    (revoked ? marks.revokedSessions : marks.deletedSessions).insert(QStringLiteral("g1"), T);
    h_->setSessions(otherSessionLeft ? QList<SessionModel>{other, g2} : QList<SessionModel>{g2});
    QCOMPARE(h_->keys(),
             otherSessionLeft ? spaced("session:g2 private:1:u9") : spaced("session:g2"));
    QCOMPARE(h_->list->paging().pagedItems.size(), otherSessionLeft ? 2 : 1);
  }
};

YORB_TEST(ConversationListMergeTest)
#include "ConversationListMergeTest.moc"
