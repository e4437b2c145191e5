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
#include "agents/ui/AgentShareSheet.h"
#include "agents/ui/AgentsTabPage.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/Theme.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"
#include "im/ImState.h"

#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using agents::Agent;
using agents::AgentTile;

namespace {

// Host and main flag may be left out; an agent without a host name is one that no named host
// section can claim. The introduction and model provider are the same for all.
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

// The parent "0" marks a top-level category, and the order counts among the children of one
// parent: c2 and c3 in seed() are 0 and 1 under c1.
agents::AgentCategory category(const char* id, const char* parent, const char* name, qint64 order) {
  agents::AgentCategory c;
  c.id = QString::fromLatin1(id);
  c.parentId = QString::fromLatin1(parent);
  c.name = QString::fromUtf8(name);
  c.sortOrder = order;
  return c;
}

// Null without a host or a match. Entries that are hidden are skipped, so a sheet that has been
// hidden is not found by the widgets left in it.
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
  // Time moves when a test advances it, so a lease of one second ends without waiting for it. The
  // IM service shares this clock.
  std::shared_ptr<test::FakeImScheduler> clock_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  // The registry owns the services and the controller. These pointers are borrowed, stay good
  // until registry_ is reset, and are set anew by init().
  im::ImService* im_ = nullptr;
  agents::AgentService* agents_ = nullptr;
  agents::AgentCategoryService* categories_ = nullptr;
  agents::AgentsTabController* tab_ = nullptr;
  std::unique_ptr<QWidget> window_;
  agents::AgentsTabPage* page_ = nullptr;

