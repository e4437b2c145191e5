// The local build of the conversation list: grouping and counters, group keys, the order of the
// tiles, the hold window of animated reorders and the conversations-tab test.
#include "ConversationListTestSupport.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::ConversationItems;
using conversations::ConversationListController;
using conversations::ConversationListItem;
using im::SessionModel;

Q_DECLARE_METATYPE(yorb::im::SessionModel)
Q_DECLARE_METATYPE(yorb::conversations::ConversationItems)

namespace {

constexpr qint64 T = kListT0;

// One of each kind: a peer with two sessions (one muted), a private session without a peer with
// a negative count, two visitor sessions, the open group, a group with the friend pin flag, and
// a pinned agent peer.
QList<SessionModel> fixture() {
  return {
      SessionOf("p1").peer(" u1 ").at(T + 1000).unread(2),
      SessionOf("p2").peer("u1").at(T + 2000, T + 5000).muted().unread(3),
      SessionOf("n1").peer("  ").at(T + 900).unread(-4),
      SessionOf("v1").peer("w1").at(T + 200).visitor().unread(1),
      SessionOf("v2").group().at(T + 300).visitor().unread(1),
      SessionOf("g1").group().at(T + 800).unread(7),
      SessionOf("g2").group().at(T + 700).friendPin(T),
      SessionOf("a1").peer("agent9", 2).at(T + 100).friendPin(T + 50),
  };
}

ConversationItems sortedCopy(ConversationItems items) {
  conversations::sortConversationItems(items);
  return items;
}

} // namespace

class ConversationListControllerTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ListHarness> h_;

