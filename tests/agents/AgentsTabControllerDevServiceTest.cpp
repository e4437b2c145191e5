/*
 * Drives the agents tab controller through moves, re-sorts, renames, tab switches and presence
 * events against a local service, and judges it mainly by the requests that service logged. init()
 * seeds and starts the service, binds the agent and category services, signs in and loads the
 * agent lists, since the tests take their agents from those lists. A test usually clears the log
 * just before the action, waits for the task with finish(), then compares the writes, flattened to
 * short strings by batches() and updates(), and counts the list requests to see whether a reload
 * followed.
 */
#include "LoopbackChat.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "agents/AgentsTabController.h"

#include <QProperty>
#include <QtTest/QtTest>

using namespace yorb;
using agents::Agent;
using agents::AgentsTabController;
using test::finish;
using Json = nlohmann::json;

namespace {

// Compared word for word with the toasts in failedBatchesToastAndDoNotReload(), so a change of
// either text in the controller has to be made here too.
const QString kMoveFailed = QStringLiteral("移动失败，请检查后端是否已更新");
const QString kSortFailed = QStringLiteral("排序失败");

// alice owns a1..a4 (a1, a2 and a3 in category "c9" with sort orders 0, 3 and 7; a4, an agent-API
// agent, with an empty category id);
// bob owns b1, shared with alice.
QByteArray agentSeed() {
  // The gaps in the sort orders matter. With 0, 3 and 7 in "c9", the largest order plus one is 8
  // while the number of agents is 3, so a test can tell which of the two a new position came from.
  Json doc = Json::parse(test::DevService::defaultSeed().toStdString());
  for (Json& account : doc["accounts"]) {
    if (account.value("id", "") == "1001")
      account["agents"] = Json::array({
          Json{{"id", "a1"},
               {"agent_name", "One"},
               {"category_id", "c9"},
               {"sort_order", 0},
               {"created_at", 10}},
          Json{{"id", "a2"},
               {"agent_name", "Two"},
               {"category_id", "c9"},
               {"sort_order", 3},
               {"created_at", 20}},
          Json{{"id", "a3"},
               {"agent_name", "Three"},
               {"category_id", "c9"},
               {"sort_order", 7},
               {"created_at", 30}},
          Json{{"id", "a4"},
               {"agent_name", "Four"},
               {"provider_type", 3},
               {"category_id", ""},
               {"created_at", 40}},
      });
    if (account.value("id", "") == "1002")
      account["agents"] = Json::array(
          {Json{{"id", "b1"}, {"agent_name", "Bobs"}, {"shared_with", Json::array({"1001"})}}});
  }
  return QByteArray::fromStdString(doc.dump());
}

// The "items" of every batch sort the service received, as "id:category:order" lists.
QStringList batches(const Json& requests) {
  QStringList out;
  for (const Json& r : requests) {
    QStringList items;
    // Needs a body with "items" in each request: r is const, so looking up a missing key does not
    // create it. Inside an item, a missing order is written as -1, which cannot be mistaken for
    // the valid first place 0.
    for (const Json& item : r["body"]["items"])
      items << QStringLiteral("%1:%2:%3")
                   .arg(QString::fromStdString(item.value("agent_id", "")),
                        QString::fromStdString(item.value("category_id", "")))
                   .arg(item.value("sort_order", -1));
    out << items.join(u' ');
  }
  return out;
}

// The category updates the service received, as "id:name:parent:order" ("-" for no order).
QStringList updates(const Json& requests) {
  QStringList out;
  for (const Json& r : requests) {
    const QString path = QString::fromStdString(r.value("path", ""));
    // Other methods on the same path are skipped, so only writes are listed. The category id is
    // taken from the last segment of the path, because that is where the update carries it.
    if (r.value("method", "") != "PUT") continue;
    const Json& body = r["body"];
    out << QStringLiteral("%1:%2:%3:%4")
               .arg(path.section(u'/', -1), QString::fromStdString(body.value("name", "")),
                    QString::fromStdString(body.value("parent_id", "")),
                    body.contains("sort_order") ? QString::number(body["sort_order"].get<qint64>())
                                                : QStringLiteral("-"));
  }
  return out;
}

// Returns a copy, which stays valid when a reload replaces the service's list. An unknown id gives
// a default Agent with an empty id.
Agent agentNamed(const QList<Agent>& list, const QString& id) {
  for (const Agent& a : list)
    if (a.id == id) return a;
  return Agent{};
}

} // namespace

