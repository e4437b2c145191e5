// The states behind the acting cards, on a fake clock with a fake bound action: the approval
// countdown and decisions, the question card's answers, url steps and expiry tick, the
// open-session card's directory and drafts, the automatic accept of a call card, the hand-shake
// with the chat's hold on a card field, and the store that keeps a state across rebuilt views.
#include "FakeTimerSource.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "cards/AgentPairingCardState.h"
#include "cards/AgentQuestionCardState.h"
#include "cards/AgentQuestionReply.h"
#include "cards/ChatCardStateStore.h"
#include "cards/ExecApprovalCardState.h"
#include "cards/OpenSessionCardState.h"
#include "cards/OpenSessionLink.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

#include <memory>

using namespace yorb;
using namespace yorb::cards;

namespace {

// Start of the fake wall clock, in milliseconds. Times in the tests are this plus what the fake
// timers have advanced, so no result hangs on the machine's clock.
constexpr qint64 kEpoch = 1766200000000;

using Result = ChatMessageCardActionResult;

// The action the host would bind: records each text and answers with `next`, after `delayMs` on
// the fake clock when set.
struct FakeAction {
  // Must be set before delayMs is used, since the delay dereferences it.
  test::FakeTimerSource* timers = nullptr;
  QStringList sent;
  Result next = Result::submitted();
  int delayMs = 0;

  // The text is recorded before the delay, so `sent` also counts actions whose answer is still to
  // come. The result is copied before it too: changing `next` meanwhile does not alter an answer
  // already under way.
  static core::Task<Result> run(FakeAction* self, QString value) {
    self->sent << value;
    const Result result = self->next;
    if (self->delayMs > 0) co_await core::delay(self->delayMs, *self->timers);
    co_return result;
  }
  // The closure holds a bare pointer to this object, which must stay in place as long as a state
  // may call it. The work is in a static function because a coroutine keeps its parameters in its
  // frame, but not the captures of a lambda that may be gone when it resumes.
  ChatCardState::BoundAction bound() {
    return [this](QString value) { return run(this, std::move(value)); };
  }
};

// The confirm dialog: records what it was asked and answers `answer`.
struct FakeConfirm {
  QList<ExecApprovalConfirmRequest> asked;
  bool answer = true;

  // Has no delay of its own, so a decision is through the dialog within the call that made it, and
  // tests can check the outcome on the next line.
  static core::Task<bool> run(FakeConfirm* self, ExecApprovalConfirmRequest request) {
    self->asked << request;
    co_return self->answer;
  }
  ExecApprovalCardState::Confirm bound() {
    return [this](ExecApprovalConfirmRequest r) { return run(this, std::move(r)); };
  }
};

// The chat's hold on a card field, as the calls it got.
struct FakeManagedInput {
  // One list for the four callbacks, so that a test can check their order, also between two
  // bindings; the id in front of each entry tells them apart.
  QStringList calls;
  // The callbacks write to this object, and a state may still call them when it ends, so a test
  // declares the fake before the state that uses it.
  ChatCardManagedInput binding(const QString& id) {
    ChatCardManagedInput in;
    in.id = id;
    in.registerAnchor = [this, id](const QString& key) { calls << id + " register " + key; };
    in.unregister = [this, id] { calls << id + " unregister"; };
    in.setRevealTarget = [this, id](const QString& key) { calls << id + " target " + key; };
    in.setFocused = [this, id](bool f) { calls << id + (f ? " focused" : " blurred"); };
    return in;
  }
};

// Has no expiry, so no countdown runs unless a test adds one. The decisions cover both paths:
// "allow" goes straight out, the other two ask first.
ChatExecApprovalCard approvalCard() {
  ChatExecApprovalCard card;
  card.approvalId = QStringLiteral("a1");
  card.command = QStringLiteral("git push");
  card.host = QStringLiteral("box");
  card.allowedDecisions = {QStringLiteral("allow"), QStringLiteral("allow-always"),
                           QStringLiteral("deny")};
  return card;
}

ChatExecStatusCard statusOf(const char* status) {
  ChatExecStatusCard s;
  s.status = QString::fromLatin1(status);
  s.approvalId = QStringLiteral("a1");
  return s;
}

// Answers are stored under the index, which need not match the position in the list; one test uses
// 7 for a sole question.
ChatAgentQuestion question(qint64 index, const char* header, QStringList options = {}) {
  ChatAgentQuestion q;
  q.index = index;
  q.header = QString::fromLatin1(header);
  q.prompt = q.header + u'?';
  q.options = std::move(options);
  return q;
}

ChatAgentQuestionCard questionCard(QList<ChatAgentQuestion> questions) {
  ChatAgentQuestionCard card;
  card.requestId = QStringLiteral("r1");
  card.questions = std::move(questions);
  return card;
}

// Carries no questions: such a card is finished by accepting or cancelling, not by filling in
// answers.
ChatAgentQuestionCard urlCard() {
  ChatAgentQuestionCard card;
  card.requestId = QStringLiteral("r2");
  card.mode = QStringLiteral("url");
  card.url = QStringLiteral("https://example.org/login");
  return card;
}

// The instance id is also the key of the typed draft, which outlives a state and is not cleared
// between tests. Tests therefore use different ids, or text typed in one could show up in another.
ChatAgentOpenSessionCard openCard(const char* instanceId) {
  ChatAgentOpenSessionCard card;
  card.cardInstanceId = QString::fromLatin1(instanceId);
  card.summaryText = QStringLiteral("Pick a folder");
  card.initialCwd = QStringLiteral("/srv");
  return card;
}

} // namespace

