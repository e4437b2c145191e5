// The agent client install dialog as a user drives it: every phase pressed through from its
// buttons and grabbed for the gallery, and closing it while work runs.
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "ScriptedInstallSteps.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "connector/ui/AgentClientInstallDialog.h"
#include "core/ui/ModalRoute.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::connector;
using Phase = AgentClientInstallPhase;
using test::kNoNode;

// Clicks the install dialog through its phases in a host window, with scripted steps in place of
// the real check, install and probe. A press starts a piece of work that stays pending until
// `s_->step()` lets it finish, so a test can look at the dialog in between. What happened is read
// from the flow's phase, the visible texts, the recorded calls and the count of install callbacks.
// `init` makes the steps, a test may then script their answers, and only after that does `open`
// build the window and show the dialog.
class AgentClientInstallDialogTest : public QObject {
  Q_OBJECT
  std::unique_ptr<test::ScriptedInstallSteps> s_;
  std::unique_ptr<QWidget> window_;
  // Held so that a test can wait for the dialog to end; it is empty until `open` has run.
  std::optional<core::Task<void>> dialog_;
  int installed_ = 0;

  void open(QSize size = {1280, 800}) {
    window_ = test::overlayHostWindow(size);
    installed_ = 0;
    dialog_ = showAgentClientInstallDialog(window_.get(), s_->steps(), QStringLiteral("claude"),
                                           QStringLiteral("Claude"), [this] { ++installed_; });
    QVERIFY(view());
  }
  // Looked up afresh on each call, so it turns null once the dialog has closed. `phase` and
  // `shownButtons` use the result unchecked and need an open dialog.
  AgentClientInstallView* view() const {
    return window_ ? window_->findChild<AgentClientInstallView*>() : nullptr;
  }
  Phase phase() const { return view()->flow().phase.value(); }
  QPushButton* button(const char* name) const {
    return window_->findChild<QPushButton*>(QString::fromLatin1(name));
  }
  // A missing or invisible label gives a marker text, so a comparison fails with a readable
  // message and no null pointer is followed.
  QString shown(const char* name) const {
    auto* label = window_->findChild<QLabel*>(QString::fromLatin1(name));
    return label && label->isVisible() ? label->text() : QStringLiteral("<hidden>");
  }
  // Presses a shown button through the window.
  void press(const char* name) {
    QPushButton* b = button(name);
    QVERIFY2(b && b->isVisible(), name);
    // The button may not be reachable by the pointer at once, so this keeps trying while the event
    // loop turns.
    QTRY_VERIFY(test::pointerReaches(b));
    QVERIFY(test::clickAsUser(b));
  }
  // Searches below the view only, while `button` searches the whole window. The close button lies
  // outside the view, so it does not appear in these lists.
  QStringList shownButtons() const {
    QStringList names;
    for (QPushButton* b : view()->findChildren<QPushButton*>())
      if (b->isVisible()) names << b->text();
    return names;
  }
  void grab(const QString& name, QSize size, const test::ScreenLook& look) {
    QVERIFY(!test::grabScreen(window_.get(), QStringLiteral("connector"),
                              test::screenName(name, look), size, look.dark)
                 .isEmpty());
  }

private Q_SLOTS:
  void init() {
    test::applyScreenLook({});
    s_ = std::make_unique<test::ScriptedInstallSteps>();
  }
  // The order matters: the widgets go first, then the dialog's task, and last the steps that the
  // dialog was given. `screens` also calls this at the end of each round.
  void cleanup() {
    window_.reset();
    dialog_.reset();
    s_.reset();
  }

  void installsFromStartToDone() {
    open();
    QCOMPARE(shown("agentClientInstallTitle"), QStringLiteral("Install Claude"));
    QCOMPARE(shown("agentClientInstallMessage"), QStringLiteral("Ready to install the Claude CLI"));
    QCOMPARE(shownButtons(), QStringList{"Start install"});
    press("agentClientInstallStart");
    QCOMPARE(phase(), Phase::checking);
    QCOMPARE(shownButtons(), QStringList{"Cancel"});
    // The first step ends the check, the second the install and the third the probe.
    s_->step();
    QCOMPARE(shown("agentClientInstallMessage"), QStringLiteral("Installing Claude…"));
    QVERIFY(button("agentClientInstallCancel")->isVisible());
    s_->step();
    QCOMPARE(phase(), Phase::done);
    QCOMPARE(shownButtons(), QStringList{"Done"});
    // The dialog already shows done while the probe is pending; the callback is counted only once
    // the probe has ended.
    s_->step();
    QCOMPARE(installed_, 1);
    press("agentClientInstallDone");
    QVERIFY(test::finish(*dialog_));
    QVERIFY(!view());
  }

  void cancelDuringTheCheckReturnsToTheStart() {
    s_->checks = {kNoNode};
    open();
    press("agentClientInstallStart");
    press("agentClientInstallCancel");
    QCOMPARE(shown("agentClientInstallMessage"), QStringLiteral("Ready to install the Claude CLI"));
    // The cancelled check now delivers its "no node" answer. It must be ignored: the dialog stays
    // idle and does not move on to the prerequisite.
    s_->step();
    QCOMPARE(phase(), Phase::idle);
    QCOMPARE(shownButtons(), QStringList{"Start install"});
  }

