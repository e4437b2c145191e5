// The card host and the chat's card states: a view built anew for the same message finds the
// state its predecessor left (the typed directory, the countdown), the state ends with the last
// view, an approval's countdown and expiry show on the card, and a deny is asked for first in a
// dialog over the window.
#include "FakeTimerSource.h"
#include "OverlayHostWindow.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "cards/AgentQuestionCardState.h"
#include "cards/ChatCardActionSink.h"
#include "cards/ChatCardStateStore.h"
#include "cards/ExecApprovalCardState.h"
#include "cards/OpenSessionCardState.h"
#include "cards/ui/ChatAgentOpenSessionCardView.h"
#include "cards/ui/ChatAgentPairingCardView.h"
#include "cards/ui/ChatAgentQuestionCardView.h"
#include "cards/ui/ChatCallOwnerCardView.h"
#include "cards/ui/ChatCardPieces.h"
#include "cards/ui/ChatMessageCardView.h"
#include "core/i18n/Translations.h"
#include "core/links/LinkOpener.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/ThemeScope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::cards;

namespace {

// Base wall clock in milliseconds. The fake timers' own time is added to it, so a deadline written
// as kEpoch + 61000 lies exactly 61 s ahead when a test starts, however slowly the test runs.
constexpr qint64 kEpoch = 1766200000000;

// The chat's side with a state store on a fake clock.
class StoreSink : public QObject, public ChatCardActionSink {
public:
  // Held by value, so the store and its states end with the sink; public so that tests can count
  // its entries and init can set its clock.
  ChatCardStateStore store;
  QList<ChatMessageCardAction> actions;

  // Notes the action before reporting success, so the size of the list tells how many actions a
  // card really sent.
  core::Task<ChatMessageCardActionResult> performCardAction(ChatMessageCardAction a) override {
    actions.append(a);
    co_return ChatMessageCardActionResult::submitted();
  }
  core::Task<void> openCard(ChatMessageCard) override { co_return; }
  bool isApprovalSubmitted(const QString&) const override { return false; }
  // This is the id that viewOf gives its cards, so the two literals have to change together.
  bool cardActsFor(const QString& messageId) const override { return messageId == u"agent-msg"; }
  ChatCardStateStore* cardStates() override { return &store; }
};

// A link that does not parse ends the whole run with qFatal and names the link, as going on would
// dereference an empty optional.
ChatMessageCard cardOf(const QString& link) {
  const auto card = ChatMessageCard::fromUri(link);
  if (!card) qFatal("not a card link: %s", qPrintable(link));
  return *card;
}

const QString kOpen = QStringLiteral("yorb://card/agent_open_session?card_instance_id=host-c1"
                                     "&summary_text=Pick+a+folder&initial_cwd=%2Fsrv");
// The 3 s life and the order of the decisions are both relied on below: the countdown test steps
// through 1000 and 2000 ms, and the deny test takes the button at index 1.
const QString kApproval = QStringLiteral(
    "yorb://card/exec_approval?approval_id=a1&approval_slug=s1&command=rm+-rf+build&host=dev-box"
    "&expires_in_seconds=3&allowed_decisions=allow,deny");

// Takes the last entry, the topmost one, and gives null when there are no entries or when that
// entry is no modal route. Callers ask anew each time instead of keeping the pointer, since
// closing the dialog takes the route away.
core::ModalRoute* openRoute() {
  const QList<QWidget*> entries = core::OverlayHost::root()->entries();
  return entries.isEmpty() ? nullptr : qobject_cast<core::ModalRoute*>(entries.last());
}

// The text of a card element found by its key, or empty.
QString textOf(const QWidget& view, const QString& key) {
  // The key is the object name. It may sit on the text element itself or on a container such as a
  // pill, in which case the first label inside gives the text.
  if (auto* t = view.findChild<ChatCardText*>(key)) return t->text();
  if (auto* p = view.findChild<QWidget*>(key))
    if (auto* l = p->findChild<QLabel*>()) return l->text();
  // A missing element and one with empty text give the same result, so a check for emptiness
  // covers both cases.
  return {};
}

} // namespace

