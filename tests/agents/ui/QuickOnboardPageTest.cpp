// The quick onboarding page as a user meets it: the install types with the recommended one, a
// tile press that creates the agent and shows its task, the copy button, the type sheet that
// switches the type, the time-out banner with its keep-waiting button, the online card whose
// button opens the chat, and the screens of every step.
#include "FakeTimerSource.h"
#include "ScreenGallery.h"
#include "SignedInDevService.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "agents/AgentService.h"
#include "agents/QuickOnboardController.h"
#include "agents/ui/QuickOnboardPage.h"
#include "core/i18n/Translations.h"
#include "core/ui/OverlayHost.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using agents::QuickOnboardStep;

namespace {

// Finds widgets of the type sheet, which lies on the overlay and not inside the page, so onPage()
// cannot see it. Null means that no visible entry holds the name.
template <class T = QWidget> T* onOverlay(const QString& name) {
  core::OverlayHost* overlay = core::OverlayHost::root();
  if (!overlay) return nullptr;
  for (QWidget* entry : overlay->entries())
    if (entry->isVisible())
      if (T* found = entry->findChild<T*>(name)) return found;
  return nullptr;
}

} // namespace

// Service requests run in real time while the controller's timers run on clock_, so polls and the
// time-out come only when a test advances that clock. init() prepares the service, and open()
// builds the controller and page.
class QuickOnboardPageTest : public QObject {
  Q_OBJECT
private:
  std::unique_ptr<test::SignedInService> env_;
  std::unique_ptr<agents::AgentService> agents_;
  std::unique_ptr<agents::QuickOnboardController> c_;
  std::unique_ptr<QWidget> window_;
  agents::QuickOnboardPage* page_ = nullptr;
  // Shared by all controllers the fixture makes; open() passes its address, and each controller is
  // gone before the clock is.
  test::FakeTimerSource clock_;
  QStringList copied_;
  QStringList chats_;

