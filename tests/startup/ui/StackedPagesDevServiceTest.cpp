// Pages that lie over another page of the same kind, in the whole application against the local
// service, pressed through the window: a chat opened from a profile over a chat, and profiles and
// group invitations opened one over another by share links. Each page shows what it was opened
// for, and Back shows the one below as it was.
#include "DevService.h"
#include "StartupTestSupport.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "auth/AuthService.h"
#include "chat/ChatController.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/ChatPage.h"
#include "contacts/AccountInfoController.h"
#include "contacts/ui/AccountInfoPage.h"
#include "contacts/ui/GroupInvitePage.h"
#include "conversations/ui/AnimatedConversationList.h"
#include "conversations/ui/ConversationTile.h"
#include "conversations/ui/ConversationsTabPage.h"
#include "core/links/DeepLinkSource.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/IconButton.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/RootUi.h"
#include "startup/AuthSessionWiring.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AppRoot.h"
#include "startup/ui/MainApp.h"
#include "store/LocalDb.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using test::awaitTask;
using test::DevService;
using Json = nlohmann::json;

namespace {

// One text message in the service's JSON form. The time is in milliseconds since 1970, and the
// callers pass the same value as the conversation's updated_at.
Json message(const char* id, const char* session, const char* sender, const char* text, qint64 at) {
  return Json{{"msg_id", id},  {"session_id", session}, {"sender_id", sender}, {"sender_type", 1},
              {"msg_type", 1}, {"content", text},       {"created_at", at}};
}

// alice and her friend bob with two conversations of theirs, two groups with share codes, and
// grace and linus, whom alice does not know yet.
QByteArray seed() {
  // Starts from the default seed and changes only what the tests need, so the accounts keep their
  // ids and passwords.
  Json doc = Json::parse(DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    // Has to stand before the next line, which skips every account but alice's.
    if (account["id"] == "1002") account["nickname"] = "Ada";
    if (account["id"] != "1001") continue;
    account["friends"] = Json::array({"1002"});
    // Replaces alice's conversations as a whole. The times fall from entry to entry, so Lunch is
    // the newest and Book club the oldest. Both private ones are with the same person, 1002, which
    // is what lets her profile lead from one chat to the other.
    account["sessions"] = Json::array(
        {Json{{"session_id", "s_lunch"},
              {"type", "private"},
              {"peer_id", "1002"},
              {"peer_type", 1},
              {"peer_nickname", "Ada"},
              {"title", "Lunch"},
              {"updated_at", 1766300000000},
              // The one unread: a tap on her tile opens it without asking which.
              {"unread_count", 1},
              {"messages",
               Json::array({message("8001", "s_lunch", "1002", "Lunch at noon?", 1766300000000)})}},
         Json{{"session_id", "s_plans"},
              {"type", "private"},
              {"peer_id", "1002"},
              {"peer_type", 1},
              {"peer_nickname", "Ada"},
              {"title", "Plans"},
              {"updated_at", 1766200000000},
              {"messages", Json::array({message("8101", "s_plans", "1002", "The plans are ready.",
                                                1766200000000)})}},
         Json{{"session_id", "g_team"},
              {"type", "group"},
              {"title", "Launch team"},
              {"qr_code", "team-code"},
              {"updated_at", 1766100000000}},
         Json{{"session_id", "g_club"},
              {"type", "group"},
              {"title", "Book club"},
              {"qr_code", "club-code"},
              {"updated_at", 1766000000000}}});
  }
  // Added after the loop, because growing the array while it is being iterated would invalidate
  // the loop's iterators. The ids matter later: the friend request is recognised by 1005.
  doc["accounts"].push_back(Json{{"id", "1004"},
                                 {"username", "grace"},
                                 {"password", "grace-pass-4"},
                                 {"nickname", "Grace"},
                                 {"latest_inbox_seq", 0}});
  doc["accounts"].push_back(Json{{"id", "1005"},
                                 {"username", "linus"},
                                 {"password", "linus-pass-5"},
                                 {"nickname", "Linus"},
                                 {"latest_inbox_seq", 0}});
  return QByteArray::fromStdString(doc.dump());
}

// Links the system hands over while the application runs.
class HandedLinks final : public core::DeepLinkSource {
public:
  // No link at launch, so the application comes up on its home page; the tests hand over links
  // later with open.
  core::Task<std::optional<QString>> initialLink() override { co_return std::nullopt; }
  void open(const QString& link) { Q_EMIT linkReceived(link); }
  // The link service listens once the deferred services are up.
  bool listened() const {
    // isSignalConnected is a protected member of QObject, so the question has to be asked from
    // inside the class. A link emitted before anyone listens would be lost.
    return isSignalConnected(QMetaMethod::fromSignal(&core::DeepLinkSource::linkReceived));
  }
};

// The page itself if it has the wanted type, otherwise its first descendant of that type. Gives
// null for a null page or no match, so callers can poll it while a route is still changing.
template <class Page> Page* pageOf(QWidget* page) {
  if (!page) return nullptr;
  if (auto* typed = qobject_cast<Page*>(page)) return typed;
  return page->findChild<Page*>();
}

// Looks for an exact text among the messages the controller holds for its view, not among painted
// widgets.
bool showsMessage(const chat::ChatController& chat, const QString& text) {
  for (const im::MessageModel& m : chat.messageView().messages)
    if (m.content == text) return true;
  return false;
}

} // namespace