class AgentsTabControllerDevServiceTest : public QObject {
  Q_OBJECT
private:
  QTemporaryDir home_;
  test::LoopbackChat chat_;
  agents::AgentService* agents_ = nullptr;
  agents::AgentCategoryService* categories_ = nullptr;

  int count(const QString& path) const { return int(chat_.service->requests(path).size()); }
  void clearRequests() {
    chat_.service->request("POST", QStringLiteral("/_control/requests/clear"));
  }
  std::unique_ptr<AgentsTabController>
  controller(std::optional<AgentsTabController::HomeTabSource> tab = std::nullopt) {
    auto c = std::make_unique<AgentsTabController>(*chat_.registry, std::move(tab));
    // Opens no store, so the view mode is neither read from nor written to a preferences file
    // during these tests.
    c->preferences = [] { return core::Preferences::Opened{nullptr, QStringLiteral("none")}; };
    return c;
  }
  // A category made on the service (and in the category list).
  QString category(const char* name, const QString& parent = QStringLiteral("0")) {
    const auto made = finish(categories_->createCategory(QString::fromLatin1(name), parent));
    // The first check covers an empty result from finish(), the second a creation that gave no
    // category. Either way the caller gets an empty id, which categoryArrangements() checks for
    // before going on.
    return made && *made ? (*made)->id : QString();
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(test::LoopbackChat::prepareStore(home_)); }

  void init() {
    QVERIFY2(chat_.start(agentSeed()), qPrintable(chat_.error()));
    chat_.putChatService();
    agents_ = chat_.registry->put(new agents::AgentService);
    agents_->bindAuth(chat_.binder());
    auth::AuthService* auth = chat_.auth;
    categories_ = chat_.registry->put(new agents::AgentCategoryService);
    categories_->bindAuth(chat_.binder(),
                          [auth] { return auth->currentUserId().value_or(QString()); });
    categories_->setPreferencesSource([] {
      return core::Preferences::Opened{nullptr, QStringLiteral("none")};
    });
    QVERIFY(chat_.signInAndConnect());
    // Has to follow the sign-in, as the lists belong to the account. The counts after it confirm
    // the seed arrived: a1 to a4 are alice's own and b1 is the one shared with her.
    QVERIFY(finish(agents_->refreshAgents()));
    QCOMPARE(agents_->agents.value().size(), 4);
    QCOMPARE(agents_->sharedAgents.value().size(), 1);
  }
  void cleanup() { chat_.stop(); }

