// The account page as a user sees it: the gallery pictures of a person's, an agent's and the own
// page, the collapsed header and the remark dialog; the menu a friend's page offers, the history
// tile's marks and its long-press sheet, all pressed through the window.
#include "ImTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "contacts/AccountInfoController.h"
#include "contacts/FriendService.h"
#include "contacts/ui/AccountHistoryList.h"
#include "contacts/ui/AccountInfoPage.h"
#include "core/i18n/Translations.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/PageAppBar.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace yorb;
using namespace yorb::contacts;
using im::SessionModel;

namespace {

SessionModel threadOf(const char* id, const char* title, const char* last, qint64 at,
                      qint64 unread = 0) {
  // The threads all belong to the same peer, 1002, so they land in one history list. Both time
  // fields get the same value, which keeps the order the same whichever one is used for sorting.
  SessionModel s;
  s.sessionId = QString::fromLatin1(id);
  s.type = QStringLiteral("private");
  s.peerId = QStringLiteral("1002");
  s.peerType = 1;
  s.peerNickname = QStringLiteral("Ada");
  s.title = QString::fromLatin1(title);
  s.lastMessage = QString::fromLatin1(last);
  s.updatedAt = at;
  s.lastMessageTime = at;
  s.unreadCount = unread;
  return s;
}

// Takes the list by value, so the coroutine frame owns it and does not depend on the lambda that
// started it.
core::Task<QStringList> favoritesList(QStringList ids) {
  co_return ids;
}

} // namespace

