// The eggs pond controller against the local service's market: paging and the fill check over a
// list of a given card height, searches and their clearing, the agents an egg may go to, and the
// install flow with its executor rounds ending in the chat of the install.
#include "EggsPondSeed.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "agents/AgentService.h"
#include "agents/EggsPondController.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb;
using agents::Egg;
using agents::EggsPondController;
using test::finish;
using Json = nlohmann::json;

namespace {

// A list of cards of one height in a viewport of 600.
class FakeList : public agents::EggsPondListView {
public:
  // Keeps a reference to the controller and reads its lists on each call, so the extent follows
  // every loaded page without being told.
  explicit FakeList(const EggsPondController& c) : c_(c) {}
  qreal cardHeight = 100;
  qreal offset = 0;
  int jumps = 0;
  std::optional<qreal> extentAfter() const override {
    // Measures the list that is on show, search results or hot eggs. With 20 cards of 100 at
    // offset 0 it gives 2000 - 600 = 1400; a list shorter than the view gives 0, not a negative
    // extent.
    const qsizetype n =
        c_.searching.value() ? c_.searchResults.value().size() : c_.hotEggs.value().size();
    return qMax<qreal>(0, n * cardHeight - 600 - offset);
  }
  bool belowTop() const override { return offset > 0; }
  void jumpToTop() override {
    offset = 0;
    // Only jumps are counted, not animated scrolls, so a test can tell which of the two the
    // controller used.
    ++jumps;
  }
  void animateToTop(int) override { offset = 0; }
  void dropFocus() override {}

private:
  const EggsPondController& c_;
};

QStringList idsOf(const QList<agents::Agent>& agents) {
  QStringList ids;
  for (const agents::Agent& a : agents)
    ids << a.id;
  return ids;
}

Egg eggWith(bool canCreate, QStringList types) {
  Egg egg;
  // The id and version are sent with the install, so tests that need another egg of the market
  // overwrite the id.
  egg.id = QStringLiteral("egg_001");
  egg.version = 1;
  egg.canCreateAgent = canCreate;
  egg.existingAgentClientTypes = std::move(types);
  return egg;
}

} // namespace

// Drives the controller without any widgets: FakeList stands in for the view, and the two
// callbacks record toasts and opened chats for the checks.
class EggsPondControllerTest : public QObject {
  Q_OBJECT
private:
  struct Opened {
    QString sessionId, title, type;
  };
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::EggMarketService> market_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<EggsPondController> c_;
  std::unique_ptr<FakeList> list_;
  QList<QPair<QString, bool>> toasts_;
  QList<Opened> opened_;

  Json requests(const QString& path) const { return env_->requests(path); }
  // Waits until the controller has nothing running and no fill check pending.
  bool settle() {
    QElapsedTimer timer;
    timer.start();
    // One idle round is not enough, because a fill check may still be queued and start the next
    // page. Only 21 idle rounds in a row count as settled, and any busy round starts the count
    // again. After 10 seconds the wait gives up and returns false.
    int quiet = 0;
    while (timer.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      const bool busy = c_->loading.value() || c_->loadingMore.value() || c_->installing.value();
      quiet = busy ? 0 : quiet + 1;
      if (quiet > 20) return true;
    }
    return false;
  }
  bool start() {
    // The first page and the fill checks that follow it are all done when this returns. It is also
    // false for an empty list, so a failed first page stops the test here.
    c_->onInit();
    return settle() && !c_->hotEggs.value().isEmpty();
  }

private Q_SLOTS:
  void init() {
    // With an empty table the controller's texts come out as their translation keys, which is what
    // the toast and title checks compare.
    i18n::setTranslationTable({});
    env_ = std::make_unique<test::SignedInService>(test::eggsPondSeed());
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    market_ = std::make_unique<agents::EggMarketService>();
    market_->bindAuth(env_->binder());
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
    // The controller gets plain pointers to the services, so both must outlive it.
    c_ = std::make_unique<EggsPondController>(market_.get(), agents_.get(), nullptr);
    toasts_.clear();
    opened_.clear();
    // Set before onInit runs, so that a toast from the first page would be recorded too.
    c_->environment().showToast = [this](QString text, bool isError) {
      toasts_.append({text, isError});
    };
    c_->environment().openChat = [this](QString sessionId, QString title, QString type) {
      opened_.append({sessionId, title, type});
    };
    // The list needs the controller to exist, and it must be attached before start(), since the
    // fill checks ask it how much is left below the view.
    list_ = std::make_unique<FakeList>(*c_);
    c_->attachListView(list_.get());
  }
  void cleanup() {
    // The controller goes first, while the list and the services it points to still exist; the
    // environment goes last, after the services bound to its sign-in.
    c_.reset();
    list_.reset();
    agents_.reset();
    market_.reset();
    env_.reset();
  }