// The helpers build a state on the shared fakes and start it, as a view would. States are locals
// of a test, so they are gone before init() replaces the timers that their clocks point to.
class CardStatesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::FakeTimerSource> timers_;
  FakeAction action_;
  FakeConfirm confirm_;

  // The time and the timers come from the same fake source, so one advance() moves both and a
  // timer never fires at a time the clock does not show. The pointer is taken now: a state must
  // not outlive the source it was made with.
  CardStateClock clock() {
    test::FakeTimerSource* timers = timers_.get();
    return {[timers] { return kEpoch + timers->now(); }, timers};
  }
  qint64 now() const { return kEpoch + timers_->now(); }

  std::unique_ptr<ExecApprovalCardState> approval(ChatExecApprovalCard card,
                                                  bool alreadySubmitted = false) {
    auto state = std::make_unique<ExecApprovalCardState>(
        ExecApprovalCardState::Inputs{std::move(card), alreadySubmitted, action_.bound(),
                                      confirm_.bound()},
        clock());
    state->start();
    return state;
  }
  // Inputs for update(): the bindings stay the same, so a change in behaviour comes from the card
  // or the submitted flag.
  ExecApprovalCardState::Inputs approvalInputs(ChatExecApprovalCard card, bool submitted) {
    return {std::move(card), submitted, action_.bound(), confirm_.bound()};
  }
  // The last two inputs are the chat's hold on the field and the link opener. They are left empty
  // here; tests that need them build the state themselves.
  std::unique_ptr<AgentQuestionCardState> questionState(ChatAgentQuestionCard card) {
    auto state = std::make_unique<AgentQuestionCardState>(
        AgentQuestionCardState::Inputs{std::move(card), action_.bound(), std::nullopt, {}},
        clock());
    state->start();
    return state;
  }
  std::unique_ptr<OpenSessionCardState>
  openState(ChatAgentOpenSessionCard card,
            std::optional<ChatCardManagedInput> managed = std::nullopt) {
    auto state = std::make_unique<OpenSessionCardState>(
        OpenSessionCardState::Inputs{std::move(card), action_.bound(), std::move(managed), {}},
        clock());
    state->start();
    return state;
  }