  void missingPrerequisiteOffersItsCommand() {
    // Answers are used in order: the first check finds Node missing, and the one after the
    // prerequisite's install passes.
    s_->checks = {kNoNode, test::DependencyCheckResult::passed()};
    open();
    press("agentClientInstallStart");
    s_->step();
    QCOMPARE(shownButtons(), QStringList{"Install the prerequisite"});
    QVERIFY(window_->findChild<QWidget*>(QStringLiteral("agentClientInstallPrerequisite"))
                ->isVisible());
    press("agentClientInstallPrerequisites");
    QCOMPARE(phase(), Phase::installingPrereq);
    QCOMPARE(s_->calls.last(), QStringLiteral("run brew install node"));
    s_->step(); // installed; a fresh check follows
    s_->step();
    QCOMPARE(phase(), Phase::installing);
  }

  void aHintOnlyOffersACheckAgain() {
    // `std::nullopt` means there is no command to run, so the dialog can show only the hint and a
    // way to check again.
    s_->checks = {test::missing(QStringLiteral("未安装 Node.js"), std::nullopt,
                                QStringLiteral("请先安装 Homebrew，再安装 Node.js"))};
    open();
    press("agentClientInstallStart");
    s_->step();
    QCOMPARE(shownButtons(), QStringList{"Check again"});
    press("agentClientInstallRecheck");
    QCOMPARE(phase(), Phase::checking);
    // One check from the start button and one from the recheck; a call is recorded when it begins,
    // so the second counts while still pending.
    QCOMPARE(s_->calls.count(QStringLiteral("check claude")), 2);
  }

  void aFailedInstallOffersRetryAndCancel() {
    s_->installs = false;
    open();
    press("agentClientInstallStart");
    s_->step();
    s_->step();
    QCOMPARE(phase(), Phase::error);
    QCOMPARE(shownButtons(), (QStringList{"Cancel", "Retry"}));
    QCOMPARE(window_->findChild<QWidget*>(QStringLiteral("agentClientInstallError"))
                 ->findChild<QLabel*>()
                 ->text(),
             QStringLiteral("The install request failed"));
    press("agentClientInstallLeaveError");
    QCOMPARE(phase(), Phase::idle);
    press("agentClientInstallStart");
    s_->step();
    s_->step();
    // Retry begins with the check again and does not go straight to the install.
    press("agentClientInstallRetry");
    QCOMPARE(phase(), Phase::checking);
  }

  void closingWhileTheProbeRunsTellsNobody() {
    open();
    press("agentClientInstallStart");
    s_->step();
    // Two steps leave the probe pending, so the dialog is closed while that work still runs.
    s_->step();
    QCOMPARE(phase(), Phase::done);
    press("agentClientInstallClose");
    QVERIFY(test::finish(*dialog_));
    s_->step();
    QCOMPARE(installed_, 0);
    // Shows that the probe had really been started, so the zero above is not due to a probe that
    // never ran.
    QCOMPARE(s_->calls.last(), QStringLiteral("probe"));
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        s_ = std::make_unique<test::ScriptedInstallSteps>();
        // One answer for each picture on the way: a missing Node with a command, then a missing
        // Node with only a hint, then a pass that leads to the install.
        s_->checks = {kNoNode,
                      test::missing(QStringLiteral("未安装 Node.js，也未安装用于安装它的 Homebrew"),
                                    std::nullopt,
                                    QStringLiteral("请先安装 Homebrew，再安装 Node.js")),
                      test::DependencyCheckResult::passed()};
        s_->prerequisiteInstalls = true;
        s_->installs = false;
        s_->lastError =
            QStringLiteral("npm ERR! code E404 npm ERR! 404 Not Found - GET "
                           "https://registry.example/@anthropic-ai%2fclaude-code - Not found");
        open(size);
        grab(QStringLiteral("install_idle"), size, look);
        press("agentClientInstallStart");
        grab(QStringLiteral("install_checking"), size, look);
        s_->step();
        grab(QStringLiteral("install_prerequisite_command"), size, look);
        press("agentClientInstallPrerequisites");
        grab(QStringLiteral("install_prerequisite_running"), size, look);
        // This step ends the prerequisite's install; the next ends the check that follows it,
        // which brings up the hint.
        s_->step();
        s_->step();
        grab(QStringLiteral("install_prerequisite_hint"), size, look);
        press("agentClientInstallRecheck");
        s_->step();
        grab(QStringLiteral("install_installing"), size, look);
        s_->step();
        grab(QStringLiteral("install_failed"), size, look);
        // Set before the retry, so that the same dialog goes from the failed install to a finished
        // one. The retry takes two steps, check and install.
        s_->installs = true;
        press("agentClientInstallRetry");
        s_->step();
        s_->step();
        grab(QStringLiteral("install_done"), size, look);
        // Takes the dialog down before the next round replaces `s_`, whose steps it still uses.
        cleanup();
      }
    }
    // Puts the default look back, as the loop leaves the last one applied.
    test::applyScreenLook({});
  }
};

YORB_TEST(AgentClientInstallDialogTest)
#include "AgentClientInstallDialogTest.moc"
