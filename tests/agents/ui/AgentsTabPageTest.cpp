// The agents tab page over in-memory lists: sections of both views, a tap that opens the action
// sheet, the tile's drop rules, presence that repaints dots without rebuilding the sections, and
// the screens of both views and the sheet, wide and narrow, light and dark.
#include "FakeImScheduler.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentCategoryService.h"
#include "agents/AgentService.h"
#include "agents/AgentsTabController.h"
#include "agents/ui/AgentsTabPage.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"
#include "im/ImService.h"
#include "im/ImState.h"

#include <QMimeData>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using agents::Agent;
using agents::AgentTile;

namespace {

Agent agent(const char* id, const char* name, qint64 type, const char* category,
            const char* host = "", bool isMain = false) {
  Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QString::fromUtf8(name);
  a.providerType = type;
  a.categoryId = QString::fromLatin1(category);
  a.hostname = QString::fromLatin1(host);
  a.isMain = isMain;
  a.modelProvider = QStringLiteral("yorb");
  a.introduction = QStringLiteral("Keeps an eye on the builds and tells you what broke.");
  return a;
}

agents::AgentCategory category(const char* id, const char* parent, const char* name, qint64 order) {
  agents::AgentCategory c;
  c.id = QString::fromLatin1(id);
  c.parentId = QString::fromLatin1(parent);
  c.name = QString::fromUtf8(name);
  c.sortOrder = order;
  return c;
}

template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

} // namespace

class AgentsTabPageTest : public QObject {
  Q_OBJECT
private:
  std::shared_ptr<test::FakeImScheduler> clock_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  im::ImService* im_ = nullptr;
  agents::AgentService* agents_ = nullptr;
  agents::AgentCategoryService* categories_ = nullptr;
  agents::AgentsTabController* tab_ = nullptr;
  std::unique_ptr<QWidget> window_;
  agents::AgentsTabPage* page_ = nullptr;