  // The market holds 72 eggs; pages load while at most 240 remain below a 600 high view.
  void fillCheckLoadsWhileTheListIsShort_data() {
    QTest::addColumn<qreal>("cardHeight");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("eggs");
    QTest::addColumn<bool>("hasMore");
    // One page is 20 * 100 = 2000 high, which leaves 1400 below the view, well over 240.
    QTest::newRow("tall cards: one page") << qreal(100) << 1 << 20 << true;
    // One page is 400 high and leaves 0; two are 800 and leave 200, still within 240; three are
    // 1200 and leave 600, so loading stops with 60 eggs.
    QTest::newRow("200 left after two pages") << qreal(20) << 3 << 60 << true;
    // Even all 72 eggs are 720 high and leave only 120. Loading ends because the market has no
    // more, with a fourth page of 12.
    QTest::newRow("short cards: every page") << qreal(10) << 4 << 72 << false;
  }
  void fillCheckLoadsWhileTheListIsShort() {
    QFETCH(qreal, cardHeight);
    QFETCH(int, pages);
    QFETCH(int, eggs);
    QFETCH(bool, hasMore);
    list_->cardHeight = cardHeight;
    QVERIFY(start());
    QCOMPARE(c_->hotPage(), pages);
    QCOMPARE(c_->hotEggs.value().size(), eggs);
    QCOMPARE(c_->hotHasMore.value(), hasMore);
    // As many requests as pages means that no page was asked for twice by overlapping checks.
    QCOMPARE(requests(QStringLiteral("/eggs/search")).size(), size_t(pages));
    QVERIFY(toasts_.isEmpty());
  }

  void scrollingNearTheEndLoadsTheNextPage() {
    QVERIFY(start());
    // After the second page 4000 - 600 - 1300 = 2100 remain, so exactly one page is added.
    list_->offset = 1300; // 2000 tall, 600 shown: 100 left
    c_->onScrolled();
    QVERIFY(settle());
    QCOMPARE(c_->hotPage(), 2);
    QCOMPARE(c_->hotEggs.value().size(), 40);
  }

  void replyPageZeroKeepsTheRequestedPage() {
    // The reply claims page 0 and has_more. Were that page taken over, the next request would ask
    // for page 1 again and repeat its eggs.
    QVERIFY(env_->service.failNext(
        QStringLiteral("/eggs/search"),
        Json{{"status", 200},
             {"body", Json{{"code", 0},
                           {"data", Json{{"page", 0},
                                         {"has_more", true},
                                         {"list", Json::array({Json{{"id", "e1"}}})}}}}
                          .dump()}}));
    // One card of 1000 leaves 400 below the view, more than 240, so the fill check stays quiet
    // until the height is changed.
    list_->cardHeight = 1000; // one egg fills the view
    QVERIFY(start());
    QCOMPARE(c_->hotPage(), 1);
    env_->clearRequests();
    list_->cardHeight = 1; // the next check loads page 2 at once
    c_->scheduleFillCheck();
    QVERIFY(settle());
    const Json sent = requests(QStringLiteral("/eggs/search"));
    // Cards of height 1 never fill the view, so more pages follow. Only the first request tells
    // which page the controller believed it was on.
    QVERIFY(!sent.empty());
    QCOMPARE(QString::fromStdString(sent[0]["query"]), QStringLiteral("page=2&page_size=20"));
  }

  void failedPageKeepsTheListAndAsksAgain() {
    QVERIFY(start());
    // The script covers a single request, so the second loadMore below gets a real reply.
    QVERIFY(env_->service.failNext(QStringLiteral("/eggs/search"),
                                   Json{{"status", 200}, {"code", 5}, {"msg", "Busy"}}));
    QVERIFY(finish(c_->loadMore()));
    QCOMPARE(toasts_.size(), 1);
    QCOMPARE(toasts_[0], qMakePair(QStringLiteral("Exception: Busy"), true));
    // The page number moves only on success; that is why the second call asks for page 2 again
    // instead of skipping to 3.
    QCOMPARE(c_->hotPage(), 1);
    QCOMPARE(c_->hotEggs.value().size(), 20);
    QVERIFY(finish(c_->loadMore()));
    QCOMPARE(c_->hotPage(), 2);
  }