private Q_SLOTS:
  void init() {
    // With an empty table a translated text comes back as its key, which is why the tests compare
    // messages with names such as common_done.
    i18n::setTranslationTable({});
    // The timers come first, as the new action takes their address. Assigning a new FakeAction
    // also clears the sent texts, the delay and the planned result of the previous test or row.
    timers_ = std::make_unique<test::FakeTimerSource>();
    action_ = FakeAction{timers_.get()};
    confirm_ = FakeConfirm{};
  }

  // ---- Exec approval

  void anApprovalCountsDownItsSecondsAndThenExpires() {
    ChatExecApprovalCard card = approvalCard();
    card.expiresInSeconds = 5;
    // Answered before: busy until the time is up.
    const auto state = approval(card, true);
    // Read once before the clock moves, then after each of five seconds, which gives six values
    // from 5 down to 0.
    QList<qint64> seen{*state->remainingSeconds()};
    QVERIFY(state->busy());
    QVERIFY(!state->isExpired());
    for (int i = 0; i < 5; ++i) {
      timers_->advance(1000);
      seen << *state->remainingSeconds();
    }
    QCOMPARE(seen, (QList<qint64>{5, 4, 3, 2, 1, 0}));
    QVERIFY(state->isExpired());
    QVERIFY(!state->busy());
    QVERIFY(!state->isCountingDown());
    // At zero the countdown has to remove its timer too, or it would go on waking an expired card.
    QCOMPARE(timers_->pending(), std::size_t(0));
  }

  void anExpiryTimeIsCountedFromTheClock() {
    ChatExecApprovalCard card = approvalCard();
    // Seconds are rounded up: 1500 ms show as 2, and the 500 ms left after one second as 1. So 0
    // appears only once the time is really over.
    card.expiresAtMs = now() + 1500;
    const auto state = approval(card);
    QCOMPARE(state->remainingSeconds(), std::optional<qint64>(2));
    timers_->advance(1000); // 500 ms left
    QCOMPARE(state->remainingSeconds(), std::optional<qint64>(1));
    timers_->advance(1000);
    QCOMPARE(state->remainingSeconds(), std::optional<qint64>(0));
    QVERIFY(state->isExpired());
    QVERIFY(!state->isCountingDown());
    // Already past when shown: 0 at once, no countdown.
    card.expiresAtMs = now() - 10;
    const auto late = approval(card);
    QCOMPARE(late->remainingSeconds(), std::optional<qint64>(0));
    QVERIFY(!late->isCountingDown());
    QVERIFY(late->isExpired());
  }

  // The column "resolution" picks the field that gets the status: resolvedStatus if true,
  // liveStatus if false. The "running" row shows that a live status stops the countdown as well,
  // without making the card expired.
  void anAttachedStatusStopsTheCountdownAndTheBusyFlag_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("resolution");
    QTest::addColumn<bool>("expired");
    QTest::newRow("resolved") << "resolved-deny" << true << false;
    QTest::newRow("expired") << "approval-expired" << true << true;
    QTest::newRow("unavailable") << "approval-unavailable" << true << true;
    QTest::newRow("running") << "running" << false << false;
  }
  void anAttachedStatusStopsTheCountdownAndTheBusyFlag() {
    QFETCH(QString, status);
    QFETCH(bool, resolution);
    ChatExecApprovalCard card = approvalCard();
    card.expiresInSeconds = 30;
    const auto state = approval(card, true);
    QVERIFY(state->isCountingDown());
    timers_->advance(3000);
    QCOMPARE(state->remainingSeconds(), std::optional<qint64>(27));
    // The list attaches the agent's status to the card: a changed card, counted anew.
    (resolution ? card.resolvedStatus : card.liveStatus) = statusOf(qPrintable(status));
    // The flag is still true here, so it is the attached status that ends the busy state.
    state->update(approvalInputs(card, true));
    QVERIFY(!state->isCountingDown());
    QVERIFY(!state->busy());
    QTEST(state->isExpired(), "expired");
    timers_->advance(60000);
    // Not the 27 from before: the changed card starts again at its full 30, and as no countdown
    // runs, a minute later it still says 30.
    QCOMPARE(state->remainingSeconds(), std::optional<qint64>(30));
    // An expired or unavailable approval takes no decision, also where this chat has not
    // answered it.
    state->update(approvalInputs(card, false));
    // "allow" needs no dialog, so the number of sent texts shows directly whether the state
    // refused the tap.
    state->chooseDecision(QStringLiteral("allow"));
    QFETCH(bool, expired);
    QCOMPARE(action_.sent.size(), expired ? 0 : 1);
  }

  void aDecisionAsksFirstWhenItDeniesOrAllowsForGood_data() {
    QTest::addColumn<QString>("decision");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("destructive");
    QTest::addColumn<bool>("sent");
    QTest::newRow("deny dismissed")
        << "deny" << false << "chat_message_card_exec_approval_confirm_deny_title" << true << false;
    QTest::newRow("deny confirmed")
        << "deny" << true << "chat_message_card_exec_approval_confirm_deny_title" << true << true;
    QTest::newRow("allow-always confirmed")
        << "allow-always" << true << "chat_message_card_exec_approval_confirm_allow_always_title"
        << false << true;
    QTest::newRow("allow-always dismissed")
        << "allow-always" << false << "chat_message_card_exec_approval_confirm_allow_always_title"
        << false << false;
    // The dialog would say no here, yet the decision is sent: it is never asked. The empty title
    // marks that case for the test.
    QTest::newRow("allow") << "allow" << false << "" << false << true;
  }
  void aDecisionAsksFirstWhenItDeniesOrAllowsForGood() {
    QFETCH(QString, decision);
    QFETCH(QString, title);
    QFETCH(bool, sent);
    QFETCH(bool, confirmed);
    confirm_.answer = confirmed;
    const auto state = approval(approvalCard());
    state->chooseDecision(decision);
    QCOMPARE(confirm_.asked.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
      const ExecApprovalConfirmRequest& asked = confirm_.asked.first();
      QCOMPARE(asked.title, title);
      QTEST(asked.destructive, "destructive");
      QCOMPARE(asked.confirmText,
               QStringLiteral("chat_message_card_exec_approval_confirm_continue"));
      QCOMPARE(asked.cancelText, QStringLiteral("chat_message_card_exec_approval_confirm_cancel"));
    }
    QCOMPARE(action_.sent, sent ? QStringList{decision} : QStringList{});
    // After a dismissed dialog the card is free again, so the user can choose something else.
    QCOMPARE(state->busy(), sent);
  }

  void theOutcomeOfADecision_data() {
    QTest::addColumn<Result>("result");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("error");
    QTest::newRow("submitted") << Result::submitted() << true << "";
    // An ignored result holds an approval busy just as a submitted one does. The open-session card
    // treats it differently and becomes free without an error.
    QTest::newRow("ignored") << Result::ignored() << true << "";
    QTest::newRow("failed quietly")
        << Result::failed() << false << "chat_message_card_exec_approval_submit_failed";
    // A text that comes with the failure is shown in place of the general message.
    QTest::newRow("failed with a text") << Result::failed("Offline") << false << "Offline";
  }
  void theOutcomeOfADecision() {
    QFETCH(Result, result);
    action_.next = result;
    const auto state = approval(approvalCard());
    state->chooseDecision(QStringLiteral("allow"));
    QTEST(state->busy(), "busy");
    QTEST(state->errorText(), "error");
    // A busy card takes no second tap.
    state->chooseDecision(QStringLiteral("allow"));
    QFETCH(bool, busy);
    // After a failure the card is free, so the second tap goes out and makes two; a busy card
    // swallows it and the count stays at one.
    QCOMPARE(action_.sent.size(), busy ? 1 : 2);
    if (!busy) return;
    // It stays busy until the already-submitted flag changes...
    state->update(approvalInputs(approvalCard(), true));
    QVERIFY(state->busy());
    // The flag went from false to true and back. The first change leaves the card busy, since true
    // means that this chat has answered; only the return to false frees it.
    state->update(approvalInputs(approvalCard(), false));
    QVERIFY(!state->busy());
    // ...or the card comes back with its resolution.
    state->chooseDecision(QStringLiteral("allow"));
    QVERIFY(state->busy());
    ChatExecApprovalCard resolved = approvalCard();
    resolved.resolvedStatus = statusOf("resolved-allow-once");
    // The submitted flag is true in this update, so the resolution alone must be what ends the
    // busy state.
    state->update(approvalInputs(resolved, true));
    QVERIFY(!state->busy());
  }

  void aResultAfterTheViewLeftChangesNothing() {
    action_.delayMs = 200;
    action_.next = Result::failed("late");
    auto state = approval(approvalCard());
    state->chooseDecision(QStringLiteral("allow"));
    QVERIFY(state->busy());
    // The action still has 200 ms to go, so its failure arrives after the state has ended.
    state->end();
    timers_->advance(1000);
    QVERIFY(state->errorText().isEmpty());
    // Still busy, because a late result touches nothing at all: neither the error text nor the
    // flag it would otherwise clear.
    QVERIFY(state->busy());
    // A state destroyed with its action in flight: the answer finds nothing to change.
    auto gone = approval(approvalCard());
    gone->chooseDecision(QStringLiteral("allow"));
    gone.reset();
    timers_->advance(1000);
    // One text for each of the two states. Both were recorded before the view left, so ending a
    // state does not take back what was sent.
    QCOMPARE(action_.sent.size(), 2);
  }

  // ---- Agent question

  void formAnswersNeedEveryQuestion() {
    // Two questions, so the reply is a map with an entry for each and the summary names the
    // headers. The blanks around the first answer are there to be trimmed: " a " ends up as "H1:
    // a".
    const auto state = questionState(questionCard({question(1, "H1"), question(2, "H2")}));
    state->setAnswer(1, QStringLiteral(" a "));
    state->submitAnswers();
    QCOMPARE(state->errorText(), QStringLiteral("chat_message_card_agent_question_submit_invalid"));
    // An incomplete form sends nothing, not even the answer that is there.
    QVERIFY(action_.sent.isEmpty());
    state->setAnswer(2, QStringLiteral("b"));
    state->submitAnswers();
    QCOMPARE(action_.sent.size(), 1);
    const auto reply = AgentQuestionReply::parse(action_.sent.first());
    QVERIFY2(reply, qPrintable(action_.sent.first()));
    QCOMPARE(reply->requestId, QStringLiteral("r1"));
    QCOMPARE(reply->entries.size(), 2);
    QVERIFY(state->submittedLocally());
    QVERIFY(state->errorText().isEmpty());
    QCOMPARE(state->localSubmission()->answer, QStringLiteral("H1: a\nH2: b"));
    QVERIFY(state->localSubmission()->acceptText.isEmpty());
  }

  void aQuickReplyFillsTheFirstQuestion() {
    const auto state = questionState(questionCard({question(7, "Branch", {"main", "dev"})}));
    // A quick reply has to be one of the question's options; other text is refused before the
    // action is called.
    state->submitQuickReply(QStringLiteral("zzz"));
    QCOMPARE(state->errorText(), QStringLiteral("chat_message_card_agent_question_submit_invalid"));
    QVERIFY(action_.sent.isEmpty());
    state->submitQuickReply(QStringLiteral("dev"));
    QCOMPARE(state->answer(7), QStringLiteral("dev"));
    QCOMPARE(state->selectedOptions(7), QStringList{"dev"});
    QCOMPARE(action_.sent.size(), 1);
    // With one question the reply is a single value rather than a map, and the local summary is
    // that value without a header.
    QCOMPARE(AgentQuestionReply::parse(action_.sent.first())->value, QStringLiteral("dev"));
    QCOMPARE(state->localSubmission()->answer, QStringLiteral("dev"));
    // A failed send can be tried again; its message shows.
    const auto again = questionState(questionCard({question(7, "Branch", {"main", "dev"})}));
    action_.next = Result::failed();
    again->submitQuickReply(QStringLiteral("main"));
    QCOMPARE(again->errorText(), QStringLiteral("chat_message_card_agent_question_submit_failed"));
    QVERIFY(!again->submitting());
    QVERIFY(!again->submittedLocally());
  }

  void aWebStepEndsAlsoOnAnExpiredCard_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("action");
    QTest::newRow("accept") << true << "accept";
    QTest::newRow("cancel") << false << "cancel";
  }
  void aWebStepEndsAlsoOnAnExpiredCard() {
    QFETCH(bool, accept);
    ChatAgentQuestionCard card = urlCard();
    // One millisecond past its time, which is enough to lock the card. The step on the web page
    // may be done by then, so accept and cancel must still get through.
    card.expiresAt = now() - 1;
    const auto state = questionState(card);
    QVERIFY(state->isLocked());
    accept ? state->acceptUrl() : state->cancelUrl();
    QCOMPARE(action_.sent.size(), 1);
    QTEST(AgentQuestionReply::parse(action_.sent.first())->action, "action");
    const AgentQuestionAnswerSummary local = *state->localSubmission();
    // Exactly one of the two texts is set, so the card can tell which way the step ended.
    QCOMPARE(local.acceptText, accept ? QStringLiteral("common_done") : QString());
    QCOMPARE(local.cancelText, accept ? QString() : QStringLiteral("common_cancel"));
    // A form card has no web step.
    const auto form = questionState(questionCard({question(1, "H1")}));
    form->acceptUrl();
    QCOMPARE(form->errorText(), QStringLiteral("chat_message_card_agent_question_submit_invalid"));
    // The count is still that of the url card: the refused call on the form has sent nothing.
    QCOMPARE(action_.sent.size(), 1);
  }

  void aRunningSubmitBlocksTheWebStep() {
    action_.delayMs = 100;
    const auto state = questionState(urlCard());
    state->acceptUrl();
    // The second call is dropped, not queued: the count stays at one and the accept decides the
    // outcome.
    state->cancelUrl();
    QCOMPARE(action_.sent.size(), 1);
    timers_->advance(100);
    QVERIFY(!state->submitting());
    QVERIFY(state->submittedLocally());
  }

  void theExpiryTickRunsOnlyUntilTheCardExpires() {
    const auto none = questionState(questionCard({question(1, "H1")}));
    QVERIFY(!none->isCountdownRunning());
    // A card without an expiry must not leave a timer behind, or each question in a long chat
    // would wake up every second for nothing.
    QCOMPARE(timers_->pending(), std::size_t(0));

    ChatAgentQuestionCard card = questionCard({question(1, "H1")});
    card.expiresAt = now() + 2500;
    const auto state = questionState(card);
    // Set up after the start, so that it counts only the ticks and no change signalled while
    // starting.
    QSignalSpy ticks(state.get(), &ChatCardState::changed);
    QVERIFY(state->isCountdownRunning());
    // The expiry is at 2500 ms and the tick comes every 1000. Those at 1000 and 2000 find the card
    // still open; the one at 3000 is the first past the time, signals once more and stops the
    // timer.
    timers_->advance(2000);
    QCOMPARE(ticks.size(), 2);
    QVERIFY(state->isCountdownRunning());
    timers_->advance(1000); // the first tick past the time
    QCOMPARE(ticks.size(), 3);
    QVERIFY(!state->isCountdownRunning());
    QVERIFY(state->values().isExpired);
    timers_->advance(5000);
    QCOMPARE(ticks.size(), 3);

    // An answer the chat shows ends the tick too.
    card.expiresAt = now() + 60000;
    const auto answered = questionState(card);
    QVERIFY(answered->isCountdownRunning());
    card.submittedAnswer = QStringLiteral("a");
    // The card has a minute left, so only the submitted answer can have ended the tick.
    answered->update({card, action_.bound(), std::nullopt, {}});
    QVERIFY(!answered->isCountdownRunning());
  }

  void changedQuestionsKeepTheSurvivingAnswers() {
    const auto state = questionState(questionCard({question(1, "H1"), question(2, "H2")}));
    state->setAnswer(1, QStringLiteral("one"));
    state->setAnswer(2, QStringLiteral("two"));
    state->submitAnswers();
    QVERIFY(state->submittedLocally());
    // Question 1 goes, 2 stays and 3 is new. Answers follow the index, so "two" survives although
    // its question is now first in the list, and the form counts as not submitted because question
    // 3 was never answered.
    state->update(
        {questionCard({question(2, "H2"), question(3, "H3")}), action_.bound(), std::nullopt, {}});
    QCOMPARE(state->inputIndexes(), (QList<qint64>{2, 3}));
    QCOMPARE(state->answer(2), QStringLiteral("two"));
    QVERIFY(state->answer(3).isEmpty());
    QVERIFY(!state->submittedLocally());
    QVERIFY(!state->localSubmission());
    QVERIFY(state->errorText().isEmpty());
    // The same questions again keep the state as it is.
    state->submitAnswers();
    QCOMPARE(state->errorText(), QStringLiteral("chat_message_card_agent_question_submit_invalid"));
    state->update(
        {questionCard({question(2, "H2"), question(3, "H3")}), action_.bound(), std::nullopt, {}});
    // The error came from the empty answer to question 3. An update with equal questions must not
    // clear it, or any rebuild of the list would wipe the message before it is read.
    QCOMPARE(state->errorText(), QStringLiteral("chat_message_card_agent_question_submit_invalid"));
  }

  void aPageThatDidNotOpenSaysSo() {
    bool opened = true;
    QStringList asked;
    // The outer lambda is no coroutine: it notes the address and hands `opened` by value to an
    // inner one without captures. So the task refers to no local variable and later changes do not
    // affect it.
    AgentQuestionCardState::OpenLink open = [&](QString url) -> core::Task<bool> {
      asked << url;
      return [](bool ok) -> core::Task<bool> { co_return ok; }(opened);
    };
    ChatAgentQuestionCard card = urlCard();
    card.url = QStringLiteral("  https://example.org/login ");
    AgentQuestionCardState state({card, action_.bound(), std::nullopt, open}, clock());
    state.start();
    state.openUrl();
    // The card's address has blanks around it; the opener gets it trimmed.
    QCOMPARE(asked, QStringList{"https://example.org/login"});
    QVERIFY(state.errorText().isEmpty());
    opened = false;
    state.openUrl();
    QCOMPARE(state.errorText(), QStringLiteral("chat_message_card_agent_question_open_url_failed"));
    // Opening the page is not an answer. A reply goes out only on accept or cancel.
    QVERIFY(action_.sent.isEmpty());
  }

  // ---- Open session

  void aDirectoryOfSpacesIsRefused() {
    const auto state = openState(openCard("c-spaces"));
    QCOMPARE(state->directory(), QStringLiteral("/srv"));
    // The trimmed text is empty and so refused; the state does not fall back to the "/srv" it
    // started with.
    state->setDirectory(QStringLiteral("   "));
    state->submitDirectory();
    QCOMPARE(state->errorText(),
             QStringLiteral("chat_message_card_agent_open_session_submit_invalid"));
    QVERIFY(action_.sent.isEmpty());
  }

  void aSubmittedDirectoryClearsItsDraft() {
    const auto state = openState(openCard("c-ok"));
    state->setDirectory(QStringLiteral(" /srv/app "));
    // The draft is written while typing, before any submit, and already trimmed.
    QCOMPARE(openSessionDraft(u"c-ok"), std::optional<QString>("/srv/app"));
    state->submitDirectory();
    QCOMPARE(action_.sent.size(), 1);
    const auto link = OpenSessionLink::parse(action_.sent.first());
    QVERIFY(link);
    QCOMPARE(link->cwd, QStringLiteral("/srv/app"));
    QCOMPARE(link->cardInstanceId, QStringLiteral("c-ok"));
    QVERIFY(state->submitted());
    QCOMPARE(state->localSubmittedPath(), QStringLiteral("/srv/app"));
    // If the draft stayed, a rebuilt view would offer the submitted path as unsent text.
    QVERIFY(!openSessionDraft(u"c-ok"));
    // A view made anew starts from the card again.
    const auto next = openState(openCard("c-ok"));
    QCOMPARE(next->directory(), QStringLiteral("/srv"));
  }

  void aFailedSubmitShowsItsText_data() {
    QTest::addColumn<Result>("result");
    QTest::addColumn<QString>("error");
    QTest::newRow("quiet") << Result::failed()
                           << "chat_message_card_agent_open_session_submit_failed";
    QTest::newRow("with a text") << Result::failed("No agent host") << "No agent host";
    QTest::newRow("ignored") << Result::ignored() << "";
  }
  void aFailedSubmitShowsItsText() {
    QFETCH(Result, result);
    action_.next = result;
    const auto state = openState(openCard("c-fail"));
    // Nothing is typed, so this sends the card's own proposal, and no draft is left for the next
    // row, which uses the same id.
    state->submitDirectory();
    QTEST(state->errorText(), "error");
    QVERIFY(!state->submitting());
    QVERIFY(!state->submitted());
  }

  void aTypedDraftComesBackInANewView() {
    auto first = openState(openCard("c-draft"));
    first->setDirectory(QStringLiteral("/home/me/typed"));
    // Both the end and the destruction are needed for the case: the text has to come back from the
    // stored draft, not from a state that is still alive.
    first->end();
    first.reset();
    const auto again = openState(openCard("c-draft"));
    QCOMPARE(again->directory(), QStringLiteral("/home/me/typed"));
    // A card that already carries its submitted path starts from its proposal.
    ChatAgentOpenSessionCard bound = openCard("c-draft");
    bound.submittedPath = QStringLiteral("/srv/done");
    QCOMPARE(openState(bound)->directory(), QStringLiteral("/srv"));
  }

  void aNewProposalFillsOnlyAnEmptyField() {
    const auto state = openState(openCard("c-prop"));
    state->setDirectory(QStringLiteral("/mine"));
    ChatAgentOpenSessionCard card = openCard("c-prop");
    card.initialCwd = QStringLiteral("/proposed");
    // Each update brings a changed proposal; what the user typed wins as long as the field is not
    // empty.
    state->update({card, action_.bound(), std::nullopt, {}});
    QCOMPARE(state->directory(), QStringLiteral("/mine"));
    state->setDirectory(QString());
    card.initialCwd = QStringLiteral("/proposed/again");
    state->update({card, action_.bound(), std::nullopt, {}});
    QCOMPARE(state->directory(), QStringLiteral("/proposed/again"));
    // The filled-in proposal is stored as a draft like typed text, so a rebuilt view shows the
    // same path.
    QCOMPARE(openSessionDraft(u"c-prop"), std::optional<QString>("/proposed/again"));
    // A changed text after a submit offers the field again.
    state->submitDirectory();
    // The submit has to succeed first, as the field is offered again only after one.
    QVERIFY(state->submitted());
    card.detailText = QStringLiteral("That folder does not exist.");
    state->update({card, action_.bound(), std::nullopt, {}});
    QVERIFY(state->reopened());
    QVERIFY(!state->submitted());
  }

  void aPickedDirectoryFillsTheField() {
    QString picked = QStringLiteral(" /picked ");
    bool ok = true;
    // The two variables are captured by reference and read on each call, so the test can change
    // the next answer after the state was built.
    OpenSessionCardState::Browse browse = [&] {
      return [](OpenSessionCardState::BrowseResult r)
                 -> core::Task<OpenSessionCardState::BrowseResult> { co_return r; }({ok, picked});
    };
    OpenSessionCardState state({openCard("c-pick"), action_.bound(), std::nullopt, browse},
                               clock());
    state.start();
    QCOMPARE(test::awaitTask(state.browseDirectory()), std::optional(true));
    QCOMPARE(state.directory(), QStringLiteral("/picked"));
    QCOMPARE(openSessionDraft(u"c-pick"), std::optional<QString>("/picked"));
    QVERIFY(!state.browsing());
    ok = false;
    picked = QStringLiteral("/never");
    // A dialog that did not succeed leaves the field alone, even though its result carries a path.
    QCOMPARE(test::awaitTask(state.browseDirectory()), std::optional(false));
    QCOMPARE(state.directory(), QStringLiteral("/picked"));
    QVERIFY(!state.browsing());
  }

  // ---- The chat's hold on a card field

  void theFieldsFocusReachesTheChatOnlyWhenItChanges() {
    FakeManagedInput chat;
    auto state = openState(openCard("c-focus"), chat.binding("m1"));
    state->setInputFocused(true);
    state->setInputFocused(true);
    state->setInputFocused(false);
    // The second focus call adds nothing. The order within a change matters too: the target is set
    // before "focused", so the chat already knows what to reveal, and goes back to the card's root
    // before "blurred".
    QCOMPARE(chat.calls,
             (QStringList{"m1 register chat_agent_open_session_card_root#m1",
                          "m1 target chat_agent_open_session_card_input_target#m1", "m1 focused",
                          "m1 target chat_agent_open_session_card_root#m1", "m1 blurred"}));
    chat.calls.clear();
    // Another message's binding: the old one lets go, the new one learns where the card is.
    state->setInputFocused(true);
    // Drops the calls of focusing again, so that the list below holds only what the update itself
    // caused.
    chat.calls.clear();
    state->update({openCard("c-focus"), action_.bound(), chat.binding("m2"), {}});
    // The old binding is released in full before the new one registers. The field kept its focus
    // all along, so m2 gets the input as its target and not the root.
    QCOMPARE(chat.calls,
             (QStringList{"m1 blurred", "m1 unregister",
                          "m2 register chat_agent_open_session_card_root#m2",
                          "m2 target chat_agent_open_session_card_input_target#m2", "m2 focused"}));
    chat.calls.clear();
    state->end();
    // A state that ends while focused must blur before it unregisters, or the chat would go on
    // believing that a field that is gone has the focus.
    QCOMPARE(chat.calls, (QStringList{"m2 blurred", "m2 unregister"}));
    chat.calls.clear();
    state->setInputFocused(false);
    QVERIFY(chat.calls.isEmpty());
  }

  void aQuestionReportsItsFirstFocusedField() {
    FakeManagedInput chat;
    AgentQuestionCardState state({questionCard({question(1, "H1"), question(2, "H2")}),
                                  action_.bound(),
                                  chat.binding("m1"),
                                  {}},
                                 clock());
    state.start();
    // Question 2 is not blurred before 1 gets the focus, so for a moment both count. The target
    // moves to the one that comes first in the form, and "focused" is not sent twice, as the card
    // had the focus already.
    state.setInputFocused(2, true);
    state.setInputFocused(1, true);
    QCOMPARE(chat.calls,
             (QStringList{"m1 register chat_agent_question_card_root#m1",
                          "m1 target chat_agent_question_input_target_2#m1", "m1 focused",
                          "m1 target chat_agent_question_input_target_1#m1"}));
  }

  // ---- Voice call

  void aFreshCallFromTheChatsAgentIsAcceptedOnce_data() {
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("fromChatAgent");
    QTest::addColumn<bool>("accepted");
    // The limit is exclusive: 89999 ms is still fresh, 90000 is not. A time stamp even 1 ms ahead
    // of the clock is refused as well.
    QTest::newRow("89999 ms old") << qint64(89999) << false << true << true;
    QTest::newRow("just now") << qint64(0) << false << true << true;
    QTest::newRow("90000 ms old") << qint64(90000) << false << true << false;
    QTest::newRow("from the future") << qint64(-1) << false << true << false;
    QTest::newRow("the user's own") << qint64(1000) << true << true << false;
    QTest::newRow("from someone else") << qint64(1000) << false << false << false;
  }
  void aFreshCallFromTheChatsAgentIsAcceptedOnce() {
    QFETCH(qint64, ageMs);
    QFETCH(bool, own);
    QFETCH(bool, fromChatAgent);
    QFETCH(bool, accepted);
    int accepts = 0;
    const CallOwnerCardState::Accept accept = [&accepts] {
      ++accepts;
      return [](Result r) -> core::Task<Result> { co_return r; }(Result::submitted());
    };
    ChatCallOwnerCard card;
    // The record of accepted calls is static and init() does not clear it. The row's name in the
    // session id keeps one row's call from counting as already accepted in another.
    card.sessionId = QStringLiteral("s-") + QString::fromUtf8(QTest::currentDataTag());
    card.ts = now() - ageMs;
    CallOwnerCardState first({card, own, fromChatAgent, accept}, clock());
    QCOMPARE(first.autoAcceptRecent(), accepted);
    // The same state asked again says no, although the call is still fresh, because the first
    // answer was recorded.
    QCOMPARE(first.autoAcceptRecent(), false);
    // Shown again (scrolled back, another list): never a second call.
    CallOwnerCardState second({card, own, fromChatAgent, accept}, clock());
    QCOMPARE(second.autoAcceptRecent(), false);
    QCOMPARE(accepts, accepted ? 1 : 0);
    // The key is session id and time stamp, joined by a colon. A call that was turned down is not
    // recorded.
    QCOMPARE(CallOwnerCardState::autoAccepted().contains(card.sessionId + u':' +
                                                         QString::number(card.ts)),
             accepted);
  }

  // ---- Pairing

  void theTrimmedPairingCodeIsCopied() {
    QStringList copied;
    const AgentPairingCardState::CopyText copy = [&copied](QString text) -> core::Task<void> {
      copied << text;
      return []() -> core::Task<void> { co_return; }();
    };
    ChatAgentPairingCard card;
    // Only the outer blanks go; the one inside the code is part of it and is copied.
    card.pairingCode = QStringLiteral("  482 913 ");
    AgentPairingCardState state(card, copy, clock());
    QVERIFY(!state.copied());
    state.copyPairingCode();
    QCOMPARE(copied, QStringList{"482 913"});
    QVERIFY(state.copied());
  }

  // ---- The store

  void aStateLivesWhileAViewHoldsIt() {
    ChatCardStateStore store;
    const QString key = ChatCardStateStore::keyFor(QStringLiteral("m1"), 3);
    auto first = std::make_unique<QObject>();
    // The QPointer turns null when the object is deleted, so the test can watch the state's
    // lifetime without owning it. Nothing here deletes the state: that falls to the store once no
    // view holds it.
    QPointer<OpenSessionCardState> state =
        new OpenSessionCardState({openCard("c-store"), action_.bound(), std::nullopt, {}}, clock());
    state->start();
    store.hold(key, state, first.get());
    QCOMPARE(store.find<OpenSessionCardState>(key), state.data());
    // The key exists, but the state under it is of another type, so the search returns null
    // instead of a wrongly cast pointer.
    QVERIFY(!store.find<ExecApprovalCardState>(key));
    // The rebuilt view takes it before the old one goes.
    auto second = std::make_unique<QObject>();
    // The order matters: if the old view went first, the state would have no holder for a moment
    // and would be ended, with its unsent input.
    store.hold(key, state, second.get());
    first.reset();
    QVERIFY(state && state->isShown());
    second.reset();
    // With the last view gone, the store forgets the state and ends it at once, but the object
    // itself is still there.
    QVERIFY(!store.find<OpenSessionCardState>(key));
    QVERIFY(state && !state->isShown());
    // The deletion comes later, from the event loop, so the check has to keep processing events
    // until the pointer is null.
    QTRY_VERIFY(!state);
  }
};

YORB_TEST(CardStatesTest)
#include "CardStatesTest.moc"
