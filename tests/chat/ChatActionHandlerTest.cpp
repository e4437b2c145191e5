// Card actions of the open chat over a chat service on a scripted socket: what each card kind
// sends (or not), the once-per-approval claim and its release, the guard against actionable cards
// that no agent posted, the open-session links and opening a conversation card.
#include "SessionTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatActionHandler.h"
#include "core/i18n/Translations.h"
#include "records/cards/ChatMessageCard.h"

#include <QtTest/QtTest>

using namespace yorb::test;
using yorb::cards::ChatMessageCard;
using yorb::cards::ChatMessageCardAction;
using yorb::cards::ChatMessageCardActionResult;
using yorb::cards::ChatMessageCardActionStatus;
using yorb::chat::ChatActionHandler;

namespace {

// The chat's side: the open session, the answered approvals and what the handler asked of it.
struct FakeHost : yorb::chat::ChatActionHost {
  // Null until init points it at the harness service. A test can set it back to null to stand for
  // a chat that has no way to send.
  yorb::im::ImService* im = nullptr;
  QString session = QStringLiteral("s");
  // Approval ids whose claim is held. beginApprovalSubmit adds an id and releaseApprovalSubmit
  // takes it out, so an id left here blocks every further answer to that approval.
  QSet<QString> answered;
  QStringList released;
  int voiceCalls = 0;
  QStringList boundDirectories;
  // Page and profile openings share this list as text joined with bars, so one comparison checks
  // what opened, with which values and in which order.
  QStringList opened;

  QString sessionId() const override { return session; }
  yorb::im::ImService* chatService() const override { return im; }
  // An empty id can never be claimed. For a1 the first call returns true and the second false,
  // until a release removes the id again.
  bool beginApprovalSubmit(const yorb::cards::ChatExecApprovalCard& card) override {
    if (card.approvalId.isEmpty() || answered.contains(card.approvalId)) return false;
    answered.insert(card.approvalId);
    return true;
  }
  // Besides freeing the id this logs it, so a test can tell a claim that was taken and given back
  // from one that was never taken.
  void releaseApprovalSubmit(const yorb::cards::ChatExecApprovalCard& card) override {
    answered.remove(card.approvalId);
    released << card.approvalId;
  }
  // Drops whatever extra it is given and returns a fixed audit object. Finding exactly this object
  // in a sent payload proves that the handler passed its extra through the host.
  std::optional<Json> applyAuditExtra(const QString&, std::optional<Json> extra) override {
    return Json{{"audit", {{"enabled", true}, {"scope", "turn"}}}};
  }
  void requestAgentVoiceCall() override { ++voiceCalls; }
  void rememberBoundDirectory(const QString& path) override { boundDirectories << path; }
  void openChatPage(const QString& id, const QString& title, const QString& type) override {
    opened << id + u'|' + title + u'|' + type;
  }
  void openUserProfile(const yorb::cards::ChatUserProfileCard& card) override {
    opened << QStringLiteral("profile|") + card.userId;
  }
  // A message the chat's own list shows (read from the store) that the service's list lacks.
  std::optional<yorb::im::MessageModel> listed;
  // The chat's own message wins over the service's. Any other id falls back to the base class
  // lookup, which is how messages added by showMessage are found.
  std::optional<yorb::im::MessageModel> shownMessage(const QString& id) const override {
    if (listed && listed->msgId == id) return listed;
    return ChatActionHost::shownMessage(id);
  }
};

// The card of a link; "question" stands for a question card (its links need a JSON payload).
ChatMessageCard card(const char* link) {
  // Wrapping the pointer in QByteArray compares the text. Comparing the bare pointers would miss
  // the word when it comes out of a data row's QString.
  if (QByteArray(link) == "question") {
    yorb::cards::ChatAgentQuestionCard question;
    question.requestId = QStringLiteral("r1");
    return ChatMessageCard(question);
  }
  const auto parsed = ChatMessageCard::fromUri(QString::fromUtf8(link));
  // Aborts the whole test program, because a link that does not parse here is a mistake in the
  // test data and there is no card to return.
  if (!parsed) qFatal("not a card link: %s", link);
  return *parsed;
}

// The approval has both an id, a1, and a slug, s1, and the marker sent for a decision carries
// both. Only allow and deny are offered, so any other decision must be refused.
const char* const kApproval = "yorb://card/exec_approval?approval_id=a1&approval_slug=s1"
                              "&command=ls&host=h&allowed_decisions=allow,deny";

} // namespace