  // Starts over with a new controller at the first step and returns false if the window or the
  // install options do not come. The old window goes before the old controller, which its page
  // refers to.
  bool open(QSize size = QSize(1280, 800)) {
    window_.reset();
    page_ = nullptr;
    c_ = std::make_unique<agents::QuickOnboardController>(agents_.get());
    // The clock and callbacks are set before onInit(), so nothing it starts can run without them.
    c_->timers = &clock_;
    c_->showToast = [](QString, bool) {};
    c_->copyTextToClipboard = [this](QString text) { copied_ << text; };
    c_->sendMessageToAgent = [](QString, QString, QString) -> core::Task<std::optional<QString>> {
      co_return QStringLiteral("s1");
    };
    // Keeps only the agent's id and answers at once with a fixed session, so no real chat is
    // needed.
    c_->ensurePrivateSession = [this](QString, QString id,
                                      qint64) -> core::Task<std::optional<QString>> {
      chats_ << id;
      co_return QStringLiteral("s1");
    };
    window_ = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    c_->onInit();
    page_ = new agents::QuickOnboardPage(*c_, window_.get());
    column->addWidget(page_);
    window_->resize(size);
    window_->show();
    core::OverlayHost::install(window_.get());
    if (!QTest::qWaitForWindowExposed(window_.get())) return false;
    // Real time, not clock_: the guides and options come from the service, and only a running
    // event loop lets them arrive.
    QElapsedTimer timer;
    timer.start();
    while ((c_->loadingGuides.value() || c_->installOptions.value().isEmpty()) &&
           timer.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Brings the page up to date with the loaded options at once, so the caller can look for tiles
    // right away.
    page_->rebuildNow();
    return !c_->installOptions.value().isEmpty();
  }
  // Runs pending events first so that a due rebuild is done. It goes through all matches because a
  // hidden widget may have the same name as the one on show.
  template <class T = QWidget> T* onPage(const QString& name) const {
    QCoreApplication::processEvents();
    for (T* w : page_->findChildren<T*>(name))
      if (w->isVisibleTo(page_)) return w;
    return nullptr;
  }
  // Scrolls the widget into view with 40 pixels to spare above and below; one outside the scroll
  // area is returned as it is.
  QWidget* shown(const QString& name) const {
    QWidget* w = onPage(name);
    if (!w) return nullptr;
    auto* scroll = page_->findChild<QScrollArea*>(QStringLiteral("quick-onboard-scroll"));
    if (scroll && scroll->isAncestorOf(w)) {
      scroll->ensureWidgetVisible(w, 0, 40);
      QCoreApplication::processEvents();
    }
    return w;
  }
  // Both loops share one limit of 5 seconds: a widget found after 3 seconds has 2 left to become
  // reachable. The lookup is repeated because the widget may not exist until the page has been
  // rebuilt.
  bool press(const QString& name) {
    QWidget* w = nullptr;
    QElapsedTimer timer;
    timer.start();
    while (!(w = shown(name)) && timer.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!w) return false;
    while (!test::pointerReaches(w) && timer.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return test::clickAsUser(w);
  }
  // Runs the fake clock until the controller gave up waiting.
  void waitOut() {
    // Call this only while the controller is waiting for the agent, as timedOut is what ends the
    // loop.
    while (!c_->timedOut.value()) {
      clock_.advance(10000);
      QElapsedTimer timer;
      timer.start();
      // A check started by the clock needs real time to get its answer. Letting it finish before
      // the next 10 seconds of fake time keeps the polls in order.
      while (c_->checking.value() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QCoreApplication::processEvents();
    }
  }

private Q_SLOTS:
  void init() {
    // With an empty table the texts come back as their keys, which is what the online hint is
    // compared with.
    i18n::setTranslationTable({});
    copied_.clear();
    chats_.clear();
    env_ = std::make_unique<test::SignedInService>();
    QVERIFY2(env_->ready(), qPrintable(env_->service.errorString()));
    agents_ = std::make_unique<agents::AgentService>();
    agents_->bindAuth(env_->binder());
  }
  // Goes from user to used: the page, its controller, the agent service, then the signed-in
  // service it is bound to.
  void cleanup() {
    window_.reset();
    page_ = nullptr;
    c_.reset();
    agents_.reset();
    env_.reset();
    test::applyScreenLook({});
  }

  // From the tile to the chat: the task is shown and copied, the sheet switches the type, the
  // time-out banner resumes, the connected agent shows the online card and its button opens
  // the chat.
  void fromTypeToChat() {
    QVERIFY(open());
    QVERIFY(onPage(QStringLiteral("quick-onboard-option-claude")));
    QCOMPARE(page_->findChildren<QWidget*>(QStringLiteral("quick-onboard-recommended")).size(), 1);
    // The recommended mark is only advice; no type counts as selected before a tile is pressed.
    QVERIFY(c_->selectedType.value().isEmpty());
    QVERIFY(press(QStringLiteral("quick-onboard-option-claude")));
    QTRY_COMPARE(c_->step.value(), QuickOnboardStep::install);
    QTRY_VERIFY(onPage(QStringLiteral("quick-onboard-task-preview")));
    // The type is part of the widget's name, so this also shows that the task is the one for the
    // pressed tile; the check after the switch works the same way.
    QVERIFY(onPage(QStringLiteral("quick-onboard-task-scroll-claude")));
    QVERIFY(press(QStringLiteral("quick-onboard-copy-task")));
    QTRY_COMPARE(copied_.size(), 1);
    QCOMPARE(copied_.first(), c_->installTask());

    QVERIFY(press(QStringLiteral("quick-onboard-switch-type")));
    QWidget* row = nullptr;
    QTRY_VERIFY((row = onOverlay(QStringLiteral("quick-onboard-type-option-other"))));
    // press() searches the page only, so the row on the overlay is waited for and clicked
    // directly.
    QTRY_VERIFY(test::pointerReaches(row));
    QVERIFY(test::clickAsUser(row));
    QTRY_COMPARE(c_->selectedType.value(), QStringLiteral("other"));
    QTRY_VERIFY(onPage(QStringLiteral("quick-onboard-task-scroll-other")));

    waitOut();
    QVERIFY(press(QStringLiteral("quick-onboard-resume-poll")));
    QTRY_VERIFY(!c_->timedOut.value());
    // The next poll has to be scheduled before the clock moves, since advancing it can only fire
    // timers that are already set.
    QTRY_VERIFY(c_->pollPending());
    // Makes the service report this agent as online; the page learns of it only through the next
    // poll.
    env_->service.request("POST",
                          QStringLiteral("/_control/agents/%1/online").arg(c_->agentId.value()));
    clock_.advance(4000);
    QTRY_COMPARE(c_->step.value(), QuickOnboardStep::online);
    QTRY_VERIFY(onPage(QStringLiteral("quick-onboard-online-card")));
    QTRY_COMPARE(onPage<QLabel>(QStringLiteral("quick-onboard-online-hint"))->text(),
                 QStringLiteral("ai_agent_quick_online_hint"));
    QVERIFY(press(QStringLiteral("quick-onboard-start-chat")));
    // Comparing the whole list checks both the agent and that the chat was asked for exactly once.
    QTRY_COMPARE(chats_, QStringList{c_->agentId.value()});
  }

  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        // Rebuilds before grabbing, so the picture shows the controller's present step and not one
        // still waiting to be drawn.
        const auto grab = [&](const char* name) {
          page_->rebuildNow();
          return !test::grabScreen(window_.get(), QStringLiteral("agents"),
                                   test::screenName(QLatin1String(name), look), size, look.dark)
                      .isEmpty();
        };
        QVERIFY(open(size));
        QVERIFY(grab("quick-onboard-types"));
        // Drives the controller directly, since the tile press is covered above, and finish()
        // waits for the task to end before the picture.
        QVERIFY(test::finish(c_->chooseType(QStringLiteral("codex"))));
        QVERIFY(grab("quick-onboard-install"));
        waitOut();
        QVERIFY(grab("quick-onboard-timeout"));
        env_->service.request(
            "POST", QStringLiteral("/_control/agents/%1/online").arg(c_->agentId.value()));
        // The agent is already online and the clock is not advanced here, so the online step has
        // to come from keepWaiting() itself.
        QVERIFY(test::finish(c_->keepWaiting()));
        QVERIFY(grab("quick-onboard-online"));
      }
    }
  }
};

YORB_TEST(QuickOnboardPageTest)
#include "QuickOnboardPageTest.moc"
