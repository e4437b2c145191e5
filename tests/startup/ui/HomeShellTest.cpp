/*
 * Checks the home shell on the application's real routes: which tab pages exist, which navigation
 * bar shows at which width, where the bars stand in either layout direction, and what badges and
 * labels they show. Most tests build a Shell, which joins a registry, a fake badge source, a
 * router and a router view and opens a route; a tap on a bar then changes the controller's tab
 * index, and the pages follow. The root router and the screen look are shared by the whole
 * process, so Shell clears the first on destruction and init and cleanup reset the second.
 */
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "connector/ui/ConnectorPanel.h"
#include "connector/ui/RelayGatewayPage.h"
#include "connector/ui/SystemPage.h"
#include "core/desktop/DesktopWindowController.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/HomeTab.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/SettingsSection.h"
#include "startup/home/HomeBadgeSource.h"
#include "startup/home/HomeController.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AppRoutes.h"

#include <QtTest/QtTest>

using namespace yorb;
using startup::HomeNavigationBar;
using startup::HomeShellPage;

namespace {

using RelayTabButtons = QList<connector::RelayTabButton*>;

// Badge counts set by hand. Writing the fields alone tells nobody; set stores both and then emits
// changed, so that listeners read the new pair.
class FakeBadges final : public startup::HomeBadgeSource {
public:
  qint64 unread = 0;
  int requests = 0;
  // The argument is ignored: the same count is returned for either value.
  qint64 sumUnreadCounts(bool) const override { return unread; }
  int pendingFriendRequestCount() const override { return requests; }
  void set(qint64 u, int r) {
    unread = u;
    requests = r;
    Q_EMIT changed();
  }
};

// The home shell on the application's routes, in a window of the given width.
struct Shell {
  core::ServiceRegistry registry;
  // A plain pointer for the tests to call set on; the constructor hands ownership to the registry.
  FakeBadges* badges = new FakeBadges;
  // Declared after the registry it refers to and before the view that refers to it. Members are
  // destroyed in reverse order, so neither reference outlives its target.
  core::Router router{registry, startup::appRoutes()};
  core::RouterView view{router};

  explicit Shell(const QString& route, int width = 1280) {
    // Registered before the route opens, because opening it builds the home page, which shows
    // these counts.
    registry.put<startup::HomeBadgeSource>(std::unique_ptr<startup::HomeBadgeSource>(badges));
    core::Router::setRoot(&router);
    view.resize(width, 800);
    router.toNamed(route);
    view.show();
  }
  // The destructor's body runs before the members go, so the root pointer is cleared while the
  // router still exists.
  ~Shell() { core::Router::setRoot(nullptr); }
  // Null when the current page is of another kind. home() and built() dereference it, so they need
  // a home route to be open.
  HomeShellPage* page() const { return qobject_cast<HomeShellPage*>(view.currentPage()); }
  startup::HomeController& home() const { return *page()->controller(); }
  // The indexes, out of the six from 0 to 5, whose page exists; tabPage gives null for a tab
  // without one.
  QSet<int> built() const {
    QSet<int> out;
    for (int i = 0; i < 6; ++i)
      if (page()->tabPage(i)) out.insert(i);
    return out;
  }
};

} // namespace

class HomeShellTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Without animations a page stands in its final place at once, so positions and visibility can
  // be checked without waiting.
  void initTestCase() { core::RouterView::setAnimationsEnabled(false); }
  void init() { test::applyScreenLook({}); }
  void cleanup() { test::applyScreenLook({}); }

  // A tab's page is built at its first visit and then kept, with its state.
  void tabsAreBuiltOnFirstVisitAndKept() {
    Shell shell(QStringLiteral("/home/contacts"));
    QVERIFY(shell.page());
    // Contacts is tab 3. Tab 0 counts as visited and is built as well, though it stays hidden.
    QCOMPARE(shell.page()->visitedHomeTabs(), (QSet<int>{0, 3}));
    QCOMPARE(shell.built(), (QSet<int>{0, 3}));
    QVERIFY(!shell.page()->tabPage(0)->isVisible());
    QVERIFY(shell.page()->tabPage(3)->isVisible());

    shell.home().selectTab(2);
    QWidget* pond = shell.page()->tabPage(2);
    // A dynamic property stands for what a user typed: a page built anew would have the same class
    // but not this mark.
    pond->setProperty("entered", QStringLiteral("kept"));
    shell.home().selectTab(0);
    QVERIFY(!pond->isVisible());
    shell.home().selectTab(2);
    QCOMPARE(shell.page()->tabPage(2), pond);
    QCOMPARE(pond->property("entered").toString(), QStringLiteral("kept"));
    shell.home().onTabTapped(2); // the current one again: nothing new
    QCOMPARE(shell.built(), (QSet<int>{0, 2, 3}));
  }

  // Another language builds the shell again from its route: the tab stays, and what follows the
  // home screen's first frame (the phone-binding prompt) does not come a second time.
  void languageChangeRebuildsTheShellOnce() {
    int firstFrames = 0;
    // The hook is static and captures a local counter by reference, so it has to be taken out
    // again before this function returns. The inner block destroys the shell before that.
    HomeShellPage::setAfterFirstFrame([&firstFrames](HomeShellPage*) { ++firstFrames; });
    {
      Shell shell(QStringLiteral("/home/contacts"));
      QTRY_COMPARE(firstFrames, 1);
      // Becomes null when the page is deleted, which tells a rebuilt shell from a kept one even if
      // the new page got the same address.
      QPointer<HomeShellPage> before = shell.page();
      test::applyScreenLook({false, QStringLiteral("zh_CN")});
      // Changing the look alone keeps the shell, as the layout direction test below relies on;
      // this event is what makes the view build its page again.
      QEvent change(QEvent::LanguageChange);
      QCoreApplication::sendEvent(&shell.view, &change);
      QVERIFY(!before);
      QVERIFY(shell.page());
      QCOMPARE(shell.home().currentTabIndex(), 3);
      QVERIFY(shell.page()->tabPage(3)->isVisible());
      // Gives a second first-frame call, if one was queued, the chance to run before the count is
      // compared.
      QCoreApplication::processEvents();
      QCOMPARE(firstFrames, 1);
    }
    HomeShellPage::setAfterFirstFrame({});
    test::applyScreenLook({});
  }

  // The two widths on either side of the switch: 767 is the last with the bottom bar, 768 the
  // first with the rail.
  void railFromSevenHundredSixtyEight_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("rail");
    QTest::newRow("767") << 767 << false;
    QTest::newRow("768") << 768 << true;
  }
  // Exactly one of the two bars is visible at either width.
  void railFromSevenHundredSixtyEight() {
    QFETCH(int, width);
    QFETCH(bool, rail);
    Shell shell(QStringLiteral("/home"), width);
    QCOMPARE(shell.page()->rail()->isVisible(), rail);
    QCOMPARE(shell.page()->bottomBar()->isVisible(), !rail);
  }

  // The rail is 64 px wide whatever the language, and the bottom bar's items a fifth of the
  // narrowest window: each label must fit its item uncut.
  void navigationLabelsFitInEveryLanguage_data() {
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"en_US", "zh_CN", "ja_JP", "ko_KR", "de_DE", "fr_FR", "es_ES",
                               "pt_BR", "ru_RU", "ar", "hi_IN"})
      QTest::newRow(locale) << QString::fromLatin1(locale);
  }
  void navigationLabelsFitInEveryLanguage() {
    QFETCH(QString, locale);
    test::applyScreenLook({false, locale});
    // Both bars are built on their own, without a shell, after the locale is set. Only the bottom
    // bar needs a size from outside, that of the narrowest window.
    HomeNavigationBar rail(HomeNavigationBar::Kind::rail, {});
    HomeNavigationBar bottom(HomeNavigationBar::Kind::bottom, {});
    bottom.resize(int(core::kMinimumWindowSize.width()), HomeNavigationBar::kBottomHeight);
    for (const HomeNavigationBar* bar : {&rail, &bottom})
      for (int i = 0; i < bar->itemCount(); ++i)
        for (const bool selected : {false, true}) {
          // shownLabel is the text as it is drawn, so a label shortened to fit its item differs
          // from the full translation. Both the plain and the selected state are compared.
          const QString full = i18n::tr(core::homeTabLabelKey(core::homeTabFromIndex(i)));
          QVERIFY2(bar->shownLabel(i, selected) == full, qPrintable(full));
        }
  }

  // Below 768 px the system tab has no item: its page stays, the settings item is selected.
  void narrowWindowWithTheSystemTab() {
    // Index 5 is the system tab, index 4 the settings item. Only the bar's selection moves when
    // the window narrows; the page shown is still that of tab 5.
    Shell shell(QStringLiteral("/home/system"));
    QCOMPARE(shell.page()->rail()->state().selected, 5);
    shell.view.resize(700, 800);
    QVERIFY(!shell.page()->rail()->isVisible());
    QCOMPARE(shell.page()->bottomBar()->state().selected, 4);
    QVERIFY(shell.page()->tabPage(5)->isVisible());
  }

  // The same shell is tapped in both forms: item 3 on the bottom bar at 700 px, then item 5, which
  // only the rail has, after widening to 1280 px.
  void tappingAnItemSwitchesTheTab() {
    Shell shell(QStringLiteral("/home"), 700);
    HomeNavigationBar* bar = shell.page()->bottomBar();
    QVERIFY(test::clickAsUser(bar, bar->itemRect(3).center().toPoint()));
    QCOMPARE(shell.home().currentTabIndex(), 3);
    shell.view.resize(1280, 800);
    HomeNavigationBar* rail = shell.page()->rail();
    QVERIFY(test::clickAsUser(rail, rail->itemRect(5).center().toPoint()));
    QCOMPARE(shell.home().currentTabIndex(), 5);
  }

  // In a right-to-left interface the rail stands on the right, the bottom bar starts there, and a
  // user's taps reach the items where they are drawn; back to left to right, all moves back
  // without a new shell.
  void railAndBarFollowTheLayoutDirection() {
    Shell shell(QStringLiteral("/home"), 1280);
    HomeShellPage* page = shell.page();
    HomeNavigationBar* rail = page->rail();
    QCOMPARE(rail->x(), 0);
    test::applyScreenLook({false, QStringLiteral("ar")});
    // The same page object: the direction changed in place, without the rebuild a language event
    // brings.
    QCOMPARE(shell.page(), page);
    // QRect::right() is the last pixel inside, left + width - 1: in a page 1280 px wide, a rail at
    // the right edge ends at 1279.
    QCOMPARE(rail->geometry().right(), page->width() - 1);
    // With the rail gone from the left, the tab's page starts at the shell's left edge.
    QVERIFY(page->tabPage(0)->mapTo(page, QPoint(0, 0)).x() == 0);
    QVERIFY(test::clickAsUser(rail, rail->itemRect(3).center().toPoint()));
    QCOMPARE(shell.home().currentTabIndex(), 3);
    const QString path = test::grabScreen(&shell.view, QStringLiteral("startup"),
                                          QStringLiteral("home_shell-ar"), {1280, 800}, false);
    QVERIFY(!path.isEmpty());

    shell.view.resize(700, 800);
    HomeNavigationBar* bar = page->bottomBar();
    QTRY_VERIFY(bar->isVisible());
    // Ten pixels in from either edge lies inside the outermost item. Right to left, the right edge
    // is item 0 and the left edge the last item, itemCount() - 1.
    const int right = bar->width() - 10;
    QVERIFY(test::clickAsUser(bar, QPoint(right, bar->height() / 2)));
    QCOMPARE(shell.home().currentTabIndex(), 0);
    QVERIFY(test::clickAsUser(bar, QPoint(10, bar->height() / 2)));
    QCOMPARE(shell.home().currentTabIndex(), bar->itemCount() - 1);

    test::applyScreenLook({});
    shell.view.resize(1280, 800);
    QTRY_COMPARE(rail->x(), 0);
    QVERIFY(test::clickAsUser(rail, rail->itemRect(0).center().toPoint()));
    QCOMPARE(shell.home().currentTabIndex(), 0);
  }

  // The rail's system tab shows the system page: the connector panel first, then the providers
  // tab with the relay gateway page, active while that tab is selected.
  void systemTabShowsTheSystemPage() {
    Shell shell(QStringLiteral("/home"));
    HomeNavigationBar* rail = shell.page()->rail();
    QVERIFY(test::clickAsUser(rail, rail->itemRect(5).center().toPoint()));
    auto* system = qobject_cast<connector::SystemPage*>(shell.page()->tabPage(5));
    QVERIFY(system);
    QTRY_VERIFY(system->connectorPanel()->isVisible());
    QVERIFY(system->connectorPanel()->agentPanel());
    RelayTabButtons tabs = system->tabButtons();
    // Index 2 is the providers tab. The wait lets the freshly shown page settle until a press
    // would land on the button.
    QTRY_VERIFY(test::pointerReaches(tabs[2]));
    QVERIFY(test::clickAsUser(tabs[2]));
    connector::RelayGatewayPage* page = system->providersPage();
    QVERIFY(page->state().isActive());
    // These are the relay page's own tabs, a second row inside the providers tab; the page reports
    // the chosen one through lastTab.
    QTRY_VERIFY(test::pointerReaches(page->tabButtons()[2]));
    QVERIFY(test::clickAsUser(page->tabButtons()[2]));
    QCOMPARE(page->state().lastTab(), 2);
    // Leaving the providers tab must end the relay page's active state, though the page object
    // stays.
    QVERIFY(test::clickAsUser(tabs[0]));
    QVERIFY(!page->state().isActive());
  }

  // Unread messages go to item 0, friend requests to item 3. Counts above 99 are shown as 99+, and
  // a count of zero leaves an empty rectangle.
  void badges() {
    Shell shell(QStringLiteral("/home"));
    HomeNavigationBar* rail = shell.page()->rail();
    QVERIFY(rail->badgeRect(0).isEmpty());
    shell.badges->set(100, 3);
    QCOMPARE(rail->badgeText(0), QStringLiteral("99+"));
    QCOMPARE(rail->badgeText(3), QStringLiteral("3"));
    QCOMPARE(shell.page()->bottomBar()->badgeText(0), QStringLiteral("99+"));
    const QRectF icon = rail->iconRect(3);
    const QRectF badge = rail->badgeRect(3);
    // The badge overlaps the icon's upper right corner: 4 px above its top and 8 px beyond its
    // right side. For an icon from x 20 to 44, the 16 px badge spans 36 to 52.
    QCOMPARE(badge.top(), icon.top() - 4);
    QCOMPARE(badge.right(), icon.right() + 8);
    QCOMPARE(badge.size(), QSizeF(16, 16));
    shell.badges->set(0, 0);
    QVERIFY(rail->badgeRect(3).isEmpty());
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      // Rail and bottom bar each get a picture in every look, from a new shell each time. The
      // badges hold a single digit and a count beyond 99.
      for (const int width : {1280, 700}) {
        Shell shell(QStringLiteral("/home"), width);
        shell.badges->set(7, 120);
        const QString path = test::grabScreen(&shell.view, QStringLiteral("startup"),
                                              test::screenName(QStringLiteral("home_shell"), look),
                                              QSize(width, 800), look.dark);
        QVERIFY(!path.isEmpty());
      }
    }
  }
};

YORB_TEST(HomeShellTest)
#include "HomeShellTest.moc"
