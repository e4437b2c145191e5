// The card view over a recording card sink: which cards show controls (only an agent's acting
// cards), what a control hands to the chat, how the outcome shows, the read-only form of a
// person's card, clicks that open a conversation or profile, and pictures of both forms.
#include "ScreenGallery.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UserPointer.h"

#include "cards/AgentQuestionReply.h"
#include "cards/ChatCardActionSink.h"
#include "cards/OpenSessionLink.h"
#include "cards/ui/ChatCardPieces.h"
#include "cards/ui/ChatMessageCardView.h"
#include "chat/ui/MessageBubbleBody.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/ThemeScope.h"
#include "richtext/ChatMarkdownStyleSheet.h"
#include "richtext/ui/ChatMarkdownAstView.h"
#include "richtext/ui/ChatMarkdownEmbedFactory.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::cards;
using yorb::test::awaitTask;

namespace {

// The chat's side: which messages an agent posted, the answered approvals, what was asked.
class RecordingSink : public QObject, public ChatCardActionSink {
public:
  // The only thing cardActsFor looks at. The same link therefore acts under "agent-msg" and is
  // read-only under "person-msg" or "own-msg", which are never put in here.
  QSet<QString> agentMessages;
  // Holds approval ids, not message ids. kApproval carries approval_id=a1, so putting "a1" in here
  // makes a newly built view of that link come up locked.
  QSet<QString> answered;
  // Grows by one for each attempt handed over, failed ones included, in call order. Tests wait on
  // its size and read last() for the newest attempt.
  QList<ChatMessageCardAction> actions;
  QList<ChatMessageCard> opened;
  // Stays in force until a test sets another one, so it has to be set before the click whose
  // outcome it decides.
  ChatMessageCardActionResult next = ChatMessageCardActionResult::submitted();

  // Records first and answers second, so an attempt that comes back as failed is still counted.
  // The action is taken by value, which gives the coroutine its own copy for as long as it runs.
  core::Task<ChatMessageCardActionResult> performCardAction(ChatMessageCardAction a) override {
    actions.append(a);
    co_return next;
  }
  core::Task<void> openCard(ChatMessageCard card) override {
    opened.append(card);
    co_return;
  }
  bool isApprovalSubmitted(const QString& id) const override { return answered.contains(id); }
  bool cardActsFor(const QString& messageId) const override {
    return agentMessages.contains(messageId);
  }
};

// A link that does not parse ends the whole run through qFatal and names the link. A typing slip
// in a test's link is then not mistaken for a failure of the view, and the empty optional is never
// dereferenced.
ChatMessageCard cardOf(const QString& link) {
  const auto card = ChatMessageCard::fromUri(link);
  if (!card) qFatal("not a card link: %s", qPrintable(link));
  return *card;
}

// Percent-encoding covers the quotes, braces, commas and colons of the JSON, so nothing in it can
// be taken for a separator of the link's query. The encoded form is plain ASCII, so fromLatin1
// loses nothing.
QString encodedJson(const char* json) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json)));
}

// The order of allowed_decisions is the order of the buttons: index 0 is allow, 1 is allow-always
// and 2 is deny. Tests pick buttons by these positions.
const QString kApproval = QStringLiteral(
    "yorb://card/exec_approval?approval_id=a1&approval_slug=s1&command=rm+-rf+build&host=dev-box"
    "&cwd=%2Fsrv%2Fapp&allowed_decisions=allow,allow-always,deny");
const QString kCall = QStringLiteral("yorb://card/call_owner?agent_name=Writer");
const QString kOpen = QStringLiteral(
    "yorb://card/"
    "agent_open_session?card_instance_id=c1&summary_text=Pick+a+folder&initial_cwd=%2Fsrv");
// One question with two options, which makes "dev" the button at index 1 and the submit the third
// button. The adjacent raw strings are joined by the compiler into a single JSON text.
QString questionLink() {
  return QStringLiteral("yorb://card/agent_question?d=") +
         encodedJson(
             R"({"request_id":"r1","questions":[{"header":"Branch","prompt":"Which branch?",)"
             R"("options":["main","dev"]}]})");
}
const QString kConversation =
    QStringLiteral("yorb://card/conversation?session_id=g1&session_type=group&title=Team+A");

// Without a parent the caller owns the view and wraps it in a unique_ptr; with one, Qt deletes it
// along with the parent. The sink may be null, which stands for a card outside a chat. It is only
// pointed to here, so it must outlive the view.
ChatMessageCardView* viewOf(const QString& link, RecordingSink* sink, const QString& messageId,
                            QWidget* parent = nullptr) {
  richtext::ChatMarkdownCardContext context;
  context.actionHandler = sink;
  context.messageId = messageId;
  return new ChatMessageCardView(cardOf(link), context, parent);
}

// Keeps the order of actionButtons(). A button without a "decision" property adds an empty string
// instead of being left out, so the list is as long as the list of buttons.
QStringList valuesOf(const ChatMessageCardView& view) {
  QStringList out;
  for (QPushButton* b : view.actionButtons())
    out << b->property("decision").toString();
  return out;
}

// The text of a card element found by its key, or empty.
QString textOf(const QWidget& view, const QString& key) {
  // Looks first for a card text that carries the key as its object name, then for a widget of that
  // name with a label inside it, such as a chip.
  if (auto* t = view.findChild<ChatCardText*>(key)) return t->text();
  if (auto* p = view.findChild<QWidget*>(key))
    if (auto* l = p->findChild<QLabel*>()) return l->text();
  // A missing element and one with no text both give an empty string, so a check with isEmpty()
  // passes for either.
  return {};
}

} // namespace