private Q_SLOTS:
  void init() { h_ = std::make_unique<ListHarness>(); }
  void cleanup() { h_.reset(); }

  void groupingAndCounters() {
    h_->chat.im->state().messages.currentSessionId = QStringLiteral("g1");
    h_->mentioned = {QStringLiteral("p1")};
    h_->setSessions(fixture());
    h_->start();
    QCOMPARE(h_->keys(), spaced("private:2:agent9 private:1:u1 session:n1 session:g1 session:g2 "
                                "visitor:group"));
    QVERIFY(h_->list->hasConversations());

    const auto peer = h_->item(QStringLiteral("private:1:u1"));
    QCOMPARE(peer->sessions.size(), 2);
    QCOMPARE(peer->latest.sessionId, QStringLiteral("p2")); // newer by its last message
    QCOMPARE(peer->unreadCount, 5);
    QCOMPARE(peer->badgeUnreadCount, 2);
    QVERIFY(peer->hasMutedUnread);
    QVERIFY(!peer->allMuted);
    QVERIFY(peer->hasUnreadMention);
    QVERIFY(peer->isPrivate());

    QCOMPARE(h_->item(QStringLiteral("session:n1"))->unreadCount, 0); // negative count
    QCOMPARE(h_->item(QStringLiteral("session:g1"))->unreadCount, 0); // the open session
    QVERIFY(!h_->item(QStringLiteral("session:g2"))->pinned);         // friend pin ignored
    const auto agent = h_->item(QStringLiteral("private:2:agent9"));
    QVERIFY(agent->pinned); // by the friend pin
    QCOMPARE(agent->pinnedAt, T + 50);
    const auto visitors = h_->item(QStringLiteral("visitor:group"));
    QCOMPARE(visitors->sessions.size(), 2);
    QCOMPARE(visitors->unreadCount, 2);
    QVERIFY(!visitors->threadCount);

    // Opening another session gives the group its count back.
    h_->chat.im->state().messages.currentSessionId = QStringLiteral("p1");
    QCOMPARE(h_->item(QStringLiteral("session:g1"))->unreadCount, 7);
    QCOMPARE(h_->item(QStringLiteral("private:1:u1"))->unreadCount, 3);
  }

  void groupKeys_data() {
    QTest::addColumn<SessionModel>("session");
    QTest::addColumn<QString>("key");
    QTest::newRow("visitor wins over a peer")
        << SessionModel(SessionOf("s").peer("u").visitor()) << QStringLiteral("visitor:group");
    QTest::newRow("private, peer trimmed")
        << SessionModel(SessionOf("s").type(" Private ").peer(" u1 "))
        << QStringLiteral("private:1:u1");
    QTest::newRow("private without peer type")
        << SessionModel(SessionOf("s").peer("u1", 0)) << QStringLiteral("private:0:u1");
    QTest::newRow("private, blank peer: id untrimmed")
        << SessionModel(SessionOf(" s ").peer(" ")) << QStringLiteral("session: s ");
    QTest::newRow("group with a peer id")
        << SessionModel(SessionOf("g").group().peer("u")) << QStringLiteral("session:g");
  }
  void groupKeys() {
    QFETCH(SessionModel, session);
    QFETCH(QString, key);
    QCOMPARE(ConversationListController::groupKeyFor(session), key);
  }

  void order_data() {
    QTest::addColumn<ConversationItems>("items");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("pinned before newer")
        << ConversationItems{tile("b", T + 9000), tile("a", T, true, T)} << spaced("a b");
    QTest::newRow("newer activity first")
        << ConversationItems{tile("a", T), tile("b", T + 1)} << spaced("b a");
    QTest::newRow("equal activity: session order")
        << ConversationItems{tile("b", T), tile("a", T)} << spaced("a b");
    auto sameSession = [](const char* key, qint64 pinnedAt) {
      ConversationListItem item = *tile("s", T, true, pinnedAt);
      item.key = QString::fromLatin1(key);
      return std::make_shared<const ConversationListItem>(std::move(item));
    };
    QTest::newRow("same latest, both pinned: newer pin")
        << ConversationItems{sameSession("x", T), sameSession("y", T + 5)} << spaced("y x");
    QTest::newRow("then the key") << ConversationItems{sameSession("y", T), sameSession("x", T)}
                                  << spaced("x y");
  }
  void order() {
    QFETCH(ConversationItems, items);
    QFETCH(QStringList, expected);
    QStringList keys;
    for (const auto& item : sortedCopy(items))
      keys << item->key;
    QCOMPARE(keys, expected);
  }

  // Within one two-second bucket an animated list keeps its order.
  void sameBucketKeepsOrder() {
    h_->start();
    h_->list->applyItems({tile("a", T + 10000), tile("b", T + 8000), tile("c", T + 6000)}, false);
    h_->list->applyItems(
        sortedCopy({tile("a", T + 10000), tile("b", T + 11000), tile("c", T + 6000)}), true);
    QCOMPARE(h_->keys(), spaced("a b c"));
    QCOMPARE(h_->item(QStringLiteral("b"))->latest.updatedAt, T + 11000);
  }

  // A move to a newer bucket shows at once and opens the window; a reorder in the window shows
  // only its content until the window ends, which opens the next window.
  void holdWindow() {
    h_->start();
    h_->list->applyItems({tile("a", T + 10000), tile("b", T + 8000), tile("c", T + 6000)}, false);
    h_->list->applyItems(
        sortedCopy({tile("a", T + 10000), tile("b", T + 8000), tile("c", T + 14000)}), true);
    QCOMPARE(h_->keys(), spaced("c a b"));
    QVERIFY(h_->list->isReorderHeld());

    h_->clock().advance(500);
    h_->list->applyItems(
        sortedCopy({tile("a", T + 10000), tile("b", T + 16000), tile("c", T + 14000)}), true);
    QCOMPARE(h_->keys(), spaced("c a b"));
    QCOMPARE(h_->item(QStringLiteral("b"))->latest.updatedAt, T + 16000); // content in place
    h_->clock().advance(999);
    QCOMPARE(h_->keys(), spaced("c a b"));
    h_->clock().advance(1);
    QCOMPARE(h_->keys(), spaced("b c a"));
    QVERIFY(h_->list->isReorderHeld()); // the applied order opened the next window
    h_->clock().advance(1500);
    QVERIFY(!h_->list->isReorderHeld());
  }

  // A tile that goes during the window is gone at once, and the window ends.
  void removalEndsWindow() {
    h_->start();
    h_->list->applyItems({tile("a", T + 10000), tile("b", T + 8000), tile("c", T + 6000)}, false);
    h_->list->applyItems(
        sortedCopy({tile("a", T + 10000), tile("b", T + 8000), tile("c", T + 14000)}), true);
    h_->list->applyItems({tile("a", T + 10000), tile("b", T + 8000)}, true);
    QCOMPARE(h_->keys(), spaced("a b"));
    QVERIFY(!h_->list->isReorderHeld());
  }

  // Equal values keep the items' identity: a rebuild replaces only the tile that changed, and
  // an unchanged list notifies nobody.
  void identityOfUnchangedItems() {
    h_->setSessions(fixture());
    h_->start();
    const ConversationItems before = h_->list->items();
    QSignalSpy changed(h_->list.get(), &ConversationListController::itemsChanged);
    h_->list->reload();
    h_->list->buildAllItems();
    QCOMPARE(changed.count(), 0);
    QVERIFY(h_->list->items() == before);

    QList<SessionModel> sessions = fixture();
    sessions[0].unreadCount = 9;
    h_->setSessions(sessions);
    QCOMPARE(changed.count(), 1);
    for (const auto& item : h_->list->items()) {
      const bool same = before.contains(item);
      QCOMPARE(same, item->key != QStringLiteral("private:1:u1"));
    }

    h_->list->applyItems({tile("x", T)}, true);
    const auto x = h_->list->items().first();
    h_->list->applyItems({tile("x", T)}, true);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(h_->list->items().first(), x);
    // Stream previews notify without a change.
    h_->chat.im->state().messages.streamPreviewRevision = 1;
    QCOMPARE(changed.count(), 3);
    QCOMPARE(h_->list->items().first(), x);
  }

  // Without a home shell the conversations tab counts as current; with one, only tab 0 does, and
  // only then is the first page refreshed after a session change.
  void pageRefreshOnlyOnConversationsTab() {
    h_->tab = 1;
    h_->start(true);
    h_->list->paging().serverPaging = true;
    QVERIFY(!h_->list->isConversationsTabActive());
    h_->list->schedulePageRefresh();
    QVERIFY(!h_->list->isPageRefreshPending());
    h_->tab = 0;
    h_->list->schedulePageRefresh();
    QVERIFY(h_->list->isPageRefreshPending());
    h_->clock().advance(799);
    QVERIFY(h_->list->isPageRefreshPending());
    // No page came: tried again while the list stays in server paging mode.
    h_->clock().advance(1);
    QVERIFY(h_->list->isPageRefreshPending());
    h_->list->paging().serverPaging = false;
    h_->clock().advance(800);
    QVERIFY(!h_->list->isPageRefreshPending());

    ListHarness bare;
    bare.start();
    QVERIFY(bare.list->isConversationsTabActive());
  }
};

YORB_TEST(ConversationListControllerTest)
#include "ConversationListControllerTest.moc"
