// The home shell's conversations tab against the local service stand-in, as a new user sees it:
// alice signs in, her conversations are listed in order with previews, times, badges and the pin,
// and a message pushed into the last one moves its tile to the top with a slide; idle, the shell
// asks the service nothing again.
#include "ImTestSupport.h"
#include "LoopbackChat.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "auth/AuthService.h"
#include "contacts/FriendService.h"
#include "conversations/ConversationItemActions.h"
#include "conversations/ConversationListController.h"
#include "conversations/ConversationTileSlide.h"
#include "conversations/ConversationTileTexts.h"
#include "conversations/ui/AnimatedConversationList.h"
#include "conversations/ui/ConversationTile.h"
#include "conversations/ui/ConversationsTabPage.h"
#include "core/i18n/Translations.h"
#include "im/sessions/SessionService.h"
#include "startup/home/ServiceHomeBadges.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeShellPage.h"
#include "store/LocalDb.h"

#include <QtTest/QtTest>

#include <algorithm>

using namespace yorb;
using namespace yorb::test;
using auth::AuthService;
using conversations::ConversationListController;
using conversations::ConversationsTabPage;
using im::ImService;
using store::LocalDb;

namespace {

const qint64 kNow = QDateTime::currentMSecsSinceEpoch();
// The busy group's last message: ten minutes ago, or less just after midnight, so that it is
// always today's and its tile shows a time of day rather than a weekday.
const qint64 kTeamAgo = std::min<qint64>(
    600'000, QDateTime::fromMSecsSinceEpoch(kNow).time().msecsSinceStartOfDay() / 2);

// alice: a pinned chat with bob, a busy group with unread messages, a quiet older group.
QByteArray seed() {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account["id"] != "1001") continue;
    account["sessions"] = Json::array({Json{{"session_id", "s_alice_bob"},
                                            {"type", "private"},
                                            {"peer_id", "1002"},
                                            {"peer_type", 1},
                                            {"peer_nickname", "bob"},
                                            {"updated_at", kNow - 86'400'000},
                                            {"last_message", "see you"},
                                            {"friend_is_pinned", true},
                                            {"friend_pinned_at", kNow - 1000}},
                                       Json{{"session_id", "g_team"},
                                            {"type", "group"},
                                            {"title", "Team"},
                                            {"updated_at", kNow - kTeamAgo},
                                            {"unread_count", 4},
                                            {"last_message", "the build is green"}},
                                       Json{{"session_id", "g_old"},
                                            {"type", "group"},
                                            {"title", "Book club"},
                                            {"updated_at", kNow - 3 * 86'400'000},
                                            {"last_message", "next month"}}});
  }
  return QByteArray::fromStdString(doc.dump());
}

