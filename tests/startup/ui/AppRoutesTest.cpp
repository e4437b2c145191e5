#include "ImTestSupport.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"
#include "WiredChatService.h"

#include "agentrun/ui/AuditDetailPage.h"
#include "agents/AgentConnectionsController.h"
#include "agents/AgentContextController.h"
#include "agents/AgentCreateController.h"
#include "agents/AgentEditController.h"
#include "agents/AgentPageOperations.h"
#include "agents/AgentScopesController.h"
#include "agents/AgentSetupController.h"
#include "agents/AgentsTabController.h"
#include "agents/QuickOnboardController.h"
#include "agents/ui/AgentCategoriesPage.h"
#include "agents/ui/AgentCategoryFormSheet.h"
#include "agents/ui/AgentConnectionsPage.h"
#include "agents/ui/AgentContextPage.h"
#include "agents/ui/AgentCreatePage.h"
#include "agents/ui/AgentEditPage.h"
#include "agents/ui/AgentScopesPage.h"
#include "agents/ui/QuickOnboardPage.h"
#include "auth/AccountSwitchController.h"
#include "auth/AuthService.h"
#include "auth/AvatarCropperService.h"
#include "chat/ChatController.h"
#include "chat/ChatNavigation.h"
#include "chat/ui/ChatAppBar.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPage.h"
#include "chat/ui/MessageBubbleBody.h"
#include "contacts/AccountInfoController.h"
#include "contacts/FriendRequestsController.h"
#include "contacts/GroupInfoController.h"
#include "contacts/GroupInviteController.h"
#include "contacts/ReportController.h"
#include "contacts/ReportService.h"
#include "contacts/ui/GroupInfoPage.h"
#include "contacts/ui/GroupInvitePage.h"
#include "contacts/ui/QrCards.h"
#include "conversations/LocalSearchController.h"
#include "conversations/SessionFavoritesController.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/IconButton.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"
#include "im/ImService.h"
#include "startup/SplashController.h"
#include "startup/home/HomeController.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AppRoutes.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QtTest/QtTest>

using namespace yorb;
using core::RouteTransition;

namespace {

QString describe(const core::RouteDefinition& d) {
  QString line =
      d.name + u' ' + core::enumName(d.transition) + u' ' + QString::number(d.durationMs());
  if (d.backSwipe == std::optional(false)) line += QStringLiteral(" noBackSwipe");
  if (!d.opaque) line += QStringLiteral(" notOpaque");
  if (d.binding) line += QStringLiteral(" bound");
  return line;
}

// The table's routes over a registry of their own, with the pages built (no transitions).
struct App {
  core::ServiceRegistry registry;
  core::Router router{registry, startup::appRoutes()};
  core::RouterView view{router};
  App() {
    core::Router::setRoot(&router);
    view.resize(900, 700);
    view.show();
  }
  ~App() { core::Router::setRoot(nullptr); }
  // The controller the current route's binding registered for its page.
  template <class T> T* pageController() {
    return registry.find<T>(core::pageControllerTag(*router.current()));
  }
  // Lets the removed pages go, and their controllers with them.
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
};

// The controller registered under `tag` for a page, or none.
template <class T> QObject* controllerUnder(core::ServiceRegistry& registry, const QString& tag) {
  return registry.isRegistered<T>(tag) ? registry.find<T>(tag) : nullptr;
}
using ControllerLookup = QObject* (*)(core::ServiceRegistry&, const QString&);

// The widgets that were handed to a parent with widgets of their own already inside them.
class HandedOver : public QObject {
public:
  QSet<const QObject*> widgets;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ParentChange &&
        !watched->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
      widgets.insert(watched);
    return false;
  }
};

} // namespace

class AppRoutesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    test::applyScreenLook({});
    core::RouterView::setAnimationsEnabled(false);
  }

  void tableInOrder() {
    const QStringList expected = {
        "/ platformDefault 300 noBackSwipe bound",
        "/login platformDefault 300 noBackSwipe bound",
        "/register rightToLeft 300 bound",
        "/app-agreement rightToLeft 300",
        "/user-agreement rightToLeft 300",
        "/local-search rightToLeft 300 bound",
        "/reset-password rightToLeft 300 bound",
        "/phone-login rightToLeft 300 bound",
        "/home fadeIn 300 noBackSwipe bound",
        "/home/agents fadeIn 300 noBackSwipe bound",
        "/home/eggs-pond fadeIn 300 noBackSwipe bound",
        "/home/contacts fadeIn 300 noBackSwipe bound",
        "/home/settings fadeIn 300 noBackSwipe bound",
        "/home/system fadeIn 300 noBackSwipe bound",
        "/chat rightToLeft 250 notOpaque bound",
        "/change-password rightToLeft 300 bound",
        "/account-info rightToLeft 250 bound",
        "/group-info rightToLeft 250 bound",
        "/group-invite rightToLeft 250 bound",
        "/group-qr rightToLeft 250",
        "/my-qr rightToLeft 250",
        "/report rightToLeft 250 bound",
        "/friend-requests rightToLeft 250 bound",
        "/favorites rightToLeft 250 bound",
        "/settings rightToLeft 300",
        "/settings/notifications rightToLeft 300",
        "/settings/agent-notifications rightToLeft 300",
        "/settings/privacy rightToLeft 300",
        "/settings/storage rightToLeft 300",
        "/settings/devices rightToLeft 300",
        "/settings/accounts rightToLeft 300 bound",
        "/settings/help rightToLeft 300",
        "/settings/about rightToLeft 300",
        "/settings/widget-sites rightToLeft 300",
        "/settings/webhook-integrations rightToLeft 300",
        "/system/relay-gateway rightToLeft 300",
        "/agent/create rightToLeft 300 bound",
        "/agent/edit rightToLeft 300 bound",
        "/agent/setup rightToLeft 300 bound",
        "/agent/quick-setup rightToLeft 300 bound",
        "/agent/categories rightToLeft 300 bound",
        "/agent/scopes rightToLeft 300 bound",
        "/agent/conn-security rightToLeft 300 bound",
        "/agent/context rightToLeft 300 bound",
        "/remote-file-picker rightToLeft 300",
    };
    QStringList actual;
    for (const core::RouteDefinition& d : startup::appRoutes()) {
      actual << describe(d);
      QVERIFY2(d.page, qPrintable(d.name));
    }
    QCOMPARE(actual, expected);
  }

  // The first screens are built inside the view instead of apart and handed to it: a page handed
  // over with its widgets is styled again, child by child, and the first frame waits for that.
  void firstScreensAreBuiltInsideTheView() {
    for (const char* route : {"/login", "/home"}) {
      App app;
      HandedOver handedOver;
      qApp->installEventFilter(&handedOver);
      const QString error = app.router.toNamed(QString::fromLatin1(route));
      qApp->removeEventFilter(&handedOver);
      QVERIFY2(error.isEmpty(), route);
      QWidget* page = app.view.currentPage();
      QVERIFY2(page && page->isVisible(), route);
      QCOMPARE(page->parentWidget(), &app.view);
      QVERIFY2(!handedOver.widgets.contains(page), route);
      QCOMPARE(core::RouterView::pageParent(), nullptr);
    }
  }

  // Every route opens on its own, with a page, and closes again.
  void everyRouteOpens() {
    App app;
    app.router.toNamed(QStringLiteral("/settings"));
    for (const core::RouteDefinition& d : startup::appRoutes()) {
      if (d.name == QLatin1String("/")) continue; // the splash moves on by itself
      QVERIFY2(app.router.toNamed(d.name).isEmpty(), qPrintable(d.name));
      QVERIFY2(app.view.currentPage() && app.view.currentPage()->isVisible(), qPrintable(d.name));
      QVERIFY(app.router.pop());
    }
    App::settle();
    QVERIFY(!app.registry.isRegistered<startup::HomeController>());
  }

  // Every route whose page has a controller of its own, opened over itself (two profiles, two
  // invitations, an agent page reached again from the first): each opening has its own controller,
  // which goes with its page, and the one below keeps its own.
  void aRouteOpenedOverItselfHasItsOwnController() {
    const QList<std::pair<const char*, ControllerLookup>> routes{
        {"/local-search", &controllerUnder<conversations::LocalSearchController>},
        {"/account-info", &controllerUnder<contacts::AccountInfoController>},
        {"/group-info", &controllerUnder<contacts::GroupInfoController>},
        {"/group-invite", &controllerUnder<contacts::GroupInviteController>},
        {"/report", &controllerUnder<contacts::ReportController>},
        {"/friend-requests", &controllerUnder<contacts::FriendRequestsController>},
        {"/favorites", &controllerUnder<conversations::SessionFavoritesController>},
        {"/settings/accounts", &controllerUnder<auth::AccountSwitchController>},
        {"/agent/create", &controllerUnder<agents::AgentCreateController>},
        {"/agent/edit", &controllerUnder<agents::AgentEditController>},
        {"/agent/setup", &controllerUnder<agents::AgentSetupController>},
        {"/agent/quick-setup", &controllerUnder<agents::QuickOnboardController>},
        {"/agent/scopes", &controllerUnder<agents::AgentScopesController>},
        {"/agent/conn-security", &controllerUnder<agents::AgentConnectionsController>},
        {"/agent/context", &controllerUnder<agents::AgentContextController>}};
    App app;
    app.router.toNamed(QStringLiteral("/home"));
    // The agent pages are given one: without it the scope and connection pages close themselves.
    for (const auto& [name, lookup] : routes) {
      const QString route = QString::fromLatin1(name);
      const QVariantMap agent{{"agent_id", "a1"}, {"provider_type", agents::kAgentApiAgent}};
      QVERIFY2(app.router.toNamed(route, agent).isEmpty(), name);
      QPointer<QObject> first =
          lookup(app.registry, core::pageControllerTag(*app.router.current()));
      QVERIFY2(app.router.toNamed(route, agent).isEmpty(), name);
      QPointer<QObject> second =
          lookup(app.registry, core::pageControllerTag(*app.router.current()));
      QVERIFY2(first && second && first != second, name);
      QVERIFY2(app.router.pop(), name);
      App::settle();
      QVERIFY2(!second && first, name);
      QVERIFY2(app.router.pop(), name);
      App::settle();
      QVERIFY2(!first, name);
    }
  }

  void agentEditorIsFreshEachTime() {
    App app;
    app.router.toNamed(QStringLiteral("/home"));
    app.router.toNamed(QStringLiteral("/agent/edit"));
    QPointer<agents::AgentEditController> first = app.pageController<agents::AgentEditController>();
    QVERIFY(first);
    QVERIFY(app.router.pop());
    App::settle();
    QVERIFY(!first);
    app.router.toNamed(QStringLiteral("/agent/edit"));
    QPointer<agents::AgentEditController> second =
        app.pageController<agents::AgentEditController>();
    QVERIFY(second);
    // The agents tab controller of the home route serves the agent pages too.
    QVERIFY(app.registry.find<agents::AgentsTabController>()->followsHomeTab());
    QVERIFY(app.registry.find<auth::AvatarCropperService>());
  }

  // The agents tab's add menu reaches the creation page (the call screens' preset opening on the
  // voice form) and the quick setup, each with the application's operations.
  void agentCreationRoutesShowTheirPages() {
    App app;
    app.router.toNamed(QStringLiteral("/home"));
    auto* tab = app.registry.find<agents::AgentsTabController>();
    auto creating = tab->openCreate();
    agents::AgentCreatePage* create = nullptr;
    QTRY_VERIFY((create = app.view.findChild<agents::AgentCreatePage*>()));
    QCOMPARE(create->controller().step.value(), 0);
    QVERIFY(create->controller().openAgentSetup && create->controller().showToast);
    QVERIFY(app.router.pop());
    QTRY_VERIFY(creating.isFinished());
    App::settle();
    app.router.toNamed(QStringLiteral("/agent/create"),
                       QVariantMap{{QStringLiteral("preset_provider_type"), 4}});
    QTRY_VERIFY((create = app.view.findChild<agents::AgentCreatePage*>()));
    QCOMPARE(create->controller().providerType.value(), 4);
    QVERIFY(app.router.pop());
    App::settle();
    auto quick = tab->openQuickSetup();
    agents::QuickOnboardPage* onboarding = nullptr;
    QTRY_VERIFY((onboarding = app.view.findChild<agents::QuickOnboardPage*>()));
    QVERIFY(onboarding->controller().sendMessageToAgent &&
            onboarding->controller().ensurePrivateSession);
    QVERIFY(app.router.pop());
    QTRY_VERIFY(quick.isFinished());
  }

  // A second opening edits its own agent, not the one the first opening was given; the setup
  // page likewise shows the agent it was opened with.
  void agentPagesTakeTheirOwnOpeningsAgent() {
    App app;
    app.router.toNamed(QStringLiteral("/home"));
    for (const char* id : {"a1", "a2"}) {
      agents::Agent agent;
      agent.id = QString::fromLatin1(id);
      agent.agentName = QStringLiteral("Agent ") + agent.id;
      app.router.toNamed(QStringLiteral("/agent/edit"),
                         QVariantMap{{QStringLiteral("agent"), QVariant::fromValue(agent)},
                                     {QStringLiteral("agent_id"), agent.id}});
      auto* page = app.view.findChild<agents::AgentEditPage*>();
      QVERIFY(page);
      QCOMPARE(page->controller().persistedAgentId.value_or(QString()), agent.id);
      QVERIFY(app.router.pop());
      App::settle();
      app.router.toNamed(QStringLiteral("/agent/setup"),
                         QVariantMap{{QStringLiteral("agent"), QVariant::fromValue(agent)}});
      auto* setup = app.pageController<agents::AgentSetupController>();
      QVERIFY(setup);
      QTRY_VERIFY(setup->agent.value().has_value());
      QCOMPARE(setup->agentId.value(), agent.id);
      QVERIFY(app.router.pop());
      App::settle();
    }
  }

  // Each chat has its own controller under its tag, and the chat page leaves the page below it in
  // sight.
  void chatsStackWithTheirOwnControllers() {
    App app;
    app.router.toNamed(QStringLiteral("/home"));
    QWidget* home = app.view.currentPage();
    chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Alice"));
    chat::openChatPage(QStringLiteral(" s2 "), QStringLiteral("Team"), "group");
    chat::openChatPage(QStringLiteral("s2"), QStringLiteral("Team")); // already on top
    QCOMPARE(app.router.depth(), 3);
    auto* first = app.registry.find<chat::ChatController>(QStringLiteral("chat:s1"));
    auto* second = app.registry.find<chat::ChatController>(QStringLiteral("chat:s2"));
    QVERIFY(first && second && first != second);
    QCOMPARE(second->tag(), QStringLiteral("chat:s2"));
    QCOMPARE(app.router.current()->arguments.toMap().value("type"), QVariant("group"));
    QVERIFY(home->isVisible());
    // The page on top is the chat page of the second chat's controller.
    auto* page = qobject_cast<chat::ChatPage*>(app.view.currentPage());
    if (!page) page = app.view.currentPage()->findChild<chat::ChatPage*>();
    QVERIFY(page);
    QCOMPARE(&page->controller(), second);

    // A controller no open chat uses is closed before the chat opens again.
    chat::ChatController::Environment env;
    env.registry = &app.registry;
    QPointer<chat::ChatController> stale = app.registry.put<chat::ChatController>(
        new chat::ChatController(env), {QStringLiteral("chat:s3")});
    chat::openChatPage(QStringLiteral("s3"), QStringLiteral("Carol"));
    QVERIFY(!stale);
    QCOMPARE(app.registry.find<chat::ChatController>(QStringLiteral("chat:s3"))->tag(),
             QStringLiteral("chat:s3"));
  }

  // The chat header's avatar opens the group's info page for that group; back returns to the
  // chat.
  void chatHeaderAvatarOpensTheInfoPage() {
    App app;
    app.router.toNamed(QStringLiteral("/home"));
    chat::openChatPage(QStringLiteral("g1"), QStringLiteral("Team"), "group");
    auto* page = qobject_cast<chat::ChatPage*>(app.view.currentPage());
    if (!page) page = app.view.currentPage()->findChild<chat::ChatPage*>();
    QVERIFY(page);
    QTRY_VERIFY(test::pointerReaches(page->appBar()->avatar()));
    QVERIFY(test::clickAsUser(page->appBar()->avatar()));
    QTRY_COMPARE(app.router.currentRouteName(), QStringLiteral("/group-info?session_id=g1"));
    QCOMPARE(app.router.current()->arguments.toMap(),
             (QVariantMap{{"session_id", "g1"}, {"title", "Team"}}));
    QWidget* current = app.view.currentPage();
    auto* info = qobject_cast<contacts::GroupInfoPage*>(current);
    if (!info) info = current->findChild<contacts::GroupInfoPage*>();
    QVERIFY(info);
    QCOMPARE(info->controller().sessionId.value(), QStringLiteral("g1"));
    QCOMPARE(info->controller().title.value(), QStringLiteral("Team"));
    QVERIFY(app.router.pop());
    QCOMPARE(app.router.current()->path, QStringLiteral("/chat"));
  }

  // "/" makes a new splash controller each time it opens; with nobody signed in it moves on to
  // the sign-in route.
  void splashFindsWhereTheUserBelongs() {
    App app;
    app.registry.put(new auth::AuthService);
    app.registry.put(test::makeWiredChatService().release());
    app.router.toNamed(QStringLiteral("/"));
    QPointer<startup::SplashController> splash = app.registry.find<startup::SplashController>();
    QVERIFY(splash);
    QTRY_COMPARE_WITH_TIMEOUT(app.router.currentRouteName(), QStringLiteral("/login"), 3000);
    QCOMPARE(app.router.depth(), 1);
    App::settle();
    QVERIFY(!splash);
  }

  // Each opening of "/agent/setup" makes a fresh controller with the default operations; the
  // avatar cropper there before is kept.
  void agentPagesGetFreshControllers() {
    App app;
    auto* cropper = app.registry.put(new auth::AvatarCropperService, core::PutOptions{{}, true});
    app.router.toNamed(QStringLiteral("/login"));
    app.router.toNamed(QStringLiteral("/agent/setup"));
    QPointer<agents::AgentSetupController> first =
        app.pageController<agents::AgentSetupController>();
    QVERIFY(first);
    QVERIFY(first->ensurePrivateSession && first->openNamedRoute && first->closeWithResult &&
            first->copyTextToClipboard && first->showToast);
    QVERIFY(app.router.pop());
    App::settle();
    QVERIFY(!first);
    app.router.toNamed(QStringLiteral("/agent/setup"));
    QVERIFY(app.pageController<agents::AgentSetupController>());
    QCOMPARE(app.registry.find<auth::AvatarCropperService>(), cropper);
    auto* quick = app.pageController<agents::QuickOnboardController>();
    QVERIFY(quick && quick->sendMessageToAgent);
    auto* create = app.pageController<agents::AgentCreateController>();
    QVERIFY(create && create->openAgentSetup);
    QCOMPARE(create->localEndpoint, QStringLiteral("http://127.0.0.1:11434"));
    QCOMPARE(app.pageController<agents::AgentEditController>()->localEndpointController.text(),
             create->localEndpoint);

    // A name the router refuses yields none at once; parameters reach the route as its query.
    const auto refused = agents::openNamedRouteOnRoot(QStringLiteral("/agent/nowhere"), {});
    QVERIFY(refused.isFinished());
    const auto profile = agents::openNamedRouteOnRoot(
        QStringLiteral("/account-info"), QVariantMap{{QStringLiteral("peer_id"), "a&1"}},
        {{QStringLiteral("peer_id"), QStringLiteral("a&1")},
         {QStringLiteral("peer_type"), QStringLiteral("2")}});
    QVERIFY(!profile.isFinished());
    QCOMPARE(app.router.current()->path, QStringLiteral("/account-info"));
    QCOMPARE(app.router.current()->parameters.value(QStringLiteral("peer_id")),
             QStringLiteral("a&1"));
    QVERIFY(app.router.pop(QStringLiteral("done")));
    QTRY_VERIFY(profile.isFinished());
    QCOMPARE(*profile.result(), QVariant(QStringLiteral("done")));
  }

  // An agent route opened before the home shell still gives the tab's controller the shell's
  // tab: it reloads on every switch to the agents tab whoever made it.
  void agentsTabFollowsTheShellWhicheverBindingMadeIt() {
    App app;
    app.router.toNamed(QStringLiteral("/agent/setup"));
    app.router.toNamed(QStringLiteral("/home"));
    auto* tab = app.registry.find<agents::AgentsTabController>();
    QVERIFY(tab && tab->followsHomeTab());
  }

  // The rail's AI tab, its category management button, the categories page and its form sheet.
  void categoriesAreReachedFromTheAgentsTab() {
    App app;
    core::OverlayHost::install(&app.view);
    app.router.toNamed(QStringLiteral("/home"));
    auto* shell = app.view.findChild<startup::HomeShellPage*>();
    QVERIFY(shell);
    startup::HomeNavigationBar* rail = shell->rail();
    QTRY_VERIFY(rail->isVisible());
    QVERIFY(test::clickAsUser(rail, rail->itemRect(1).center().toPoint()));
    QCOMPARE(app.registry.find<startup::HomeController>()->currentTabIndex(), 1);
    QWidget* manage = nullptr;
    QTRY_VERIFY((manage = shell->findChild<QWidget*>(QStringLiteral("agentsCategoryManage"))));
    QTRY_VERIFY(test::pointerReaches(manage));
    QVERIFY(test::clickAsUser(manage));
    QCOMPARE(app.router.currentRouteName(), QStringLiteral("/agent/categories"));
    agents::AgentCategoriesPage* page = nullptr;
    QTRY_VERIFY((page = app.view.findChild<agents::AgentCategoriesPage*>()));
    QTRY_VERIFY(test::pointerReaches(page->addButton()));
    QVERIFY(test::clickAsUser(page->addButton()));
    QTRY_VERIFY(app.view.findChild<agents::AgentCategoryFormSheet*>());
  }

  // What an own agent's Configure runs opens "/agent/edit" for that agent: the page edits it, the
  // introduction's expand button opens the editor and its insert button the id picker, and the
  // saved result reaches the tab as its toast.
  void agentEditorOpensForTheAgent() {
    App app;
    core::OverlayHost::install(&app.view);
    app.router.toNamed(QStringLiteral("/home"));
    auto* tab = app.registry.find<agents::AgentsTabController>();
    QStringList toasts;
    tab->showToast = [&toasts](QString text, bool) { toasts << text; };
    agents::Agent agent;
    agent.id = QStringLiteral("a1");
    agent.agentName = QStringLiteral("Scout");
    agent.introduction = QStringLiteral("Finds things");
    auto opening = tab->openEdit(agent);
    agents::AgentEditPage* page = nullptr;
    QTRY_VERIFY((page = app.view.findChild<agents::AgentEditPage*>()));
    QCOMPARE(app.router.currentRouteName(), QStringLiteral("/agent/edit"));
    agents::AgentEditController& editor = page->controller();
    QVERIFY(editor.isEditing);
    QCOMPARE(editor.persistedAgentId.value_or(QString()), QStringLiteral("a1"));
    QCOMPARE(editor.profile.nameController.text(), QStringLiteral("Scout"));
    QVERIFY(editor.surface.pickImage && editor.surface.openLink && editor.closeWithResult);
    auto* expand = page->findChild<QWidget*>(QStringLiteral("agent_introduction_expand_button"));
    QTRY_VERIFY(test::pointerReaches(expand));
    QVERIFY(test::clickAsUser(expand));
    QWidget* insert = nullptr;
    QTRY_VERIFY(
        (insert = app.view.findChild<QWidget*>(QStringLiteral("agent_insert_id_button_expanded"))));
    QTRY_VERIFY(test::pointerReaches(insert));
    QVERIFY(test::clickAsUser(insert));
    QTRY_VERIFY(app.view.findChild<QWidget*>(QStringLiteral("idPickerSheet")));
    for (core::ModalRoute* route : app.view.findChildren<core::ModalRoute*>())
      route->dismiss();
    editor.close(agents::AgentEditorResult::saved);
    QTRY_VERIFY(opening.isFinished());
    QCOMPARE(toasts, QStringList{i18n::tr(u"ai_agent_saved")});
  }

  // The group pages and the QR cards open by their routes with the route's values.
  void groupPagesOpenByTheirRoutes() {
    App app;
    app.router.toNamed(QStringLiteral("/home"));
    app.router.toNamed(QStringLiteral("/group-info?session_id=g1"), QVariantMap{{"title", "Crew"}});
    QTRY_VERIFY(app.view.findChild<contacts::GroupInfoPage*>());
    QVERIFY(app.registry.isCreated<contacts::GroupInfoController>(
        core::pageControllerTag(*app.router.current())));
    QCOMPARE(app.pageController<contacts::GroupInfoController>()->sessionId.value(),
             QStringLiteral("g1"));
    app.router.toNamed(QStringLiteral("/group-invite"), QVariantMap{{"group_name", "Club"}});
    QTRY_VERIFY(app.view.findChild<contacts::GroupInvitePage*>());
    QCOMPARE(app.pageController<contacts::GroupInviteController>()->errorText.value(),
             i18n::tr(u"conversations_scan_invalid_qr"));
    app.router.toNamed(QStringLiteral("/group-qr"),
                       QVariantMap{{"session_id", "g1"}, {"title", "Crew"}});
    contacts::GroupQrCard* card = nullptr;
    QTRY_VERIFY((card = app.view.findChild<contacts::GroupQrCard*>()));
    QCOMPARE(card->state().sessionId(), QStringLiteral("g1"));
    app.router.toNamed(QStringLiteral("/my-qr"));
    QTRY_VERIFY(app.view.findChild<contacts::MyQrCard*>());
    // Without a code service the cards end in their failure view.
    QTRY_VERIFY(!card->state().loading.value());
    QVERIFY(!card->state().hasShareUrl());
  }

  // What an agent-API agent's Connection security and Scopes entries run opens their pages for
  // that agent with the application's operations, and a saved scope page hands true back; a local
  // model agent's editor reaches its context file through the context file row.
  void agentSecurityAndContextPagesAreReached() {
    App app;
    core::OverlayHost::install(&app.view);
    app.router.toNamed(QStringLiteral("/home"));
    auto* tab = app.registry.find<agents::AgentsTabController>();
    agents::Agent api;
    api.id = QStringLiteral("a3");
    api.agentName = QStringLiteral("Relay");
    api.providerType = agents::kAgentApiAgent;

    auto security = tab->openConnectionSecurity(api);
    agents::AgentConnectionsPage* connections = nullptr;
    QTRY_VERIFY((connections = app.view.findChild<agents::AgentConnectionsPage*>()));
    QCOMPARE(app.router.currentRouteName(), QStringLiteral("/agent/conn-security"));
    QCOMPARE(connections->controller().agentId.value(), QStringLiteral("a3"));
    QCOMPARE(connections->controller().providerType.value(), agents::kAgentApiAgent);
    QVERIFY(connections->controller().showToast && connections->controller().closeWithResult);
    QVERIFY(app.router.pop());
    QTRY_VERIFY(security.isFinished());
    App::settle();

    auto scoping = tab->openScopes(api);
    agents::AgentScopesPage* scopes = nullptr;
    QTRY_VERIFY((scopes = app.view.findChild<agents::AgentScopesPage*>()));
    QCOMPARE(app.router.currentRouteName(), QStringLiteral("/agent/scopes"));
    QCOMPARE(scopes->controller().agentName.value(), QStringLiteral("Relay"));
    QVERIFY(scopes->controller().showToast);
    const QString scopesRoute = app.router.current()->id;
    auto result = app.router.awaitResult(scopesRoute);
    scopes->controller().closeWithResult(QVariant(true));
    QTRY_VERIFY(result.isFinished());
    QCOMPARE(*result.result(), QVariant(true));
    QTRY_VERIFY(scoping.isFinished());
    App::settle();

    agents::Agent local;
    local.id = QStringLiteral("a4");
    local.agentName = QStringLiteral("Local");
    local.providerType = 2;
    auto editing = tab->openEdit(local);
    agents::AgentEditPage* edit = nullptr;
    QTRY_VERIFY((edit = app.view.findChild<agents::AgentEditPage*>()));
    QWidget* row = nullptr;
    QTRY_VERIFY((row = edit->findChild<QWidget*>(QStringLiteral("agent_context_file_row"))) &&
                row->isVisible());
    // Scrolled into view as a user scrolls to it.
    QWidget* up = row;
    while (up && !qobject_cast<QScrollArea*>(up))
      up = up->parentWidget();
    if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(row, 0, 40);
    QTRY_VERIFY(test::pointerReaches(row));
    QVERIFY(test::clickAsUser(row));
    agents::AgentContextPage* context = nullptr;
    QTRY_VERIFY((context = app.view.findChild<agents::AgentContextPage*>()));
    QCOMPARE(app.router.currentRouteName(), QStringLiteral("/agent/context"));
    QCOMPARE(context->controller().agentId, QStringLiteral("a4"));
    QVERIFY(context->controller().closeWithResult);
  }

  void recreatedServicesStayForTheNextVisit() {
    App app;
    app.router.toNamed(QStringLiteral("/home"));
    app.router.toNamed(QStringLiteral("/report"));
    QPointer<contacts::ReportService> first = app.registry.find<contacts::ReportService>();
    app.router.pop();
    App::settle();
    QVERIFY(!first);
    QVERIFY(app.registry.isRegistered<contacts::ReportService>());
    app.router.toNamed(QStringLiteral("/report"));
    QVERIFY(app.registry.find<contacts::ReportService>());
  }

  // The audit badge of the user's own audited message pushes the turn's audit page, which asks
  // the chat service for that message's manifest; back returns to the chat.
  void anAuditBadgeOpensTheTurnsAuditPage() {
    test::ImHarness h;
    QVERIFY(h.connectAndAuthenticate());
    im::ImService* im = h.im.get();
    h.registry.put<im::ImService>(h.im.release(), {.permanent = true});
    core::Router router{h.registry, startup::appRoutes()};
    core::RouterView view{router};
    core::Router::setRoot(&router);
    view.resize(900, 700);
    view.show();
    router.toNamed(QStringLiteral("/home"));
    chat::openChatPage(QStringLiteral("s1"), QStringLiteral("Writer"));
    auto* page = qobject_cast<chat::ChatPage*>(view.currentPage());
    if (!page) page = view.currentPage()->findChild<chat::ChatPage*>();
    QVERIFY(page);
    im::MessageModel audited;
    audited.msgId = QStringLiteral("m7");
    audited.sessionId = QStringLiteral("s1");
    audited.senderId = QStringLiteral("1001"); // the signed-in user of the harness
    audited.msgType = 1;
    audited.content = QStringLiteral("Shorten this.");
    audited.createdAt = QDateTime::currentMSecsSinceEpoch();
    audited.extra = test::Json{{"audit", {{"enabled", true}, {"scope", "turn"}}}};
    im->openMessages().insert(im->openMessages().size(), audited);
    QWidget* badge = nullptr;
    QTRY_VERIFY(page->messageList()->bodyAt(0) &&
                (badge = page->messageList()->bodyAt(0)->findChild<QWidget*>(
                     QStringLiteral("chat_message_audit_badge"))));
    QTRY_VERIFY(test::pointerReaches(badge));
    QVERIFY(test::clickAsUser(badge));
    agentrun::AuditDetailPage* audit = nullptr;
    QTRY_VERIFY((audit = view.findChild<agentrun::AuditDetailPage*>()));
    QCOMPARE(audit->state()->sessionId(), QStringLiteral("s1"));
    QCOMPARE(audit->state()->msgId(), QStringLiteral("m7"));
    QTRY_VERIFY(!h.record().sent("audit_get_manifest").empty());
    QCOMPARE(h.record().sent("audit_get_manifest").back()["payload"]["msg_id"], test::Json("m7"));
    QVERIFY(router.pop());
    QCOMPARE(router.current()->path, QStringLiteral("/chat"));
    core::Router::setRoot(nullptr);
  }
};

YORB_TEST(AppRoutesTest)
#include "AppRoutesTest.moc"