  void searchThenEmptySubmitReturnsToTheHotList() {
    QVERIFY(start());
    // Scrolls the list away from the top, so that the search has something to jump back from.
    list_->offset = 50;
    c_->searchField.setText(QStringLiteral("  comet "));
    QVERIFY(finish(c_->submitSearch()));
    QVERIFY(c_->searching.value());
    QCOMPARE(c_->activeKeyword.value(), QStringLiteral("comet"));
    QCOMPARE(c_->searchResults.value().size(), 8);
    QCOMPARE(list_->jumps, 1);
    c_->searchField.setText(QStringLiteral("  "));
    QVERIFY(finish(c_->submitSearch()));
    QVERIFY(!c_->searching.value());
    QVERIFY(c_->searchResults.value().isEmpty());
    // The hot eggs were kept during the search, so going back shows the 20 from before.
    QCOMPARE(c_->hotEggs.value().size(), 20);
  }

  void clearDuringARefreshDoesNothing() {
    QVERIFY(start());
    c_->searchField.setText(QStringLiteral("forge"));
    QVERIFY(finish(c_->submitSearch()));
    // The delay holds the refresh in flight long enough for clearSearch to be called in the middle
    // of it.
    QVERIFY(env_->service.failNext(QStringLiteral("/eggs/search"), Json{{"delay_ms", 300}}));
    core::Task<void> refreshing = c_->refresh();
    // Checked right after the call without running the event loop: refresh must set loading before
    // it first waits, or the clear below would not be refused.
    QVERIFY(c_->loading.value());
    c_->clearSearch();
    QVERIFY(c_->searching.value());
    QCOMPARE(c_->searchField.text(), QStringLiteral("forge"));
    QVERIFY(finish(refreshing));
    // The same call works once loading is over, so the refusal above came from the refresh and not
    // from the state of the search.
    c_->clearSearch();
    QVERIFY(!c_->searching.value());
    QVERIFY(c_->searchField.text().isEmpty());
    QVERIFY(c_->searchResults.value().isEmpty());
  }

  void eligibleAgents_data() {
    QTest::addColumn<bool>("canCreate");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("agents");
    // The egg cannot create agents, so only coding agents qualify and the hatching ones stay out.
    QTest::newRow("codex skill: every coding agent")
        << false << QStringList{"codex"} << QStringList{"c1", "c2"};
    QTest::newRow("can create: main hatching agents")
        << true << QStringList{} << QStringList{"h1", "h2"};
    // Listing hermes brings in the hatching agents even though canCreate is false, and kimi does
    // not keep c1 and c2 out.
    QTest::newRow("lists hermes: hatching first, then coding")
        << false << QStringList{"hermes", "kimi"} << QStringList{"h1", "h2", "c1", "c2"};
    // "codex" in the first row finds two agents and "Codex" none, so the egg's entries are
    // compared as written.
    QTest::newRow("letter case of the egg's entry counts")
        << false << QStringList{"Codex"} << QStringList{};
    QTest::newRow("nobody") << false << QStringList{"unknown"} << QStringList{};
  }
  void eligibleAgents() {
    QFETCH(bool, canCreate);
    QFETCH(QStringList, types);
    QFETCH(QStringList, agents);
    // start() is not used here, so the agents have to be loaded by hand; the controller picks from
    // what the agent service holds.
    QVERIFY(finish(agents_->refreshAgents()));
    QCOMPARE(idsOf(c_->eligibleAgents(eggWith(canCreate, types))), agents);
  }