// alice as a new account has it: a chat with an agent she does not own, a chat with bob, a group.
QByteArray agentChatSeed(bool withPeerlessUnread = false) {
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account["id"] != "1001") continue;
    account["sessions"] = Json::array({Json{{"session_id", "s_alice_writer"},
                                            {"type", "private"},
                                            {"peer_id", "a_writer"},
                                            {"peer_type", 2},
                                            {"peer_nickname", "Writer"},
                                            {"updated_at", kNow - 60'000},
                                            {"last_message", "how can I help?"}},
                                       Json{{"session_id", "s_alice_bob"},
                                            {"type", "private"},
                                            {"peer_id", "1002"},
                                            {"peer_type", 1},
                                            {"updated_at", kNow - 120'000}},
                                       Json{{"session_id", "g_team"},
                                            {"type", "group"},
                                            {"title", "Team"},
                                            {"updated_at", kNow - 180'000}}});
    // A private chat the service names no peer for, with messages unread.
    if (withPeerlessUnread)
      account["sessions"].push_back(Json{{"session_id", "s_alice_unknown"},
                                         {"type", "private"},
                                         {"updated_at", kNow - 240'000},
                                         {"unread_count", 3},
                                         {"last_message", "are you there?"}});
  }
  return QByteArray::fromStdString(doc.dump());
}

} // namespace

class ConversationsTabDevServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  LoopbackChat chat_;
  DevService* svc_ = nullptr;
  std::shared_ptr<FakeImScheduler> clock_;
  AuthService* auth_ = nullptr;
  ImService* im_ = nullptr;

  static QStringList keysOf(const conversations::ConversationItems& items) {
    QStringList out;
    for (const auto& item : items)
      out << item->key;
    return out;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(LoopbackChat::prepareStore(home_)); }

  void init() { startOn(seed()); }

  void startOn(const QByteArray& seed) {
    QVERIFY2(chat_.start(seed), qPrintable(chat_.error()));
    svc_ = chat_.service.get();
    // Times of the seeded conversations are read against a fixed now.
    chat_.clock = std::make_shared<FakeImScheduler>(kNow);
    clock_ = chat_.clock;
    auth_ = chat_.auth;
    chat_.addSessionService();
    im_ = chat_.putChatService();
    startup::registerHomeBadges(*chat_.registry);
    core::ServiceRegistry* registry = chat_.registry.get();
    registry->lazyPut<ConversationListController>([registry]() -> ConversationListController* {
      return new ConversationListController(*registry, *registry->find<ImService>());
    });
  }

  void cleanup() {
    chat_.stop();
    im_ = nullptr;
  }

  // Just signed in on a device that stores nothing yet, the tab draws no "no conversations"
  // before the service's first conversation page has answered: with conversations it goes
  // straight to the list, without any it shows the empty state once the page said so.
  void emptyStateWaitsForTheFirstAnswer_data() {
    QTest::addColumn<bool>("withConversations");
    QTest::newRow("conversations") << true;
    QTest::newRow("none") << false;
  }
  void emptyStateWaitsForTheFirstAnswer() {
    QFETCH(bool, withConversations);
    if (!withConversations) {
      chat_.stop();
      Json doc = Json::parse(seed().toStdString());
      for (Json& account : doc["accounts"])
        if (account["id"] == "1001") account["sessions"] = Json::array();
      startOn(QByteArray::fromStdString(doc.dump()));
    }
    QVERIFY(awaitTask(LocalDb::switchUser(DevService::alice().id)));
    QVERIFY(awaitTask(LocalDb::recreateSchema()));
    QVERIFY(svc_->failNext(QStringLiteral("/sessions/conversations"), Json{{"delay_ms", 600}}));
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);

    struct EmptyPaints : QObject {
      ConversationListController* list = nullptr;
      int before = 0; // painted while no page had answered
      int after = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++(list->paging().serverPaging ? after : before);
        return false;
      }
    } paints;
    startup::HomeShellPage shell(*chat_.registry);
    auto* tab = shell.findChild<ConversationsTabPage*>();
    QVERIFY(tab);
    paints.list = chat_.registry->find<ConversationListController>();
    QWidget* empty = tab->findChild<QWidget*>(QStringLiteral("conversationsEmpty"));
    QVERIFY(paints.list && empty);
    empty->installEventFilter(&paints);
    shell.resize(1280, 800);
    shell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell));
    im_->reconnectIfConfigured();
    QTRY_VERIFY_WITH_TIMEOUT(paints.list->paging().serverPaging, 10000);
    if (withConversations) {
      QTRY_COMPARE_WITH_TIMEOUT(tab->list()->items().size(), qsizetype(3), 10000);
      QTRY_VERIFY(tab->list()->isVisible());
      QVERIFY(!tab->showsEmptyState());
    } else {
      QTRY_VERIFY(tab->showsEmptyState());
      QTRY_VERIFY(paints.after > 0);
    }
    QCOMPARE(paints.before, 0);
  }

  void signedInShellListsAndMovesConversations() {
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);
    im_->reconnectIfConfigured();
    QTRY_VERIFY_WITH_TIMEOUT(im_->isAuthenticated(), 10000);

    startup::HomeShellPage shell(*chat_.registry);
    shell.resize(1280, 800);
    shell.show();
    auto* tab = shell.findChild<ConversationsTabPage*>();
    QVERIFY(tab);
    const QStringList order{"private:1:1002", "session:g_team", "session:g_old"};
    QTRY_COMPARE_WITH_TIMEOUT(keysOf(tab->list()->items()), order, 10000);
    // The tab's refresh lists the service's conversation pages.
    auto* list = chat_.registry->find<ConversationListController>();
    QTRY_VERIFY_WITH_TIMEOUT(list->paging().serverPaging, 10000);
    QTRY_COMPARE(keysOf(tab->list()->items()), order);
    QCoreApplication::processEvents();
    conversations::ConversationTile* team =
        tab->list()->builtTile(QStringLiteral("session:g_team"));
    QVERIFY(team);
    QCOMPARE(team->heading(), QStringLiteral("Team"));
    QCOMPARE(team->preview(), QStringLiteral("the build is green"));
    QCOMPARE(team->badgeText(), QStringLiteral("4"));
    QTRY_COMPARE(shell.rail()->badgeText(0), QStringLiteral("4"));
    QCOMPARE(team->timeLabel(), QDateTime::fromMSecsSinceEpoch(kNow - kTeamAgo).toString("HH:mm"));
    QVERIFY(tab->list()->builtTile(QStringLiteral("private:1:1002"))->item()->pinned);
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      startup::HomeShellPage looked(*chat_.registry);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)})
        QVERIFY(!grabScreen(&looked, QStringLiteral("conversations"),
                            screenName(QStringLiteral("home-signed-in"), look), size, look.dark)
                     .isEmpty());
    }
    applyScreenLook({});
    i18n::setTranslationTable({});
    shell.resize(700, 800);

    // bob's chat stays pinned on top; the old group's new message takes it past the team.
    const std::size_t asked = svc_->requests(QStringLiteral("/sessions/conversations")).size();
    const int slidesBefore =
        tab->list()->moveState().counters.value(QStringLiteral("session:g_old"));
    const auto pushed = svc_->request("POST", QStringLiteral("/_control/messages/push"),
                                      Json{{"user_id", "1001"},
                                           {"message", Json{{"session_id", "g_old"},
                                                            {"session_type", 2},
                                                            {"sender_id", "1002"},
                                                            {"sender_type", 1},
                                                            {"msg_type", 1},
                                                            {"content", "a new book"}}}});
    QVERIFY(pushed.ok());
    const QStringList moved{"private:1:1002", "session:g_old", "session:g_team"};
    QElapsedTimer waited;
    waited.start();
    while (keysOf(tab->list()->items()) != moved && waited.elapsed() < 10000) {
      clock_->advance(200); // the hold window runs on the chat service's clock
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCOMPARE(keysOf(tab->list()->items()), moved);
    // The move started a slide. (Its start offset is the state of the last rebuild only: a page
    // refresh that follows in the same turn, in the same order, holds no offset for it.)
    QVERIFY(tab->list()->moveState().counters.value(QStringLiteral("session:g_old")) >
            slidesBefore);
    auto* slide = tab->list()->slideOf(QStringLiteral("session:g_old"));
    QVERIFY(slide);
    QTRY_VERIFY_WITH_TIMEOUT(!slide->isRunning(), 3000);
    conversations::ConversationTile* old = tab->list()->builtTile(QStringLiteral("session:g_old"));
    QCOMPARE(old->y(), 82);
    // The tile takes the message's preview from the page refresh that follows the live change:
    // the service's page knows the message too.
    const auto oldPreview = [tab] {
      const auto* tile = tab->list()->builtTile(QStringLiteral("session:g_old"));
      return tile ? tile->preview() : QString();
    };
    waited.restart();
    while ((oldPreview() != u"a new book" ||
            svc_->requests(QStringLiteral("/sessions/conversations")).size() == asked ||
            list->paging().pageLoading) &&
           waited.elapsed() < 10000) {
      clock_->advance(200);
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCOMPARE(oldPreview(), QStringLiteral("a new book"));
    QVERIFY(svc_->requests(QStringLiteral("/sessions/conversations")).size() > asked);
    QCOMPARE(keysOf(tab->list()->items()), moved);
  }

  // alice's chat with bob in three threads with unread messages, the newest first, one muted;
  // signed in, the tab lists the service's pages.
  void startWithBobThreads() {
    chat_.stop();
    Json doc = Json::parse(seed().toStdString());
    for (Json& account : doc["accounts"]) {
      if (account["id"] != "1001") continue;
      Json bob = account["sessions"][0];
      bob["unread_count"] = 1;
      bob["updated_at"] = kNow - 60'000;
      Json trip = bob;
      trip["session_id"] = "s_alice_bob_trip";
      trip["title"] = "Trip";
      trip["unread_count"] = 2;
      trip["updated_at"] = kNow - 120'000;
      Json budget = trip;
      budget["session_id"] = "s_alice_bob_budget";
      budget["title"] = "Budget";
      budget["unread_count"] = 4;
      budget["is_muted"] = true;
      account["sessions"] = Json::array({bob, trip, budget});
    }
    startOn(QByteArray::fromStdString(doc.dump()));
    // Only these three threads: the store forgets the conversations of the cases before.
    QVERIFY(awaitTask(LocalDb::switchUser(DevService::alice().id)));
    QVERIFY(awaitTask(LocalDb::recreateSchema()));
    QVERIFY(chat_.signInAndConnect());
  }

  // The home shell over bob's three threads, once the service's first page is in and his tile
  // is built.
  void openShellOnBobThreads(std::unique_ptr<startup::HomeShellPage>& shell,
                             ConversationsTabPage*& tab) {
    startWithBobThreads();
    shell = std::make_unique<startup::HomeShellPage>(*chat_.registry);
    shell->resize(1280, 800);
    shell->show();
    tab = shell->findChild<ConversationsTabPage*>();
    QVERIFY(tab);
    auto* list = chat_.registry->find<ConversationListController>();
    QTRY_VERIFY_WITH_TIMEOUT(list->paging().serverPaging && !list->paging().pageLoading, 10000);
    QTRY_VERIFY(tab->list()->builtTile(QStringLiteral("private:1:1002")));
  }

  // Reading the newest thread (what opening its chat does) leaves the others' count on the
  // tile, as on the rail.
  void readingOneThreadKeepsTheOthersOnTheTile() {
    std::unique_ptr<startup::HomeShellPage> shell;
    ConversationsTabPage* tab = nullptr;
    openShellOnBobThreads(shell, tab);
    if (QTest::currentTestFailed()) return;
    const auto tile = [tab] { return tab->list()->builtTile(QStringLiteral("private:1:1002")); };
    QTRY_COMPARE(tile()->badgeText(), QStringLiteral("3"));
    QTRY_COMPARE(shell->rail()->badgeText(0), QStringLiteral("3"));

    im_->clearSessionUnread(QStringLiteral("s_alice_bob"));
    QTRY_COMPARE(shell->rail()->badgeText(0), QStringLiteral("2"));
    QTRY_COMPARE(tile()->badgeText(), QStringLiteral("2"));
    QVERIFY(tile()->item()->hasMutedUnread);
  }

  // bob composing in an older thread marks the tile "at work", though the service's page holds
  // the newest thread only; the mark goes when he stops.
  void composingInAnOlderThreadMarksTheTile() {
    std::unique_ptr<startup::HomeShellPage> shell;
    ConversationsTabPage* tab = nullptr;
    openShellOnBobThreads(shell, tab);
    if (QTest::currentTestFailed()) return;
    const auto tile = [tab] { return tab->list()->builtTile(QStringLiteral("private:1:1002")); };
    QTRY_COMPARE(tile()->item()->sessions.size(), qsizetype(1));
    QVERIFY(!tile()->showsBusy());
    im::SessionActivity activity;
    activity.sessionId = QStringLiteral("s_alice_bob_trip");
    activity.kind = QStringLiteral("composing");
    activity.active = true;
    activity.actorType = QStringLiteral("human");
    activity.actorId = QStringLiteral("1002");
    activity.updatedAt = clock_->nowMs();
    activity.expiresAt = clock_->nowMs() + 30000;
    im_->applySessionActivity(activity);
    QTRY_VERIFY(tile()->showsBusy());
    activity.active = false;
    im_->applySessionActivity(activity);
    QTRY_VERIFY(!tile()->showsBusy());
  }

  // The tile actions reach the stand-in: one session pin per session of a group, the mute, the
  // favorite toggle; the delete resets the session's history on the socket.
  void tileActionsReachTheService() {
    const auto login =
        awaitTask(auth_->login(DevService::alice().username, DevService::alice().password));
    QVERIFY(login && login->success);
    im_->reconnectIfConfigured();
    QTRY_VERIFY_WITH_TIMEOUT(im_->isAuthenticated(), 10000);
    auto* list = chat_.registry->find<ConversationListController>();
    QTRY_VERIFY_WITH_TIMEOUT(list->items().size() == 3, 10000);
    conversations::ConversationTileTexts texts(*chat_.registry, *im_, *list);
    conversations::ConversationItemActions::Environment env;
    env.confirmDelete = []() -> core::Task<bool> { co_return true; };
    conversations::ConversationItemActions actions(*list, *im_, texts, env);
    conversations::ConversationItemPtr team;
    for (const auto& item : list->items())
      if (item->key == u"session:g_team") team = item;
    QVERIFY(team);

    QVERIFY(finish(actions.togglePin(team)));
    const Json pins = svc_->requests(QStringLiteral("/sessions/pin"));
    QCOMPARE(pins.size(), std::size_t(1));
    QCOMPARE(pins[0]["body"], (Json{{"session_id", "g_team"}, {"is_pinned", true}}));
    QVERIFY(finish(actions.toggleMute(team)));
    QCOMPARE(svc_->requests(QStringLiteral("/sessions/mute")).size(), std::size_t(1));

    QCOMPARE(awaitTask(actions.toggleFavorite(team)), std::optional<bool>(true));
    QVERIFY(list->favoriteSessionIds().contains(QStringLiteral("g_team")));
    QCOMPARE(svc_->requests(QStringLiteral("/sessions/g_team/favorite")).size(), std::size_t(1));
    QCOMPARE(awaitTask(actions.toggleFavorite(team)), std::optional<bool>(true));
    QVERIFY(list->favoriteSessionIds().isEmpty());

    QVERIFY(finish(actions.deleteLocally(team)));
    QTRY_VERIFY_WITH_TIMEOUT(!svc_->receivedFrames(QStringLiteral("session_history_reset")).empty(),
                             5000);
    QCOMPARE(svc_->receivedFrames(
                 QStringLiteral("session_history_reset"))[0]["frame"]["payload"]["session_id"],
             Json("g_team"));
  }

  // Signed in without an agent of her own and left alone, the shell repeats no request: an empty
  // agent list is an answer, and repainting tiles ask for nothing again.
  // Last: its conversations stay in the profile's store.
  void idleShellRepeatsNoRequest_data() {
    QTest::addColumn<bool>("peerlessUnread");
    QTest::addColumn<bool>("detailFails");
    QTest::newRow("agent and person chats") << false << false;
    QTest::newRow("with an unread chat that names no peer") << true << false;
    QTest::newRow("whose details the service fails to give") << true << true;
  }
  void idleShellRepeatsNoRequest() {
    QFETCH(bool, peerlessUnread);
    QFETCH(bool, detailFails);
    chat_.stop();
    startOn(agentChatSeed(peerlessUnread));
    if (detailFails)
      QVERIFY(svc_->failNext(QStringLiteral("/sessions/detail"),
                             Json{{"status", 500}, {"count", 100000}}));
    chat_.registry->put(new contacts::FriendService)->init(chat_.binder());
    auto* agents = chat_.registry->put(new agents::AgentService)->bindAuth(chat_.binder());
    QVERIFY(chat_.signInAndConnect());

    startup::HomeShellPage shell(*chat_.registry);
    shell.resize(1280, 800);
    shell.show();
    auto* tab = shell.findChild<ConversationsTabPage*>();
    QVERIFY(tab);
    QTRY_VERIFY_WITH_TIMEOUT(tab->list()->items().size() >= 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(agents->loaded.value(), 10000);
    auto* list = chat_.registry->find<ConversationListController>();
    QVERIFY(list);
    // Ten seconds on both clocks: the service's answers take real time, the client's timers the
    // test's; a loop timed by one clock alone gives the other as much time as the machine allows.
    std::optional<qint64> settledRevision;
    for (int step = 0; step < 200; ++step) {
      clock_->advance(50);
      QTest::qWait(50);
      if (step == 40) settledRevision = list->profileRevision();
    }
    // Names the tiles already show are not announced again: each announcement has the tiles read
    // them and ask once more, a loop that keeps a core busy without a single request.
    QVERIFY2(list->profileRevision() - settledRevision.value_or(0) < 5,
             qPrintable(QString::number(list->profileRevision() - settledRevision.value_or(0))));
    QMap<QString, int> counts;
    for (const Json& r : svc_->requests())
      ++counts[QString::fromStdString(r.value("method", "") + " " + r.value("path", "") + "?" +
                                      r.value("query", ""))];
    QStringList repeated;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      if (it.value() >= 5)
        repeated << it.key() + QStringLiteral(": ") + QString::number(it.value());
    QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(QStringLiteral(", "))));
    // The chat without a peer was asked after (and, failing, not asked again and again).
    if (peerlessUnread) QVERIFY(!svc_->requests(QStringLiteral("/sessions/detail")).empty());
  }
};

YORB_TEST(ConversationsTabDevServiceTest)
#include "ConversationsTabDevServiceTest.moc"
