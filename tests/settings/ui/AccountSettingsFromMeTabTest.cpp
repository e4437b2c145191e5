// The account settings page as a user reaches it: the rail's Me tab and its "Account settings"
// entry, against the stand-in with agents of every kind; and the stand-in's feature switch reaching
// the open page through the feature list the application fetches.
#include "DevService.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "chat/composer/OssService.h"
#include "core/appearance/ChatBackgroundService.h"
#include "core/appearance/ChatFontSizeService.h"
#include "core/appearance/ThemePreferenceService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/AppLocale.h"
#include "core/i18n/Translations.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/routes/Router.h"
#include "core/routes/ui/RouterView.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SettingsSection.h"
#include "settings/UserSettingsService.h"
#include "settings/ui/AccountSettingsPage.h"
#include "startup/ChatBackgroundUpload.h"
#include "startup/home/HomeBadgeSource.h"
#include "startup/home/HomeController.h"
#include "startup/home/ui/HomeNavigationBars.h"
#include "startup/home/ui/HomeShellPage.h"
#include "startup/ui/AppRoutes.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QtTest>

using namespace yorb;
using core::SettingsTile;
using yorb::test::DevService;
using yorb::test::finish;

namespace {

// Walks the account settings page with pointer and wheel input against a local service and checks
// the rows, the sheets, the stored settings and the scroll position. Each test gets its own
// service, registry, router and view from init(), and reaches the page through the Me tab or by
// its route. Arriving settings and agents rebuild the rows, so the tests wait for both, look rows
// up again by object name and keep no row pointer across a change. A click is then followed by a
// wait on what it leads to, such as a sheet, a stored value or a closed sheet. The badge source
// reports zeros, which spares the home page a source of counts.
class NoBadges final : public startup::HomeBadgeSource {
public:
  qint64 sumUnreadCounts(bool) const override { return 0; }
  int pendingFriendRequestCount() const override { return 0; }
};

// The running application has the scroll area's own layout request waiting when the page rebuilds
// (window-system events come in between); this puts it there every time a row arrives.
class ScrollLayoutAhead final : public QObject {
public:
  // The content widget is the parent, so the filter is deleted with it and callers need not keep
  // the pointer.
  explicit ScrollLayoutAhead(QWidget* content) : QObject(content) {
    content->installEventFilter(this);
  }
  // Inside a scroll area the content's parent is the viewport, so the request is posted there.
  // ChildAdded is delivered while the row is being added, which puts the request in the queue
  // ahead of those posted later in the same rebuild. Returning false lets the event go on to the
  // content.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded)
      if (auto* content = qobject_cast<QWidget*>(watched); content && content->parentWidget())
        QCoreApplication::postEvent(content->parentWidget(), new QEvent(QEvent::LayoutRequest));
    return false;
  }
};

} // namespace

class AccountSettingsFromMeTabTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  QTemporaryDir files_;
  std::unique_ptr<test::SignedInService> dev_;
  std::unique_ptr<core::ServiceRegistry> registry_;
  std::unique_ptr<core::Router> router_;
  std::unique_ptr<core::RouterView> view_;
  // This pointer and flags_ point at services handed to registry_, so they are usable only between
  // init() and cleanup().
  core::ChatBackgroundService* bg_ = nullptr;
  core::FeatureFlagService* flags_ = nullptr;
  // The feature service is given a bindable to this property. Being a member, it outlives the
  // service, which goes with the registry in cleanup().
  QProperty<bool> signedIn_{true};
  // The path that the replacement for the file dialog returns. It is read when the upload asks for
  // a file, since the lambda captures this and not the value.
  std::optional<QString> picked_;

  // Null while another page is the current one, so tests wait for it to turn non-null after
  // navigating.
  settings::AccountSettingsPage* settingsPage() const {
    return qobject_cast<settings::AccountSettingsPage*>(view_->currentPage());
  }