// One sink serves the whole class and is reset between tests. As this Q_OBJECT class is declared
// in a .cpp, its moc file has to be included at the end.
class ChatMessageCardViewTest : public QObject {
  Q_OBJECT

  RecordingSink sink_;

private Q_SLOTS:
  // Qt Test runs this before each test function and again before each data row, so a count such as
  // actions.size() == 1 starts from zero in every row.
  void init() {
    // With an empty table a translated text shows as its key, which is why many checks compare
    // with names like chat_message_card_exec_approval_submit_failed. Tests that call
    // applyScreenLook with a locale get real words instead.
    i18n::setTranslationTable({});
    sink_.agentMessages = {QStringLiteral("agent-msg")};
    sink_.answered.clear();
    sink_.actions.clear();
    sink_.opened.clear();
    sink_.next = ChatMessageCardActionResult::submitted();
  }

  // To be actionable a card needs an acting kind, a sink and a message id the sink acts for. To be
  // readOnly it needs the same kind, sink and id, but a sink that says no. With no sink or no id,
  // both are false: the card does not act, yet is not marked as a person's either.
  void onlyAnAgentsActingCardShowsControls_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<bool>("withSink");
    QTest::addColumn<bool>("actionable");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("buttons");
    QTest::newRow("approval from an agent")
        << kApproval << "agent-msg" << true << true << false << 3;
    // An approval that cannot be decided here shows its decisions locked.
    QTest::newRow("approval from a person")
        << kApproval << "person-msg" << true << false << true << 3;
    // Here the sink is present but there is no id to ask it about, so the result matches the row
    // without a sink: three locked buttons and no read-only form.
    QTest::newRow("approval without a message id")
        << kApproval << "" << true << false << false << 3;
    QTest::newRow("approval outside a chat")
        << kApproval << "agent-msg" << false << false << false << 3;
    // Two quick replies and the submit.
    QTest::newRow("question from an agent")
        << questionLink() << "agent-msg" << true << true << false << 3;
    QTest::newRow("question from a person")
        << questionLink() << "person-msg" << true << false << true << 0;
    // Submit and browse.
    QTest::newRow("open session from an agent")
        << kOpen << "agent-msg" << true << true << false << 2;
    // Unlike an approval, which keeps its three locked buttons, a read-only call or question card
    // has no buttons at all.
    QTest::newRow("call from a person") << kCall << "person-msg" << true << false << true << 0;
    QTest::newRow("conversation from a person: no acting kind")
        << kConversation << "person-msg" << true << false << false << 0;
  }
  void onlyAnAgentsActingCardShowsControls() {
    QFETCH(QString, link);
    QFETCH(QString, messageId);
    QFETCH(bool, withSink);
    // The withSink column decides between the shared sink and a null one, the latter being the
    // card outside a chat.
    std::unique_ptr<ChatMessageCardView> view(viewOf(link, withSink ? &sink_ : nullptr, messageId));
    QTEST(view->actionable(), "actionable");
    QTEST(view->readOnly(), "readOnly");
    // The count is checked before the loop below, because that loop passes without testing
    // anything when there are no buttons.
    QTEST(int(view->actionButtons().size()), "buttons");
    for (QPushButton* b : view->actionButtons())
      QCOMPARE(b->isEnabled(), view->actionable());
    // Both sides are booleans: the directory field must exist on an open-session card that can
    // act, and on no other card in the table.
    QCOMPARE(view->directoryField() != nullptr, view->actionable() && link == kOpen);
    // A read-only card hands nothing to the chat, whatever asks it to.
    if (!view->actionable()) {
      // Calls runAction directly, past the disabled or absent buttons, to show that the view
      // itself refuses. The expected value is wrapped in an optional to match the type awaitTask
      // gives back.
      QCOMPARE(awaitTask(view->runAction(QStringLiteral("deny"))),
               std::optional(ChatMessageCardActionResult::ignored()));
      QVERIFY(sink_.actions.isEmpty());
    }
  }

  // One view goes through a failure with a text, a failure without one and then a success, all by
  // the button at index 0. Each click adds one recorded action, so the sizes seen are 1 and, after
  // the third click, 3.
  void aDecisionHandsItsWordToTheChatAndShowsTheOutcome() {
    std::unique_ptr<ChatMessageCardView> view(viewOf(kApproval, &sink_, "agent-msg"));
    const QString error = QStringLiteral("chat_message_card_exec_approval_submit_error");
    const QString chip = QStringLiteral("chat_message_card_exec_approval_state");
    // The words come from the link unchanged and in its order, not from the buttons' visible
    // texts.
    QCOMPARE(valuesOf(*view), (QStringList{"allow", "allow-always", "deny"}));
    // A failed send: the toast's text shows under the buttons and the card can be tried again.
    sink_.next = ChatMessageCardActionResult::failed(QStringLiteral("Could not send."));
    // click() does nothing on a disabled button. The later clicks on this same button therefore
    // also depend on the card having unlocked itself after each failure.
    view->actionButtons().at(0)->click();
    // Sending runs as a coroutine, so the checks that follow a click poll for the result instead
    // of expecting it when click() returns.
    QTRY_COMPARE(sink_.actions.size(), 1);
    QCOMPARE(sink_.actions[0].value, QStringLiteral("allow"));
    QCOMPARE(sink_.actions[0].messageId, QStringLiteral("agent-msg"));
    // The whole card travels with the action, not just the decision word, so the chat can tell
    // which approval is meant.
    QCOMPARE(sink_.actions[0].card, cardOf(kApproval));
    QTRY_COMPARE(textOf(*view, error), QStringLiteral("Could not send."));
    QVERIFY(view->actionButtons().at(0)->isEnabled());
    // A quiet failure shows the card's own text.
    sink_.next = ChatMessageCardActionResult::failed();
    view->actionButtons().at(0)->click();
    // The failure carries no text this time, so the line must change from "Could not send." to the
    // card's own key.
    QTRY_COMPARE(textOf(*view, error),
                 QStringLiteral("chat_message_card_exec_approval_submit_failed"));
    sink_.next = ChatMessageCardActionResult::submitted();
    view->actionButtons().at(0)->click();
    QTRY_COMPARE(sink_.actions.size(), 3);
    // On its way: locked, the allow button turning, until the agent's status arrives.
    QTRY_COMPARE(textOf(*view, chip), QStringLiteral("chat_message_card_exec_approval_submitting"));
    // Success does not unlock the card as a failure does: the buttons stay but are disabled, the
    // progress element sits inside the pressed one, and the earlier error line is gone.
    for (QPushButton* b : view->actionButtons())
      QVERIFY(!b->isEnabled());
    QVERIFY(view->actionButtons().at(0)->findChild<QWidget*>(
        QStringLiteral("chat_message_card_exec_approval_progress")));
    QVERIFY(textOf(*view, error).isEmpty());

    // An approval this chat answered before comes up locked.
    sink_.answered = {QStringLiteral("a1")};
    // Nothing is clicked on this second view. Its locked state comes from the sink answering true
    // for "a1", the same state the first view reached by sending.
    std::unique_ptr<ChatMessageCardView> again(viewOf(kApproval, &sink_, "agent-msg"));
    QVERIFY(!again->actionButtons().at(0)->isEnabled());
    QCOMPARE(textOf(*again, chip), QStringLiteral("chat_message_card_exec_approval_submitting"));
    // One that a later status resolved shows the outcome instead of the buttons.
    sink_.answered.clear();
    // as() points into the temporary card, so the value is copied out within the same statement,
    // before that temporary is destroyed.
    ChatExecApprovalCard resolved = *cardOf(kApproval).as<ChatExecApprovalCard>();
    // The status has to exist before its fields can be set through the arrow below.
    resolved.resolvedStatus = ChatExecStatusCard{};
    resolved.resolvedStatus->status = QStringLiteral("resolved-deny");
    resolved.resolvedStatus->decision = QStringLiteral("deny");
    resolved.resolvedStatus->summary = QStringLiteral("Denied on another device");
    // Gives the card an expiry, so that the missing expiry element checked below is due to the
    // outcome and not to a card that never had one.
    resolved.expiresInSeconds = 30;
    richtext::ChatMarkdownCardContext context;
    context.actionHandler = &sink_;
    context.messageId = QStringLiteral("agent-msg");
    ChatMessageCardView answered(ChatMessageCard(resolved), context);
    // An approval on its way keeps its buttons locked, whereas a resolved one has none left.
    QVERIFY(answered.actionButtons().isEmpty());
    QCOMPARE(textOf(answered, chip), QStringLiteral("chat_message_card_exec_status_resolved_deny"));
    // Answered, it counts down no more: no expiry stands on it.
    QVERIFY(!answered.findChild<QWidget*>(
        QStringLiteral("chat_message_card_exec_approval_expires_in")));
    auto* result =
        answered.findChild<QWidget*>(QStringLiteral("chat_message_card_exec_approval_result"));
    QVERIFY(result);
    QStringList lines;
    // The comparison depends on order: the heading comes first, then the outcome, then the summary
    // the status brought along.
    for (ChatCardText* t : result->findChildren<ChatCardText*>())
      lines << t->text();
    QCOMPARE(lines, (QStringList{"chat_message_card_exec_approval_result",
                                 "chat_message_card_exec_status_resolved_deny",
                                 "Denied on another device"}));
  }

  // Three views share the sink, so the counts run on through the test: 1 after the call, 2 after
  // the question, 3 after the open-session card. last() is then the card just clicked.
  void eachActingKindSendsItsOwnText() {
    std::unique_ptr<ChatMessageCardView> call(viewOf(kCall, &sink_, "agent-msg"));
    call->actionButtons().at(0)->click();
    QTRY_COMPARE(sink_.actions.size(), 1);
    QCOMPARE(sink_.actions.last().value, QStringLiteral("accept"));

    std::unique_ptr<ChatMessageCardView> question(viewOf(questionLink(), &sink_, "agent-msg"));
    // Confirms by object name that index 1 is the "dev" option before it is clicked, since the
    // link lists main first.
    QCOMPARE(question->actionButtons().at(1)->objectName(),
             QStringLiteral("chat_message_card_agent_question_option_dev"));
    question->actionButtons().at(1)->click();
    QTRY_COMPARE(sink_.actions.size(), 2);
    // A quick reply sends at once, without the submit button. What it sends is a packed reply and
    // not the bare word, so it is parsed back to find "dev".
    const auto reply = AgentQuestionReply::parse(sink_.actions.last().value);
    QVERIFY2(reply, qPrintable(sink_.actions.last().value));
    QCOMPARE(reply->value, QStringLiteral("dev"));

    std::unique_ptr<ChatMessageCardView> open(viewOf(kOpen, &sink_, "agent-msg"));
    // The field starts with the link's initial_cwd, decoded from %2Fsrv.
    QCOMPARE(open->directoryField()->toPlainText(), QStringLiteral("/srv"));
    // No directory: nothing is sent, the card says why.
    open->directoryField()->setPlainText(QStringLiteral("  "));
    // The field now holds two blanks, which count as no directory. The action count must stay at 2
    // from the question above, and the reason appears on the card.
    open->actionButtons().at(0)->click();
    QCOMPARE(sink_.actions.size(), 2);
    QTRY_COMPARE(textOf(*open, QStringLiteral("chat_message_card_agent_open_session_submit_error")),
                 QStringLiteral("chat_message_card_agent_open_session_submit_invalid"));
    // The refused attempt leaves the card usable: a new path in the same view goes through on the
    // next click.
    open->directoryField()->setPlainText(QStringLiteral("/srv/app"));
    open->actionButtons().at(0)->click();
    QTRY_COMPARE(sink_.actions.size(), 3);
    // The directory sent is the edited /srv/app and not the initial /srv, while the instance id c1
    // still comes from the link and ties the answer to its card.
    const auto link = OpenSessionLink::parse(sink_.actions.last().value);
    QVERIFY2(link, qPrintable(sink_.actions.last().value));
    QCOMPARE(link->cwd, QStringLiteral("/srv/app"));
    QCOMPARE(link->cardInstanceId, QStringLiteral("c1"));
  }

  // The message is a person's, for which cardActsFor says no. Opening goes through openCard and
  // does not need that permission.
  void aConversationCardOpensOnAClickFromAnySender() {
    // Mouse input needs a shown window, so the card gets a real parent here and the test waits
    // until it is exposed.
    QWidget root;
    root.resize(400, 200);
    auto* view = viewOf(kConversation, &sink_, "person-msg", &root);
    view->setGeometry(10, 10, 300, 60);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // The click is aimed at the inner widget from view(), not at the card widget around it.
    QVERIFY(test::clickAsUser(view->view(), QPoint(10, 10)));
    QTRY_COMPARE(sink_.opened.size(), 1);
    QCOMPARE(sink_.opened[0], cardOf(kConversation));
    // A right click opens nothing.
    QVERIFY(test::clickAsUser(view->view(), QPoint(10, 10), Qt::RightButton));
    // Still 1 from the left click before, as the list is not cleared between the two clicks.
    QCOMPARE(sink_.opened.size(), 1);
  }

  // The demo agent's call request as its chat shows it: the interface's own words around the
  // agent's name, in the interface's language, and the answer button pressed through the window.
  void aCallRequestReadsInTheInterfaceLanguage_data() {
    // Each row pairs an agent name with the full sentence expected around it, so word order and
    // spacing are checked along with the words.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QString>("picture"); // the gallery's name for it, none when empty
    // The name has a blank on either side, and the sentence shows it trimmed: " Writer " reads as
    // "Writer asks you for a voice call".
    QTest::newRow("English") << "en_US"
                             << " Writer "
                             << "Writer asks you for a voice call"
                             << "Accept"
                             << "call-request";
    // With no name the request is a sentence of its own that starts with a capital, not the named
    // one with a gap at its front.
    QTest::newRow("English, no name") << "en_US"
                                      << ""
                                      << "Asks you for a voice call"
                                      << "Accept"
                                      << "";
    QTest::newRow("Chinese") << "zh_CN"
                             << "Writer" << QStringLiteral("Writer 请求与你语音通话")
                             << QStringLiteral("接听") << "call-request-zh";
    QTest::newRow("Chinese, no name")
        << "zh_CN"
        << "" << QStringLiteral("请求与你语音通话") << QStringLiteral("接听") << "";
    // The name is the service's text: shown as it is, never read as a parameter.
    QTest::newRow("a name that looks like a parameter") << "en_US"
                                                        << "@name <b>"
                                                        << "@name <b> asks you for a voice call"
                                                        << "Accept"
                                                        << "";
  }
  void aCallRequestReadsInTheInterfaceLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, agent);
    // Replaces the empty table from init() with the row's language, in the light theme. It comes
    // before the view is built so that the card's texts are made in that language.
    test::applyScreenLook({false, locale});
    QWidget root;
    root.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(16, 16, 16, 16);
    richtext::ChatMarkdownCardContext context;
    context.actionHandler = &sink_;
    context.messageId = QStringLiteral("agent-msg");
    // The card is built from its fields and not from a link, so names with blanks, @ or < reach
    // the view exactly as the row has them.
    auto* view = new ChatMessageCardView(
        ChatMessageCard(ChatCallOwnerCard{agent, QStringLiteral("s_demo_assistant"), 0}), context,
        &root);
    column->addWidget(view, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    root.resize(420, 140);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));
    // QTEST compares with the row's column of that name, here the whole request sentence.
    QTEST(textOf(*view, QStringLiteral("chat_message_card_call_owner_text")), "request");
    auto* accept =
        view->findChild<QPushButton*>(QStringLiteral("chat_message_card_call_owner_accept"));
    QVERIFY(accept);
    QTEST(accept->text(), "accept");
    QFETCH(QString, picture);
    // Only the two rows that name a picture make one. It is taken before the click, so it shows
    // the request still unanswered.
    if (!picture.isEmpty())
      QVERIFY(
          !test::grabScreen(&root, QStringLiteral("cards"), picture, root.size(), false).isEmpty());
    // The press goes through the window as a user's would, unlike the direct click() calls in the
    // tests above.
    QVERIFY(test::clickAsUser(accept));
    QTRY_COMPARE(sink_.actions.size(), 1);
    QCOMPARE(sink_.actions[0].value, QStringLiteral("accept"));
  }

  // One picture per look, with the same four cards twice: once as an agent's message and once as a
  // person's, so both forms can be compared on one page.
  void screens() {
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      // Applied before the page is built, because the palette below is read from the theme in
      // force at that moment.
      test::applyScreenLook(look);
      sink_.answered.clear();
      QWidget page;
      page.setAutoFillBackground(true);
      QPalette pal = page.palette();
      // A plain QWidget fills itself with its Window colour, so the theme's background is set
      // there to give the cards their proper backdrop.
      pal.setColor(QPalette::Window, core::themeOf(&page).palette.background);
      page.setPalette(pal);
      auto* column = new QVBoxLayout(&page);
      column->setContentsMargins(16, 16, 16, 16);
      column->setSpacing(12);
      for (const QString& id : {QStringLiteral("agent-msg"), QStringLiteral("person-msg")}) {
        const bool zh = look.locale.startsWith(u"zh");
        const bool agent = id == u"agent-msg";
        auto* heading =
            new QLabel(agent ? (zh ? QStringLiteral("智能体发送") : QStringLiteral("From an agent"))
                             : (zh ? QStringLiteral("他人发送") : QStringLiteral("From a person")));
        column->addWidget(heading);
        auto* grid = new QGridLayout;
        grid->setSpacing(12);
        const QStringList links{kApproval, questionLink(), kOpen, kCall};
        // Two cards to a row: indexes 0 to 3 land on (0,0), (0,1), (1,0) and (1,1).
        for (qsizetype i = 0; i < links.size(); ++i)
          grid->addWidget(viewOf(links[i], &sink_, id, &page), int(i / 2), int(i % 2),
                          Qt::AlignTop | Qt::AlignLeft);
        column->addLayout(grid);
      }
      column->addStretch(1);
      // The page is at least 900 high and grows when its cards need more at a width of 720, so the
      // lower section is not cut off.
      const QSize size(720, qMax(900, page.layout()->totalHeightForWidth(720)));
      QVERIFY(!test::grabScreen(&page, QStringLiteral("cards"),
                                test::screenName(QStringLiteral("card-actions"), look), size,
                                look.dark)
                   .isEmpty());
    }
  }

  // Every acting card in each of its states, as the chat shows an agent's card.
  void cardStateScreens() {
    const auto context = [this] {
      richtext::ChatMarkdownCardContext c;
      c.actionHandler = &sink_;
      c.messageId = QStringLiteral("agent-msg");
      return c;
    };
    // Shared with the add lambda by reference and set anew for each page. Without that reset a
    // page would start at the cell where the last one ended.
    int placed = 0;
    int columns = 1;
    // Fills the grid row by row: with 3 columns the fifth card has placed == 4 and goes to row 1,
    // column 1. The page becomes the view's parent and deletes it.
    const auto add = [&](QWidget* page, QGridLayout* grid, const ChatMessageCard& card) {
      auto* view = new ChatMessageCardView(card, context(), page);
      // The fixed width makes the columns fit: three cards of 340, two gaps of 12 and two margins
      // of 16 come to 1076, within the 1280 of the wide page. A single column needs 372 of the
      // narrow 600.
      view->setFixedWidth(340);
      grid->addWidget(view, placed / columns, placed % columns, Qt::AlignTop | Qt::AlignLeft);
      ++placed;
    };
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        for (int pageNo = 0; pageNo < 3; ++pageNo) {
          // The approval page leaves "a-busy" in the set, so it is emptied before another page is
          // built.
          sink_.answered.clear();
          QWidget page;
          page.setAutoFillBackground(true);
          QPalette pal = page.palette();
          pal.setColor(QPalette::Window, core::themeOf(&page).palette.background);
          page.setPalette(pal);
          auto* column = new QVBoxLayout(&page);
          column->setContentsMargins(16, 16, 16, 16);
          auto* flow = new QGridLayout;
          flow->setSpacing(12);
          placed = 0;
          // The 1280 page gets three columns and the 600 page one.
          columns = size.width() >= 1000 ? 3 : 1;
          column->addLayout(flow);
          column->addStretch(1);
          // The untouched approval that the variants below are copied from. Each variant then
          // changes only what its state needs.
          const ChatExecApprovalCard open = *cardOf(kApproval).as<ChatExecApprovalCard>();
          if (pageNo == 0) {
            ChatExecApprovalCard rich = open;
            rich.nodeId = QStringLiteral("node-7");
            rich.warningText = QStringLiteral("Deletes the build directory.");
            rich.expiresInSeconds = 120;
            rich.allowedDecisions = {"allow-once", "allow-always", "allow-rule:007", "deny"};
            add(&page, flow, rich);
            // Has an approval id of its own, so that putting it in the answered set locks this
            // card and leaves its neighbours alone. The set must be filled before the view is
            // built.
            ChatExecApprovalCard busy = open;
            busy.approvalId = QStringLiteral("a-busy");
            sink_.answered = {QStringLiteral("a-busy")};
            add(&page, flow, busy);
            ChatExecApprovalCard expired = open;
            expired.approvalId = QStringLiteral("a-expired");
            // One millisecond after the epoch is long past, so the card is expired whenever the
            // test runs.
            expired.expiresAtMs = 1;
            add(&page, flow, expired);
            // Carries two statuses at once: the decision that settled the approval and the running
            // state of the command it allowed.
            ChatExecApprovalCard resolved = open;
            resolved.approvalId = QStringLiteral("a-resolved");
            resolved.resolvedStatus = ChatExecStatusCard{};
            resolved.resolvedStatus->status = QStringLiteral("resolved-allow-once");
            resolved.resolvedStatus->decision = QStringLiteral("allow-once");
            resolved.resolvedStatus->resolvedById = QStringLiteral("1001");
            resolved.resolvedStatus->summary = QStringLiteral("Allowed once");
            resolved.liveStatus = ChatExecStatusCard{};
            resolved.liveStatus->status = QStringLiteral("running");
            resolved.liveStatus->summary = QStringLiteral("Running rm -rf build");
            add(&page, flow, resolved);
          } else if (pageNo == 1) {
            ChatAgentQuestionCard form = *cardOf(questionLink()).as<ChatAgentQuestionCard>();
            // 3,725,000 ms is 1 hour, 2 minutes and 5 seconds from now. It is counted from the
            // current time so that the card is still open when pictured.
            form.expiresAt = QDateTime::currentMSecsSinceEpoch() + 3725000;
            add(&page, flow, form);
            ChatAgentQuestionCard multi = form;
            multi.requestId = QStringLiteral("r-multi");
            multi.expiresAt = QDateTime::currentMSecsSinceEpoch() + 45000;
            // Replaces the copied question with two: the first offers three options, the second
            // none. With 45 seconds left, its expiry is also much nearer than the one on the card
            // before.
            multi.questions = {{1, "Targets", "Which targets?", {}, {"A", "B", "C"}, true},
                               {2, "Note", "Anything else?", {}, {}, false}};
            add(&page, flow, multi);
            ChatAgentQuestionCard answered = form;
            answered.requestId = QStringLiteral("r-answered");
            answered.submittedAnswer = QStringLiteral("dev");
            add(&page, flow, answered);
            // Copied from the answered card, so it still holds the answer "dev" when the error
            // status arrives on top of it.
            ChatAgentQuestionCard failed = answered;
            failed.requestId = QStringLiteral("r-failed");
            failed.statusCard =
                ChatAgentStatusCard{QStringLiteral("question"), QStringLiteral("error"),
                                    QStringLiteral("Branch dev is locked")};
            add(&page, flow, failed);
            // Built from nothing, unlike its neighbours, so it has no questions and no expiry from
            // the form, just a message and a page to visit.
            ChatAgentQuestionCard web;
            web.requestId = QStringLiteral("r-web");
            web.mode = QStringLiteral("url");
            web.message = QStringLiteral("Sign in to continue.");
            web.url = QStringLiteral("https://example.org/login");
            add(&page, flow, web);
            ChatAgentQuestionCard late = form;
            late.requestId = QStringLiteral("r-late");
            late.expiresAt = 1;
            add(&page, flow, late);
          } else {
            const ChatAgentOpenSessionCard session = *cardOf(kOpen).as<ChatAgentOpenSessionCard>();
            add(&page, flow, session);
            ChatAgentOpenSessionCard submitted = session;
            submitted.cardInstanceId = QStringLiteral("c-sent");
            submitted.submittedPath = QStringLiteral("/srv/app");
            add(&page, flow, submitted);
            // This card and the refused one both start from the submitted card. They keep its path
            // and differ only in the status that followed.
            ChatAgentOpenSessionCard bound = submitted;
            bound.cardInstanceId = QStringLiteral("c-bound");
            bound.statusCard =
                ChatAgentStatusCard{QStringLiteral("session"), QStringLiteral("success"),
                                    QStringLiteral("Session opened in /srv/app")};
            add(&page, flow, bound);
            ChatAgentOpenSessionCard refused = submitted;
            refused.cardInstanceId = QStringLiteral("c-refused");
            refused.statusCard =
                ChatAgentStatusCard{QStringLiteral("session"), QStringLiteral("error"),
                                    QStringLiteral("No such directory")};
            add(&page, flow, refused);
            add(&page, flow,
                ChatAgentPairingCard{QStringLiteral("482913"),
                                     QStringLiteral("Run this on the host."),
                                     QStringLiteral("/yorb access pair <code>")});
            add(&page, flow, ChatCallOwnerCard{QStringLiteral("Writer"), QStringLiteral("s1"), 0});
            // The call card once more without a name, next to the one from Writer, for the other
            // wording of the request.
            add(&page, flow, ChatCallOwnerCard{{}, QStringLiteral("s1"), 0});
          }
          // Indexed by pageNo, so the order must follow the branches above: approvals, questions,
          // then sessions.
          static const char* const names[] = {"card-states-approval", "card-states-question",
                                              "card-states-session"};
          QVERIFY(!test::grabScreen(&page, QStringLiteral("cards"),
                                    test::screenName(QLatin1String(names[pageNo]), look), size,
                                    look.dark)
                       .isEmpty());
        }
      }
    }
    sink_.answered.clear();
  }

  // A card link inside a longer reply stands below the text before it, and the bubble ends
  // where the card does: its own paragraph, or the end of the text's line.
  void aCardInsideAReplyStandsClearOfItsText_data() {
    // Both rows use one link and one lead text. Only the break between them differs: a blank line
    // makes the card its own paragraph, a single space leaves it on the text's line.
    QTest::addColumn<QString>("text");
    const QString link = QStringLiteral("[Indexing](yorb://card/tool_execution?summary_text="
                                        "Indexed+the+notes&detail_text=42+files)");
    QTest::newRow("own paragraph") << QStringLiteral("Indexing now:\n\n") + link;
    QTest::newRow("after the text") << QStringLiteral("Indexing now: ") + link;
  }
  void aCardInsideAReplyStandsClearOfItsText() {
    QFETCH(QString, text);
    // Changes the embed factory the whole program shares, so that a card link in a message becomes
    // this view. The last line of the test puts the defaults back.
    ChatMessageCardView::install();
    test::applyScreenLook({});
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    chat::MessageBubbleBodyInputs in;
    in.body.messageId = QStringLiteral("own-msg");
    in.body.displayText = text;
    in.body.self = true;
    in.cardContext.actionHandler = &sink_;
    // The lookup the bubble asks for comes back with no message, whatever string it is given.
    auto* bubble = new chat::MessageBubbleBody(
        in, [](QString) -> core::Task<std::optional<im::MessageModel>> { co_return std::nullopt; });
    column->addWidget(bubble);
    column->addStretch(1);
    page.resize(480, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* card = page.findChild<ChatMessageCardView*>();
    auto* view = page.findChild<richtext::ChatMarkdownAstView*>();
    QVERIFY(card && view);
    // The card gets its size when the bubble is laid out, which can be after the window is
    // exposed, so its height is waited for before anything is measured.
    QTRY_VERIFY(card->isVisible() && card->height() > 0);
    // The rectangles below are mapped into the box's coordinates so they can be compared. For the
    // padding check, bottom() is the last row inside a rectangle: in a box 100 high, a card with
    // bottom() 87 leaves 100 - 87 - 1 = 12 below it, the expected padding, give or take 1.
    QWidget* box = bubble->box();
    const QRect cardRect(card->mapTo(box, QPoint(0, 0)), card->size());
    // The card stands inside the flow that holds it, and below a paragraph of text before it.
    QRect cardFlow;
    QRect textFlow;
    // An embedded card stands in its text as an object replacement character, which marks the
    // element that holds it. When the link follows the text on the same line, one element meets
    // both conditions and the two rectangles are equal.
    for (const auto& e : view->laidElements()) {
      if (e.kind != richtext::ChatMarkdownElement::Kind::richText) continue;
      const QRect r(view->mapTo(box, e.rect.topLeft().toPoint()), e.rect.size().toSize());
      if (e.text.contains(QChar::ObjectReplacementCharacter)) cardFlow = r;
      if (e.text.startsWith(u"Indexing now:")) textFlow = r;
    }
    QVERIFY(!cardFlow.isEmpty() && !textFlow.isEmpty());
    // The extra 1 at the bottom allows for rounding, as the element's fractional rectangle is
    // turned into whole pixels.
    QVERIFY2(cardRect.top() >= cardFlow.top() && cardRect.bottom() <= cardFlow.bottom() + 1,
             qPrintable(QStringLiteral("card %1..%2 in its flow %3..%4")
                            .arg(cardRect.top())
                            .arg(cardRect.bottom())
                            .arg(cardFlow.top())
                            .arg(cardFlow.bottom())));
    // Checked only when text and card are separate elements. In the row where they share one, the
    // text's rectangle includes the card and cannot lie above it.
    if (textFlow != cardFlow) QVERIFY(cardRect.top() > textFlow.bottom());
    // Below the card only the box's own padding.
    QVERIFY2(qAbs(box->height() - cardRect.bottom() - 1 - 12) <= 1,
             qPrintable(QStringLiteral("card ends at %1 in a box of %2")
                            .arg(cardRect.bottom() + 1)
                            .arg(box->height())));
    // The data row's name becomes part of the picture's name, with dashes for blanks: "own
    // paragraph" gives card-in-reply-own-paragraph.
    QVERIFY(!test::grabScreen(&page, QStringLiteral("cards"),
                              QStringLiteral("card-in-reply-") +
                                  QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'),
                              QSize(480, qMax(160, box->height() + 16)), false)
                 .isEmpty());
    richtext::ChatMarkdownEmbedFactory::shared() = richtext::ChatMarkdownEmbedFactory::defaults();
  }

  // A card link in a message's white bubble keeps the colours it has on white when the
  // application is dark, so its texts and accents stay readable there.
  void aCardInAWhiteBubbleDrawsForWhiteInTheDarkTheme_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("self");
    QTest::newRow("inside an own reply")
        << QStringLiteral("Indexing now:\n\n[Indexing](yorb://card/tool_execution?summary_text="
                          "Indexed+the+notes&detail_text=42+files)")
        << true;
    QTest::newRow("a person's conversation card") << kConversation << false;
  }
  // Draws the same card under both themes and compares the two pictures pixel by pixel. One colour
  // taken from the dark theme is enough to make them differ.
  void aCardInAWhiteBubbleDrawsForWhiteInTheDarkTheme() {
    QFETCH(QString, text);
    QFETCH(bool, self);
    ChatMessageCardView::install();
    QList<QImage> looks;
    // Light comes first, so looks[0] is the reference and looks[1] the dark picture.
    for (const bool dark : {false, true}) {
      test::ScreenLook look;
      look.dark = dark;
      test::applyScreenLook(look);
      chat::MessageBubbleBodyInputs in;
      in.body.messageId = QStringLiteral("own-msg");
      in.body.displayText = text;
      in.body.self = self;
      // Lives for one turn of the loop and is a window of its own, so the dark bubble is built
      // from scratch and not restyled from the light one.
      chat::MessageBubbleBody bubble(
          in,
          [](QString) -> core::Task<std::optional<im::MessageModel>> { co_return std::nullopt; });
      // heightForWidth gives -1 for a widget that has no such height, and then 300 is used.
      bubble.resize(480, bubble.heightForWidth(480) > 0 ? bubble.heightForWidth(480) : 300);
      bubble.show();
      QVERIFY(QTest::qWaitForWindowExposed(&bubble));
      auto* card = bubble.findChild<ChatMessageCardView*>();
      QVERIFY(card);
      QTRY_VERIFY(card->height() > 0);
      // Only the card is pictured, so what the bubble draws around it cannot affect the
      // comparison.
      looks << card->grab().toImage();
    }
    // Done before the comparisons, because a failing one returns at once and would leave the dark
    // look to the tests after it.
    test::applyScreenLook({});
    // Compared first so that a difference in layout is reported as two sizes and not just as
    // unequal pictures.
    QCOMPARE(looks[1].size(), looks[0].size());
    QVERIFY(looks[1] == looks[0]);
    richtext::ChatMarkdownEmbedFactory::shared() = richtext::ChatMarkdownEmbedFactory::defaults();
  }

  // Card messages in the chat's bubbles: the agent's acting, the person's and the user's own
  // copy read-only.
  void cardMessageScreens() {
    ChatMessageCardView::install();
    for (const test::ScreenLook& look : test::allScreenLooks()) {
      test::applyScreenLook(look);
      QWidget page;
      page.setAutoFillBackground(true);
      QPalette pal = page.palette();
      pal.setColor(QPalette::Window, core::themeOf(&page).palette.background);
      page.setPalette(pal);
      auto* column = new QVBoxLayout(&page);
      column->setContentsMargins(0, 12, 0, 12);
      column->setSpacing(4);
      // The order of these rows is the order of the expected list further down, so a row added or
      // moved here needs the same change there.
      const struct {
        const char* id;
        QString text;
        bool self;
      } rows[] = {{"agent-msg", kApproval, false},
                  {"agent-msg", questionLink(), false},
                  {"person-msg", kApproval, false},
                  {"own-msg", kCall, true},
                  {"person-msg", kConversation, false},
                  // A card inside a longer reply of the user's own: the secondary accent.
                  {"own-msg",
                   QStringLiteral("Indexing now:\n\n[Indexing](yorb://card/"
                                  "tool_execution?summary_text=Indexed+the+notes&detail_text=42+"
                                  "files)"),
                   true}};
      for (const auto& row : rows) {
        // The bubble passes its message id and this context on to the card, and from these the
        // card works out whether it may act.
        chat::MessageBubbleBodyInputs in;
        in.body.messageId = QString::fromLatin1(row.id);
        in.body.displayText = row.text;
        in.body.self = row.self;
        in.cardContext.actionHandler = &sink_;
        in.margin = QMargins(16, 4, 16, 4);
        column->addWidget(new chat::MessageBubbleBody(
            in, [](QString) -> core::Task<std::optional<im::MessageModel>> {
              co_return std::nullopt;
            }));
      }
      column->addStretch(1);
      // The bubbles hand the chat's sink on: the agent's cards act, the other two are read-only.
      QList<bool> readOnly;
      // The views are found in the order their bubbles were added, one card to a bubble, so entry
      // i belongs to row i.
      for (const ChatMessageCardView* view : page.findChildren<ChatMessageCardView*>())
        readOnly << view->readOnly();
      // The two agent cards act. The person's approval and the user's own call request are acting
      // kinds under ids the sink does not know, hence true. The conversation and the tool card are
      // false although nobody acts on them, since they have no acting form to lock.
      QCOMPARE(readOnly, (QList<bool>{false, false, true, true, false, false}));
      // The same page is pictured narrow and wide, with its height worked out anew for each width
      // because text wraps differently. It is never lower than 640.
      for (int width : {480, 800}) {
        const QSize size(width, qMax(640, page.layout()->totalHeightForWidth(width)));
        QVERIFY(!test::grabScreen(&page, QStringLiteral("cards"),
                                  test::screenName(QStringLiteral("card-messages"), look), size,
                                  look.dark)
                     .isEmpty());
      }
    }
    richtext::ChatMarkdownEmbedFactory::shared() = richtext::ChatMarkdownEmbedFactory::defaults();
  }
};

YORB_TEST(ChatMessageCardViewTest)
#include "ChatMessageCardViewTest.moc"