  void showPage(QSize size = QSize(1280, 800)) {
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    page_ = new agents::AgentsTabPage(*registry_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  AgentTile* tile(const char* id) const {
    return page_->findChild<AgentTile*>(QStringLiteral("agentTile_") + QLatin1String(id));
  }
  void seed() {
    categories_->categories = QList<agents::AgentCategory>{
        category("c1", "0", "Work", 0), category("c2", "c1", "Writing", 0),
        category("c3", "c1", "Research", 1), category("c4", "0", "Home", 1)};
    agents_->agents = QList<Agent>{agent("a1", "Claude on the studio", 3, "c2", "studio-mac"),
                                   agent("a2", "Codex builder", 3, "c3", "build-box"),
                                   agent("a3", "Research notes", 1, "c3", "studio-mac", true),
                                   agent("a4", "Voice helper", 4, "c4")};
    agents_->sharedAgents = QList<Agent>{agent("a5", "Writer", 1, "x9")};
  }

private Q_SLOTS:
  void initTestCase() { test::applyScreenLook({}); }

  void init() {
    core::Preferences::resetForTesting();
    clock_ = std::make_shared<test::FakeImScheduler>();
    registry_ = std::make_unique<core::ServiceRegistry>();
    im::ImService::Environment env;
    env.registry = registry_.get();
    env.scheduler = clock_;
    im_ = registry_->put(new im::ImService(env));
    agents_ = registry_->put(new agents::AgentService);
    categories_ = registry_->put(new agents::AgentCategoryService);
    tab_ = registry_->put(new agents::AgentsTabController(*registry_));
    tab_->preferences = [] { return core::Preferences::Opened{nullptr, QStringLiteral("none")}; };
  }
  void cleanup() {
    window_.reset();
    page_ = nullptr;
    registry_.reset();
    test::applyScreenLook({});
  }

  // Sections follow the lists and the view; the uncategorized section takes the unknown id.
  void sectionsFollowListsAndView() {
    showPage();
    QVERIFY(page_->findChild<QWidget*>(QStringLiteral("agent-quick-access-button")));
    seed();
    QTRY_VERIFY(tile("a5"));
    for (const char* id : {"c1", "c2", "c3", "c4", "0"})
      QVERIFY2(page_->findChild<QWidget*>(QStringLiteral("agentsSection_") + QLatin1String(id)),
               id);
    QCOMPARE(tile("a3")->index(), 1);
    QCOMPARE(tile("a4")->providerLabel(), tab_->providerLabel(agents_->agents.value()[3]));
    QVERIFY(test::clickAsUser(page_->viewSwitch()));
    QTRY_VERIFY(page_->findChild<QWidget*>(QStringLiteral("agentsHost_studio-mac")));
    QVERIFY(page_->findChild<QWidget*>(QStringLiteral("agentsHost_build-box")));
    QCOMPARE(tile("a4")->providerLabel(), tab_->providerLabel(agents_->agents.value()[3], true));
    // In the view by host no tile takes a dropped agent.
    QVERIFY(!tile("a1")->onReorder);
  }

  // A tile takes another agent (with its bar) and reports it with its index; never its own.
  void tileDropRules() {
    seed();
    showPage();
    QTRY_VERIFY(tile("a3"));
    AgentTile* target = tile("a3");
    QList<std::pair<QString, int>> reported;
    target->onReorder = [&reported](const QString& id, int index) { reported.append({id, index}); };
    for (const char* dragged : {"a3", "a2"}) {
      QMimeData data;
      data.setData(QLatin1String(agents::kAgentMimeType), QByteArray(dragged));
      QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(target, &enter);
      const bool own = qstrcmp(dragged, "a3") == 0;
      QCOMPARE(enter.isAccepted(), !own);
      QCOMPARE(target->showsInsertionBar(), !own);
      QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(target, &drop);
      QVERIFY(!target->showsInsertionBar());
    }
    QCOMPARE(reported, (QList<std::pair<QString, int>>{{QStringLiteral("a2"), 1}}));
  }

  // A short press is a tap: the sheet of a shared agent offers New chat and Profile only, with
  // the notice.
  void tapOpensActionSheet() {
    seed();
    showPage();
    QTRY_VERIFY(tile("a5"));
    QVERIFY(test::clickAsUser(tile("a5")));
    QTRY_VERIFY(onOverlay(QStringLiteral("agentActionSheet")));
    QVERIFY(onOverlay(QStringLiteral("agentSheetSharedNotice")));
    QVERIFY(onOverlay(QStringLiteral("agentSheetAction_newChat")));
    QVERIFY(onOverlay(QStringLiteral("agentSheetAction_profile")));
    QVERIFY(!onOverlay(QStringLiteral("agentSheetAction_configure")));
  }

  // A presence event turns the dot green at once and the lease's end turns it amber, without
  // rebuilding the sections.
  void presenceRepaintsDotsOnly() {
    seed();
    showPage();
    QTRY_VERIFY(tile("a1"));
    im_->state().connection.isConnected = true;
    im_->state().connection.isAuthenticated = true;
    const int rebuilds = page_->rebuilds();
    QVERIFY(!tile("a1")->online());
    im_->applyAgentStateSync(nlohmann::json{
        {"agent_id", "a1"},
        {"state", "online"},
        {"extra",
         {{"lease_until", clock_->nowMs() + 1000}, {"connected", true}, {"connection_epoch", 1}}}});
    QVERIFY(tile("a1")->online());
    QVERIFY(!tile("a2")->online());
    clock_->advance(1001);
    QTRY_VERIFY(!tile("a1")->online());
    QCoreApplication::processEvents();
    QCOMPARE(page_->rebuilds(), rebuilds);
  }

  void screens() {
    seed();
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        tab_->viewMode = 0;
        showPage(size);
        QTRY_VERIFY(tile("a5"));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agents-tab-by-category"), look),
                                  size, look.dark)
                     .isEmpty());
        QVERIFY(test::clickAsUser(tile("a1")));
        QTRY_VERIFY(test::pointerReaches(onOverlay(QStringLiteral("agentSheetAction_profile"))));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agent-action-sheet"), look),
                                  size, look.dark)
                     .isEmpty());
        window_.reset();
        tab_->viewMode = 1;
        showPage(size);
        QTRY_VERIFY(page_->findChild<QWidget*>(QStringLiteral("agentsHost_build-box")));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agents-tab-by-host"), look),
                                  size, look.dark)
                     .isEmpty());
        window_.reset();
      }
    }
  }
};

YORB_TEST(AgentsTabPageTest)
#include "AgentsTabPageTest.moc"