  void moveAgentToCategory_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("batch"); // empty: no request
    // "c9" holds orders 0, 3 and 7, so the newcomer gets 7 + 1 = 8 and the others need no update.
    // A category without agents starts at 0.
    QTest::newRow("after the largest order") << "a4"
                                             << "c9"
                                             << "a4:c9:8";
    QTest::newRow("into an empty category") << "a1"
                                            << "c5"
                                            << "a1:c5:0";
    // An empty category id is not "0": a4 stays uncounted there.
    QTest::newRow("to no category") << "a1"
                                    << "0"
                                    << "a1:0:0";
    // b1 belongs to bob, so the controller neither writes nor reloads for it, and shows no toast
    // either.
    QTest::newRow("a shared agent") << "b1"
                                    << "c9"
                                    << "";
  }
  void moveAgentToCategory() {
    QFETCH(QString, agent);
    QFETCH(QString, category);
    QFETCH(QString, batch);
    auto tab = controller();
    test::ToastCapture toasts;
    clearRequests();
    // Looks in allAgents() because b1 is not in the list of alice's own agents.
    const Agent moved = agentNamed(agents_->allAgents(), agent);
    QVERIFY(finish(tab->moveAgentToCategory(moved, category)));
    const Json sent = chat_.service->requests(QStringLiteral("/agents/batch-sort"));
    QCOMPARE(batches(sent), batch.isEmpty() ? QStringList{} : QStringList{batch});
    QCOMPARE(toasts.size(), 0);
    if (batch.isEmpty()) {
      QCOMPARE(count(QStringLiteral("/agents/list")), 0);
      return;
    }
    // Shown from the reloaded list only.
    QCOMPARE(count(QStringLiteral("/agents/list")), 1);
    QCOMPARE(agentNamed(agents_->agents.value(), agent).categoryId, category);
  }

  void reorderAgent_data() {
    QTest::addColumn<QString>("agent");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("batch");
    // The agent is taken out first, the index is applied to what remains, and the whole category
    // is numbered again from 0. Moving a3 to 0 leaves a1 and a2, giving a3, a1, a2 with orders 0,
    // 1, 2, so the old gaps disappear.
    QTest::newRow("to the front") << "a3" << 0 << "a3:c9:0 a1:c9:1 a2:c9:2";
    // With a1 taken out two agents remain, so index 9 is cut to 2, the end. In the next row -4 is
    // raised to 0.
    QTest::newRow("beyond the end appends") << "a1" << 9 << "a2:c9:0 a3:c9:1 a1:c9:2";
    QTest::newRow("below zero") << "a2" << -4 << "a2:c9:0 a1:c9:1 a3:c9:2";
    // a4 was not in "c9", so nothing is taken out there: it goes in between a1 and a2, the batch
    // grows to four items and its own item carries the new category.
    QTest::newRow("from another category") << "a4" << 1 << "a1:c9:0 a4:c9:1 a2:c9:2 a3:c9:3";
  }
  void reorderAgent() {
    QFETCH(QString, agent);
    QFETCH(int, index);
    QFETCH(QString, batch);
    auto tab = controller();
    clearRequests();
    QVERIFY(finish(tab->reorderAgent(agentNamed(agents_->agents.value(), agent), "c9", index)));
    QCOMPARE(batches(chat_.service->requests(QStringLiteral("/agents/batch-sort"))),
             QStringList{batch});
    QCOMPARE(count(QStringLiteral("/agents/list")), 1);
  }

  // A refused batch shows the fixed text and leaves the lists as they were (no reload).
  void failedBatchesToastAndDoNotReload() {
    auto tab = controller();
    test::ToastCapture toasts;
    clearRequests();
    // A count of 2 makes both writes below fail, the move and then the re-sort, so one setup
    // covers the two different toasts. The service's own "nope" must not be shown.
    QVERIFY(chat_.service->failNext(QStringLiteral("/agents/batch-sort"),
                                    Json{{"code", 50000}, {"msg", "nope"}, {"count", 2}}));
    QVERIFY(finish(tab->moveAgentToCategory(agentNamed(agents_->agents.value(), "a4"), "c9")));
    QVERIFY(finish(tab->reorderAgent(agentNamed(agents_->agents.value(), "a1"), "c9", 2)));
    QCOMPARE(toasts.size(), 2);
    QCOMPARE(toasts[0], (QVariantList{kMoveFailed, true}));
    QCOMPARE(toasts[1], (QVariantList{kSortFailed, true}));
    QCOMPARE(count(QStringLiteral("/agents/list")), 0);
    QCOMPARE(agentNamed(agents_->agents.value(), "a4").categoryId, QString());
  }

  // A controller that goes while its write is in flight is never resumed: no toast, no reload.
  void destroyedWhileWriting() {
    auto tab = controller();
    test::ToastCapture toasts;
    clearRequests();
    QVERIFY(chat_.service->failNext(QStringLiteral("/agents/batch-sort"), Json{{"code", 50000}}));
    const auto moving = tab->moveAgentToCategory(agentNamed(agents_->agents.value(), "a4"), "c9");
    // The controller is destroyed while its task is still held in moving. finish() must
    // nevertheless return, so the task may not wait for an object that is gone.
    tab.reset();
    QVERIFY(finish(moving));
    // The write itself is not taken back by the destruction. It still reaches the service,
    // possibly a little later, hence the polling.
    QTRY_COMPARE(count(QStringLiteral("/agents/batch-sort")), 1);
    // One more round trip to the service gives a wrongly resumed controller time to show a toast
    // or ask for the list before both are checked to be absent.
    QVERIFY(finish(agents_->getAgent(QStringLiteral("a1"))));
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(count(QStringLiteral("/agents/list")), 0);
  }

  // Category moves and re-sorts write one update after another, then reload.
  void categoryArrangements() {
    const QString work = category("Work");
    const QString home = category("Home");
    const QString bots = category("Bots", work);
    const QString docs = category("Docs", work);
    QVERIFY(!work.isEmpty() && !home.isEmpty() && !bots.isEmpty() && !docs.isEmpty());
    auto tab = controller();

    clearRequests();
    // "gone" matches no category but still uses up its position, so Home gets 0 and Work gets 2,
    // not 1.
    QVERIFY(finish(tab->reorderCategories({home, QStringLiteral("gone"), work})));
    QCOMPARE(updates(chat_.service->requests(QStringLiteral("/agents/categories/") + home)) +
                 updates(chat_.service->requests(QStringLiteral("/agents/categories/") + work)),
             (QStringList{home + ":Home:0:0", work + ":Work:0:2"}));
    QCOMPARE(count(QStringLiteral("/agents/categories/list")), 1);

    // Docs moves under Home at the front; Bots keeps its order under Work.
    clearRequests();
    // Docs is written with both its new parent and its new order. Its old sibling Bots must get no
    // request, since taking Docs away from Work does not change the place of Bots.
    QVERIFY(finish(tab->moveCategory(docs, home, 0)));
    QCOMPARE(updates(chat_.service->requests(QStringLiteral("/agents/categories/") + docs)),
             QStringList{docs + ":Docs:" + home + ":0"});
    QCOMPARE(count(QStringLiteral("/agents/categories/") + bots), 0);
    QCOMPARE(count(QStringLiteral("/agents/categories/list")), 1);
    // Built from the reloaded list, so it shows what the service stored. Home comes first because
    // the re-sort above gave it 0 and Work 2.
    const auto tree = agents::buildAgentCategoryTree(categories_->categories.value());
    QCOMPARE(tree.size(), 2);
    QCOMPARE(tree[0].category.id, home);
    QCOMPARE(tree[0].children.size(), 1);
    QCOMPARE(tree[0].children[0].category.id, docs);

    // Bots goes to the top level, last (an index beyond the end clamps).
    clearRequests();
    // Home and Work are already at the top level, so index 99 is cut to 2, and that is the order
    // sent for Bots.
    QVERIFY(finish(tab->moveCategory(bots, QStringLiteral("0"), 99)));
    QCOMPARE(updates(chat_.service->requests(QStringLiteral("/agents/categories/") + bots)),
             QStringList{bots + ":Bots:0:2"});
    clearRequests();
    // An id that is not in the list ends the move early, without even a reload.
    QVERIFY(finish(tab->moveCategory(QStringLiteral("gone"), QStringLiteral("0"), 0)));
    QCOMPARE(count(QStringLiteral("/agents/categories/list")), 0);
  }

  void renamePrompt_data() {
    QTest::addColumn<QString>("entered"); // "<cancel>": the dialog was cancelled
    QTest::addColumn<QString>("sent");    // empty: nothing sent
    QTest::newRow("trimmed") << "  Jobs "
                             << "Jobs";
    QTest::newRow("unchanged") << " Work "
                               << "";
    QTest::newRow("blank") << "   "
                           << "";
    QTest::newRow("cancelled") << "<cancel>"
                               << "";
  }
  void renamePrompt() {
    QFETCH(QString, entered);
    QFETCH(QString, sent);
    const QString work = category("Work");
    // Gives the category an order other than 0, so an update that dropped or reset the order would
    // not match the expected ":0:5".
    QVERIFY(finish(categories_->updateCategory(work, "Work", "0", 5)));
    auto tab = controller();
    QStringList asked;
    // The lambda is a coroutine, so its captures are read from the closure object. That object
    // stays alive in tab->askText until the test ends, and the parameters are taken by value so
    // that they outlast the call.
    tab->askText = [&asked, entered](QString title, QString hint,
                                     QString initial) -> core::Task<std::optional<QString>> {
      asked << title << hint << initial;
      if (entered == u"<cancel>") co_return std::nullopt;
      co_return entered;
    };
    clearRequests();
    QVERIFY(finish(tab->promptRenameCategory(work, "Work")));
    QCOMPARE(asked,
             (QStringList{"ai_agent_category_rename", "ai_agent_category_name_hint", "Work"}));
    const QStringList written =
        updates(chat_.service->requests(QStringLiteral("/agents/categories/") + work));
    // The category keeps its parent and its place.
    QCOMPARE(written, sent.isEmpty() ? QStringList{} : QStringList{work + u':' + sent + ":0:5"});
    QCOMPARE(count(QStringLiteral("/agents/categories/list")), sent.isEmpty() ? 0 : 1);
  }

  // Following the home shell: other tabs load nothing; the agents tab reloads once, with the
  // socket re-authenticated and the two services' loads joined.
  void homeTabSwitchReloadsOnce() {
    // The shell and the index are declared before the controller that follows them, so they are
    // destroyed after it.
    QObject shell;
    QProperty<int> tabIndex{0};
    auto tab = controller(AgentsTabController::HomeTabSource{&shell, QBindable<int>(&tabIndex)});
    tab->onInit();
    QVERIFY(tab->followsHomeTab());
    clearRequests();
    // Taken as a starting value because earlier frames may already be in the log. The check at the
    // end only asks for more than this.
    const int reAuthBefore = int(chat_.service->receivedFrames(QStringLiteral("re_auth")).size());
    tabIndex = 2;
    // Nothing can be polled for when no request is expected, so a fixed wait gives an unwanted
    // load time to show up.
    QTest::qWait(50);
    QCOMPARE(count(QStringLiteral("/agents/list")), 0);

    // Index 1 is the agents tab. Changing the property is enough to start the reload, as the
    // controller watches it from onInit() on.
    tabIndex = 1;
    // A pull to refresh while the switch's reload runs joins it.
    const auto pulled = tab->reload();
    QVERIFY(finish(pulled));
    // Polled because the category list may still be on its way when the pulled reload ends. The
    // count must stop at 1 although two reloads were asked for.
    QTRY_COMPARE(count(QStringLiteral("/agents/categories/list")), 1);
    QCOMPARE(count(QStringLiteral("/agents/list")), 1);
    QCOMPARE(count(QStringLiteral("/agents/shared-with-me")), 1);
    QTRY_VERIFY(int(chat_.service->receivedFrames(QStringLiteral("re_auth")).size()) >
                reAuthBefore);
  }

  // An injected presence event makes the agent online until its lease ends.
  void presenceLeaseEnds() {
    auto tab = controller();
    // This copy is taken before the event and keeps its offline record, so a later "online" can
    // only come from the presence entry.
    const Agent api = agentNamed(agents_->agents.value(), "a4");
    QVERIFY(!tab->isAgentOnline(api));
    // The lease is measured on the test's clock, not the system's. It ends 30000 ms from now, so
    // advancing by 30001 ms lands just beyond it.
    const qint64 lease = chat_.clock->nowMs() + 30000;
    const Json frame{
        {"cmd", "agent_state_sync"},
        {"payload",
         {{"agent_id", "a4"},
          {"state", "online"},
          {"extra", {{"lease_until", lease}, {"connected", true}, {"connection_epoch", 3}}}}}};
    QCOMPARE(chat_.service->injectFrame(frame, QStringLiteral("1001")), 1);
    // The frame travels over the socket and is handled once the event loop runs, hence the
    // polling. The check after the clock moves needs none, since the lease is compared with the
    // time of the call.
    QTRY_VERIFY(tab->isAgentOnline(api));
    QVERIFY(!tab->isAgentOnline(agentNamed(agents_->agents.value(), "a1"))); // not an API agent
    chat_.clock->advance(30001);
    QVERIFY(!tab->isAgentOnline(api));
  }
};

YORB_TEST(AgentsTabControllerDevServiceTest)
#include "AgentsTabControllerDevServiceTest.moc"