// Builds a real account page in a window over a seeded chat harness and uses it as a person would.
// A test calls seed(), then open(), and reads the outcome from the widgets or the controller.
class AccountInfoScreensTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::ImHarness> h_;
  // A plain pointer to the service that seed() puts into the harness's registry, cleared in
  // cleanup() before the harness is released.
  FriendService* friends_ = nullptr;
  std::unique_ptr<AccountInfoController> c_;
  // Holds the page, which keeps a reference to *c_, so the window has to go before the controller.
  std::unique_ptr<QWidget> window_;
  // The controller's environment points at these properties by address. They are declared after c_
  // and so would be destroyed before it, but cleanup() has reset the controller by then.
  QProperty<QList<agents::Agent>> own_;
  QProperty<QList<agents::Agent>> shared_;
  QProperty<bool> loaded_{true};
  QObject agentOwner_;

  void seed() {
    h_ = std::make_unique<test::ImHarness>();
    friends_ = h_->registry.put(new FriendService);
    Friend ada;
    ada.userId = QStringLiteral("1002");
    ada.username = QStringLiteral("ada");
    ada.nickname = QStringLiteral("Ada Lovelace");
    ada.introduction = QStringLiteral(
        "Writes notes on the analytical engine and the numbers of Bernoulli, far longer than the "
        "engine itself.\nSails on weekends.\n\nThe second paragraph never shows.");
    friends_->friends.replaceAll({ada});
    // Pinned and also the newest, with one unread message. It is the favourite that open() reports
    // too, so its sheet offers to undo both marks.
    SessionModel pinned =
        threadOf("s_a", "Harbour walk", "Photos and a clip from Saturday", 5000, 1);
    pinned.isPinned = true;
    // Muted with four unread messages, which must show the muted mark and no badge.
    SessionModel muted = threadOf("s_b", "Budget: 100% spent", "The last invoice is in.", 4000, 4);
    muted.isMuted = true;
    // assign() sets the whole list. "s_c" is titled with its own id and has 120 unread, which
    // exercises the replacement title and the "99+" badge; "s_d" has no last message and nothing
    // unread.
    h_->im->sessionList().assign(
        {pinned, muted, threadOf("s_c", "s_c", "Shall we take the early ferry?", 3000, 120),
         threadOf("s_d", "Reading list", "", 2000)});
    agents::Agent notes;
    notes.id = QStringLiteral("a_notes");
    notes.ownerId = QStringLiteral("1001");
    notes.agentName = QStringLiteral("Research notes");
    notes.introduction = QStringLiteral("Keeps your reading notes in order.");
    own_ = QList<agents::Agent>{notes};
  }

  // Enough more threads for the page to scroll its header away.
  void addThreads() {
    // Starts from a copy of the present threads, because the assign() at the end replaces the list
    // and would otherwise drop them.
    QList<SessionModel> all = h_->im->sessionList().items();
    for (int i = 0; i < 8; ++i) {
      const QByteArray id = "s_more" + QByteArray::number(i);
      // The times run from 1000 down to 993, all older than the seeded threads at 2000 and above,
      // so these come after them when sorted by time.
      all << threadOf(id.constData(), "Older thread", "An older message", 1000 - i);
    }
    h_->im->sessionList().assign(all);
  }

  AccountInfoPage* open(QVariantMap arguments, QSize size) {
    AccountInfoController::Environment env;
    env.agents.owner = &agentOwner_;
    env.agents.own = &own_;
    env.agents.shared = &shared_;
    env.agents.loaded = &loaded_;
    env.chat = h_->im.get();
    env.formatChatTime = [](qint64 at) {
      // Fixed texts keep the pictures the same on each run: only "s_a", at 5000, is above the
      // threshold and shows a clock time.
      return at > 4500 ? QStringLiteral("09:41") : QStringLiteral("Yesterday");
    };
    env.listFavoriteIds = [] { return favoritesList({QStringLiteral("s_a")}); };
    // The old window goes first, since its page still refers to the controller replaced on the
    // next line. Page pointers from an earlier open() are invalid from here on.
    window_.reset();
    c_ = std::make_unique<AccountInfoController>(h_->registry, std::move(env));
    c_->onInit(arguments, {});
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new AccountInfoPage(*c_);
    // Adding the page to the layout makes it a child of the window, which then owns it; the
    // returned pointer is only borrowed.
    layout->addWidget(page);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    // Lets pending layout and show events run, so that callers find widgets with their final place
    // and visibility.
    QCoreApplication::processEvents();
    return page;
  }

  void grab(const QString& name, QSize size, const test::ScreenLook& look) {
    // A failed check here returns from this helper only, so the calling test is marked as failed
    // but carries on with its next picture.
    QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("contacts"),
                              test::screenName(name, look), size, look.dark)
                 .isEmpty());
  }

  // Reads an open sheet as text, with "*" after a disabled row. Hidden rows are skipped, and
  // without a sheet the list is empty, which lets QTRY_COMPARE wait for one to appear.
  QStringList sheetLabels() {
    QStringList out;
    for (core::ActionRow* row : window_->findChildren<core::ActionRow*>())
      if (row->isVisible())
        out << row->text() + (row->isEnabled() ? QString() : QStringLiteral("*"));
    return out;
  }

