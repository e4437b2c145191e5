// The system page through its window against the connector stand-in and the local service: the
// status tab's card and actions pressed as a user does (upgrade to the queued hint, refresh to
// the stopped state, the start with its spinner), the providers tab's active flag, and the gallery.
#include "ConnectorTestSupport.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "ToastCapture.h"
#include "UserPointer.h"

#include "connector/relay/GatewayRelayService.h"
#include "connector/ui/ConnectorInstallReport.h"
#include "connector/ui/ConnectorPanel.h"
#include "connector/ui/RelayGatewayPage.h"
#include "connector/ui/SystemPage.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/OverlayHost.h"
#include "settings/ui/InstancesSettingsPage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using namespace yorb::connector;
using Json = nlohmann::json;

namespace {

// The fake runner finds its answer by this text, and count() uses the same text to tell how often
// the command ran.
const QString kStart = QStringLiteral("yorb-connector start");
const QString kWhich = QStringLiteral("PATH yorb-connector");
const Json kOffer{{"upgrade", {{"available", true}, {"release", {{"version", "3.17.1"}}}}}};

// Puts the whole system page into a shown window, so that clicks and visibility are real. The
// controller and the service are borrowed: the tests keep them in the fixture members, which
// outlive each window made inside a test body.
struct PageWindow {
  QWidget window;
  SystemPage* page;
  PageWindow(ConnectorController* controller, GatewayRelayService* service,
             QSize size = {1280, 800}) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    SystemPage::Tabs tabs;
    tabs.controller = controller;
    // The pages of the other tabs come from factories that receive their parent from the page.
    // This one gets only the test run flag and leaves the other dependencies at their defaults.
    tabs.settingsPage = [](QWidget* parent) -> QWidget* {
      settings::InstancesSettingsController::Dependencies d;
      d.isTestRun = [] { return true; };
      return new settings::InstancesSettingsPage(d, parent);
    };
    tabs.providersPage = [controller, service](QWidget* parent) {
      return new RelayGatewayPage(service, controller, false, parent);
    };
    page = new SystemPage(std::move(tabs));
    // The layout hands the page to the window as its child, so the window's destructor deletes it
    // and the raw page pointer needs no delete.
    layout->addWidget(page);
    window.resize(size);
    window.show();
    core::OverlayHost::install(&window);
  }
  ConnectorPanel& panel() const { return *page->connectorPanel(); }
  // Gives the button only while it can be seen. Null means either that there is no such action or
  // that it is hidden, so one call serves to check that an action is offered and that it is not.
  QWidget* action(const QString& name) const {
    for (ConnectorActionButton* b : panel().actionButtons())
      if (b->objectName() == name && b->isVisible()) return b;
    return nullptr;
  }
};

} // namespace