// Each test runs the whole application on a new profile against its own service process. The
// members depend on one another, so init sets them up and cleanup takes them down in a fixed
// order.
class StackedPagesDevServiceTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  std::unique_ptr<DevService> svc_;
  test::StartupFixture app_;
  std::shared_ptr<HandedLinks> links_;
  std::unique_ptr<startup::AppRoot> root_;

  // Signs alice in on the profile, as an earlier run of the application did.
  bool storeSignedInSession() {
    // A registry and an auth service of its own, gone when this function returns. What remains is
    // the session in the profile's auth storage, which the application then finds when it starts.
    // The session services are attached before init, and init has to succeed before login.
    core::ServiceRegistry registry;
    auth::AuthService earlier;
    yorb::startup::attachSessionServices(earlier, registry);
    const auto ready = awaitTask(earlier.init(app_.context->authStorage()));
    if (!ready || !ready->ok()) return false;
    const auto signedIn =
        awaitTask(earlier.login(DevService::alice().username, DevService::alice().password));
    return signedIn && signedIn->success;
  }

  // Valid only once the root has built its main application; startSignedIn waits for that.
  core::Router* router() const { return root_->mainApp()->router(); }
  QWidget* currentPage() const { return root_->mainApp()->routerView()->currentPage(); }
  // The top page has slid in: a press now lands where the pointer is when it is released.
  bool currentPageSettled() const {
    // A page that slides in reaches the origin of its parent at the end of its way.
    QWidget* page = currentPage();
    return page && page->pos() == QPoint(0, 0);
  }

  // The application signed in on its home page, its deferred services (the links) up.
  bool startSignedIn() {
    // The session has to be in storage before the root starts, or the application would come up
    // signed out.
    if (!storeSignedInSession()) return false;
    root_ = std::make_unique<startup::AppRoot>(*app_.context);
    core::installRootUi(root_.get());
    root_->resize(1280, 800);
    root_->show();
    root_->start();
    if (!QTest::qWaitForWindowExposed(root_.get())) return false;
    QDeadlineTimer deadline(20000);
    // Two things are awaited: the main application exists, and its link service listens. Each
    // round moves the fake clock by a frame and lets real time pass for the network, since
    // start-up depends on both.
    while (!deadline.hasExpired() && !(root_->mainApp() && links_->listened())) {
      app_.clock->nextFrame();
      QTest::qWait(20);
    }
    // If the deadline ran out without a main application, the first operand is null and the router
    // is not touched.
    return root_->mainApp() && router()->currentRouteName() == QLatin1String("/home");
  }