  void agentLabels() {
    agents::Agent agent;
    agent.id = QStringLiteral(" a9 ");
    agent.agentClientType = QStringLiteral(" Codex ");
    // Without a name the label falls back to "#" and the trimmed id, and without a translation the
    // type is shown trimmed and in lower case.
    QCOMPARE(EggsPondController::agentLabel(agent), QStringLiteral("codex: #a9"));
    // The translation key is built from the lower-case type, so " Codex " finds it. The next init
    // empties the table again.
    i18n::setTranslationTable({{QStringLiteral("ai_agent_client_type_codex"), "Codex"}});
    agent.agentName = QStringLiteral(" Builder ");
    QCOMPARE(EggsPondController::agentLabel(agent), QStringLiteral("Codex: Builder"));
    agent.agentClientType.clear();
    // Without a type the label is the name alone, with no colon left in front.
    QCOMPARE(EggsPondController::agentLabel(agent), QStringLiteral("Builder"));
  }

  void idempotencyKeyShape() {
    const QString key = EggsPondController::makeIdempotencyKey();
    // After the prefix and 13 digits comes a random UUID of version 4: the fixed 4 opens the third
    // group, and 8, 9, a or b opens the fourth.
    const QRegularExpression shape(QStringLiteral(
        "^egg_\\d{13}_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(shape.match(key).hasMatch(), qPrintable(key));
    // Two keys made right after each other must differ, or two separate installs could be taken
    // for one.
    QVERIFY(key != EggsPondController::makeIdempotencyKey());
  }

  // A skill install goes to the coding agent as its target and opens the chat it started.
  void skillInstallOpensItsChat() {
    QVERIFY(start());
    // Forgets the first page's request, so the single search counted below can only be the reload
    // after the install.
    env_->clearRequests();
    QVERIFY(finish(c_->installEgg(eggWith(false, {"codex"}), {}, QStringLiteral("existing_agent"),
                                  true, QStringLiteral("c2"))));
    const Json sent = requests(QStringLiteral("/eggs/install"));
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent[0]["body"].value("target_agent_id", ""), "c2");
    // The executor was passed empty and must be left out of the body rather than sent as an empty
    // id.
    QVERIFY(!sent[0]["body"].contains("executor_agent_id"));
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_[0].sessionId.startsWith(QStringLiteral("s_egg_install_")));
    QCOMPARE(opened_[0].title, QStringLiteral("Codex box"));
    QCOMPARE(opened_[0].type, QStringLiteral("private"));
    QCOMPARE(toasts_.size(), 1);
    QCOMPARE(toasts_[0], qMakePair(QStringLiteral("eggs_pond_install_started_skill"), false));
    QCOMPARE(requests(QStringLiteral("/eggs/search")).size(), size_t(1)); // the hot list again
    QVERIFY(!c_->installing.value());
  }

  // egg_006 asks once for an executor; the second request carries the same key and the first
  // candidate.
  void chooseExecutorRoundSendsTheFirstCandidate() {
    QVERIFY(start());
    env_->clearRequests();
    Egg egg = eggWith(true, {"openclaw"});
    egg.id = QStringLiteral("egg_006");
    QVERIFY(finish(c_->installEgg(egg, QStringLiteral("h2"), QStringLiteral("create_new"), false)));
    const Json sent = requests(QStringLiteral("/eggs/install"));
    QCOMPARE(sent.size(), size_t(2));
    // The key has to stay the same over the rounds, so that the service can take them as one
    // install and not as two.
    QCOMPARE(sent[0]["body"]["idempotency_key"], sent[1]["body"]["idempotency_key"]);
    QCOMPARE(sent[0]["body"].value("executor_agent_id", ""), "h2");
    // The user's choice h2 goes out first; the service's first candidate h1 then replaces it, with
    // the install mode unchanged.
    QCOMPARE(sent[1]["body"].value("executor_agent_id", ""), "h1");
    QCOMPARE(sent[1]["body"].value("install_mode", ""), "create_new");
    QVERIFY(!sent[1]["body"].contains("target_agent_id"));
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(opened_[0].title, QStringLiteral("Hatchery"));
    // value(0) gives an empty pair when no toast was shown, so the comparison fails cleanly where
    // an index would be out of range.
    QCOMPARE(toasts_.value(0), qMakePair(QStringLiteral("eggs_pond_install_started"), false));
  }