// Qt Test calls init and cleanup around each test function, and around each row of those with
// data. Claims, recorded frames and host lists therefore start empty every time, and a test can
// count from zero.
class ChatActionHandlerTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  // The harness is declared before the host and the handler, so on destruction the handler goes
  // first. The handler works through host_, which holds a plain pointer to the harness's service.
  std::unique_ptr<ImHarness> h_;
  FakeHost host_;
  std::unique_ptr<ChatActionHandler> handler_;

  // Returns the send_msg frames recorded since init made the harness, oldest first. Tests read
  // index 0 when one send is expected and back() for the latest.
  std::vector<Json> sends() { return h_->record().sent("send_msg"); }
  // A message of the open list that carries a card, from the given sender type.
  void showMessage(const QString& id, qint64 senderType) {
    yorb::im::MessageModel m;
    m.msgId = id;
    m.sessionId = QStringLiteral("s");
    m.senderId = QStringLiteral("a1");
    // Sender type 2 is an agent and 1 a person. The guard on card actions turns on this value
    // alone, since the sender id stays a1 for both.
    m.senderType = senderType;
    m.content = QStringLiteral("card");
    m.createdAt = kT0;
    h_->im->upsertCurrentMessage(m);
  }
  // A task that does not finish in time becomes a failed result with the text "hung". The failures
  // expected in this class carry no text or a translated one, so a hang cannot pass for one of
  // them.
  ChatMessageCardActionResult perform(const ChatMessageCard& c, const QString& value,
                                      const QString& messageId) {
    const auto out = awaitTask(handler_->perform(ChatMessageCardAction{c, value, messageId}));
    return out ? *out : ChatMessageCardActionResult{ChatMessageCardActionStatus::failed, "hung"};
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY(prepareLocalDb(home_)); }
  void init() {
    // Gives the failure keys readable texts, so that the tests can check the wording a toast shows
    // and tell one failure from another.
    yorb::i18n::setTranslationTable(
        {{QStringLiteral("chat_message_card_exec_approval_submit_failed"),
          QStringLiteral("Could not send your decision.")},
         {QStringLiteral("chat_card_session_missing"), QStringLiteral("The conversation is gone.")},
         {QStringLiteral("chat_card_session_type_mismatch"), QStringLiteral("Wrong type.")}});
    QVERIFY(freshUserDatabase(QStringLiteral("1001")));
    h_ = std::make_unique<ImHarness>();
    QVERIFY(h_->connectAndAuthenticate());
    h_->connection().lastPongAtMs = 0;
    // Must be the same id as the host's session and the messages made by showMessage, which all
    // belong to session "s".
    h_->im->state().messages.currentSessionId = QStringLiteral("s");
    // A fresh host forgets the claims and openings of the previous test. The assignment also
    // clears the service pointer, so that has to be set afterwards.
    host_ = FakeHost{};
    host_.im = h_->im.get();
    handler_ = std::make_unique<ChatActionHandler>(host_);
  }
  void cleanup() {
    // Taken down in reverse order of setup: the handler, then the service its host points to, and
    // last the user's database.
    handler_.reset();
    h_.reset();
    awaitTask(yorb::store::LocalDb::switchUser(std::nullopt));
  }

  void eachKindActsOnlyWhenAnAgentPostedIt_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("value");
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("sent"); // empty: nothing sent
    const QString approval = QString::fromUtf8(kApproval);
    // Expected text for the padded value " deny ": the spaces are gone from the decision, and the
    // card's slug s1 appears as approval_command_id.
    const QString marker = QStringLiteral(
        "[[exec-approval-resolution|approval_id=a1|approval_command_id=s1|decision=deny]]");
    QTest::newRow("decision, padded") << approval << " deny " << qint64(2)
                                      << int(ChatMessageCardActionStatus::submitted) << marker;
    QTest::newRow("decision on a person's card")
        << approval << "deny" << qint64(1) << int(ChatMessageCardActionStatus::ignored) << "";
    QTest::newRow("question reply") << "question"
                                    << " yorb://card/agent_question_reply?d=%7B%7D " << qint64(2)
                                    << int(ChatMessageCardActionStatus::submitted)
                                    << "yorb://card/agent_question_reply?d=%7B%7D";
    // Two spaces trim to an empty link. That is a failure and not an ignored action, yet it shows
    // no toast and sends nothing.
    QTest::newRow("question reply, empty link")
        << "question"
        << "  " << qint64(2) << int(ChatMessageCardActionStatus::failed) << "";
    // An agent posted this card, so the guard lets it pass. It is ignored because its kind has no
    // action to perform.
    QTest::newRow("progress card")
        << "yorb://card/progress?label=half"
        << "x" << qint64(2) << int(ChatMessageCardActionStatus::ignored) << "";
    QTest::newRow("thinking card")
        << "yorb://card/thinking?content=hm"
        << "x" << qint64(2) << int(ChatMessageCardActionStatus::ignored) << "";
  }
  void eachKindActsOnlyWhenAnAgentPostedIt() {
    QFETCH(QString, link);
    QFETCH(QString, value);
    QFETCH(qint64, senderType);
    QFETCH(int, status);
    QFETCH(QString, sent);
    showMessage(QStringLiteral("m1"), senderType);
    ToastCapture toasts;
    const auto result = perform(card(link.toUtf8().constData()), value, QStringLiteral("m1"));
    QCOMPARE(int(result.status), status);
    // Holds for the failed row too: the status alone tells the outcome, and no text comes back to
    // be shown.
    QCOMPARE(result.message, QString());
    QCOMPARE(toasts.size(), 0);
    QCOMPARE(sends().size(), std::size_t(sent.isEmpty() ? 0 : 1));
    if (sent.isEmpty()) return;
    const Json payload = sends()[0]["payload"];
    QCOMPARE(QString::fromStdString(payload.value("content", "")), sent);
    QCOMPARE(payload["extra"], (Json{{"audit", {{"enabled", true}, {"scope", "turn"}}}}));
    QVERIFY(!payload.contains("quoted_message_id"));
    // Not announced to the open list.
    QCOMPARE(h_->im->openMessages().size(), 1);
  }

  // Who sent the card is read from the message as the chat shows it, also when only the chat's
  // list has it.
  void anAgentsCardOnlyTheChatListsStillActs() {
    yorb::im::MessageModel listed;
    listed.msgId = QStringLiteral("m9");
    listed.sessionId = QStringLiteral("s");
    listed.senderType = 2;
    // The message is never given to showMessage, so the service's list does not know m9 and only
    // the host's shownMessage can supply its sender.
    host_.listed = listed;
    QVERIFY(handler_->postedByAgent(QStringLiteral("m9")));
    const auto result =
        perform(card("question"), QStringLiteral("yorb://card/agent_question_reply?d=%7B%7D"),
                QStringLiteral("m9"));
    QCOMPARE(result.status, ChatMessageCardActionStatus::submitted);
    QCOMPARE(sends().size(), std::size_t(1));
    // Changing the sender in place and asking again shows that the answer is read from the message
    // at each call and not remembered from the first.
    host_.listed->senderType = 1;
    QVERIFY(!handler_->postedByAgent(QStringLiteral("m9")));
  }

  void aVoiceCallCardIsSubmittedAtOnce() {
    showMessage(QStringLiteral("m1"), 2);
    QCOMPARE(perform(card("yorb://card/call_owner?agent_name=A"), "accept", "m1"),
             ChatMessageCardActionResult::submitted());
    QCOMPARE(host_.voiceCalls, 1);
    // Without the carrying message nothing shows who posted it: no call.
    QCOMPARE(perform(card("yorb://card/call_owner?agent_name=A"), "accept", "").status,
             ChatMessageCardActionStatus::ignored);
    QCOMPARE(host_.voiceCalls, 1);
  }

  void anApprovalIsAnsweredOnceAndAFailedSendCanBeRetried() {
    showMessage(QStringLiteral("m1"), 2);
    const ChatMessageCard approval = card(kApproval);
    ToastCapture toasts;
    // No way to send: the claim is released and the toast's text comes back.
    host_.im = nullptr;
    // Goes straight to the submit step with the approval card itself, so no carrying message takes
    // part and the missing service is the only cause of failure.
    const auto failed = awaitTask(handler_->submitExecDecision(
        *approval.as<yorb::cards::ChatExecApprovalCard>(), QStringLiteral("allow")));
    // Comparing with a filled optional makes a task that never finishes fail here, since awaitTask
    // then returns an empty one.
    QCOMPARE(failed,
             std::optional(ChatMessageCardActionResult::failed("Could not send your decision.")));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0], (QVariantList{QStringLiteral("Could not send your decision."), true}));
    QCOMPARE(host_.released, QStringList{"a1"});
    host_.im = h_->im.get();
    // Succeeds only because the failed attempt gave its claim on a1 back. Had the claim stayed,
    // this retry would be ignored.
    QCOMPARE(perform(approval, "allow", "m1"), ChatMessageCardActionResult::submitted());
    // The claim belongs to the approval and not to the decision, so a deny after a sent allow is
    // ignored and the number of sends stays at 1.
    QCOMPARE(perform(approval, "deny", "m1"), ChatMessageCardActionResult::ignored());
    QCOMPARE(sends().size(), std::size_t(1));
    // A decision the card does not offer fails quietly.
    host_.answered.clear();
    // The card offers only allow and deny. The claims were cleared just before so that this result
    // comes from the unknown decision; with a1 still claimed it would be ignored.
    QCOMPARE(perform(approval, "allow-always", "m1"), ChatMessageCardActionResult::failed());
    QCOMPARE(toasts.size(), 1);
  }

  void openSessionLinksQuoteTheCardAndRememberTheDirectory() {
    showMessage(QStringLiteral("m1"), 2);
    const ChatMessageCard openCard =
        card("yorb://card/agent_open_session?card_instance_id=c1&summary_text=Pick");
    // The directory is percent-encoded in the link: %2Fsrv%2Fapp has to reach the host as
    // /srv/app.
    const QString link = QStringLiteral("yorb://open/session?cwd=%2Fsrv%2Fapp&card_instance_id=c1");
    // The padded message id " m1 " is trimmed, both to find who posted the card and to quote it as
    // m1.
    QCOMPARE(perform(openCard, link, " m1 "), ChatMessageCardActionResult::submitted());
    QCOMPARE(sends().back()["payload"].value("quoted_message_id", ""), std::string("m1"));
    QCOMPARE(host_.boundDirectories, QStringList{"/srv/app"});
    // Without the card's message nothing is quoted.
    QCOMPARE(awaitTask(handler_->submitOpenSession(ChatMessageCardAction{openCard, link, " "})),
             std::optional(ChatMessageCardActionResult::submitted()));
    QVERIFY(!sends().back()["payload"].contains("quoted_message_id"));

    // A directory chosen without a card: the handler builds the link itself, so the link carries
    // no card id and the message quotes nothing. A hang counts as false.
    QVERIFY(awaitTask(handler_->sendOpenSessionLink(QStringLiteral(" /home/me "))).value_or(false));
    const QString sent = QString::fromStdString(sends().back()["payload"].value("content", ""));
    QVERIFY2(sent.startsWith(QStringLiteral("yorb://open/session?cwd=")), qPrintable(sent));
    QVERIFY(!sent.contains(QStringLiteral("card_instance_id")));
    QVERIFY(!sends().back()["payload"].contains("quoted_message_id"));
    QCOMPARE(host_.boundDirectories.last(), QStringLiteral("/home/me"));
    ToastCapture toasts;
    // A blank path is turned down before anything is sent and without a toast. The filled optional
    // tells this false from a task that hung.
    QCOMPARE(awaitTask(handler_->sendOpenSessionLink(QStringLiteral("  "))), std::optional(false));
    QCOMPARE(toasts.size(), 0);
  }

  void openingACardGoesByItsKind() {
    yorb::im::SessionModel group;
    group.sessionId = QStringLiteral("g1");
    group.type = QStringLiteral("group");
    h_->im->publishSessionList({group});
    for (const char* link :
         {"yorb://card/user_profile?user_id=u7&nickname=Ann", "yorb://card/progress?label=half",
          "yorb://card/conversation?session_id=g1&session_type=group&title=Team+A"})
      QVERIFY(awaitDone(handler_->openCard(card(link))));
    // Three cards were opened but only two entries appear, as the progress card opens nothing. The
    // plus sign in the link's title has become a space.
    QCOMPARE(host_.opened, (QStringList{"profile|u7", "g1|Team A|group"}));
  }

  void aConversationCardOpensOnlyAKnownSessionOfItsType_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("opened");
    QTest::newRow("known group")
        << "yorb://card/conversation?session_id=g1&session_type=group&title=Team+A"
        << ""
        << "g1|Team A|group";
    QTest::newRow("unknown session")
        << "yorb://card/conversation?session_id=nope&session_type=group&title=X"
        << "The conversation is gone."
        << "";
    // The session g1 exists but is a group, so a card that calls it private is refused with its
    // own text, different from the one for an unknown id.
    QTest::newRow("private card for a group")
        << "yorb://card/conversation?session_id=g1&session_type=private&title=X"
        << "Wrong type."
        << "";
  }
  void aConversationCardOpensOnlyAKnownSessionOfItsType() {
    QFETCH(QString, link);
    QFETCH(QString, toast);
    QFETCH(QString, opened);
    yorb::im::SessionModel group;
    group.sessionId = QStringLiteral("g1");
    group.type = QStringLiteral("group");
    h_->im->publishSessionList({group});
    ToastCapture toasts;
    // Kept in a named variable because as() gives a pointer into the card, which has to stay alive
    // until the awaited task is done.
    const auto c = card(link.toUtf8().constData());
    QVERIFY(awaitDone(handler_->openConversationCard(*c.as<yorb::cards::ChatConversationCard>())));
    QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
    // Guarded because toasts[0] does not exist in the row that expects no toast.
    if (!toast.isEmpty()) QCOMPARE(toasts[0], (QVariantList{toast, true}));
    QCOMPARE(host_.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
  }
};

YORB_TEST(ChatActionHandlerTest)
#include "ChatActionHandlerTest.moc"
