// The conversations tab on screen: its tiles (badges, chips, markers, titles), the slide of a
// moved tile, the scroll to the first unread tile, the empty states and the search field; and
// the pictures of the tab at both window sizes, light and dark, in English and Chinese.
#include "ConversationListTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "agents/ui/AgentsTabPage.h"
#include "chat/ChatDraftRegistry.h"
#include "conversations/ConversationItemActions.h"
#include "conversations/ConversationTileSlide.h"
#include "conversations/ui/AnimatedConversationList.h"
#include "conversations/ui/ConversationSheets.h"
#include "conversations/ui/ConversationThreadTile.h"
#include "conversations/ui/ConversationTile.h"
#include "conversations/ui/ConversationsTabPage.h"
#include "conversations/ui/NavCountBadgeIcon.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using conversations::AnimatedConversationList;
using conversations::ConversationsTabPage;
using conversations::ConversationTile;
using im::SessionModel;

namespace {

// Read once when the program starts. Session times are set as distances from it, so the order of
// two sessions and the gap between them stay the same however long the tests run.
const qint64 kNow = QDateTime::currentMSecsSinceEpoch();
constexpr qint64 kMinute = 60'000;

// Builds a session whose tile is headed by the title. A group carries it in its own title field; a
// session of another type gets it as the peer's nickname and its title is left alone. The time set
// here replaces one given through at(): 14 minutes ago gives kNow - 840,000 ms, for both the
// update and the last message.
SessionModel named(SessionOf s, const QString& title, const QString& last, qint64 agoMin) {
  SessionModel m = s;
  if (m.type == u"group")
    m.title = title;
  else
    m.peerNickname = title;
  m.lastMessage = last;
  m.updatedAt = kNow - agoMin * kMinute;
  m.lastMessageTime = m.updatedAt;
  return m;
}

// One session for each look a tile can have: pinned, agent, large group, mention, muted group,
// visitors and overlong text. Tests find tiles by keys built from these ids and peers, so changing
// an id, peer or unread count here changes what they must expect.
QList<SessionModel> showcase(bool zh) {
  const auto t = [zh](const char* en, const char* cn) {
    return zh ? QString::fromUtf8(cn) : QString::fromUtf8(en);
  };
  // Its last message is 30 hours old, so by time alone this chat would stand below the helper, the
  // team and the design group. Only the pin can lift it.
  SessionModel pinned = named(SessionOf("s_pin").peer("1002"), t("Bob Lee", "李博"),
                              t("See you at the review", "评审会上见"), 60 * 30);
  pinned.friendIsPinned = true;
  pinned.friendPinnedAt = kNow - 1000;
  return {
      pinned,
      named(SessionOf("s_helper").peer("a_1", 2).unread(3), t("Helper", "助手"),
            t("**Done**: the build passed on all three targets", "**完成**：三个目标都已构建通过"),
            2),
      named(SessionOf("g_team").group().unread(120), t("Release team", "发布小组"),
            t("Carol: the notes are in the shared folder", "Carol：说明已放到共享文件夹"), 14),
      named(SessionOf("g_mention").group().unread(1), t("Design review", "设计评审"),
            t("@1001 could you check the new icons?", "@1001 能看看新图标吗？"), 40),
      named(SessionOf("g_muted").group().unread(4).muted(), t("Announcements", "公告"),
            t("Office closed on Friday", "周五办公室关闭"), 60 * 26),
      named(SessionOf("v_1").visitor().peer("w1"), t("Visitor 1", "访客 1"), t("Hello?", "你好？"),
            60 * 50),
      named(SessionOf("v_2").visitor().peer("w2"), t("Visitor 2", "访客 2"),
            t("Is anyone there?", "有人吗？"), 60 * 49),
      named(SessionOf("v_3").visitor().peer("w3"), t("Visitor 3", "访客 3"),
            t("Pricing question", "价格咨询"), 60 * 48),
      named(SessionOf("s_long").peer("1003"),
            t("A person with a remarkably long display name that cannot fit",
              "一个名字特别特别长以至于一行放不下的联系人名字"),
            t("A long preview line that runs past the end of the tile and is cut where it no "
              "longer fits the row",
              "一条很长很长的预览文字，一直写到超出了会话条目的宽度，所以会被截断"),
            60 * 24 * 9),
  };
}

// The hooks capture this, so a fixture must stay where it was built. The page is declared last and
// is therefore destroyed first, while the list, the chat service and the registry it was built on
// still exist.
struct TabFixture {
  ListHarness h;
  int refreshes = 0;
  int loads = 0;
  QStringList opened;
  std::unique_ptr<ConversationsTabPage> page;

