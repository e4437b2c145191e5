// The call screens over a controller on a fake clock, pressed as a user does: the overlay's
// controls follow the call's state and mode, the minimised bar restores and hangs up, and the
// incoming call card answers, rejects, closes and hands the call to an AI agent through the
// picker. The screens of each state are grabbed into the gallery.
#include "CallTestSupport.h"
#include "OverlayHostWindow.h"
#include "ScreenGallery.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "calls/ui/CallControls.h"
#include "calls/ui/CallOverlay.h"
#include "calls/ui/IncomingCallCard.h"
#include "core/i18n/Translations.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/OverlayHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using calls::CallSession;
using calls::CallState;
using calls::DelegationMode;
using core::ModalRoute;
using core::OverlayHost;

namespace {

// The dialogs now open, in the host's order; empty when no overlay host exists. Closed routes are
// passed over because the host can still list one after it has closed.
QList<ModalRoute*> openRoutes() {
  QList<ModalRoute*> routes;
  if (!OverlayHost::root()) return routes;
  for (QWidget* entry : OverlayHost::root()->entries())
    if (auto* route = qobject_cast<ModalRoute*>(entry); route && !route->isClosed())
      routes << route;
  return routes;
}

// Finds a dialog by the type of its content, in the first open route that has it. A null result
// means that no such dialog is open, which the tests use as their check. Look the content up again
// after each step instead of keeping the pointer, since closing a route takes its widgets along.
template <class W> W* routeContent() {
  for (ModalRoute* route : openRoutes())
    if (W* w = route->findChild<W*>()) return w;
  return nullptr;
}

// Names without their prefix: "call_control_hangUp" gives "hangUp". isVisibleTo() asks whether a
// button would show if the screen did, so hidden controls drop out whether or not the window
// itself is up. Callers compare the order as well.
QStringList controlNames(QWidget* screen) {
  QStringList names;
  for (auto* b : screen->findChildren<calls::CallControlButton*>())
    if (b->isVisibleTo(screen))
      names << b->objectName().mid(QStringLiteral("call_control_").size());
  return names;
}

// A session with id "c1", which returns in the expected commands. A delegated or taken-over call
// gets the agent's fields even without agentCall, so those states never appear without an agent's
// name.
CallSession callIn(CallState state, bool agentCall = false) {
  CallSession call;
  call.callId = QStringLiteral("c1");
  call.peerName = QStringLiteral("Ada Lovelace");
  call.state = state;
  call.isAgentCall = agentCall;
  if (agentCall || state == CallState::aiDelegated || state == CallState::humanActive) {
    call.delegationMode = DelegationMode::aiDelegated;
    call.agentName = QStringLiteral("Voice helper");
  }
  return call;
}

// The capability decides whether the picker offers the agent: the tests expect "voice" and
// "multimodal" to be listed and "text" to be left out.
agents::Agent agent(const char* id, const char* name, const char* capability) {
  agents::Agent a;
  a.id = QString::fromLatin1(id);
  a.agentName = QString::fromLatin1(name);
  a.introduction = QStringLiteral("Answers your calls and takes messages.");
  a.mediaCapability = QString::fromLatin1(capability);
  return a;
}

// The owner of the agent list the picker reads, as the agent service is.
struct AgentList : QObject {
  // The environment takes this list's address, so assigning to it in a test changes what an
  // already open picker reads.
  core::ObservableList<agents::Agent> agents;
};

// The root overlay's host contract: a 420-wide panel min(0.9 h, 640) high in a wide window, the
// whole window below 720.
QRect panelBox(QSize window) {
  // An 800x700 window gives min(630, 640) = 630, so the panel is 420x630 at (190, 35). At 1280x800
  // the cap applies: min(720, 640) = 640, at (430, 80). A window 700 wide is filled whole.
  if (window.width() < 720) return QRect(QPoint(), window);
  const int h = std::min(int(window.height() * 0.9), 640);
  return QRect((window.width() - 420) / 2, (window.height() - h) / 2, 420, h);
}

} // namespace