  // Builds the page from the registry, so the lists may be filled before or after it. The view
  // mode and the preferences belong to the controller and outlive the window, which lets a test
  // close the page and open it again.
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
  // c2 and c3 lie in c1, while c4 stands beside it. a2 and a3 share c3, in this order, and a3 is
  // the main agent. The shared a5 names the category x9, which does not exist, and so belongs to
  // the uncategorized section. a4 has no host name.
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
    // The services are put in before the tab controller, which is given the registry.
    im_ = registry_->put(new im::ImService(env));
    agents_ = registry_->put(new agents::AgentService);
    categories_ = registry_->put(new agents::AgentCategoryService);
    tab_ = registry_->put(new agents::AgentsTabController(*registry_));
    // No store is opened, so nothing read from or written to disk can carry over between tests.
    // The scroll test puts a file in its place.
    tab_->preferences = [] { return core::Preferences::Opened{nullptr, QStringLiteral("none")}; };
  }
  void cleanup() {
    // The page was built from the registry and has to go before the services in it.
    window_.reset();
    page_ = nullptr;
    registry_.reset();
    test::applyScreenLook({});
  }

  // Sections follow the lists and the view; the uncategorized section takes the unknown id.
  void sectionsFollowListsAndView() {
    showPage();
    QVERIFY(page_->findChild<QWidget*>(QStringLiteral("agent-quick-access-button")));
    // Filled after the page is shown: the sections have to follow the lists without the page being
    // opened again.
    seed();
    QTRY_VERIFY(tile("a5"));
    // "0" is the uncategorized section. It is there because of a5, whose category is unknown.
    for (const char* id : {"c1", "c2", "c3", "c4", "0"})
      QVERIFY2(page_->findChild<QWidget*>(QStringLiteral("agentsSection_") + QLatin1String(id)),
               id);
    // c3 holds a2 at 0 and a3 at 1; positions count within the section and not over the whole
    // list.
    QCOMPARE(tile("a3")->index(), 1);
    QCOMPARE(tile("a4")->providerLabel(), tab_->providerLabel(agents_->agents.value()[3]));
    QVERIFY(test::clickAsUser(page_->viewSwitch()));
    QTRY_VERIFY(page_->findChild<QWidget*>(QStringLiteral("agentsHost_studio-mac")));
    QVERIFY(page_->findChild<QWidget*>(QStringLiteral("agentsHost_build-box")));
    // The label can differ between the views, so the second argument asks for the one used by
    // host. Entry 3 of the list is a4.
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
    // Replaces the page's handler, so the drop is recorded and the tile stays where it is for the
    // second round.
    target->onReorder = [&reported](const QString& id, int index) { reported.append({id, index}); };
    for (const char* dragged : {"a3", "a2"}) {
      QMimeData data;
      data.setData(QLatin1String(agents::kAgentMimeType), QByteArray(dragged));
      // The events are sent to the tile directly. A real drag would run its own event loop and
      // need the pointer.
      QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(target, &enter);
      const bool own = qstrcmp(dragged, "a3") == 0;
      QCOMPARE(enter.isAccepted(), !own);
      QCOMPARE(target->showsInsertionBar(), !own);
      // Sent after a refused enter as well: the tile has to turn down its own id by itself, and
      // the bar must be gone after either drop.
      QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, {});
      QCoreApplication::sendEvent(target, &drop);
      QVERIFY(!target->showsInsertionBar());
    }
    // One report for two drops. The index is that of the tile dropped on, 1 for a3, and not that
    // of the dragged agent.
    QCOMPARE(reported, (QList<std::pair<QString, int>>{{QStringLiteral("a2"), 1}}));
  }

  // A name that wraps shows both its lines whole: the tile leaves room under the avatar for two
  // lines of the name's font, descenders included.
  void twoLineNamesAreNotCut() {
    seed();
    showPage();
    QTRY_VERIFY(tile("a1"));
    AgentTile* named = tile("a1"); // "Claude on the studio" takes two lines in 64 pixels
    const theme::Theme& t = core::themeOf(named);
    // The font has to match the one the tile draws the name with, size 11 and weight 500, or the
    // measured line height means nothing.
    const QFontMetricsF fm(t.font(t.text.bodyLarge.withSize(11).withWeight(500)));
    // Makes sure that the name really is wider than one line of 64 pixels; a short name would make
    // the height check below pass without proving anything.
    QVERIFY(fm.horizontalAdvance(named->agent().agentName) > 64);
    // The name's room begins 66 pixels down the tile. With a line height of 15, for example, two
    // lines need 30, so the tile has to be at least 96 pixels high.
    QVERIFY2(named->height() - 66 >= 2 * fm.height(),
             qPrintable(QStringLiteral("%1 px below the avatar for two lines of %2 px")
                            .arg(named->height() - 66)
                            .arg(fm.height())));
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
    // a5 comes from the shared list, and an agent of someone else cannot be configured here.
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
    // Taken once the tiles are there, so that the building of the sections themselves is not
    // counted.
    const int rebuilds = page_->rebuilds();
    QVERIFY(!tile("a1")->online());
    // The lease runs 1000 ms from the fake clock's present time. The dot is checked right after,
    // without waiting, since the event has to take effect at once and for a1 alone.
    im_->applyAgentStateSync(nlohmann::json{
        {"agent_id", "a1"},
        {"state", "online"},
        {"extra",
         {{"lease_until", clock_->nowMs() + 1000}, {"connected", true}, {"connection_epoch", 1}}}});
    QVERIFY(tile("a1")->online());
    QVERIFY(!tile("a2")->online());
    // One millisecond past the end of the lease.
    clock_->advance(1001);
    QTRY_VERIFY(!tile("a1")->online());
    // Lets a rebuild that is still queued run, so that it would show in the count.
    QCoreApplication::processEvents();
    QCOMPARE(page_->rebuilds(), rebuilds);
  }

  // A category over a section: its own section, a section of its subtree and the uncategorized
  // one refuse it (no line); another section takes it with the insertion line.
  void categoryHoverRules_data() {
    // Each row names the dragged category, its parent and the section it is held over. The parent
    // travels with the drag. c1 over c2 is refused because c2 lies in c1, which would put a
    // category inside itself; c3 over c2 is accepted, as both lie in c1.
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("section");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("its own section") << "c1"
                                     << "0"
                                     << "c1" << false;
    QTest::newRow("its own child") << "c1"
                                   << "0"
                                   << "c2" << false;
    QTest::newRow("the uncategorized section") << "c4"
                                               << "0"
                                               << "0" << false;
    QTest::newRow("another top-level section") << "c4"
                                               << "0"
                                               << "c1" << true;
    QTest::newRow("a sibling") << "c3"
                               << "c1"
                               << "c2" << true;
  }
  void categoryHoverRules() {
    QFETCH(QString, dragged);
    QFETCH(QString, parent);
    QFETCH(QString, section);
    QFETCH(bool, accepted);
    seed();
    showPage();
    QWidget* box = nullptr;
    QTRY_VERIFY((box = page_->findChild<QWidget*>(QStringLiteral("agentsSection_") + section)));
    QMimeData data;
    // The payload is the id and its parent's id with a line break between them, for instance c3
    // and then c1.
    data.setData(QLatin1String(agents::kCategoryMimeType), (dragged + u'\n' + parent).toUtf8());
    QDragEnterEvent enter(QPoint(20, 30), Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(box, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // The line is read from a property of the section. A section that has not set it reads as
    // false, which is what a refused drag expects.
    QCOMPARE(box->property("insertionLine").toBool(), accepted);
    // Sent in the refused cases too; in the accepted ones it has to take the line away again.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(box, &leave);
    QVERIFY(!box->property("insertionLine").toBool());
  }

  // A double click on a nested header asks for the category's new name.
  void headerDoubleClickRenames() {
    seed();
    QStringList asked;
    // Answers as a user who cancels, so the name stays "Research" and the recorded text is what
    // the prompt was opened with.
    tab_->askText = [&asked](QString, QString,
                             QString initial) -> core::Task<std::optional<QString>> {
      asked << initial;
      co_return std::nullopt;
    };
    showPage();
    QWidget* box = nullptr;
    QTRY_VERIFY((box = page_->findChild<QWidget*>(QStringLiteral("agentsSection_c3"))));
    // Eight pixels below the top of the section's box lies in its header; the second double click,
    // six pixels above the bottom, does not.
    QVERIFY(test::doubleClickAsUser(box, QPoint(box->width() / 2, 8)));
    QTRY_COMPARE(asked, QStringList{QStringLiteral("Research")});
    // The body of the box is no header.
    QVERIFY(test::doubleClickAsUser(box, QPoint(box->width() / 2, box->height() - 6)));
    // A prompt opened by the second double click might come through the event loop, so pending
    // events are handled before the count.
    QCoreApplication::processEvents();
    QCOMPARE(asked.size(), 1);
  }

  // Each view's scroll position is stored and comes back with the next page.
  void scrollPositionsAreStored() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.json"));
    // Set before the page is shown, so that the first page stores to the file and the second can
    // read from it. The directory is removed when the test ends.
    tab_->preferences = [file] { return core::Preferences::openFile(file); };
    QList<Agent> many;
    // Enough tiles to scroll well past 300 in a window 500 pixels high. They all go to the
    // uncategorized section, so no categories are needed.
    for (int i = 0; i < 200; ++i)
      many << agent(QStringLiteral("m%1").arg(i).toLatin1().constData(), "Many", 1, "0");
    agents_->agents = many;
    showPage(QSize(700, 500));
    auto* scroll = page_->findChild<QScrollArea*>(QStringLiteral("agentsScroll"));
    QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 300);
    // Lets pending events run first, so the page has settled before the bar is moved.
    QTest::qWait(0);
    // As the bar's thumb dragged down: a wheel sent from a test stops at the tile under it.
    scroll->verticalScrollBar()->setValue(300);
    // Read back instead of taking 300 for granted, since the bar limits a value to its range.
    const int kept = scroll->verticalScrollBar()->value();
    window_.reset();
    showPage(QSize(700, 500));
    scroll = page_->findChild<QScrollArea*>(QStringLiteral("agentsScroll"));
    // Waited for, because the position can be reached only after the new page has laid out its
    // tiles and the bar has its range.
    QTRY_COMPARE(scroll->verticalScrollBar()->value(), kept);
    // View 1, by host, was not scrolled: the position of the other view must not be stored for it.
    QCOMPARE(tab_->storedScroll(1), 0);
  }

  // The share sheet with nobody shared, and its picker over two friends.
  void shareScreens() {
    agents::AgentShareDirectory directory;
    // Supplies the friends without a contacts service. The second has no nickname, and its row is
    // the one waited for below.
    directory.friends = [] {
      contacts::Friend ada;
      ada.userId = QStringLiteral("100002");
      ada.nickname = QStringLiteral("Ada");
      contacts::Friend blank;
      blank.userId = QStringLiteral("100007");
      return QList<contacts::Friend>{ada, blank};
    };
    const Agent shared = agent("a1", "Claude on the studio", 3, "c2");
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        showPage(size);
        // The task is kept for the whole round, until after the window with the sheet is gone.
        auto opening = agents::openAgentShareSheet(page_, shared, agents_, directory);
        QTRY_VERIFY(onOverlay(QStringLiteral("agentShareEmpty")));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agent-share-sheet"), look), size,
                                  look.dark)
                     .isEmpty());
        QVERIFY(test::clickAsUser(onOverlay(QStringLiteral("agentShareAdd"))));
        QTRY_VERIFY(onOverlay(QStringLiteral("shareFriend_100007")));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agent-share-picker"), look),
                                  size, look.dark)
                     .isEmpty());
        // Closes the sheet and the picker with their window, so the next look starts from a bare
        // page.
        window_.reset();
      }
    }
  }

  void screens() {
    // Once is enough: the lists live in the registry's services, which stay while the windows come
    // and go.
    seed();
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        // Set before the page is built, so it opens in this view; the round before has left it at
        // 1.
        tab_->viewMode = 0;
        showPage(size);
        QTRY_VERIFY(tile("a5"));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agents-tab-by-category"), look),
                                  size, look.dark)
                     .isEmpty());
        QVERIFY(test::clickAsUser(tile("a1")));
        // The sheet is there before it can be pressed; waiting for the pointer to reach it keeps a
        // half-opened sheet out of the picture.
        QTRY_VERIFY(test::pointerReaches(onOverlay(QStringLiteral("agentSheetAction_profile"))));
        QVERIFY(!test::grabScreen(window_.get(), "agents",
                                  test::screenName(QStringLiteral("agent-action-sheet"), look),
                                  size, look.dark)
                     .isEmpty());
        // Takes the action sheet away too, which would otherwise cover the view by host.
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