// Each test gets its own connector fixture, signed-in service and relay service from init. cleanup
// takes them down in the reverse order, because the relay service is bound to the sign-in of env_
// and must go before it.
class SystemPageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<SignedInService> env_;
  std::unique_ptr<GatewayRelayService> service_;
  std::unique_ptr<ConnectorFixture> f_;

  ConnectorController& c() { return *f_->controller; }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ConnectorFixture>();
    QVERIFY2(f_->ready(), qPrintable(f_->standIn.errorString()));
    applyScreenLook({});
    env_ = std::make_unique<SignedInService>();
    QVERIFY(env_->ready());
    service_ = std::make_unique<GatewayRelayService>();
    service_->bindAuth(env_->binder());
  }
  void cleanup() {
    service_.reset();
    env_.reset();
    f_.reset();
  }

  // Running with an offer: the rows, then the update pressed turns into the queued hint; the
  // stand-in gone, the refresh shows the stopped state and its start, which spins while it runs.
  void statusTabAsAUserUsesIt() {
    // Has to exist before the update is pressed, as the toast is raised in answer to that click.
    ToastCapture toasts;
    QVERIFY(f_->bringUp(kOffer));
    PageWindow w(f_->controller.get(), service_.get());
    ConnectorPanel& panel = w.panel();
    QCOMPARE(panel.statusText()->text().toLower(), i18n::tr(u"system_status_running").toLower());
    const QList<ConnectorInfoRow> rows = panel.shownInfoRows();
    // While the connector runs there are five rows: the PID first, the installed version at index
    // 3 and the latest at index 4. Stopped, only the two versions are left, which is checked
    // further down.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[0], (ConnectorInfoRow{QStringLiteral("PID"), QString::number(c().pid.value())}));
    QCOMPARE(rows[3].value, QStringLiteral("3.16.2"));
    QCOMPARE(rows[4].value, QStringLiteral("3.17.1"));
    QVERIFY(panel.actionsCard()->isVisible());
    QWidget* update = w.action(QStringLiteral("systemUpgradeConnector"));
    QVERIFY(update);
    QCOMPARE(
        qobject_cast<QPushButton*>(update)->text(),
        i18n::tr(u"system_update_to", {{QStringLiteral("version"), QStringLiteral("3.17.1")}}));
    // A fresh window may still be laying itself out, so the test waits until the pointer can hit
    // the button before it clicks.
    QTRY_VERIFY(pointerReaches(update));
    QVERIFY(clickAsUser(update));
    // The hint may not exist yet when the polling begins, so the pointer is tested before its
    // visibility.
    QTRY_VERIFY_WITH_TIMEOUT(panel.queuedHint() && panel.queuedHint()->isVisible(), 5000);
    QVERIFY(!w.action(QStringLiteral("systemUpgradeConnector")));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"system_upgrade_queued_toast"));
    QCOMPARE(f_->standIn.state()["upgrades_queued"], Json(1));

    // The latest version unchanged after another refresh: the hint stays.
    f_->runner->answerExit(kWhich, 0, QStringLiteral("/usr/local/bin/yorb-connector\n"));
    QVERIFY(pointerReaches(panel.refreshButton()));
    QVERIFY(clickAsUser(panel.refreshButton()));
    // This refresh should change nothing on the page, so the test waits for the request to arrive
    // instead of for something to see.
    QTRY_VERIFY_WITH_TIMEOUT(f_->standIn.requests("/healthz").size() >= 2, 5000);
    QVERIFY(panel.queuedHint());

    // The watchdog restarts the connector it saw stop: that start and the user's are one.
    FakeProcessRunner::Answer slow;
    // Keeps the start unfinished until the test's timers are advanced, which leaves time to look
    // at the spinner. The answer is set before the kill because the watchdog may start the command
    // before the user does.
    slow.delayMs = 1000;
    f_->runner->answer(kStart, slow);
    f_->standIn.kill();
    QVERIFY(clickAsUser(panel.refreshButton()));
    QTRY_COMPARE_WITH_TIMEOUT(panel.statusText()->text(), i18n::tr(u"system_status_stopped"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(w.action(QStringLiteral("systemStartConnector")), 5000);
    QCOMPARE(panel.shownInfoRows().size(), 2); // installed and latest version

    QWidget* start = w.action(QStringLiteral("systemStartConnector"));
    QTRY_VERIFY(pointerReaches(start));
    QVERIFY(clickAsUser(start));
    // Checked right after the click with no wait: the button must lock at once, or a second press
    // could get through.
    QVERIFY(!start->isEnabled());
    auto* spinner = start->findChild<core::CircularProgressIndicator*>();
    QVERIFY(spinner && spinner->isVisible());
    QVERIFY(!panel.refreshButton()->isEnabled());
    // Covers both waits of a start, the 1000 ms the process takes and then the settle time.
    // Advancing by 1000 alone would leave the controller still settling.
    f_->timers.advance(1000 + ConnectorController::kStartSettleMs);
    // The stand-in is gone, so the start fails: the button is back.
    QTRY_VERIFY_WITH_TIMEOUT(panel.refreshButton()->isEnabled(), 5000);
    QVERIFY(start->isEnabled());
    // Both pointers date from before the run, so the card has to keep its button and only hide the
    // spinner when the start ends.
    QVERIFY(!spinner->isVisible());
    // The watchdog and the click both asked for a start, yet the command ran once.
    QCOMPARE(f_->runner->count(kStart), 1);
  }

  // Not installed: only the install, which asks the connector package of npm.
  void notInstalledOffersTheInstall() {
    f_->standIn.kill();
    // Two things make the state not installed: no health answer and a lookup that fails. The
    // refresh is finished before the window is built, so the page opens in that state.
    f_->runner->answerExit(kWhich, 1);
    QVERIFY(finish(c().refresh()));
    PageWindow w(f_->controller.get(), service_.get(), {700, 800});
    QCOMPARE(w.panel().statusText()->text(), i18n::tr(u"system_status_not_installed"));
    QVERIFY(w.panel().shownInfoRows().isEmpty());
    QWidget* install = w.action(QStringLiteral("systemInstallConnector"));
    QVERIFY(install);
    // Counts the hidden buttons too, which action() would pass over, so no other action is merely
    // out of sight.
    QCOMPARE(w.panel().actionButtons().size(), 1);
    f_->runner->answerExit(QStringLiteral("npm install -g yorb-connector"), 0);
    f_->runner->answerExit(kWhich, 0);
    QTRY_VERIFY(pointerReaches(install));
    QVERIFY(clickAsUser(install));
    QTRY_VERIFY_WITH_TIMEOUT(w.action(QStringLiteral("systemStartConnector")), 5000);
    QCOMPARE(f_->runner->count(QStringLiteral("npm install -g yorb-connector")), 1);
  }

  // npm cannot reach its registry: the spinner stops and the page says why and what npm printed,
  // until an install that works clears it.
  void aFailedInstallShowsItsReasonAndLog() {
    f_->standIn.kill();
    f_->runner->answerExit(kWhich, 1);
    QVERIFY(finish(c().refresh()));
    PageWindow w(f_->controller.get(), service_.get(), {700, 800});
    ConnectorInstallReport* report = w.panel().installReport();
    QVERIFY(report && !report->isVisible());
    const QString npm = QStringLiteral("npm install -g yorb-connector");
    // The 50000 ms pass on the test's timers only. The install stays in progress while the page is
    // checked and ends when the timers are advanced by the same amount.
    FakeProcessRunner::Answer offline;
    offline.exitCode = 1;
    offline.delayMs = 50000;
    offline.chunks = {QStringLiteral("npm ERR! code ENOTFOUND\n"),
                      QStringLiteral("npm ERR! network request to "
                                     "https://registry.npmjs.org/yorb-connector failed\n")};
    f_->runner->answer(npm, offline);
    QWidget* install = w.action(QStringLiteral("systemInstallConnector"));
    QTRY_VERIFY(pointerReaches(install));
    QVERIFY(clickAsUser(install));
    // While it runs the page shows what it runs.
    QTRY_VERIFY(report->isVisible());
    // The log opens with a line of its own for display, without the -g that the command given to
    // the runner has.
    QVERIFY(report->logView()->toPlainText().contains(u"npm install yorb-connector"));
    QVERIFY(!report->failureText()->isVisible());
    f_->timers.advance(offline.delayMs);
    QTRY_VERIFY_WITH_TIMEOUT(!w.panel().state().busy(), 5000);
    QVERIFY(report->isVisible());
    QVERIFY(report->failureText()->isVisible());
    QCOMPARE(report->failureText()->text(), i18n::tr(u"system_network_failed"));
    // As plain text, a reason containing angle brackets is shown as it is and not read as markup.
    QCOMPARE(report->failureText()->textFormat(), Qt::PlainText);
    QVERIFY(report->logView()->isVisible());
    QVERIFY(report->logView()->toPlainText().contains(u"npm ERR! code ENOTFOUND"));
    // This text comes from the second chunk and the one before from the first, so the log keeps
    // the output of the whole run.
    QVERIFY(report->logView()->toPlainText().contains(u"registry.npmjs.org/yorb-connector failed"));
    QCOMPARE(w.panel().statusText()->text(), i18n::tr(u"system_status_not_installed"));
    // Looked up afresh, since the actions may have changed during the run; the retry below presses
    // this button.
    install = w.action(QStringLiteral("systemInstallConnector"));
    QVERIFY(install && install->isEnabled());
    QVERIFY(!grabScreen(&w.window, QStringLiteral("connector"),
                        QStringLiteral("system_install_failed"), {700, 800}, false)
                 .isEmpty());

    // Another failure on the page (a start elsewhere) leaves the install's reason as it was.
    c().lastError = QStringLiteral("something else");
    QCOMPARE(report->failureText()->text(), i18n::tr(u"system_network_failed"));

    f_->runner->answerExit(npm, 0);
    f_->runner->answerExit(kWhich, 0);
    QVERIFY(clickAsUser(install));
    QTRY_VERIFY_WITH_TIMEOUT(w.action(QStringLiteral("systemStartConnector")), 5000);
    QVERIFY(!report->isVisible());
  }

  // The providers page is active exactly while its tab is selected.
  void providersTabIsActiveOnlyWhileSelected() {
    PageWindow w(f_->controller.get(), service_.get());
    RelayGatewayPage* providers = w.page->providersPage();
    QVERIFY(providers);
    QVERIFY(!providers->state().isActive());
    // In order: status, settings, providers. The clicks below confirm each index by the page it
    // brings up.
    const QList<RelayTabButton*> tabs = w.page->tabButtons();
    QCOMPARE(tabs.size(), 3);
    QVERIFY(clickAsUser(tabs[2]));
    QCOMPARE(w.page->selectedIndex(), 2);
    QVERIFY(providers->state().isActive());
    // Reaching a button inside the providers page shows that the page is really in front, not only
    // flagged as active.
    QTRY_VERIFY(pointerReaches(providers->tabButtons()[1]));
    QVERIFY(clickAsUser(tabs[2])); // the selected one again stays selected
    QVERIFY(tabs[2]->isChecked());
    QVERIFY(clickAsUser(tabs[1]));
    QVERIFY(!providers->state().isActive());
    QVERIFY(w.page->settingsPage()->isVisible());
    QVERIFY(clickAsUser(tabs[0]));
    QVERIFY(w.panel().isVisible());
  }

  // Takes pictures of the tabs in every look. A check fails only when a grab comes back empty; how
  // the picture looks is not judged here.
  void screens() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      {
        QVERIFY(f_->bringUp(
            Json{{"upgrade", {{"available", true}, {"release", {{"version", "3.17.1"}}}}},
                 {"agents", Json::array({Json{{"name", "claude-main"}}})}}));
        for (const int width : {1280, 700}) {
          PageWindow w(f_->controller.get(), service_.get(), {width, 800});
          QVERIFY(!grabScreen(&w.window, QStringLiteral("connector"),
                              screenName(QStringLiteral("system_status"), look), {width, 800},
                              look.dark)
                       .isEmpty());
          // The settings and providers tabs are taken at the wide size only; the status tab is
          // taken at both.
          if (width != 1280) continue;
          w.page->selectTab(SystemPage::kSettingsTab);
          QVERIFY(!grabScreen(&w.window, QStringLiteral("connector"),
                              screenName(QStringLiteral("system_settings"), look), {width, 800},
                              look.dark)
                       .isEmpty());
          w.page->selectTab(SystemPage::kProvidersTab);
          // Without this wait the picture could catch the providers page while it is still
          // loading.
          QTRY_VERIFY_WITH_TIMEOUT(!w.page->providersPage()->state().pageLoading(), 5000);
          QVERIFY(!grabScreen(&w.window, QStringLiteral("connector"),
                              screenName(QStringLiteral("system_providers"), look), {width, 800},
                              look.dark)
                       .isEmpty());
        }
      }
      {
        c().running = false; // as a failed health check leaves it, without the watchdog
        c().installed = true;
        PageWindow w(f_->controller.get(), service_.get(), {700, 800});
        QVERIFY(!grabScreen(&w.window, QStringLiteral("connector"),
                            screenName(QStringLiteral("system_status_stopped"), look), {700, 800},
                            look.dark)
                     .isEmpty());
        // Changed while the window is open, so the second picture also relies on the page
        // following the controller's properties.
        c().installed = false;
        QVERIFY(!grabScreen(&w.window, QStringLiteral("connector"),
                            screenName(QStringLiteral("system_status_not_installed"), look),
                            {700, 800}, look.dark)
                     .isEmpty());
      }
    }
    applyScreenLook({});
  }
};

// The Q_OBJECT class is defined in a source file and not in a header, so its moc code has to be
// included here, after the class.
YORB_TEST(SystemPageTest)
#include "SystemPageTest.moc"