  // Mentions and sessions are in place before start(), and the page is built only after it, so the
  // page meets a list that is already running.
  explicit TabFixture(QList<SessionModel> sessions, QSet<QString> mentioned = {}) {
    h.mentioned = std::move(mentioned);
    h.setSessions(std::move(sessions));
    h.start();
    ConversationsTabPage::Hooks hooks;
    hooks.refreshAll = [this] { ++refreshes; };
    // Counts the request and returns a finished task. No sessions are added, so a test sees how
    // often the page asked and nothing else changes.
    hooks.loadMoreAtEnd = [this] {
      ++loads;
      return done();
    };
    // Records the key and opens nothing, so a test can tell both which conversation a tap chose
    // and that a gesture chose none.
    hooks.tileActions.openTile = [this](const conversations::ConversationItemPtr& item) {
      opened << item->key;
    };
    page = std::make_unique<ConversationsTabPage>(h.chat.registry, *h.chat.im, *h.list, nullptr,
                                                  std::move(hooks));
  }
  // A coroutine with nothing but co_return: it gives the hook the task it has to return, without
  // any work behind it.
  static core::Task<void> done() { co_return; }
  AnimatedConversationList& list() { return *page->list(); }
  // Gives null when the list holds no tile for the key, as for one far outside the visible part.
  // Check the result before using it, and look it up again after a scroll or a reorder, since
  // tiles are reused.
  ConversationTile* tile(const char* key) { return list().builtTile(QString::fromLatin1(key)); }
  // The size is set before the page is shown, the events let the layout settle, and only then are
  // the tiles built for the part that is visible. It does not wait for the window to be exposed; a
  // test that needs that waits itself.
  void show(QSize size = {700, 800}) {
    page->resize(size);
    page->show();
    QCoreApplication::processEvents();
    list().updateBuiltTiles();
  }
};

// Makes the groups g0 to g(n-1), each a minute older than the one before, so index and place in
// the list agree. The group at unreadAt gets 2 unread messages; the default of -1 matches no index
// and leaves all of them read.
QList<SessionModel> many(int n, int unreadAt = -1) {
  QList<SessionModel> out;
  for (int i = 0; i < n; ++i) {
    // Kept in a named variable because SessionOf is handed a bare pointer into it, which has to
    // stay valid while s is in use.
    const QByteArray id = "g" + QByteArray::number(i);
    SessionOf s(id.constData());
    s.group().at(kNow - i * kMinute).unread(i == unreadAt ? 2 : 0);
    SessionModel m = s;
    m.title = QStringLiteral("Group %1").arg(i);
    out << m;
  }
  return out;
}

} // namespace

class ConversationsTabScreensTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Runs before each test function and each data row. The look, the translation table and the
  // drafts belong to the whole process, so a table or a draft set by one test would otherwise show
  // up in the next.
  void init() {
    applyScreenLook({});
    // With an empty table a text shows as its key, which is why tests below compare with names
    // such as conversations_empty.
    i18n::setTranslationTable({});
    chat::ChatDraftRegistry::instance().replaceAll({});
  }

  void tilesShowBadgesChipsAndMarkers() {
    // Drafts are kept by session id, while the tile is found by its peer: s_pin here is the tile
    // private:1:1002 below.
    chat::ChatDraftRegistry::instance().setHasDraft(true, QStringLiteral("s_pin"));
    TabFixture f(showcase(false), {QStringLiteral("g_mention")});
    f.show();
    struct Want {
      const char* key;
      QString badge;
      int weight;
      bool mutedDot;
    };
    // A private chat's key is made of the peer's type and id, a group's of its session id. The 120
    // unread messages show as 99+, and a tile with a badge has the heavier title. The muted group
    // has 4 unread messages but shows a dot in place of a number and keeps the weight of a read
    // one.
    const QList<Want> wants{{"private:1:1002", "", 600, false},
                            {"private:2:a_1", "3", 700, false},
                            {"session:g_team", "99+", 700, false},
                            {"session:g_mention", "1", 700, false},
                            {"session:g_muted", "", 600, true}};
    for (const Want& w : wants) {
      ConversationTile* tile = f.tile(w.key);
      // The key is the failure message, because the loop would otherwise not tell which tile is
      // absent. A failure leaves the test here, before the pointer is used.
      QVERIFY2(tile, w.key);
      QCOMPARE(tile->badgeText(), w.badge);
      QCOMPARE(tile->titleWeight(), w.weight);
      QCOMPARE(tile->showsMutedDot(), w.mutedDot);
    }
    QVERIFY(f.tile("private:1:1002")->showsDraft());
    QCOMPARE(f.tile("private:1:1002")->heading(), QStringLiteral("Bob Lee"));
    // The stored message has Markdown marks around its first word; the preview is the text without
    // them.
    QCOMPARE(f.tile("private:2:a_1")->preview(),
             QStringLiteral("Done: the build passed on all three targets"));
    QCOMPARE(f.tile("visitor:group")->heading(),
             QStringLiteral("conversations_visitor_group_title"));
    // The draft badge follows the registry without a new item.
    chat::ChatDraftRegistry::instance().setHasDraft(false, QStringLiteral("s_pin"));
    // Looks the tile up again at each try, so the check also holds if the list gives this key
    // another tile while it waits.
    QTRY_VERIFY(!f.tile("private:1:1002")->showsDraft());
    // A tap opens the conversation.
    QVERIFY(clickAsUser(f.tile("session:g_team"), QPoint(300, 40)));
    QCOMPARE(f.opened, QStringList{"session:g_team"});
  }

  // "Agent at work" shows while an agent or another person composes in the conversation, and goes
  // when they stop; the user's own composing and others viewing do not count.
  void agentAtWorkFollowsOthersComposing_data() {
    // Column names and types must match the QFETCH calls in the test, and the values of each row
    // follow the order of the columns. A mismatch shows only when the test runs.
    QTest::addColumn<QString>("actorType");
    QTest::addColumn<QString>("actorId");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("busy");
    QTest::newRow("an agent composes") << "agent"
                                       << "a_1"
                                       << "composing" << true;
    QTest::newRow("another person composes") << "human"
                                             << "1002"
                                             << "composing" << true;
    QTest::newRow("the user composes") << "human"
                                       << "1001"
                                       << "composing" << false;
    QTest::newRow("another person views") << "human"
                                          << "1002"
                                          << "viewing" << false;
  }
  // Walks one tile through three states: quiet at first, then with the row's activity applied,
  // then quiet again once that activity ends.
  void agentAtWorkFollowsOthersComposing() {
    QFETCH(QString, actorType);
    QFETCH(QString, actorId);
    QFETCH(QString, kind);
    QFETCH(bool, busy);
    TabFixture f({named(SessionOf("g_team").group(), "Release team", "hi", 1)});
    f.show();
    ConversationTile* tile = f.tile("session:g_team");
    QVERIFY(tile);
    QVERIFY(!tile->showsBusy());
    im::SessionActivity activity;
    activity.sessionId = QStringLiteral("g_team");
    activity.kind = kind;
    activity.active = true;
    activity.actorType = actorType;
    activity.actorId = actorId;
    // Both times come from the harness clock, the one the slide test moves by hand, and not from
    // kNow. The activity runs out 30 seconds after its update, so it is still valid when the
    // marker is read.
    activity.updatedAt = f.h.clock().nowMs();
    activity.expiresAt = f.h.clock().nowMs() + 30000;
    f.h.chat.im->applySessionActivity(activity);
    QCoreApplication::processEvents(); // the tiles read their markers again once per turn
    // In the rows that expect no marker this holds at the first look. The turn of the event loop
    // before it matters there: a marker shown by mistake gets the chance to appear first.
    QTRY_COMPARE(f.tile("session:g_team")->showsBusy(), busy);
    // The same activity is sent again with only the flag changed, so it names the same session,
    // actor and kind as the one it ends.
    activity.active = false;
    f.h.chat.im->applySessionActivity(activity);
    QTRY_VERIFY(!f.tile("session:g_team")->showsBusy());
  }

  // A right click on a tile opens the tile's menu (what a long press opens) with the pointer's
  // position, and opens no conversation.
  void rightClickOpensTheTileMenu() {
    TabFixture f(showcase(false));
    // The menu opens in an overlay host, so one must be installed on the page before the click.
    core::OverlayHost::install(f.page.get());
    conversations::ConversationItemActions::Environment env;
    env.hasFriendService = false;
    conversations::ConversationItemActions actions(*f.h.list, *f.h.chat.im, f.page->texts(), env);
    QList<std::pair<QString, QPoint>> menus;
    // Notes what the page passed and then opens the real menu, so the test can check both the
    // arguments and the overlay that results.
    f.page->setShowItemMenu(
        [&](const conversations::ConversationItemPtr& item, const QPoint& globalPos) {
          menus.append({item->key, globalPos});
          conversations::showItemMenu(f.page.get(), actions, item);
        });
    f.show();
    // The click goes through the window as a user's would, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(f.page.get()));
    ConversationTile* team = f.tile("session:g_team");
    // Asks first whether the pointer gets to the tile at this point. If something covers it, the
    // test stops here and not later with a puzzling count of menus.
    QVERIFY(team && pointerReaches(team, QPoint(300, 40)));
    QVERIFY(rightClickAsUser(team, QPoint(300, 40)));
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0].first, QStringLiteral("session:g_team"));
    // The page must hand on global coordinates: the clicked point of the tile, mapped to the
    // screen.
    QCOMPARE(menus[0].second, team->mapToGlobal(QPoint(300, 40)));
    QVERIFY(f.opened.isEmpty());
    core::OverlayHost* host = core::OverlayHost::root();
    QVERIFY(host);
    QTRY_VERIFY(!host->entries().isEmpty());
    // Taken while the menu is still open, since the picture is meant to show it over the tab.
    QVERIFY(!grabScreen(f.page.get(), QStringLiteral("conversations"),
                        screenName(QStringLiteral("tile-right-click-menu"), {}), {700, 800}, false)
                 .isEmpty());
    // Closes the menu while the actions object it was opened with still exists; that object is a
    // local of this test. Entries can stay for a while after dismiss(), hence the wait until the
    // host is empty.
    for (QWidget* entry : host->entries())
      if (auto* route = qobject_cast<core::ModalRoute*>(entry)) route->dismiss();
    QTRY_VERIFY(host->entries().isEmpty());
  }

  // A card message previews as its card text, never as an empty line or its raw link.
  void cardMessagesPreviewAsTheirText() {
    // Only the two labels that the previews need are filled in. They become the part in brackets:
    // Run gives "[Run] rm old_logs".
    i18n::setTranslationTable({{"chat_message_card_exec_approval_label", "Run"},
                               {"chat_message_card_agent_question_label", "Ask"}});
    const QString approval =
        "yorb://card/exec_approval?d=" + QString::fromLatin1(QUrl::toPercentEncoding(
                                             "{\"approval_id\":\"a_1\",\"approval_slug\":\"s_1\","
                                             "\"command\":\"rm old_logs\",\"host\":\"dev_box\","
                                             "\"allowed_decisions\":[\"allow\",\"deny\"]}"));
    // Covers both ways a card reaches a message: the first is the bare link, the second a Markdown
    // link with the card's address as its target. The card's data is JSON, percent-encoded into
    // the query value d, so its quotes and brackets cannot end the link early.
    TabFixture f({named(SessionOf("s_bare").peer("a_1", 2), "Helper", approval, 1),
                  named(SessionOf("g_ask").group(), "Ops",
                        "[Question](yorb://card/agent_question?d=" +
                            QString::fromLatin1(QUrl::toPercentEncoding(
                                "{\"request_id\":\"req_7\",\"questions\":[{\"header\":"
                                "\"Pick\",\"prompt\":\"Which branch?\"}]}")) +
                            ")",
                        2)});
    f.show();
    QVERIFY(f.tile("private:2:a_1") && f.tile("session:g_ask"));
    // The approval card is previewed by its command. The question card below it is previewed by
    // its request id, not by its header or prompt.
    QCOMPARE(f.tile("private:2:a_1")->preview(), QStringLiteral("[Run] rm old_logs"));
    QCOMPARE(f.tile("session:g_ask")->preview(), QStringLiteral("[Ask] req_7"));
  }

  // The session of the fifth tile gets a message: it moves to the top after the hold window and
  // slides up from its old place.
  void aPushedMessageSlidesItsTileToTheTop() {
    // The list is kept so that one session can be changed and the whole set handed over again, the
    // way the harness takes its sessions.
    QList<SessionModel> sessions = many(8);
    TabFixture f(sessions);
    f.show();
    QCOMPARE(f.h.keys().first(), QStringLiteral("session:g0"));
    // One minute after kNow is later than g0, the newest so far, so g5 must end up first.
    sessions[5].updatedAt = kNow + kMinute;
    sessions[5].lastMessage = QStringLiteral("new");
    sessions[5].unreadCount = 1;
    f.h.setSessions(sessions);
    // A new order is held back for a while. Moving the harness clock 10 ms past that window
    // releases it without a real wait.
    f.h.clock().advance(conversations::ConversationListController::kReorderHoldMs + 10);
    QTRY_COMPARE(f.h.keys().first(), QStringLiteral("session:g5"));
    // The offset is the way the tile still has to travel: from index 5 to index 0 at 82 pixels a
    // tile, which makes 410.
    QCOMPARE(f.list().moveState().offsets.value(QStringLiteral("session:g5")), 5 * 82.0);
    conversations::ConversationTileSlide* slide = f.list().slideOf(QStringLiteral("session:g5"));
    QVERIFY(slide && slide->isRunning());
    // Drawn at its old place first, then at its new one.
    QVERIFY(f.tile("session:g5")->y() > 300);
    // The slide runs in real time, so this waits for it to end. Only then is the tile's position
    // its resting place, 0 at the top of the list.
    QTRY_VERIFY_WITH_TIMEOUT(!slide->isRunning(), 2000);
    QCOMPARE(f.tile("session:g5")->y(), 0);
    QCOMPARE(f.tile("session:g5")->preview(), QStringLiteral("new"));
  }

  // Tiles that scroll out of view show other items when they come back into use: each shows its
  // own item's title, preview and badge, and the list holds no more tiles than it shows
  // plus its spares.
  void scrolledTilesShowTheirOwnItems() {
    QList<SessionModel> sessions;
    for (int i = 0; i < 120; ++i) {
      const QByteArray id = "g" + QByteArray::number(i);
      SessionOf s(id.constData());
      // Every third group has unread messages, with numbers that differ between neighbours: g0 has
      // 1, g3 has 4, g51 has 2. They stay at 50 or below, so no badge is shortened to 99+. A tile
      // that keeps the badge of an earlier item is then easy to tell.
      s.group().at(kNow - i * kMinute).unread(i % 3 == 0 ? i % 50 + 1 : 0);
      SessionModel m =
          named(s, QStringLiteral("Group %1").arg(i), QStringLiteral("Preview %1").arg(i), i);
      sessions << m;
    }
    TabFixture f(sessions);
    f.show();
    QScrollBar* bar = f.page->scrollArea()->verticalScrollBar();
    // Compares each built tile with the item it stands for and skips items without a tile. A
    // failing QCOMPARE returns only from this lambda, so callers must ask currentTestFailed()
    // afterwards or the loop would run on.
    const auto check = [&f] {
      for (const conversations::ConversationItemPtr& item : f.list().items()) {
        const QString& key = item->key;
        const ConversationTile* tile = f.list().builtTile(key);
        if (!tile) continue;
        // Takes what follows the last g of the key: "session:g42" gives 42, from which the
        // expected title, preview and badge are worked out.
        const int n = key.section(u'g', -1).toInt();
        QCOMPARE(tile->item()->key, key);
        QCOMPARE(tile->heading(), QStringLiteral("Group %1").arg(n));
        QCOMPARE(tile->preview(), QStringLiteral("Preview %1").arg(n));
        QCOMPARE(tile->badgeText(), n % 3 == 0 ? QString::number(n % 50 + 1) : QString());
        // Apart from the avatar, the tile's direct children belong on screen only when there is
        // something unread. isVisibleTo asks about the child relative to its tile, so a child left
        // over from an earlier item is found even if the tile itself is hidden.
        for (const QWidget* child : tile->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
          if (!qobject_cast<const core::LetterAvatar*>(child))
            QCOMPARE(child->isVisibleTo(tile), n % 3 == 0);
      }
    };
    // Steps of 300 pixels are shorter than the 800 pixel window, so consecutive stops overlap and
    // no item is passed over. The way back uses steps of 500 from the very end, which makes tiles
    // come back into use at other positions.
    for (int y = 0; y <= bar->maximum(); y += 300) {
      bar->setValue(y);
      QCoreApplication::processEvents();
      check();
      if (QTest::currentTestFailed()) return;
    }
    for (int y = bar->maximum(); y >= 0; y -= 500) {
      bar->setValue(y);
      QCoreApplication::processEvents();
      check();
      if (QTest::currentTestFailed()) return;
    }
    // A tile dropped with deleteLater stays a child of the list until its deferred delete is
    // delivered. Sending those events now keeps such tiles out of the count below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.list().findChildren<ConversationTile*>().size() <=
            f.list().builtCount() + int(AnimatedConversationList::kSpareTiles));
  }

  void scrollToAnUnbuiltUnreadTile() {
    // At 82 pixels a tile the unread group begins about 9,840 pixels down, far below the 800 pixel
    // window, so its tile cannot exist yet.
    TabFixture f(many(200, 120));
    f.show();
    QVERIFY(!f.tile("session:g120"));
    QScrollBar* bar = f.page->scrollArea()->verticalScrollBar();
    f.page->scrollToFirstUnread();
    // First toward the estimate, then to the tile's exact top.
    const int exact = f.list().y() + int(f.list().tileTop(QStringLiteral("session:g120")));
    QTRY_VERIFY_WITH_TIMEOUT(f.tile("session:g120"), 3000);
    // The target was worked out right after the scroll was asked for: the list's offset in the
    // scrolled content plus the tile's top. The scroll has to end on exactly that pixel, not
    // merely near the tile.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), exact, 3000);
    QVERIFY(f.list().builtCount() < 30); // only around the visible part
    // Nothing unread: nothing moves.
    TabFixture calm(many(50));
    calm.show();
    calm.page->scrollToFirstUnread();
    // A fixed wait, because a position that should stay at 0 would satisfy a polling check at
    // once, before a wrong scroll had begun.
    QTest::qWait(300);
    QCOMPARE(calm.page->scrollArea()->verticalScrollBar()->value(), 0);
  }

  void nearTheEndLoadsTheNextPage() {
    // Sixty tiles of 82 pixels make about 4,900 pixels. A scroll value of 100 is then still far
    // from the end, while 300 short of the maximum is near enough to ask for more.
    TabFixture f(many(60));
    f.show();
    QScrollBar* bar = f.page->scrollArea()->verticalScrollBar();
    bar->setValue(100);
    QCOMPARE(f.loads, 0);
    bar->setValue(bar->maximum() - 300);
    // Read without waiting: the request has to be made while the scroll bar's value is being set,
    // and only once.
    QCOMPARE(f.loads, 1);
  }

  void emptyStatesAndSearchField() {
    TabFixture f({});
    f.show();
    // Nothing is known before the first refresh has ended: no claim that there is nothing.
    QVERIFY(!f.page->showsEmptyState());
    // Runs the refresh to its end. From then on an empty list is a known fact, and the page may
    // say so.
    QVERIFY(finish(f.h.list->refreshAll()));
    QVERIFY(f.page->showsEmptyState());
    auto* text = f.page->findChild<QLabel*>(QStringLiteral("conversationsEmptyText"));
    QCOMPARE(text->text(), QStringLiteral("conversations_empty"));

    TabFixture g(many(3));
    g.show();
    QLineEdit* field = g.page->searchField();
    QAction* clear = field->findChild<QAction*>(QStringLiteral("conversationsSearchClear"));
    QVERIFY(!clear->isVisible());
    // The key events go straight to the field, so it needs no focus. The clear action and the
    // list's search text must both have followed by the time this returns.
    QTest::keyClicks(field, QStringLiteral("z"));
    QVERIFY(clear->isVisible());
    QCOMPARE(g.h.list->searchText(), QStringLiteral("z"));
    clear->trigger();
    QVERIFY(!clear->isVisible());
    QCOMPARE(field->text(), QString());
  }

  // The quick entry of a user without agents runs the list's quick set-up, whether or not the
  // agents tab was ever opened: its route opens, and once it closes the agent lists are read again.
  void quickEntryOpensTheQuickSetup() {
    ListHarness h;
    // The registry owns the service and the pointer is only borrowed. It is registered before
    // start(), which is why this test builds its own harness and does not use TabFixture.
    auto* agents = h.chat.registry.put(std::make_unique<agents::AgentService>());
    agents->loaded = true;
    h.start();
    QList<core::RouteDefinition> table;
    for (const char* name : {"/home", "/agent/quick-setup"}) {
      core::RouteDefinition d;
      d.name = QString::fromLatin1(name);
      table << d;
    }
    core::ServiceRegistry scope;
    core::Router router(scope, table);
    router.toNamed(QStringLiteral("/home"));
    // The quick set-up finds its router through this process-wide pointer, while the router itself
    // is a local. The guard below clears the pointer on every way out, including a failed check,
    // and runs before the router is destroyed.
    core::Router::setRoot(&router);
    const auto unset = qScopeGuard([] { core::Router::setRoot(nullptr); });
    int asked = 0;
    ConversationsTabPage::Hooks hooks;
    hooks.hasNoAgents = [] { return true; };
    hooks.buildQuickEntry = [](QWidget* parent) -> QWidget* {
      return new agents::AgentQuickEntryButton({}, parent);
    };
    // The task object is dropped when the hook returns, but the test counts on the work going on
    // without it: the agent lists are to be read again only after the route closes.
    hooks.openQuickAgentSetup = [&h, &asked] {
      ++asked;
      core::Task<void> opening = h.list->openQuickAgentSetup();
      Q_UNUSED(opening);
    };
    ConversationsTabPage page(h.chat.registry, *h.chat.im, *h.list, nullptr, std::move(hooks));
    page.resize(700, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(finish(h.list->refreshAll()));
    QTRY_VERIFY(page.showsEmptyState());
    QWidget* entry = nullptr;
    // More than one widget can carry this name, so the visible one is picked; a user could not
    // click a hidden one.
    for (auto* w : page.findChildren<QWidget*>(QStringLiteral("agent-quick-access-button")))
      if (w->isVisible()) entry = w;
    QVERIFY(entry);
    QVERIFY(clickAsUser(entry));
    QCOMPARE(asked, 1);
    QTRY_COMPARE(router.currentRouteName(), QStringLiteral("/agent/quick-setup"));
    // Noted while the route is still open, so that closing it must account for exactly one more
    // load.
    const int loads = agents->loadGeneration();
    QVERIFY(router.pop());
    QTRY_COMPARE(agents->loadGeneration(), loads + 1);
  }

  void navBadgeFollowsItsCount() {
    QProperty<qint64> unread{0};
    // The painter does nothing because only the number matters here. The count comes from a
    // function that reads a property, and the icon must follow that property at once: the checks
    // below do not wait.
    conversations::NavCountBadgeIcon icon([](QPainter&, const QRectF&) {},
                                          [&unread] { return unread.value(); });
    QCOMPARE(icon.count(), 0);
    unread = 1;
    QCOMPARE(icon.count(), 1);
    unread = 0;
    QCOMPARE(icon.count(), 0);
    // The icon's box reaches from 10 down and ends at 24 on the right. The badge for 1 must begin
    // at 6, which is 4 above the box, and end at 32, which is 8 beyond it. A count of 0 has no
    // badge at all.
    const QRectF box(0, 10, 24, 24);
    QVERIFY(conversations::navCountBadgeRect(box, 0).isEmpty());
    const QRectF one = conversations::navCountBadgeRect(box, 1);
    QCOMPARE(one.top(), 6.0);
    QCOMPARE(one.right(), 32.0);
    QVERIFY(one.width() >= 16 && one.height() >= 16);
    QVERIFY(conversations::navCountBadgeRect(box, 100).width() > one.width());
  }

  // A thread tile builds its content again when the live list, a stream preview or an agent
  // output state changes, and shows its snapshot once its session left the list.
  void threadTileFollowsTheLiveSession() {
    ListHarness h;
    SessionModel s = SessionOf("t1").at(kNow);
    s.lastMessage = QStringLiteral("first");
    h.setSessions({s});
    h.start();
    QStringList shown;
    // The builder writes down the last message it was given each time it runs. The length of the
    // list is thus the number of builds, and its last entry what the tile shows now.
    conversations::ConversationThreadTile tile(
        h.chat.registry, *h.chat.im, *h.list, s, {},
        [&shown](conversations::ConversationThreadTile& t, QWidget* parent) {
          shown << t.currentSession().lastMessage;
          return new QWidget(parent);
        });
    QCOMPARE(shown, QStringList{"first"});
    s.lastMessage = QStringLiteral("second");
    // The session arrives changed and together with another one, yet the tile must build only once
    // more.
    h.setSessions({s, SessionOf("other")});
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown.last(), QStringLiteral("second"));
    h.chat.im->state().messages.streamPreviewTexts =
        QHash<QString, QString>{{QStringLiteral("t1"), QStringLiteral("typing")}};
    QTRY_COMPARE(shown.size(), 3);
    // The states are copied, extended and assigned back as a whole. The new entry is empty, so it
    // is the change itself that must cause the build, not something in it.
    auto states = h.chat.im->agentOutputStates();
    states.insert(QStringLiteral("t1"), {});
    h.chat.im->state().agentRuns.agentOutputStates = states;
    QTRY_COMPARE(shown.size(), 4);
    // This text goes only into the local copy, as the session is absent from the list set next.
    // The tile must therefore fall back to the session it was created with, whose message is
    // "first".
    s.lastMessage = QStringLiteral("gone");
    h.setSessions({SessionOf("other")});
    QTRY_COMPARE(shown.size(), 5);
    QCOMPARE(shown.last(), QStringLiteral("first")); // the snapshot
  }

  void screens() {
    for (const ScreenLook& look : allScreenLooks()) {
      // The look is applied before the fixture is built, so that tiles and texts are created in
      // the right language and colours from the start. init() does not run between the rounds of
      // this loop.
      applyScreenLook(look);
      const bool zh = look.locale == u"zh_CN";
      chat::ChatDraftRegistry::instance().setHasDraft(true, QStringLiteral("s_long"));
      TabFixture f(showcase(zh), {QStringLiteral("g_mention")});
      // Both window sizes are taken from one page, so the second picture also shows the tab after
      // a change of width.
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        const QString path =
            grabScreen(f.page.get(), QStringLiteral("conversations"),
                       screenName(QStringLiteral("conversations-tab"), look), size, look.dark);
        QVERIFY(!path.isEmpty());
      }
      TabFixture empty({});
      QVERIFY(!grabScreen(empty.page.get(), QStringLiteral("conversations"),
                          screenName(QStringLiteral("conversations-empty"), look), QSize(700, 800),
                          look.dark)
                   .isEmpty());
    }
  }
};

YORB_TEST(ConversationsTabScreensTest)
#include "ConversationsTabScreensTest.moc"