// Each slot runs between init and cleanup with new timers and a new store, so no card state or
// pending timer passes from one test to the next.
class CardStateHostTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::FakeTimerSource> timers_;
  // Declared after timers_ so that it is destroyed first: the store's clock holds a plain pointer
  // to the timers.
  std::unique_ptr<StoreSink> sink_;

  // The message id is fixed, so two views of one link belong to the same card of the same message
  // and meet in the store. Without a parent the caller owns the view; with one, Qt deletes it
  // along with the parent.
  ChatMessageCardView* viewOf(const QString& link, QWidget* parent = nullptr) {
    richtext::ChatMarkdownCardContext context;
    // The view gets a plain pointer to the sink. The tests keep their views in locals, which end
    // before cleanup resets the sink.
    context.actionHandler = sink_.get();
    context.messageId = QStringLiteral("agent-msg");
    return new ChatMessageCardView(cardOf(link), context, parent);
  }

private Q_SLOTS:
  void init() {
    // With an empty table a text comes out as its key, followed by its value where it has one,
    // such as "chat_message_card_exec_approval_expires_in: 3s". The expected strings below count
    // on that.
    i18n::setTranslationTable({});
    timers_ = std::make_unique<test::FakeTimerSource>();
    sink_ = std::make_unique<StoreSink>();
    test::FakeTimerSource* timers = timers_.get();
    // The time read and the timers that fire come from one source, so advance(1000) moves both by
    // the same second. The lambda copies the plain pointer, which stays valid until timers_ is
    // replaced.
    sink_->store.setClock({[timers] { return kEpoch + timers->now(); }, timers});
  }
  // The sink has to go before the next init replaces timers_, because its store still points at
  // the old timer source.
  void cleanup() { sink_.reset(); }

  void aRebuiltViewKeepsTheStateOfItsCard() {
    auto first = std::unique_ptr<ChatMessageCardView>(viewOf(kOpen));
    auto* state = qobject_cast<OpenSessionCardState*>(first->state());
    QVERIFY(state);
    // Setting the text counts as typing: the field's change reaches the state at once, without any
    // step to save it.
    first->directoryField()->setPlainText(QStringLiteral("/home/me/typed"));
    QCOMPARE(state->directory(), QStringLiteral("/home/me/typed"));
    // The row builds its card anew before the old one goes.
    auto second = std::unique_ptr<ChatMessageCardView>(viewOf(kOpen));
    // Compares the pointers, so the second view must have found the same state object and not an
    // equal copy.
    QCOMPARE(second->state(), state);
    QCOMPARE(second->directoryField()->toPlainText(), QStringLiteral("/home/me/typed"));
    first.reset();
    QCOMPARE(sink_->store.size(), 1);
    // The guarded pointer turns null once the state is destroyed, which the plain pointer could
    // not show.
    QPointer<ChatCardState> kept(state);
    second.reset();
    QCOMPARE(sink_->store.size(), 0);
    // The store drops its entry at once, but the state object lives on, marked as not shown, until
    // the event loop runs. That is why the next check waits. After it the plain state pointer
    // dangles and must not be used.
    QVERIFY(kept && !kept->isShown());
    QTRY_VERIFY(!kept);
    // The typed path outlives the state: a new view shows it again.
    auto third = std::unique_ptr<ChatMessageCardView>(viewOf(kOpen));
    QCOMPARE(third->directoryField()->toPlainText(), QStringLiteral("/home/me/typed"));
  }

  // A finger touching down outside a card takes the focus from its field; a touch on the card
  // and a mouse click outside it leave the focus where it is.
  void aTouchOutsideTheCardEndsTyping() {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    ChatMessageCardView* view = viewOf(kOpen, &window);
    column->addWidget(view);
    auto* outside = new QWidget(&window);
    // Gives the empty widget an area of its own, so the click and the tap have something to hit
    // outside the card.
    outside->setMinimumSize(240, 80);
    column->addWidget(outside);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // A widget reports focus only while its window is active, so without this wait the focus
    // checks would fail for a reason unrelated to the card.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QPlainTextEdit* field = view->directoryField();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(test::clickAsUser(outside));
    QVERIFY(field->hasFocus());
    auto* card = view->findChild<ChatAgentOpenSessionCardView*>();
    QVERIFY(card);
    // The point lies near the card's top left corner, so the touch is on the card itself and not
    // aimed at the field in it.
    QVERIFY(test::tapAsUser(card, QPoint(6, 6)));
    QVERIFY(field->hasFocus());
    QVERIFY(test::tapAsUser(outside));
    QVERIFY(!field->hasFocus());
  }

  void theCountdownShowsOnTheCardAndEndsIt() {
    auto view = std::unique_ptr<ChatMessageCardView>(viewOf(kApproval));
    const QString pill = QStringLiteral("chat_message_card_exec_approval_expires_in");
    QCOMPARE(textOf(*view, pill), QStringLiteral("chat_message_card_exec_approval_expires_in: 3s"));
    // The next view is built before reset deletes the old one, so the card has a view throughout
    // and its state survives: 3 s less 1 s leaves 2s, where a new state would start again at 3s.
    timers_->advance(1000);
    // Rebuilt in between: the countdown goes on from where it was.
    view.reset(viewOf(kApproval));
    QCOMPARE(textOf(*view, pill), QStringLiteral("chat_message_card_exec_approval_expires_in: 2s"));
    // Together with the first second this makes 3000 ms, exactly the life given in the link.
    timers_->advance(2000);
    // Expired: the pill stays at 0s, the chip and the hint say so, the decisions are gone.
    QCOMPARE(textOf(*view, pill), QStringLiteral("chat_message_card_exec_approval_expires_in: 0s"));
    QCOMPARE(textOf(*view, QStringLiteral("chat_message_card_exec_approval_state")),
             QStringLiteral("chat_message_card_exec_approval_expired"));
    QVERIFY(
        view->findChild<QWidget*>(QStringLiteral("chat_message_card_exec_approval_expired_hint")));
    QVERIFY(view->actionButtons().isEmpty());
    // Running out is shown on the card but is no answer: no deny is sent for the user.
    QVERIFY(sink_->actions.isEmpty());
  }

  void aPairingCodeIsCopiedAndAWebStepsPageOpens() {
    auto pairing = std::unique_ptr<ChatMessageCardView>(
        viewOf(QStringLiteral("yorb://card/agent_pairing?pairing_code=482913&command_hint=pair")));
    QCOMPARE(pairing->actionButtons().size(), 1);
    // Empties the clipboard first, so a code left there earlier cannot make the check pass.
    QGuiApplication::clipboard()->clear();
    pairing->actionButtons().at(0)->click();
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("482913"));
    QTRY_VERIFY(pairing->actionButtons().at(0)->text().endsWith(
        QStringLiteral("chat_message_card_agent_pairing_copied")));

    QList<QUrl> opened;
    bool opens = true;
    // The launcher is set for the whole process and refers to the two locals above, so it has to
    // be put back before this function ends. Since it reads opens by reference, flipping that flag
    // later changes what it reports.
    core::setUrlLauncher([&](const QUrl& url) {
      opened << url;
      return opens;
    });
    auto web = std::unique_ptr<ChatMessageCardView>(
        viewOf(QStringLiteral("yorb://card/agent_question?d=") +
               QString::fromLatin1(QUrl::toPercentEncoding(
                   QStringLiteral("{\"request_id\":\"r9\",\"mode\":\"url\",\"url\":\"https://"
                                  "example.org/login\",\"questions\":[]}")))));
    QCOMPARE(web->actionButtons().size(), 3);
    QPushButton* open = web->actionButtons().at(0);
    QCOMPARE(open->text(), QStringLiteral("chat_message_card_agent_question_open_url"));
    open->click();
    QTRY_COMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/login"))});
    const QString error = QStringLiteral("chat_message_card_agent_question_submit_error");
    QVERIFY(textOf(*web, error).isEmpty());
    // A page that does not open says so; nothing is sent either way.
    opens = false;
    open->click();
    QTRY_COMPARE(textOf(*web, error),
                 QStringLiteral("chat_message_card_agent_question_open_url_failed"));
    QVERIFY(sink_->actions.isEmpty());
    // Drops the launcher that refers to the locals of this test, so later tests cannot call into
    // them.
    core::setUrlLauncher({});
  }

  // A rule decision is labelled and keyed by its number, and sends the word as the card gave it.
  void aRuleDecisionKeepsItsWord() {
    auto view = std::unique_ptr<ChatMessageCardView>(
        viewOf(QStringLiteral("yorb://card/exec_approval?approval_id=a1&approval_slug=s1&command=ls"
                              "&host=h&allowed_decisions=allow-rule:007,allow-rule:x")));
    // Two words came in, but "allow-rule:x" carries no number and gets no button.
    QCOMPARE(view->actionButtons().size(), 1);
    QPushButton* rule = view->actionButtons().at(0);
    // The key uses the parsed number, so "007" becomes 7, while the action further down still
    // carries "007" with its zeros.
    QCOMPARE(rule->objectName(), QStringLiteral("chat_message_card_exec_approval_allow_rule_7"));
    rule->click();
    QTRY_COMPARE(sink_->actions.size(), 1);
    QCOMPARE(sink_->actions[0].value, QStringLiteral("allow-rule:007"));
  }

  // The chips of a multi-select question and its field say the same: taps write the options in
  // the card's order, typing selects the parts that are options exactly.
  void chipsAndTheFieldAgree() {
    auto view = std::unique_ptr<ChatMessageCardView>(viewOf(
        QStringLiteral("yorb://card/agent_question?d=") +
        QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral(
            R"({"request_id":"r-multi","questions":[{"index":1,"header":"Targets","prompt":"Which?","options":["A","B","C"],"multi_select":true}]})")))));
    const auto chip = [&](const char* option) {
      return view->findChild<QPushButton*>(
          ChatAgentQuestionCardView::chipKey(1, QString::fromLatin1(option)));
    };
    QPlainTextEdit* field = view->findChild<QPlainTextEdit*>(
        QStringLiteral("chat_message_card_agent_question_input_1"));
    QVERIFY(field && chip("A") && chip("C"));
    // C is tapped before A on purpose: the field must read "A, C", the order of the options and
    // not that of the taps.
    chip("C")->click();
    chip("A")->click();
    QCOMPARE(field->toPlainText(), QStringLiteral("A, C"));
    QVERIFY(chip("A")->isChecked() && !chip("B")->isChecked() && chip("C")->isChecked());
    // Split at the commas, "c" differs from C in case and "x" is no option, so only A stays
    // selected.
    field->setPlainText(QStringLiteral("c, A, x"));
    QVERIFY(chip("A")->isChecked() && !chip("B")->isChecked() && !chip("C")->isChecked());
    auto* state = qobject_cast<AgentQuestionCardState*>(view->state());
    QCOMPARE(state->selectedOptions(1), QStringList{"A"});
    // The answer keeps the whole typed text, including the parts that match no option.
    QCOMPARE(state->answer(1), QStringLiteral("c, A, x"));
  }

  // The countdown turns to the error colour for its last minute and locks the card at the
  // deadline.
  void theQuestionCountdownWarnsInItsLastMinute() {
    // The entry puts the remaining time in the place of @time, so the expected label is just the
    // digits and "left".
    i18n::setTranslationTable({{QStringLiteral("chat_message_card_agent_question_countdown"),
                                QStringLiteral("@time left")}});
    // The deadline is 61 s away, one second more than the warning span, so the first label is
    // still in the normal colour.
    const QString json =
        QStringLiteral(R"({"request_id":"r-late","expires_at":%1,)"
                       R"("questions":[{"header":"Branch","prompt":"Which?","options":["main"]}]})")
            .arg(kEpoch + 61000);
    auto view = std::unique_ptr<ChatMessageCardView>(
        viewOf(QStringLiteral("yorb://card/agent_question?d=") +
               QString::fromLatin1(QUrl::toPercentEncoding(json))));
    const QColor error = core::themeOf(view.get()).colors.error;
    // Looked up on every call, because the label is gone after the deadline and a kept pointer
    // would dangle.
    const auto countdown = [&] {
      return view->findChild<QLabel*>(QStringLiteral("chat_message_card_agent_question_countdown"));
    };
    QCOMPARE(countdown()->text(), QStringLiteral("01:01 left"));
    QVERIFY(countdown()->palette().color(QPalette::WindowText) != error);
    timers_->advance(1000);
    QCOMPARE(countdown()->text(), QStringLiteral("01:00 left"));
    // The limit is inclusive: 61 s less 1 s leaves exactly 60 s, shown as 01:00, and the colour
    // has already changed.
    QCOMPARE(countdown()->palette().color(QPalette::WindowText), error);
    timers_->advance(60000);
    QVERIFY(!countdown());
    QVERIFY(view->findChild<QLabel*>(QStringLiteral("chat_message_card_agent_question_expired")));
    // Unlike the approval card, which removes its decisions, this one may keep its buttons as long
    // as they are disabled.
    for (QPushButton* b : view->actionButtons())
      QVERIFY(!b->isEnabled());
    QVERIFY(!view->findChild<QPlainTextEdit*>()->isEnabled());
  }

  void pairingCommandText() {
    const auto pairing = *cardOf(QStringLiteral("yorb://card/agent_pairing?pairing_code=42"))
                              .as<ChatAgentPairingCard>();
    // The link has no command hint, so the built-in command is used. It shows the placeholder
    // <code> and not the real code 42.
    QCOMPARE(ChatAgentPairingCardView::commandLine(pairing),
             QStringLiteral("chat_message_card_agent_pairing_command: /yorb access pair <code>"));
  }

  void aDenyIsAskedForFirst() {
    const auto window = test::overlayHostWindow({480, 640});
    auto* view = viewOf(kApproval, window.get());
    // The cast counts on the helper's window having a vertical box layout.
    static_cast<QVBoxLayout*>(window->layout())->insertWidget(1, view);
    // Applies the geometry now, so the simulated clicks land where the buttons really are.
    window->layout()->activate();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QPushButton* deny = view->actionButtons().at(1);
    QCOMPARE(deny->property("decision").toString(), QStringLiteral("deny"));

    QVERIFY(test::clickAsUser(deny));
    QTRY_VERIFY(openRoute());
    auto* cancel = openRoute()->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    QCOMPARE(cancel->text(), QStringLiteral("chat_message_card_exec_approval_confirm_cancel"));
    QVERIFY(test::clickAsUser(cancel));
    QTRY_VERIFY(!openRoute());
    // Cancelling sends nothing and leaves the card usable: the same button opens the dialog again
    // just below.
    QVERIFY(sink_->actions.isEmpty());

    QVERIFY(test::clickAsUser(deny));
    QTRY_VERIFY(openRoute());
    auto* confirm = openRoute()->findChild<QPushButton*>(QStringLiteral("confirmButton"));
    QCOMPARE(confirm->text(), QStringLiteral("chat_message_card_exec_approval_confirm_continue"));
    QVERIFY(confirm->property("destructive").toBool());
    QVERIFY(test::clickAsUser(confirm));
    QTRY_COMPARE(sink_->actions.size(), 1);
    QCOMPARE(sink_->actions[0].value, QStringLiteral("deny"));
    // The sink reports the action as submitted, yet the card goes on showing that it is submitting
    // and stays busy, since a sent decision is not yet an outcome.
    QTRY_COMPARE(textOf(*view, QStringLiteral("chat_message_card_exec_approval_state")),
                 QStringLiteral("chat_message_card_exec_approval_submitting"));
    QVERIFY(qobject_cast<ExecApprovalCardState*>(view->state())->busy());
  }
};

// The moc include after this is needed because a class with Q_OBJECT is defined in a source file.
YORB_TEST(CardStateHostTest)
#include "CardStateHostTest.moc"