private Q_SLOTS:
  // Runs once, before the first init(), so the data directory is already the temporary one when
  // services are created. With animations off, a page change does not leave clicks aimed at a
  // moving page.
  void initTestCase() {
    qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    core::RouterView::setAnimationsEnabled(false);
  }
  void init() {
    core::Preferences::resetForTesting();
    // Pins the language, so the texts do not depend on the machine's own.
    i18n::setCurrentAppLocale(i18n::AppLocale{"en", "US"});
    dev_ = std::make_unique<test::SignedInService>(
        DevService::seedWithAgents(DevService::agentsOfEveryKind()));
    QVERIFY2(dev_->ready(), qPrintable(dev_->service.errorString()));
    registry_ = std::make_unique<core::ServiceRegistry>();
    // The explicit type files the object under the interface, which is what a lookup for a badge
    // source asks for.
    registry_->put<startup::HomeBadgeSource>(
        std::unique_ptr<startup::HomeBadgeSource>(new NoBadges));
    const QString id = DevService::alice().id;
    auto* settings = registry_->put(new settings::UserSettingsService);
    // The lambda copies the id because it is called after init() has returned.
    settings->bindAuth({dev_->binder(), [id] { return id; }});
    auto* agents = registry_->put(new agents::AgentService);
    // Agents, object storage and features each have an HTTP client of their own, so each is
    // pointed at the local service before it is used.
    agents->client()->setBaseUrl(dev_->service.baseUrl().toString());
    agents->bindAuth(dev_->binder());
    auto* oss = registry_->put(new chat::OssService);
    oss->client()->setBaseUrl(dev_->service.baseUrl().toString());
    oss->bindAuth(dev_->binder());
    flags_ = registry_->put(new core::FeatureFlagService);
    flags_->httpClient().setBaseUrl(dev_->service.baseUrl().toString());
    // Waits until the feature service has finished starting, so the pages are built after it.
    QVERIFY(test::finish(flags_->init({dev_->binder(), QBindable<bool>(&signedIn_)})));
    registry_->put(new core::ThemePreferenceService);
    registry_->put(new core::ChatFontSizeService);
    bg_ = registry_->put(new core::ChatBackgroundService([id] { return std::optional(id); }));
    bg_->init();
    // The file dialog stands aside: the upload itself goes to the stand-in's object store.
    startup::installChatBackgroundUpload(
        *registry_, *bg_, [this]() -> core::Task<std::optional<QString>> { co_return picked_; });
    // The router and its pages take their services from the registry, so everything above must be
    // registered first.
    router_ = std::make_unique<core::Router>(*registry_, startup::appRoutes());
    view_ = std::make_unique<core::RouterView>(*router_);
    core::Router::setRoot(router_.get());
    // Sheets and dialogs open inside this view, which is why the tests look for them with
    // view_->findChild().
    core::OverlayHost::install(view_.get());
    // The height decides which rows start below the fold, and the tests that turn the wheel depend
    // on that.
    view_->resize(1280, 800);
    router_->toNamed(QStringLiteral("/home"));
    view_->show();
    // Pointer input needs a window that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    picked_.reset();
  }
  // Tears down against the order of init(): the view refers to the router, the router to the
  // registry, and the services in it to the sign-in of dev_. The global root is cleared before the
  // router goes, so it never points at a deleted one.
  void cleanup() {
    view_.reset();
    core::Router::setRoot(nullptr);
    router_.reset();
    registry_.reset();
    dev_.reset();
    core::Preferences::resetForTesting();
  }

  void meTabLeadsToTheSettingsAndItsSheets() {
    auto* shell = qobject_cast<startup::HomeShellPage*>(view_->currentPage());
    QVERIFY(shell);
    startup::HomeNavigationBar* rail = shell->rail();
    // Index 4 is the Me tab, on the rail as well as in tabPage() below.
    QVERIFY(test::clickAsUser(rail, rail->itemRect(4).center().toPoint()));
    auto* entry = shell->tabPage(4)->findChild<SettingsTile*>(QStringLiteral("meAccountSettings"));
    QVERIFY(entry);
    // Finding the entry is not enough: the tab may still be settling, so the click waits until the
    // pointer would hit it.
    QTRY_VERIFY(test::pointerReaches(entry));
    QVERIFY(test::clickAsUser(entry));
    QTRY_VERIFY(settingsPage());

    // The page shows its chat card, the default agent row first.
    QTRY_VERIFY(settingsPage()->findChild<SettingsTile*>(QStringLiteral("chatDefaultAgent")));

    // The page rebuilds its rows as the settings and then the agents arrive; a press on a row
    // that a rebuild replaces mid-press is lost, so the steps below start once both are in.
    auto* settings = registry_->find<settings::UserSettingsService>();
    QTRY_VERIFY(settings->hasLoadedValues() && !settings->isLoading());
    QVERIFY(finish(registry_->find<agents::AgentService>()->refreshAgents()));
    // Delivers what the arrival of the agents has queued, so that a rebuild happens now and not
    // during the next press.
    QCoreApplication::processEvents();
    // Looks the row up on each call, because a rebuild replaces the tiles and a kept pointer would
    // refer to an old one.
    const auto row = [this](const char* name) {
      return settingsPage()->findChild<SettingsTile*>(QLatin1String(name));
    };

    // Default agent: the sheet lists "none" and the active agents; a choice asks first.
    QTRY_VERIFY(test::pointerReaches(row("chatDefaultAgent")));
    QVERIFY(test::clickAsUser(row("chatDefaultAgent")));
    QWidget* sheet = nullptr;
    // The inner parentheses hold an assignment, so the pointer found by the last poll is still
    // there after the wait.
    QTRY_VERIFY((sheet = view_->findChild<QWidget*>(QStringLiteral("chatDefaultAgentSheet"))));
    // Turns null when the sheet is deleted, which is how the test sees below that it has closed.
    QPointer<QWidget> openSheet = sheet;
    // Entry 0 is "none", so entry 1 is the first agent.
    auto* choice = sheet->findChild<QAbstractButton*>(QStringLiteral("choice_1"));
    QVERIFY(choice);
    // Read now, since the button goes away with its sheet and the name is compared with the row
    // later.
    const QString agentName = choice->text();
    QTRY_VERIFY(test::pointerReaches(choice));
    QVERIFY(test::clickAsUser(choice));
    QAbstractButton* confirm = nullptr;
    QTRY_VERIFY((confirm = view_->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))));
    QTRY_VERIFY(test::pointerReaches(confirm));
    QVERIFY(test::clickAsUser(confirm));
    QTRY_VERIFY(!settings->autoDelegateAgentId().isEmpty());
    QTRY_VERIFY(!openSheet);
    // Gives false while the row is missing, so it can be polled across a rebuild.
    const auto rowShows = [&row](const char* name, const QString& text) {
      if (!row(name)) return false;
      for (QLabel* label : row(name)->findChildren<QLabel*>())
        if (label->text() == text) return true;
      return false;
    };
    // The stored id can change before the row is redrawn, so the row's text gets a wait of its
    // own.
    QTRY_VERIFY2(rowShows("chatDefaultAgent", agentName), qPrintable(agentName));

    // Background, below the fold (the wheel brings it up): its sheet leads on to the swatches.
    QTRY_VERIFY(row("chatBackground") && row("chatBackground")->isVisible());
    // The rebuilt rows' layout lands a moment later; until then they sit where the old ones did.
    auto* scroll = settingsPage()->findChild<QScrollArea*>(QStringLiteral("accountSettingsScroll"));
    QVERIFY(scroll);
    QTRY_VERIFY(scroll->widget()->height() >= scroll->widget()->sizeHint().height());
    // Turns the wheel down one notch at a time until the row can be hit. The limit of 30 ends the
    // loop if it never can, and the wait after it then fails.
    for (int notch = 0; notch < 30 && !test::pointerReaches(row("chatBackground")); ++notch)
      QVERIFY(test::wheelAsUser(settingsPage(), -120));
    QTRY_VERIFY(test::pointerReaches(row("chatBackground")));
    QVERIFY(test::clickAsUser(row("chatBackground")));
    QTRY_VERIFY((sheet = view_->findChild<QWidget*>(QStringLiteral("chatBackgroundSheet"))));
    // The first entry leads on to the colours, so a second sheet is expected and not a stored
    // value.
    choice = sheet->findChild<QAbstractButton*>(QStringLiteral("choice_0"));
    QVERIFY(choice);
    QTRY_VERIFY(test::pointerReaches(choice));
    QVERIFY(test::clickAsUser(choice));
    QTRY_VERIFY(view_->findChild<QWidget*>(QStringLiteral("backgroundColorSheet")));
  }

  // A stored default agent that is not active shows and behaves as none; an open sheet follows
  // the stored value, so the option it marks after a change counts as unchanged.
  void openSheetsFollowTheStoredValue() {
    auto* settings = registry_->find<settings::UserSettingsService>();
    QVERIFY(finish(settings->ensureLoaded()));
    // Written through the service and not the page, to get a stored agent that the sheet would not
    // offer.
    QVERIFY(finish(settings->updateAutoDelegateAgentId(QStringLiteral("a_paused"))));
    router_->toNamed(QStringLiteral("/settings"));
    QTRY_VERIFY(settingsPage());
    QTRY_VERIFY(!settings->isLoading());
    QVERIFY(finish(registry_->find<agents::AgentService>()->refreshAgents()));
    QCoreApplication::processEvents();
    const auto row = [this](const char* name) {
      return settingsPage()->findChild<SettingsTile*>(QLatin1String(name));
    };
    // Counts the writes to the settings route, which tells a choice that was saved from one that
    // only closed the sheet.
    const auto puts = [this] {
      int count = 0;
      for (const auto& r : dev_->service.requests(QStringLiteral("/users/settings")))
        if (r.value("method", "") == "PUT") ++count;
      return count;
    };
    // Collects the positions of the marked choices, from choice_0 up to the first number that does
    // not exist. isVisibleTo() asks whether the mark would show if its button did, so the answer
    // does not depend on the sheet being on screen.
    const auto marks = [](QWidget* sheet) {
      QList<int> marked;
      for (int i = 0;; ++i) {
        auto* choice = sheet->findChild<QAbstractButton*>(QStringLiteral("choice_%1").arg(i));
        if (!choice) return marked;
        if (choice->findChild<QWidget*>(QStringLiteral("choiceCheck"))->isVisibleTo(choice))
          marked << i;
      }
    };
    // Scrolls to the row, clicks it and waits for the sheet named after it, as chatFriendAdd leads
    // to chatFriendAddSheet. Failures come back as null, because QVERIFY returns without a value
    // and cannot be used in a lambda that returns one.
    const auto openSheet = [&](const char* name) -> QWidget* {
      auto* scroll =
          settingsPage()->findChild<QScrollArea*>(QStringLiteral("accountSettingsScroll"));
      if (!scroll || !row(name)) return nullptr;
      for (int notch = 0; notch < 30 && !test::pointerReaches(row(name)); ++notch)
        if (!test::wheelAsUser(settingsPage(), -120)) return nullptr;
      if (!test::clickAsUser(row(name))) return nullptr;
      QWidget* sheet = nullptr;
      QTest::qWaitFor([&] {
        return (sheet = view_->findChild<QWidget*>(QLatin1String(name) + QLatin1String("Sheet")));
      });
      return sheet;
    };
    // Taken after the write above, so only what happens from here on is counted.
    const int before = puts();

    QTRY_VERIFY(row("chatDefaultAgent"));
    QLabel* value = nullptr;
    QTRY_VERIFY((value = row("chatDefaultAgent")->findChild<QLabel*>(QStringLiteral("rowValue"))));
    // The label holds its text already shortened to 180 pixels, so the expected text is elided in
    // the same way with the label's own font.
    QCOMPARE(value->text(),
             value->fontMetrics().elidedText(i18n::tr(u"settings_chat_default_agent_none"),
                                             Qt::ElideRight, 180));
    QTRY_VERIFY(test::pointerReaches(row("chatDefaultAgent")));
    QPointer<QWidget> sheet = openSheet("chatDefaultAgent");
    QVERIFY(sheet);
    // The stored a_paused is not among the choices, so the mark is on "none".
    QCOMPARE(marks(sheet), QList<int>{0});
    auto* none = sheet->findChild<QAbstractButton*>(QStringLiteral("choice_0"));
    QTRY_VERIFY(test::pointerReaches(none));
    QVERIFY(test::clickAsUser(none));
    QTRY_VERIFY(!sheet);
    // Choosing the marked entry closes the sheet with no write and no question, even though the
    // stored id is not empty.
    QCOMPARE(puts(), before);
    QVERIFY(!view_->findChild<QAbstractButton*>(QStringLiteral("confirmButton")));

    sheet = openSheet("chatFriendAdd");
    QVERIFY(sheet);
    QCOMPARE(marks(sheet), QList<int>{0});
    QVERIFY(finish(settings->updateFriendAddSetting(3)));
    // Value 3 belongs to choice_2. There is no wait here, so the open sheet must have followed by
    // the time the update has finished.
    QCOMPARE(marks(sheet), QList<int>{2});
    auto* forbidden = sheet->findChild<QAbstractButton*>(QStringLiteral("choice_2"));
    QVERIFY(forbidden->isEnabled());
    QTRY_VERIFY(test::pointerReaches(forbidden));
    QVERIFY(test::clickAsUser(forbidden));
    QTRY_VERIFY(!sheet);
    // The one extra write is the direct update to 3; the click on the entry it marked added none.
    QCOMPARE(puts(), before + 1);
  }

  // A default agent confirmed and a friend-request choice made far down the page leave it where the
  // user was, at the size the application opens at; the page carries no storage row (the Me page
  // has its own) and every row has its icon.
  void confirmingADefaultAgentKeepsThePlace() {
    router_->toNamed(QStringLiteral("/settings"));
    QTRY_VERIFY(settingsPage());
    auto* settings = registry_->find<settings::UserSettingsService>();
    QTRY_VERIFY(settings->hasLoadedValues() && !settings->isLoading());
    QVERIFY(finish(registry_->find<agents::AgentService>()->refreshAgents()));
    QCoreApplication::processEvents();
    QVERIFY(!settingsPage()->findChild<SettingsTile*>(QStringLiteral("settingsStorage")));
    // The object name is given as the message, so a failure says which row has no icon.
    for (auto* tile : settingsPage()->findChildren<SettingsTile*>())
      QVERIFY2(tile->findChild<QWidget*>(QStringLiteral("leadingIcon")),
               qPrintable(tile->objectName()));
    const auto row = [this] {
      return settingsPage()->findChild<SettingsTile*>(QStringLiteral("chatDefaultAgent"));
    };
    auto* scroll = settingsPage()->findChild<QScrollArea*>(QStringLiteral("accountSettingsScroll"));
    QVERIFY(scroll);
    // Until the new layout is in place the scroll range is still the old one, and the bottom
    // reached below would not be the final bottom.
    QTRY_VERIFY(scroll->widget()->height() >= scroll->widget()->sizeHint().height());
    for (int notch = 0; notch < 30 && scroll->verticalScrollBar()->value() <
                                          scroll->verticalScrollBar()->maximum();
         ++notch)
      QVERIFY(test::wheelAsUser(settingsPage(), -120));
    // The position that both changes below must keep; it has to be above 0, or a jump to the top
    // would go unnoticed.
    const int at = scroll->verticalScrollBar()->value();
    QVERIFY(at > 0);
    // Added only now, after the first layout has settled, so it acts on the rebuilds caused by the
    // two choices.
    new ScrollLayoutAhead(scroll->widget());
    QTRY_VERIFY(test::pointerReaches(row()));
    QVERIFY(test::clickAsUser(row()));
    QWidget* sheet = nullptr;
    QTRY_VERIFY((sheet = view_->findChild<QWidget*>(QStringLiteral("chatDefaultAgentSheet"))));
    QPointer<QWidget> openSheet = sheet;
    auto* choice = sheet->findChild<QAbstractButton*>(QStringLiteral("choice_1"));
    QVERIFY(choice);
    QTRY_VERIFY(test::pointerReaches(choice));
    QVERIFY(test::clickAsUser(choice));
    QAbstractButton* confirm = nullptr;
    QTRY_VERIFY((confirm = view_->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))));
    QTRY_VERIFY(test::pointerReaches(confirm));
    // The page must not pass through the top on its way back: a user sees that jump.
    QSignalSpy moved(scroll->verticalScrollBar(), &QScrollBar::valueChanged);
    QVERIFY(test::clickAsUser(confirm));
    QTRY_VERIFY(!settings->autoDelegateAgentId().isEmpty());
    QTRY_VERIFY(!openSheet && !settings->isSaving());
    QLabel* value = nullptr;
    // The row must show something other than "none", which means that it has been rebuilt with the
    // new agent.
    QTRY_VERIFY((value = row()->findChild<QLabel*>(QStringLiteral("rowValue"))) &&
                value->text() != i18n::tr(u"settings_chat_default_agent_none"));
    QTRY_VERIFY(!view_->findChild<QAbstractButton*>(QStringLiteral("confirmButton")));
    // Lets queued layout work run first, so a late move is seen by the comparisons that follow.
    QCoreApplication::processEvents();
    QCOMPARE(scroll->verticalScrollBar()->value(), at);
    // The position alone would match even after a jump and a return; the count of changes rules
    // that out.
    QCOMPARE(moved.count(), 0);
    QVERIFY(test::pointerReaches(row()));

    auto* friendAdd = settingsPage()->findChild<SettingsTile*>(QStringLiteral("chatFriendAdd"));
    QVERIFY(friendAdd && test::clickAsUser(friendAdd));
    QTRY_VERIFY((sheet = view_->findChild<QWidget*>(QStringLiteral("chatFriendAddSheet"))));
    openSheet = sheet;
    choice = sheet->findChild<QAbstractButton*>(QStringLiteral("choice_2"));
    QVERIFY(choice);
    QTRY_VERIFY(test::pointerReaches(choice));
    QVERIFY(test::clickAsUser(choice));
    // As the third entry, choice_2 stores the value 3.
    QTRY_VERIFY(!openSheet && !settings->isSaving() && settings->friendAddSetting() == 3);
    QCoreApplication::processEvents();
    QCOMPARE(scroll->verticalScrollBar()->value(), at);
    // The same spy is still counting, so 0 here covers both changes together.
    QCOMPARE(moved.count(), 0);
  }

  // The switch changes what the user's next fetch of "/users/features" sees; the open page adds
  // and drops the voice rows as the list changes.
  void theStandInsFeatureSwitchReachesTheOpenPage() {
    router_->toNamed(QStringLiteral("/settings"));
    QTRY_VERIFY(settingsPage());
    const auto rowShown = [this](const char* name) {
      return settingsPage()->findChild<SettingsTile*>(QLatin1String(name)) != nullptr;
    };
    QTRY_VERIFY(flags_->loaded());
    // The seeded user starts without the voice features, so the row's later arrival comes from the
    // switch.
    QVERIFY(!rowShown("chatVoiceDefaultAgent"));
    QVERIFY(dev_->service.setFeatures({"voice_delegate", "voice_brain"}, DevService::alice().id));
    // The switch changes only the service's answer; the application sees it when it fetches the
    // list again.
    flags_->refresh();
    // The lists are compared in order, so the names must arrive as they were set.
    QTRY_COMPARE(flags_->features(), (QStringList{"voice_delegate", "voice_brain"}));
    QTRY_VERIFY(rowShown("chatVoiceDefaultAgent"));
    // Checked without a wait: once the first voice row is there, the second must be there too.
    QVERIFY(rowShown("chatVoiceBrain"));
    // The signed-out list is its own.
    QVERIFY(dev_->service.setFeatures({"voice_call"}));
    // Alice's list is emptied while the signed-out one holds voice_call. A fetch that got the
    // wrong list would bring that name, and the wait for an empty list would fail.
    QVERIFY(dev_->service.setFeatures({}, DevService::alice().id));
    flags_->refresh();
    QTRY_VERIFY(flags_->features().isEmpty());
    QTRY_VERIFY(!rowShown("chatVoiceDefaultAgent"));
    // A user the service does not know is refused, and the refusal comes back as false.
    QVERIFY(!dev_->service.setFeatures({"x"}, QStringLiteral("no-such-user")));
  }
};

YORB_TEST(AccountSettingsFromMeTabTest)
#include "AccountSettingsFromMeTabTest.moc"