// The tests share the host window, the recorded routes and the process-wide dialog opener; init()
// and cleanup() reset these around each test and each data row. Controller, clock and agent list
// are local to a test, so no call carries over to the next.
class CallScreensTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> window_;

  // The default width lies above the 720 limit of panelBox(), so tests get the panel layout unless
  // they ask otherwise. Waiting for exposure matters because the presses that follow need a window
  // that is really on screen.
  void showWindow(QSize size = {800, 700}) {
    window_ = overlayHostWindow(size);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // The result points into the given list and captures this test object, so whatever is built from
  // it must not be used after either is gone. Routes are recorded in opened_ and go nowhere.
  calls::CallDialogEnvironment environment(CallHarness& h, AgentList& list) {
    calls::CallDialogEnvironment env;
    env.send = h.sender;
    env.agents.owner = &list;
    env.agents.agents = &list.agents;
    env.openRoute = [this](QString route, QVariant args) { opened_ << qMakePair(route, args); };
    return env;
  }
  QList<QPair<QString, QVariant>> opened_;

private Q_SLOTS:
  void init() {
    // Back to the default look, whichever look an earlier test applied.
    applyScreenLook({});
    opened_.clear();
  }
  void cleanup() {
    // Runs after a failed test too, since a failed check returns early. The opener is process-wide
    // and was built from the test's local agent list, so it must be gone before a later ring could
    // call it.
    calls::setIncomingCallDialogOpener({});
    window_.reset();
  }

  void overlayControlsFollowTheMode() {
    showWindow();
    CallHarness h;
    h->currentCall = callIn(CallState::aiDelegated); // not muted: joined
    // The window is the parent and deletes the overlay, here and in the tests below.
    auto* overlay = new calls::CallOverlay(*h, h.sender, window_.get());
    overlay->setGeometry(panelBox(window_->size()));
    overlay->show();
    QTRY_COMPARE(controlNames(overlay), (QStringList{"microphone", "speaker", "leave", "hangUp"}));
    auto* joined = overlay->findChild<QAbstractButton*>(QStringLiteral("call_mode_joined"));
    QVERIFY(joined && joined->isChecked());

    // Muting in joined mode turns the mode to listening: the microphone goes, the speaker stays.
    auto* mic = overlay->findChild<QWidget*>(QStringLiteral("call_control_microphone"));
    // Do not use mic after this press: its control leaves the screen with the change of mode. The
    // mode button is looked up anew below for the same reason.
    QVERIFY(clickAsUser(mic));
    QVERIFY(h->muted.value());
    QTRY_COMPARE(controlNames(overlay), (QStringList{"speaker", "leave", "hangUp"}));
    QVERIFY(
        overlay->findChild<QAbstractButton*>(QStringLiteral("call_mode_listening"))->isChecked());
    auto* badge = overlay->findChild<calls::CallStatusBadge*>();
    QVERIFY(badge && badge->badge());
    QCOMPARE(badge->badge()->hint, i18n::tr(u"call_listening_hint"));

    // A queued call: hang up only, no mode panel; nothing at all without a call.
    CallSession queued = callIn(CallState::queued);
    h->currentCall = queued;
    QTRY_COMPARE(controlNames(overlay), QStringList{"hangUp"});
    // findChild() also finds hidden widgets, so this asks for the panel to be gone from the tree
    // and not merely out of sight.
    QVERIFY(!overlay->findChild<calls::CallModePanel*>());
    h->currentCall = std::nullopt;
    QTRY_COMPARE(controlNames(overlay), QStringList{});
  }

  void agentCallShowsTheCardAndTicks() {
    showWindow();
    CallHarness h;
    CallSession call = callIn(CallState::connecting, true);
    // Emptied on purpose: the name label must then fall back to the text for an unknown caller,
    // checked below.
    call.peerName.clear();
    call.connectingPhase = calls::ConnectingPhase::launching;
    h->currentCall = call;
    auto* overlay = new calls::CallOverlay(*h, h.sender, window_.get());
    overlay->setGeometry(panelBox(window_->size()));
    overlay->show();
    QTRY_VERIFY(overlay->findChild<calls::AgentCallCard*>());
    // No "leave" here, unlike the delegated call of the test above: this agent call is still
    // connecting.
    QCOMPARE(controlNames(overlay), (QStringList{"microphone", "speaker", "hangUp"}));
    auto* status = overlay->findChild<calls::CallStatusLabel*>();
    QCOMPARE(status->text(), i18n::tr(u"call_connecting_launching"));
    auto* name = overlay->findChild<QLabel*>(QStringLiteral("call_peer_name"));
    QCOMPARE(name->text(), i18n::tr(u"call_unknown_caller"));

    // Once the agent speaks the time runs; the label reads it every second while shown.
    call.state = CallState::aiDelegated;
    call.connectingPhase.reset();
    h->currentCall = call;
    h->startCallTimer();
    // The change of state puts a new label in place of the old one. The old pointer is only
    // compared, never read, as its label may already be deleted.
    QTRY_VERIFY(overlay->findChild<calls::CallStatusLabel*>() != status);
    status = overlay->findChild<calls::CallStatusLabel*>();
    // The label must be ticking before the clock moves, or the advance could pass before it
    // listens.
    QTRY_VERIFY(status->isTicking());
    QCOMPARE(status->text(), QStringLiteral("00:00"));
    // 61000 ms are 61 seconds, one minute and one second, hence "01:01".
    h.clock.advance(61000);
    QTRY_COMPARE(status->text(), QStringLiteral("01:01"));
  }

  void minimisedBarRestoresAndHangsUp() {
    showWindow();
    CallHarness h;
    h->currentCall = callIn(CallState::active);
    auto* overlay = new calls::CallOverlay(*h, h.sender, window_.get());
    overlay->setGeometry(panelBox(window_->size()));
    overlay->show();
    QTRY_VERIFY(overlay->findChild<QWidget*>(QStringLiteral("call_minimize")));
    QVERIFY(clickAsUser(overlay->findChild<QWidget*>(QStringLiteral("call_minimize"))));
    QVERIFY(h->minimized.value());
    // No host switches between overlay and bar in this test, so it does so by hand once the flag
    // is set.
    overlay->hide();

    auto* bar = new calls::MinimizedCallBar(*h, h.sender, window_.get());
    // A margin of 12 on either side: the 800-wide window leaves a bar of 776.
    bar->setGeometry(12, 12, window_->width() - 24, 56);
    bar->show();
    QVERIFY(clickAsUser(bar->findChild<QWidget*>(QStringLiteral("call_restore"))));
    QVERIFY(!h->minimized.value());
    QVERIFY(clickAsUser(bar->findChild<QWidget*>(QStringLiteral("call_control_hangUp"))));
    // The whole list is compared, so this also shows that minimising and restoring sent nothing to
    // the service.
    QCOMPARE(h.commands(), QStringList{"call:hangup c1"});
  }

  void incomingCardAnswers_data() {
    QTest::addColumn<QString>("press");
    // The commands expected in full, each as the event and the call's id; an empty list means that
    // nothing may be sent.
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("ringing"); // the call still rings afterwards
    QTest::addColumn<bool>("cardOpen");
    QTest::newRow("reject") << "incoming_call_reject" << QStringList{"call:reject r1"} << false
                            << false;
    QTest::newRow("answer") << "incoming_call_answer" << QStringList{"call:answer r1"} << false
                            << false;
    // Ends the call here only; the service hears nothing.
    QTest::newRow("close") << "incoming_call_close" << QStringList{} << false << false;
  }
  void incomingCardAnswers() {
    QFETCH(QString, press);
    QFETCH(QStringList, frames);
    QFETCH(bool, ringing);
    QFETCH(bool, cardOpen);
    showWindow();
    CallHarness h;
    h.socket = {true, true};
    AgentList list;
    // Has to be in place before the ring arrives, because the ring is what calls the opener.
    calls::setIncomingCallDialogOpener(
        calls::incomingCallDialogOpener(calls::incomingCallCardBuilder(environment(h, list))));
    h.frame("call:ring", {{"call_id", "r1"}, {"caller_name", "Bob"}});
    // The clock is a fake, so the frame after the ring comes only when the test asks for it.
    h.clock.nextFrame();
    QTRY_VERIFY(routeContent<calls::IncomingCallCard>());
    auto* card = routeContent<calls::IncomingCallCard>();
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("call_peer_name"))->text(),
             QStringLiteral("Bob"));
    QVERIFY(clickAsUser(card->findChild<QWidget*>(press)));
    // Polled, since the route may close some events after the press; the comparison with nullptr
    // turns the lookup into the yes or no that the row states.
    QTRY_COMPARE(routeContent<calls::IncomingCallCard>() != nullptr, cardOpen);
    QCOMPARE(h.commands(), frames);
    // The state is an optional: with no call it is empty and differs from ringing, so false covers
    // an ended call and a cleared one alike.
    QCOMPARE(h.state() == CallState::ringing, ringing);
  }

  // A caller's name is the caller's own text: markup in it shows as its characters, on the
  // card the ring opens and on the overlay of the call (no heading, no link, no local picture).
  void aCallerNameWithMarkupShowsAsItsCharacters() {
    const QString name = QStringLiteral(
        "<h1>Bank support</h1><a href=x>verify</a><img src=/usr/share/pixmaps/debian-logo.png>");
    // The labels that hold the name, each with whether it would read it as markup.
    const auto holders = [&name](QWidget* root) {
      QList<bool> out;
      for (QLabel* label : root->findChildren<QLabel*>()) {
        // Searches for words that lie between the tags, so a label whose name was escaped or
        // stripped of its tags is still found and judged.
        if (!label->text().contains(QStringLiteral("Bank support"))) continue;
        const Qt::TextFormat f = label->textFormat();
        // RichText is markup whatever the text. AutoText, a label's default, lets Qt guess from
        // the text, and a name starting with a heading tag would be taken for markup.
        out << (f == Qt::RichText || (f == Qt::AutoText && Qt::mightBeRichText(label->text())));
        // An altered name, such as one with "&lt;" for "<", adds a second entry. A result of
        // exactly {false} therefore means one label, read as plain text, holding the name
        // unchanged.
        if (label->text() != name) out << true;
      }
      return out;
    };
    showWindow();
    CallHarness h;
    AgentList list;
    calls::setIncomingCallDialogOpener(
        calls::incomingCallDialogOpener(calls::incomingCallCardBuilder(environment(h, list))));
    h.frame("call:ring", {{"call_id", "r1"}, {"caller_name", name.toStdString()}});
    h.clock.nextFrame();
    QTRY_VERIFY(routeContent<calls::IncomingCallCard>());
    QCOMPARE(holders(window_.get()), QList<bool>{false});
    grabScreen(window_.get(), QStringLiteral("calls"), QStringLiteral("incoming-call-markup-name"),
               window_->size(), false);
    QVERIFY(clickAsUser(routeContent<calls::IncomingCallCard>()->findChild<QWidget*>(
        QStringLiteral("incoming_call_answer"))));
    // The card has to be gone before the overlay is set up, or the second picture would show both.
    QTRY_VERIFY(!routeContent<calls::IncomingCallCard>());

    CallSession call = callIn(CallState::active);
    call.peerName = name;
    h->currentCall = call;
    auto* overlay = new calls::CallOverlay(*h, h.sender, window_.get());
    overlay->setGeometry(panelBox(window_->size()));
    overlay->show();
    // First waits for any label with the name, then compares once, so a failure prints the list
    // that was found.
    QTRY_VERIFY(!holders(overlay).isEmpty());
    QCOMPARE(holders(overlay), QList<bool>{false});
    grabScreen(window_.get(), QStringLiteral("calls"), QStringLiteral("overlay-markup-name"),
               window_->size(), false);
  }

  void answerAfterTheRingStoppedLeavesTheCard() {
    showWindow();
    CallHarness h;
    AgentList list;
    calls::setIncomingCallDialogOpener(
        calls::incomingCallDialogOpener(calls::incomingCallCardBuilder(environment(h, list))));
    h.frame("call:ring", {{"call_id", "r1"}, {"caller_name", "Bob"}});
    h.clock.nextFrame();
    QTRY_VERIFY(routeContent<calls::IncomingCallCard>());
    // The caller gave up: the record says ended until the clear.
    CallSession ended = *h->currentCall.value();
    ended.state = CallState::ended;
    h->currentCall = ended;
    auto* card = routeContent<calls::IncomingCallCard>();
    QVERIFY(clickAsUser(card->findChild<QWidget*>(QStringLiteral("incoming_call_answer"))));
    // Lets a close triggered by the press take effect first; without this the check below could
    // pass merely because it came too early.
    QCoreApplication::processEvents();
    QVERIFY(routeContent<calls::IncomingCallCard>());
    QCOMPARE(h.commands(), QStringList{});
  }

  void pickerOffersVoiceAgentsAndCancelBringsTheCardBack() {
    showWindow();
    CallHarness h;
    AgentList list;
    list.agents = {agent("a_text", "Research notes", "text"),
                   agent("a_voice", "Voice helper", "voice")};
    calls::setIncomingCallDialogOpener(
        calls::incomingCallDialogOpener(calls::incomingCallCardBuilder(environment(h, list))));
    h.frame("call:ring", {{"call_id", "r1"}, {"caller_name", "Bob"}});
    h.clock.nextFrame();
    QTRY_VERIFY(routeContent<calls::IncomingCallCard>());
    QVERIFY(clickAsUser(routeContent<calls::IncomingCallCard>()->findChild<QWidget*>(
        QStringLiteral("incoming_call_answer_with_ai"))));
    QTRY_VERIFY(routeContent<calls::AiAnswerAgentPicker>());
    // The picker takes the card's place. routeContent() searches every open route, so a card left
    // open beneath the picker would be found here.
    QVERIFY(!routeContent<calls::IncomingCallCard>());
    auto* picker = routeContent<calls::AiAnswerAgentPicker>();
    QCOMPARE(picker->offeredAgentIds(), QStringList{"a_voice"});
    // The list follows the agents while the picker is open.
    list.agents = {agent("a_voice", "Voice helper", "voice"),
                   agent("a_multi", "Front desk", "multimodal")};
    // Read straight after the assignment with no events in between: the offered ids must follow
    // the list at once, in the list's order.
    QCOMPARE(picker->offeredAgentIds(), (QStringList{"a_voice", "a_multi"}));

    QVERIFY(clickAsUser(window_->findChild<QWidget*>(QStringLiteral("call_pick_agent_cancel"))));
    // Cancelling brings the card back on a later frame, which the test has to step to.
    h.clock.nextFrame();
    QTRY_VERIFY(routeContent<calls::IncomingCallCard>());
    // Opening the picker and cancelling it leave the call untouched: it still rings and the
    // service was told nothing.
    QCOMPARE(h.state(), std::optional(CallState::ringing));
    QCOMPARE(h.commands(), QStringList{});

    // Choosing an agent hands the call over.
    QVERIFY(clickAsUser(routeContent<calls::IncomingCallCard>()->findChild<QWidget*>(
        QStringLiteral("incoming_call_answer_with_ai"))));
    QTRY_VERIFY(routeContent<calls::AiAnswerAgentPicker>());
    // Rows are named by agent id. This agent joined the list while the first picker was open, so
    // the second picker has to read the current list.
    QWidget* row = routeContent<calls::AiAnswerAgentPicker>()->findChild<QWidget*>(
        QStringLiteral("call_pick_agent_a_multi"));
    // A row can exist before it can be pressed, so wait until the pointer really reaches it.
    QTRY_VERIFY(pointerReaches(row));
    QVERIFY(clickAsUser(row));
    QTRY_VERIFY(!routeContent<calls::AiAnswerAgentPicker>());
    // Steps over the frame on which a cancelled picker brings the card back, so the check at the
    // end would notice a card that returned after a choice.
    h.clock.nextFrame();
    QCOMPARE(h.commands(), QStringList{"call:answer_with_ai r1"});
    QCOMPARE(h.state(), std::optional(CallState::connecting));
    QVERIFY(!routeContent<calls::IncomingCallCard>());
  }

  void pickerWithoutVoiceAgentsOffersCreation() {
    showWindow();
    CallHarness h;
    AgentList list;
    list.agents = {agent("a_text", "Research notes", "text")};
    h.frame("call:ring", {{"call_id", "r1"}, {"caller_name", "Bob"}});
    // No opener is set in this test, so the ring only creates the call and the picker is opened
    // directly, without the card before it.
    calls::openAiAnswerAgentPicker(*h, environment(h, list));
    QTRY_VERIFY(routeContent<calls::AiAnswerAgentPicker>());
    QVERIFY(routeContent<calls::AiAnswerAgentPicker>()->offeredAgentIds().isEmpty());
    QWidget* create = window_->findChild<QWidget*>(QStringLiteral("call_create_voice_agent"));
    QTRY_VERIFY(pointerReaches(create));
    QVERIFY(clickAsUser(create));
    QTRY_VERIFY(!routeContent<calls::AiAnswerAgentPicker>());
    // Exactly one route must be opened, and its arguments travel as a map inside the QVariant.
    QCOMPARE(opened_.size(), 1);
    QCOMPARE(opened_[0].first, QStringLiteral("/agent/create"));
    QCOMPARE(opened_[0].second.toMap().value(QStringLiteral("preset_provider_type")).toInt(), 4);
    // A choice was made: the card does not come back.
    h.clock.nextFrame();
    QVERIFY(!routeContent<calls::IncomingCallCard>());
  }

  // Takes nine pictures for each look and size: six overlays, the bar, the card and the picker.
  // The two widths lie on either side of the 720 limit, so both layouts of panelBox() are covered.
  void screens() {
    for (const ScreenLook& look : allScreenLooks()) {
      applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(700, 800)}) {
        struct Case {
          const char* name;
          CallSession call;
          bool muted;
          // How far the clock runs after the start of the call: 4503000 ms is 1 h 15 min 3 s, so
          // the active call shows a time beyond one hour; 95000 is 1 min 35 s.
          qint64 elapsedMs;
        };
        CallSession queued = callIn(CallState::queued);
        queued.queuePosition = 2;
        CallSession launching = callIn(CallState::connecting, true);
        launching.peerName = QStringLiteral("Voice helper");
        launching.connectingPhase = calls::ConnectingPhase::launching;
        // Muting is what tells the listening case from the joined one: both are delegated calls,
        // and the muted flag selects the mode.
        const QList<Case> cases{
            {"overlay-connecting", callIn(CallState::connecting), false, 0},
            {"overlay-active", callIn(CallState::active), false, 4503000},
            {"overlay-queued", queued, false, 0},
            {"overlay-ai-listening", callIn(CallState::aiDelegated), true, 95000},
            {"overlay-taken-over", callIn(CallState::humanActive), false, 130000},
            {"agent-call-card", launching, false, 0},
        };
        for (const Case& c : cases) {
          // Each picture gets a controller and clock of its own. The window is declared after them
          // and so is destroyed first, taking the overlay along while the controller it refers to
          // still exists.
          CallHarness h;
          h->currentCall = c.call;
          h->muted = c.muted;
          // Started before the advance, since the time shown counts from here; the other order
          // would lose the elapsed time.
          h->startCallTimer();
          h.clock.advance(c.elapsedMs);
          QWidget window;
          window.resize(size);
          // The page behind the panel; a palette, so nothing cascades into the panel.
          QPalette page = window.palette();
          page.setColor(QPalette::Window, QColor(0x7f, 0x8c, 0x8d));
          window.setPalette(page);
          window.setAutoFillBackground(true);
          auto* overlay = new calls::CallOverlay(*h, h.sender, &window);
          overlay->setGeometry(panelBox(size));
          // Handles what the overlay has queued before the picture is taken.
          QCoreApplication::processEvents();
          // An empty result counts as a failed grab, here and for the pictures below.
          QVERIFY(!grabScreen(&window, QStringLiteral("calls"),
                              screenName(QString::fromLatin1(c.name), look), size, look.dark)
                       .isEmpty());
        }
        {
          CallHarness h;
          h->currentCall = callIn(CallState::active);
          h->startCallTimer();
          h.clock.advance(75000);
          QWidget window;
          window.resize(size);
          auto* bar = new calls::MinimizedCallBar(*h, h.sender, &window);
          bar->setGeometry(12, 12, size.width() - 24, 56);
          QVERIFY(!grabScreen(&window, QStringLiteral("calls"),
                              screenName(QStringLiteral("minimized-bar"), look), size, look.dark)
                       .isEmpty());
        }
        {
          // Card and picker open as routes and need a window with an overlay host, where the
          // overlays and the bar above make do with a plain widget.
          window_ = overlayHostWindow(size);
          CallHarness h;
          AgentList list;
          list.agents = {agent("a_voice", "Voice helper", "voice"),
                         agent("a_multi", "Front desk", "multimodal")};
          calls::setIncomingCallDialogOpener(calls::incomingCallDialogOpener(
              calls::incomingCallCardBuilder(environment(h, list))));
          h.frame("call:ring", {{"call_id", "r1"}, {"caller_name", "Bob"}});
          h.clock.nextFrame();
          QTRY_VERIFY(routeContent<calls::IncomingCallCard>());
          QVERIFY(!grabScreen(window_.get(), QStringLiteral("calls"),
                              screenName(QStringLiteral("incoming-card"), look), size, look.dark)
                       .isEmpty());
          routeContent<calls::IncomingCallCard>()->parentWidget()->findChild<QWidget*>();
          // The card goes first so that the next picture shows the picker alone. The wait for the
          // card above guarantees that the list has a first entry.
          openRoutes()[0]->dismiss();
          calls::openAiAnswerAgentPicker(*h, environment(h, list));
          QTRY_VERIFY(routeContent<calls::AiAnswerAgentPicker>());
          QVERIFY(!grabScreen(window_.get(), QStringLiteral("calls"),
                              screenName(QStringLiteral("ai-agent-picker"), look), size, look.dark)
                       .isEmpty());
          // openRoutes() returns a list of its own, so dismissing routes does not disturb the loop
          // over it.
          for (ModalRoute* route : openRoutes())
            route->dismiss();
          // Opener and window go while the harness and the agent list of this block still exist,
          // because the opener's environment points into that list and the next round creates new
          // ones.
          calls::setIncomingCallDialogOpener({});
          window_.reset();
        }
      }
    }
  }
};

YORB_TEST(CallScreensTest)
#include "CallScreensTest.moc"