  // Scripted replies to every install request; requests: how many went out.
  void installFailures_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("toast");
    const QString missing = QStringLiteral("Exception: eggs_pond_install_choose_executor_missing");
    // A candidate with a blank id does not count, so there is nobody to ask next and the install
    // ends after one request.
    QTest::newRow("choose_executor without candidates")
        << "{'code':0,'data':{'status':'choose_executor','candidates':[{'agent_id':' '}]}}" << 1
        << missing;
    // The same candidate is offered every time; after three requests the controller gives up with
    // the same text as for a missing candidate.
    QTest::newRow("choose_executor for ever stops at the bound")
        << "{'code':0,'data':{'status':'Choose_Executor','candidates':[{'agent_id':'h1'}]}}" << 3
        << missing;
    // The install itself succeeded, but a session id of blanks leaves no chat to open, which is
    // reported as an error.
    QTest::newRow("no session") << "{'code':0,'data':{'status':'started','session_id':'  '}}" << 1
                                << QStringLiteral("Exception: eggs_pond_install_open_chat_failed");
    QTest::newRow("service refuses")
        << "{'code':7,'msg':'Sold out'}" << 1 << QStringLiteral("Exception: Sold out");
  }
  void installFailures() {
    QFETCH(QString, reply);
    QFETCH(int, requests);
    QFETCH(QString, toast);
    QVERIFY(start());
    env_->clearRequests();
    reply.replace(QLatin1Char('\''), QLatin1Char('"'));
    // Five scripted replies are more than the three requests allowed, so the loop ends at the
    // controller's own bound and not because the script ran out.
    QVERIFY(
        env_->service.failNext(QStringLiteral("/eggs/install"),
                               Json{{"status", 200}, {"count", 5}, {"body", reply.toStdString()}}));
    QVERIFY(finish(c_->installEgg(eggWith(true, {}), QStringLiteral("h1"),
                                  QStringLiteral("create_new"), false)));
    // The fetched column hides the member function of the same name, hence this->.
    QCOMPARE(this->requests(QStringLiteral("/eggs/install")).size(), size_t(requests));
    QCOMPARE(toasts_.size(), 1);
    // The failure arrives as one error toast while the task itself still finishes normally; the
    // flag is cleared as well, so another install can start.
    QCOMPARE(toasts_[0], qMakePair(toast, true));
    QVERIFY(opened_.isEmpty());
    QVERIFY(!c_->installing.value());
  }

  void unknownExecutorTitlesTheChatWithTheDialogTitle() {
    QVERIFY(start());
    // The reply names the executor zz, which no known agent has. It takes precedence over the h1
    // that was asked for, so the chat gets the general title.
    QVERIFY(env_->service.failNext(QStringLiteral("/eggs/install"),
                                   Json{{"status", 200},
                                        {"body", Json{{"code", 0},
                                                      {"data", Json{{"status", "started"},
                                                                    {"session_id", "s9"},
                                                                    {"executor_agent_id", "zz"}}}}
                                                     .dump()}}));
    QVERIFY(finish(c_->installEgg(eggWith(true, {}), QStringLiteral("h1"),
                                  QStringLiteral("create_new"), false)));
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(opened_[0].sessionId, QStringLiteral("s9"));
    QCOMPARE(opened_[0].title, QStringLiteral("eggs_pond_install_dialog_title"));
  }

  void existingAgentInstallNeedsATarget() {
    // The target is only blanks, so the check must trim it. It is refused before anything is sent,
    // which the zero requests below confirm.
    QVERIFY(finish(c_->installEgg(eggWith(false, {"codex"}), {}, QStringLiteral("existing_agent"),
                                  true, QStringLiteral("  "))));
    QCOMPARE(toasts_.size(), 1);
    QCOMPARE(toasts_[0], qMakePair(QStringLiteral("eggs_pond_install_existing_required"), true));
    QCOMPARE(requests(QStringLiteral("/eggs/install")).size(), size_t(0));
  }

  void destroyedWithAnInstallInFlight() {
    QVERIFY(env_->service.failNext(QStringLiteral("/eggs/install"), Json{{"delay_ms", 200}}));
    // The task is kept in a local variable, so it outlives the controller it is working for.
    core::Task<void> install = c_->installEgg(eggWith(true, {}), QStringLiteral("h1"),
                                              QStringLiteral("create_new"), false);
    // Destroys the controller while the reply is still held back; the reset in cleanup then finds
    // nothing left to do.
    c_.reset();
    // Twice the delay, so the reply arrives while the test still runs. The resumed install must
    // neither touch the destroyed controller nor open a chat.
    QTest::qWait(400);
    QVERIFY(opened_.isEmpty());
  }
};

YORB_TEST(EggsPondControllerTest)
#include "EggsPondControllerTest.moc"