private Q_SLOTS:
  void initTestCase() {
    // Set before the database is prepared, so that its files go to the temporary directory and not
    // to the user's own data.
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    QVERIFY(awaitTask(store::LocalDb::initDatabaseFactory()));
  }
  void init() {
    svc_ = std::make_unique<DevService>(seed());
    QVERIFY2(svc_->isRunning(), qPrintable(svc_->errorString()));
    // Both regions lead to the local service, so the test does not depend on which one the
    // application picks.
    for (http::AppRegion region : {http::AppRegion::cn, http::AppRegion::global})
      http::setRegionEndpoints(region, {svc_->baseUrl().toString(), svc_->wsUrl().toString()});
    // A new profile and an empty secret store per test; nothing of an earlier sign-in is left.
    app_.profile = std::make_unique<QTemporaryDir>();
    app_.secrets = std::make_unique<core::MemorySecretStore>();
    app_.start();
    links_ = std::make_shared<HandedLinks>();
    // The factory holds its own share of the source and gives out the same object the test keeps,
    // so a link opened here reaches the application. It is set before any AppRoot is built from
    // this context.
    app_.context->deepLinkSource = [links = links_] { return links; };
  }
  void cleanup() {
    // The widgets go first, as they use the context, the links and the service. The service ends
    // after its users, and last the database is switched to no user, so the next test does not
    // begin on this one's store.
    root_.reset();
    app_.stop();
    links_.reset();
    svc_.reset();
    http::resetRegionEndpoints();
    awaitTask(store::LocalDb::switchUser(std::nullopt));
  }

  // Chats, Ada's chat, her avatar, her profile, another of her conversations: it opens with its
  // messages, and Back twice returns to the first chat, working and with its messages.
  void aChatOpenedFromAProfileOverAChat() {
    QVERIFY(startSignedIn());
    auto* shell = pageOf<startup::HomeShellPage>(currentPage());
    QVERIFY(shell);
    auto* tab = shell->findChild<conversations::ConversationsTabPage*>();
    QVERIFY(tab);
    conversations::ConversationTile* tile = nullptr;
    // The key is made of the kind, the peer's type and the peer's id, not of a conversation: Lunch
    // and Plans share this one tile. The single unread one, s_lunch, decides which opens.
    QTRY_VERIFY_WITH_TIMEOUT(
        (tile = tab->list()->builtTile(QStringLiteral("private:1:1002"))) != nullptr, 10000);
    QTRY_VERIFY(test::pointerReaches(tile));
    QVERIFY(test::clickAsUser(tile));

    chat::ChatPage* first = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((first = pageOf<chat::ChatPage>(currentPage())) != nullptr, 10000);
    // The id names this one entry in the router's stack, whereas the path would also fit another
    // page of the same kind.
    const QString firstRoute = router()->current()->id;
    // Turns null if the controller is deleted, which is how the test notices a second chat
    // replacing the first one's controller.
    QPointer<chat::ChatController> below = &first->controller();
    QCOMPARE(below->sessionId(), QStringLiteral("s_lunch"));
    const QString belowText = QStringLiteral("Lunch at noon?");
    const QString other = QStringLiteral("s_plans");
    const QString otherText = QStringLiteral("The plans are ready.");
    QTRY_VERIFY_WITH_TIMEOUT(showsMessage(*below, belowText), 10000);

    // Reaching the avatar is not enough while the page still slides: it could move away between
    // press and release.
    QTRY_VERIFY(currentPageSettled());
    QTRY_VERIFY(test::pointerReaches(first->appBar()->avatar()));
    QVERIFY(test::clickAsUser(first->appBar()->avatar()));
    contacts::AccountInfoPage* profile = nullptr;
    QTRY_VERIFY((profile = pageOf<contacts::AccountInfoPage>(currentPage())) != nullptr);
    QCOMPARE(router()->current()->path, QStringLiteral("/account-info"));
    QWidget* conversation = nullptr;
    // The profile's history rows are named after their session, so this finds the row of s_plans
    // and no other.
    QTRY_VERIFY_WITH_TIMEOUT((conversation = profile->findChild<QWidget*>(
                                  QStringLiteral("accountHistoryTile:") + other)) != nullptr,
                             10000);
    QTRY_VERIFY(currentPageSettled());
    QTRY_VERIFY(test::pointerReaches(conversation));
    QVERIFY(test::clickAsUser(conversation));

    chat::ChatPage* second = nullptr;
    // Comparing with first makes sure that a new page was opened and the old one was not brought
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(
        (second = pageOf<chat::ChatPage>(currentPage())) != nullptr && second != first, 10000);
    QCOMPARE(second->controller().sessionId(), other);
    // The chat two pages down must keep its controller while the second chat has one of its own.
    QVERIFY(below);
    QTRY_VERIFY_WITH_TIMEOUT(showsMessage(second->controller(), otherText), 10000);

    QTRY_VERIFY(currentPageSettled());
    QTRY_VERIFY(test::pointerReaches(second->appBar()->backButton()));
    // The first Back leads to the profile, the second to the first chat; each route is awaited
    // before the next press.
    QVERIFY(test::clickAsUser(second->appBar()->backButton()));
    QTRY_COMPARE(router()->current()->path, QStringLiteral("/account-info"));
    QTRY_VERIFY(test::pointerReaches(profile->appBar()->backButton()));
    QVERIFY(test::clickAsUser(profile->appBar()->backButton()));
    QTRY_COMPARE(router()->current()->id, firstRoute);
    QVERIFY(below);
    // The very same page object as before, not a new one built for the same conversation.
    QCOMPARE(pageOf<chat::ChatPage>(currentPage()), first);
    QTRY_VERIFY_WITH_TIMEOUT(showsMessage(*below, belowText), 10000);
    // The second chat's message must not have found its way into the first chat's controller.
    QVERIFY(!showsMessage(*below, otherText));
    QVERIFY(first->isVisible());
  }

  void profilesOfTwoLinksInARow_data() {
    QTest::addColumn<QString>("firstLink");
    QTest::addColumn<QString>("secondLink");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("secondName");
    // Each row holds two links of one kind, so the second page lies over a page of its own type.
    QTest::newRow("people") << "yorb://share/u/grace"
                            << "yorb://share/u/linus"
                            << "Grace"
                            << "Linus";
    QTest::newRow("groups") << "yorb://share/g/team-code"
                            << "yorb://share/g/club-code"
                            << "Launch team"
                            << "Book club";
  }
  // A share link opened while the page of another one is shown: the new page shows its own
  // person or group (a person's "Add friend" asks that person), and Back shows the first again.
  void profilesOfTwoLinksInARow() {
    QFETCH(QString, firstLink);
    QFETCH(QString, secondLink);
    QFETCH(QString, firstName);
    QFETCH(QString, secondName);
    const bool people = firstLink.contains(QLatin1String("/u/"));
    QVERIFY(startSignedIn());
    // Looks up the top page anew at each call and gives an empty text while that page is of
    // another kind or not built yet. The retries below therefore go on until the expected name is
    // there.
    const auto shownName = [this, people]() -> QString {
      QWidget* page = currentPage();
      if (people) {
        auto* profile = pageOf<contacts::AccountInfoPage>(page);
        auto* name =
            profile ? profile->findChild<QLabel*>(QStringLiteral("accountInfoName")) : nullptr;
        return name ? name->text() : QString();
      }
      auto* invite = pageOf<contacts::GroupInvitePage>(page);
      return invite ? invite->nameText() : QString();
    };

    links_->open(firstLink);
    QTRY_COMPARE_WITH_TIMEOUT(shownName(), firstName, 10000);
    const QString firstRoute = router()->current()->id;
    links_->open(secondLink);
    // First another entry must be on top, then its name is compared, so that the page below cannot
    // be mistaken for the new one.
    QTRY_VERIFY_WITH_TIMEOUT(router()->current()->id != firstRoute, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(shownName(), secondName, 10000);

    if (people) {
      auto* profile = pageOf<contacts::AccountInfoPage>(currentPage());
      QTRY_VERIFY(currentPageSettled());
      QTRY_VERIFY(test::pointerReaches(profile->primaryButton()));
      QVERIFY(test::clickAsUser(profile->primaryButton()));
      // The request travels over the network, so the service's log is polled until something
      // arrives.
      QTRY_VERIFY_WITH_TIMEOUT(!svc_->requests(QStringLiteral("/friends/request")).empty(), 10000);
      const Json asked = svc_->requests(QStringLiteral("/friends/request"));
      QCOMPARE(asked.size(), std::size_t(1));
      // Linus's id. Had the button acted on the page below, Grace's 1004 would stand here. The
      // whole request is searched, so the name of the field does not matter.
      QVERIFY2(asked[0].dump().find("1005") != std::string::npos, asked[0].dump().c_str());
    }
    // Taken from the page now on top; the page below has a back button of the same kind.
    QWidget* back = people
                        ? pageOf<contacts::AccountInfoPage>(currentPage())->appBar()->backButton()
                        : pageOf<contacts::GroupInvitePage>(currentPage())->appBar()->backButton();
    QTRY_VERIFY(currentPageSettled());
    QTRY_VERIFY(test::pointerReaches(back));
    QVERIFY(test::clickAsUser(back));
    QTRY_COMPARE(router()->current()->id, firstRoute);
    // Compared without waiting: the first page was kept under the second and still has its name,
    // with no new loading.
    QCOMPARE(shownName(), firstName);
  }
};

YORB_TEST(StackedPagesDevServiceTest)
#include "StackedPagesDevServiceTest.moc"