private Q_SLOTS:
  // Goes back to the default look, as screens() leaves the last one it used in place.
  void init() { test::applyScreenLook({}); }
  void cleanup() {
    window_.reset();
    c_.reset();
    friends_ = nullptr;
    h_.reset();
  }

  void friendPageOffersTheFriendsMenu() {
    seed();
    AccountInfoPage* page = open({{"peer_id", "1002"}}, {1280, 800});
    QVERIFY(page->primaryButton()->isVisible());
    QCOMPARE(page->primaryButton()->text(), i18n::tr(u"account_info_start_chat"));
    QVERIFY(page->historySection()->isVisible());
    QVERIFY(test::clickAsUser(page->menuButton()));
    // Polls because the sheet need not be there as soon as the click returns. The order of the
    // rows is checked along with their texts.
    QTRY_COMPARE(sheetLabels(),
                 (QStringList{i18n::tr(u"chat_forward"), i18n::tr(u"account_info_edit_remark"),
                              i18n::tr(u"account_info_report_user"),
                              i18n::tr(u"account_info_delete_friend")}));
  }

  // The not-friend hint is for a stranger only: not for a friend and not on the signed-in
  // user's own page, which offers nobody to befriend.
  void theNotFriendHintShowsForStrangersOnly_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("hint");
    // Only 1002 is in the seeded friend list, and 1001 is the signed-in user, which leaves 1003 as
    // the stranger.
    QTest::newRow("a stranger") << "1003" << true;
    QTest::newRow("a friend") << "1002" << false;
    QTest::newRow("the signed-in user") << "1001" << false;
  }
  void theNotFriendHintShowsForStrangersOnly() {
    QFETCH(QString, peer);
    QFETCH(bool, hint);
    seed();
    AccountInfoPage* page = open({{"peer_id", peer}, {"nickname", "Someone"}}, {700, 800});
    auto* card = page->findChild<QWidget*>(QStringLiteral("accountNotFriendHint"));
    // The hint card must exist in each of the three cases; only its visibility differs.
    QVERIFY(card);
    QCOMPARE(card->isVisible(), hint);
    if (peer == u"1001") {
      QVERIFY(!page->primaryButton()->isVisible());
      grab(QStringLiteral("account-info-self"), {700, 800}, {});
    }
  }

  // A tap on the user id copies it and says so.
  void tappingTheIdCopiesIt() {
    seed();
    open({{"peer_id", "1002"}}, {1280, 800});
    auto* id = window_->findChild<QLabel*>(QStringLiteral("accountInfoIdRow"));
    QVERIFY(id);
    // Waits until a pointer would really hit the label, since a click made too early could land on
    // something else.
    QTRY_VERIFY(id->isVisible() && test::pointerReaches(id));
    test::ToastCapture toasts;
    // Cleared first, so that an id left over from an earlier copy cannot make the check pass.
    QGuiApplication::clipboard()->clear();
    QVERIFY(test::clickAsUser(id));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1002"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{i18n::tr(u"chat_copy_success"), false}));
  }

  void menuOpenedWhileBusyKeepsItsItemsDisabled() {
    seed();
    AccountInfoPage* page = open({{"peer_id", "1002"}}, {1280, 800});
    // Set before the menu opens, because the rows take their enabled state at that moment.
    c_->actionBusy = true;
    QCoreApplication::processEvents();
    QVERIFY(!page->primaryButton()->isEnabled());
    QVERIFY(test::clickAsUser(page->menuButton()));
    QTRY_COMPARE(sheetLabels().size(), 4);
    // The page is no longer busy, but the open sheet must not follow: its four rows still have to
    // end in "*".
    c_->actionBusy = false;
    QCoreApplication::processEvents();
    for (const QString& label : sheetLabels())
      QVERIFY2(label.endsWith(u'*'), qPrintable(label));
  }

  void historyTilesShowTheirMarks() {
    seed();
    AccountInfoPage* page = open({{"peer_id", "1002"}}, {1280, 800});
    QList<AccountHistoryTile*> tiles = page->findChildren<AccountHistoryTile*>();
    QCOMPARE(tiles.size(), 4);
    // findChildren() promises no order on screen, so the tiles are sorted from top to bottom
    // before being checked by index.
    std::sort(tiles.begin(), tiles.end(),
              [](AccountHistoryTile* a, AccountHistoryTile* b) { return a->y() < b->y(); });
    QCOMPARE(tiles[0]->session().sessionId, QStringLiteral("s_a")); // pinned first
    QCOMPARE(tiles[1]->session().sessionId, QStringLiteral("s_b"));
    QCOMPARE(tiles[1]->badgeText(), QString()); // muted: the mark, no badge
    QVERIFY(tiles[1]->showsMutedMark());
    QCOMPARE(tiles[2]->badgeText(), QStringLiteral("99+"));
    // Titled with its own id, as a private chat often is: named as the chat opens.
    QCOMPARE(tiles[2]->threadTitle(), QStringLiteral("Ada"));
    QCOMPARE(tiles[2]->preview(), QStringLiteral("Shall we take the early ferry?"));

    // A long press (here the context click) offers what the tile's state was.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, tiles[0]->rect().center());
    // The event goes straight to the tile. "s_a" is pinned, not muted and a favourite, so the
    // sheet must offer unpin, mute and unfavourite.
    QCoreApplication::sendEvent(tiles[0], &menu);
    QTRY_COMPARE(sheetLabels(), (QStringList{i18n::tr(u"conversations_unpin"),
                                             i18n::tr(u"conversations_mute_notifications"),
                                             i18n::tr(u"conversations_unfavorite")}));
  }

  void searchFieldFiltersAndClearShowsAll() {
    seed();
    AccountInfoPage* page = open({{"peer_id", "1002"}}, {1280, 800});
    QLineEdit* field = page->historySection()->searchField();
    field->setFocus();
    // A percent sign is an ordinary character here and must reach the query unchanged; the seeded
    // title "Budget: 100% spent" contains one.
    QTest::keyClicks(field, QStringLiteral("%"));
    QCOMPARE(c_->historyQuery.value(), QStringLiteral("%"));
    field->clear();
    QCoreApplication::processEvents();
    // Clearing the field brings back the four seeded threads.
    QCOMPARE(page->findChildren<AccountHistoryTile*>().size(), 4);
  }

  void collapsedHeaderShowsTheName() {
    seed();
    addThreads();
    // A low window together with the added threads gives the page enough to scroll past its
    // header.
    AccountInfoPage* page = open({{"peer_id", "1002"}}, {700, 500});
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(c_->headerHeight > 100);
    // Without a scroll range longer than the header the collapse could not happen, so the test
    // waits for the layout to reach it.
    QTRY_VERIFY(bar->maximum() > c_->headerHeight);
    bar->setValue(bar->maximum());
    QTRY_VERIFY(c_->headerCollapsed.value());
    QCOMPARE(page->appBar()->titleLabel()->text(), QStringLiteral("Ada Lovelace"));
    // Scrolling back must undo the change, so the title is checked in both directions.
    bar->setValue(0);
    QTRY_VERIFY(!c_->headerCollapsed.value());
    QCOMPARE(page->appBar()->titleLabel()->text(), i18n::tr(u"account_info_title"));
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        // Seeds anew for each look and size, because the threads added further down would
        // otherwise show in the next round's pictures.
        seed();
        open({{"peer_id", "1002"}}, size);
        grab(QStringLiteral("account_person"), size, look);
        open({{"peer_id", "1009"}, {"nickname", "Grace"}, {"username", "grace"}}, size);
        grab(QStringLiteral("account_stranger"), size, look);
        // The id is that of the seeded agent, and peer_type 2 opens the page as an agent's and not
        // a person's.
        open({{"peer_id", "a_notes"}, {"peer_type", "2"}}, size);
        grab(QStringLiteral("account_agent"), size, look);
        open({{"peer_id", "1001"}, {"nickname", "Demo User"}, {"username", "demo"}}, size);
        grab(QStringLiteral("account_self"), size, look);

        // Added only now, so the pictures above show the four seeded threads and this page has
        // enough to scroll.
        addThreads();
        AccountInfoPage* page = open({{"peer_id", "1002"}}, size);
        QScrollBar* bar = page->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTRY_VERIFY(c_->headerCollapsed.value());
        // The picture shows the name once it has faded in.
        auto* fade =
            qobject_cast<QGraphicsOpacityEffect*>(page->appBar()->titleLabel()->graphicsEffect());
        QVERIFY(fade);
        // A picture taken during the fade would differ from run to run, so it waits for full
        // opacity.
        QTRY_COMPARE(fade->opacity(), 1.0);
        grab(QStringLiteral("account_collapsed"), size, look);

        // Opened again to get an expanded header behind the dialog; the pointer must be replaced,
        // as the earlier page is gone.
        page = open({{"peer_id", "1002"}}, size);
        page->showEditRemarkDialog();
        QTRY_VERIFY(window_->findChild<QLineEdit*>(QStringLiteral("accountRemarkField")));
        grab(QStringLiteral("account_remark_dialog"), size, look);
        // The window is dropped before the next round's seed() replaces the harness whose data it
        // shows.
        window_.reset();
      }
    }
  }
};

YORB_TEST(AccountInfoScreensTest)

#include "AccountInfoScreensTest.moc"
