/*
 * Checks the way back from a card to the outside: the messages and links built from a user's
 * decision or answer, and the values derived from a card for display. Builders return a
 * CardBuildResult that holds either the text or an error with an argument name and message, and
 * several tests feed a built link to the matching parser to prove that both sides agree. The
 * display values combine the card, its attached status card, what was done locally and, for
 * questions, the current time. Session drafts live outside the card under its instance id, so the
 * steps of that test depend on their order.
 */
#include "TestRegistry.h"

#include "cards/AgentQuestionCardValues.h"
#include "cards/AgentQuestionReply.h"
#include "cards/AgentQuestionReplyLink.h"
#include "cards/OpenSessionCardValues.h"
#include "cards/OpenSessionLink.h"
#include "records/cards/ChatMessageCard.h"

#include <QtTest/QtTest>

using namespace yorb::cards;
using Json = nlohmann::ordered_json;

namespace {

// Builds the fixture through the real reader, so its trimming and default rules apply to the card
// under test. qFatal ends the whole run, because a refused fixture is a mistake in the test
// itself.
ChatAgentQuestionCard questionCard(const char* json) {
  const auto card =
      ChatMessageCard::fromJson(ChatMessageCardType::agentQuestion, Json::parse(json));
  if (!card) qFatal("fixture is no card: %s", json);
  return *card->as<ChatAgentQuestionCard>();
}

// The JSON that a reply link carries, decoded.
QString replyJson(const CardBuildResult& link) {
  const QString prefix = QStringLiteral("yorb://card/agent_question_reply?d=");
  if (!link.ok() || !link.text().startsWith(prefix)) return QStringLiteral("<no link>");
  QByteArray encoded = link.text().sliced(prefix.size()).toLatin1();
  // The plus signs must be replaced before percent-decoding. In the other order a real plus, sent
  // as %2B, would be decoded first and then turned into a space.
  encoded.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

// Neither question has a field_key or options, so answers are keyed by index and no quick reply is
// possible.
const char* twoQuestions =
    R"({"request_id":"r1","questions":[{"index":1,"header":"Name","prompt":"p"},{"index":2,"header":"Age","prompt":"p"}]})";

} // namespace

class CardReplyBuildersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Walks one approval card through its replies. A decision with a command of its own sends that
  // command, and another one sends the resolution marker, whose values are percent-encoded so that
  // spaces and colons cannot be confused with its syntax.
  void execDecisions() {
    ChatExecApprovalCard card;
    card.approvalId = "a b";
    card.approvalSlug = "s";
    card.allowedDecisions = {"allow", "deny", "allow-rule:007"};
    card.decisionCommands = {{"deny", " /yorb approval a-b deny "}};
    // With no approvalCommandId set, the slug serves as the command id.
    QCOMPARE(card.commandId(), QStringLiteral("s"));
    QCOMPARE(card.decisionMessage(u" allow ").text(),
             QStringLiteral("[[exec-approval-resolution|approval_id=a%20b|approval_command_id=s|"
                            "decision=allow]]"));
    // The card's own command replaces the marker completely and is trimmed before it is sent.
    QCOMPARE(card.decisionMessage(u"deny").text(), QStringLiteral("/yorb approval a-b deny"));
    QCOMPARE(card.resolutionMarker(u"allow-rule:007").text(),
             QStringLiteral("[[exec-approval-resolution|approval_id=a%20b|approval_command_id=s|"
                            "decision=allow-rule%3A007]]"));
    // allowsDecision compares exactly, while decisionMessage above trimmed the same text first.
    // Callers of allowsDecision have to pass the word without spaces.
    QVERIFY(!card.allowsDecision(u" allow"));
    // A decision the card does not list is refused as an argument error that names the parameter,
    // and the text stays empty so that nothing can be sent by mistake.
    const CardBuildResult refused = card.decisionMessage(u"allow-once");
    QCOMPARE(refused.error(), CardBuildResult::Error::argument);
    QCOMPARE(refused.argumentName(), QStringLiteral("decision"));
    QVERIFY(refused.text().isEmpty());
    // An explicit command id takes precedence over the slug, again after trimming.
    card.approvalCommandId = " cmd ";
    QCOMPARE(card.commandId(), QStringLiteral("cmd"));
    card.approvalId.clear();
    // One empty identifier is enough to refuse the marker, even though the command id is still
    // set.
    QCOMPARE(card.resolutionMarker(u"allow").message(),
             QStringLiteral("approval identifiers are empty"));
  }

  void questionReplies_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("action"); // "answers", "quick", "accept" or "cancel"
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("json"); // or the error message
    // The two cards differ only in field_key. Without it a lone answer is sent as type single.
    // With it the answer becomes a map entry under that key, even though there is just one
    // question.
    const QString single =
        R"({"request_id":"r1","questions":[{"index":1,"header":"H","prompt":"p","options":["Yes","No"]}]})";
    const QString keyed =
        R"({"request_id":"r1","questions":[{"index":1,"header":"H","prompt":"p","field_key":"ok","options":["Yes","No"]}]})";
    // The id has outer spaces that the reader trims, and an inner space and a non-ASCII letter
    // that must survive the trip through the link.
    const QString url = R"({"request_id":" r 1 é ","mode":"url","url":"https://x","questions":[]})";
    QTest::newRow("single") << single << "answers"
                            << " Yes "
                            << R"({"request_id":"r1","response":{"type":"single","value":"Yes"}})";
    QTest::newRow("keyed single")
        << keyed << "answers"
        << "Yes"
        << R"({"request_id":"r1","response":{"type":"map","entries":[{"key":"ok","value":"Yes"}]}})";
    // Without a field_key the key is the question's index written as text.
    QTest::newRow("map by index")
        << QString(twoQuestions) << "answers"
        << "a|b"
        << R"({"request_id":"r1","response":{"type":"map","entries":[{"key":"1","value":"a"},{"key":"2","value":"b"}]}})";
    // The second answer is blank after trimming and counts as missing. The message names the
    // question by its index.
    QTest::newRow("missing answer") << QString(twoQuestions) << "answers"
                                    << "a| "
                                    << "question 2 answer is required";
    QTest::newRow("url card has no questions") << url << "answers"
                                               << "x"
                                               << "question card has no questions";
    QTest::newRow("quick reply")
        << single << "quick"
        << "No"
        << R"({"request_id":"r1","response":{"type":"single","value":"No"}})";
    QTest::newRow("quick reply, not an option") << single << "quick"
                                                << "Maybe"
                                                << "is not a supported quick answer";
    // Quick replies need a card with exactly one question, so this is refused with the same
    // message as an answer outside the options.
    QTest::newRow("quick reply, two questions") << QString(twoQuestions) << "quick"
                                                << "a"
                                                << "is not a supported quick answer";
    QTest::newRow("accept") << url << "accept"
                            << ""
                            << QStringLiteral(u"{\"request_id\":\"r 1 é\",\"action\":\"accept\"}");
    QTest::newRow("cancel on a form card") << single << "cancel"
                                           << ""
                                           << "question card has no url cancel action";
  }
  void questionReplies() {
    QFETCH(QString, card);
    QFETCH(QString, action);
    QFETCH(QString, argument);
    QFETCH(QString, json);
    const ChatAgentQuestionCard c = questionCard(card.toUtf8().constData());
    // Only a starting value: each of the branches below assigns a new result.
    CardBuildResult link = CardBuildResult::stateError({});
    if (action == u"answers") {
      QMap<qint64, QString> answers;
      const QStringList parts = argument.split(u'|');
      for (qsizetype i = 0; i < parts.size(); ++i)
        answers.insert(i + 1, parts[i]);
      link = c.replyUriForAnswers(answers);
    } else if (action == u"quick") {
      link = c.quickReplyUri(argument);
    } else {
      link = action == u"accept" ? c.acceptUri() : c.cancelUri();
    }
    // Expected replies are JSON and begin with a brace. Anything else in the column is an error
    // message, and then there is no link to decode.
    if (!json.startsWith(u'{')) {
      QCOMPARE(link.message(), json);
      return;
    }
    QCOMPARE(replyJson(link), json);
    // Looks at the link before decoding, since replyJson would also accept braces and quotes that
    // were never encoded.
    QVERIFY(link.text().contains(u"%7B%22request_id%22%3A%22"));
    // What the writer sends, the reader takes back.
    const auto read = AgentQuestionReply::parse(link.text());
    QVERIFY(read);
    // The id is compared with the card's trimmed one, not with the text in the fixture.
    QCOMPARE(read->requestId, c.requestId);
  }

  // Pins the exact bytes of a link: the outer spaces are gone, inner ones become +, and é is sent
  // as its two UTF-8 bytes C3 A9.
  void replyLinkEncoding() {
    const CardBuildResult accept = buildAgentQuestionReplyUri(u" r 1 é ", u"accept");
    QCOMPARE(accept.text(), QStringLiteral("yorb://card/agent_question_reply?d=%7B%22request_id%22%"
                                           "3A%22r+1+%C3%A9%22%2C%22action%22%3A%22accept%22%7D"));
    // A blank id or action is treated like an empty one. The second call passes no response
    // either, so there is nothing to send.
    QCOMPARE(buildAgentQuestionReplyUri(u" ", u"accept").argumentName(),
             QStringLiteral("requestId"));
    QCOMPARE(buildAgentQuestionReplyUri(u"r", u" ").message(),
             QStringLiteral("response or action required"));
  }

  void openSessionLinks_data() {
    QTest::addColumn<QString>("cwd");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("link");
    QTest::newRow("with instance")
        << "/Users/me/My Project"
        << "c-1"
        << "yorb://open/session?cwd=%2FUsers%2Fme%2FMy+Project&card_instance_id=c-1";
    // A blank instance id drops its parameter altogether instead of sending it empty. The doubled
    // backslash is C++ escaping, so the link carries a single %5C.
    QTest::newRow("blank instance") << " C:\\w "
                                    << " "
                                    << "yorb://open/session?cwd=C%3A%5Cw";
    // An empty link in this column means that the builder has to refuse and blame cwd.
    QTest::newRow("no directory") << "  "
                                  << "c-1"
                                  << "";
  }
  void openSessionLinks() {
    QFETCH(QString, cwd);
    QFETCH(QString, instance);
    QFETCH(QString, link);
    ChatAgentOpenSessionCard card;
    card.cardInstanceId = instance;
    const CardBuildResult built = openSessionUriForCard(card, cwd);
    QCOMPARE(built.text(), link);
    if (link.isEmpty()) {
      QCOMPARE(built.argumentName(), QStringLiteral("cwd"));
      QCOMPARE(built.message(), QStringLiteral("must not be empty"));
      return;
    }
    const auto read = OpenSessionLink::parse(built.text());
    QVERIFY(read);
    // The reader returns the trimmed values, so they are compared with the trimmed input. For a
    // blank instance both sides are empty.
    QCOMPARE(read->cwd, cwd.trimmed());
    QCOMPARE(read->cardInstanceId, instance.trimmed());
    QVERIFY(isOpenSessionLink(built.text()));
  }

  void openSessionLinkReading() {
    // The reader is lenient about form: capitals in the host, extra slashes and unknown parameters
    // do not matter. The plus signs decode to spaces, which are then trimmed, leaving /w.
    QCOMPARE(OpenSessionLink::parse(u" yorb://OPEN//session/?cwd=+/w+&x=1 "),
             (OpenSessionLink{"/w", ""}));
    // The directory is trimmed after decoding, so an encoded space is as good as none and the link
    // is refused.
    QVERIFY(!OpenSessionLink::parse(u"yorb://open/session?cwd=%20"));
    QVERIFY(!OpenSessionLink::parse(u"yorb://open/session/x?cwd=a"));
    QVERIFY(!OpenSessionLink::parse(u"https://open/session?cwd=a"));
    // This check does not ask for a directory, so a true result does not mean that the link
    // carries one. It does insist on a lower-case scheme.
    QVERIFY(isOpenSessionLink(u"yorb://open/session"));
    QVERIFY(!isOpenSessionLink(u"YORB://open/session?cwd=a"));
  }

  // The flags are independent of one another: a card can be interactive and locked at once, which
  // is the case while an answer is being sent or once the time has run out unanswered.
  void questionValues_data() {
    QTest::addColumn<qint64>("expiresAt");
    QTest::addColumn<QString>("submittedAnswer");
    QTest::addColumn<QString>("status"); // of the attached status card; "" for none
    QTest::addColumn<bool>("submitting");
    QTest::addColumn<bool>("submittedLocally");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("pending");
    // now is 10000
    QTest::newRow("open") << qint64(0) << ""
                          << "" << false << false << false << true << false << false;
    // The deadline itself already counts as expired: the test is now >= expiresAt, with 10000 on
    // both sides.
    QTest::newRow("at the deadline") << qint64(10000) << ""
                                     << "" << false << false << true << true << true << false;
    QTest::newRow("sending") << qint64(20000) << ""
                             << "" << true << false << false << true << true << false;
    QTest::newRow("answered, waiting") << qint64(0) << "a"
                                       << "" << false << false << false << false << false << true;
    // Once answered, a passed deadline no longer locks the card. It waits for its status like one
    // answered in time.
    QTest::newRow("answered after the deadline")
        << qint64(5000) << "a"
        << "" << false << false << true << false << false << true;
    // An error status makes the card interactive again and leaves it unlocked, even though its
    // deadline has passed.
    QTest::newRow("status error reopens")
        << qint64(5000) << "a"
        << "error" << false << false << true << true << false << false;
    // The spaces around success show that the status is trimmed before it is compared. A success
    // ends the waiting without opening the card again.
    QTest::newRow("status success closes")
        << qint64(0) << "a"
        << " success " << false << false << false << false << false << false;
    // An answer just sent from here outweighs the error status still attached from an earlier
    // attempt. Otherwise the card would open again while the new answer is on its way.
    QTest::newRow("sent here, status not yet linked")
        << qint64(0) << "a"
        << "error" << false << true << false << false << false << true;
  }
  void questionValues() {
    QFETCH(qint64, expiresAt);
    QFETCH(QString, submittedAnswer);
    QFETCH(QString, status);
    QFETCH(bool, submitting);
    QFETCH(bool, submittedLocally);
    ChatAgentQuestionCard card = questionCard(twoQuestions);
    card.expiresAt = expiresAt;
    card.submittedAnswer = submittedAnswer;
    // An empty status leaves the card without a status card, which is a different case from one
    // whose status is blank.
    if (!status.isEmpty())
      card.statusCard = ChatAgentStatusCard{"question", status, "s", "", "r1", ""};
    const auto v = AgentQuestionCardValues::of(card, {submitting, submittedLocally, {}}, 10000);
    // QTEST compares with the named column of the current row, so these columns need no QFETCH.
    QTEST(v.isExpired, "expired");
    QTEST(v.isInteractive, "interactive");
    QTEST(v.isLocked, "locked");
    QTEST(v.showPending, "pending");
    // The remaining time stops at 0 and never goes negative: 20000 gives 10000, while 5000 and 0
    // both give 0.
    QCOMPARE(v.remainingMs, expiresAt > 10000 ? expiresAt - 10000 : 0);
  }

  void questionAnswerTexts() {
    ChatAgentQuestionCard card = questionCard(twoQuestions);
    // The blank second answer is left out of the text, so no line for Age appears.
    const QMap<qint64, QString> answers{{1, " Ann "}, {2, ""}};
    QCOMPARE(agentQuestionLocalAnswer(card, answers), QStringLiteral("Name: Ann"));
    // The card has no submitted answer of its own, so the locally kept text becomes the summary
    // and counts as an answer.
    const auto v = AgentQuestionCardValues::of(card, {false, true, {{{}, {}, "Cancelled"}}}, 0);
    QCOMPARE(v.answerSummary, QStringLiteral("Cancelled"));
    QVERIFY(v.hasAnswer);
    QVERIFY(!v.supportsQuickReply);
    // The blank option is dropped when the card is read. One question with one remaining option is
    // enough for a quick reply.
    QVERIFY(
        questionCard(
            R"({"request_id":"r","questions":[{"index":1,"header":"H","prompt":"p","options":[" ","A"]}]})")
            .supportsQuickReply());
  }

  void countdown_data() {
    QTest::addColumn<qint64>("remainingMs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("urgent");
    // Milliseconds are cut off, not rounded: 61999 is 61 s, shown as 01:01, where rounding would
    // show 01:02.
    QTest::newRow("61 s") << qint64(61999) << "01:01" << false;
    // Exactly one minute is already urgent, so the limit is inclusive.
    QTest::newRow("60 s") << qint64(60000) << "01:00" << true;
    QTest::newRow("4 min 7 s") << qint64(247000) << "04:07" << false;
    // 3725 s is 1 h, 2 min and 5 s. The hours appear only when needed and have no leading zero.
    QTest::newRow("over an hour") << qint64(3725000) << "1:02:05" << false;
    QTest::newRow("none left") << qint64(0) << "00:00" << true;
  }
  void countdown() {
    QFETCH(qint64, remainingMs);
    QTEST(agentQuestionCountdownText(remainingMs), "text");
    QTEST(isAgentQuestionCountdownUrgent(remainingMs), "urgent");
  }

  void openSessionValues_data() {
    QTest::addColumn<QString>("submittedPath");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("localPath");
    QTest::addColumn<bool>("submittedLocally");
    QTest::addColumn<bool>("reopened");
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("pending");
    QTest::newRow("open") << ""
                          << ""
                          << "" << false << false << true << false;
    // A submitted path without a status means that the answer is still awaited: the input is
    // hidden and the card shows as pending.
    QTest::newRow("path found, no status") << "/w"
                                           << ""
                                           << "" << false << false << false << true;
    // An error brings the input back so that another path can be entered. A success, in the next
    // row, shows neither the input nor the waiting state.
    QTest::newRow("status error") << "/w"
                                  << "error"
                                  << "" << false << false << true << false;
    QTest::newRow("status success") << "/w"
                                    << "success"
                                    << "" << false << false << false << false;
    // As with questions, something just sent from here outweighs the attached status, so the
    // earlier success does not end the waiting. The path shown is the local one, because the card
    // has none.
    QTest::newRow("sent here") << ""
                               << "success"
                               << "/l" << true << false << false << true;
    // Reopening by hand wins over the submitted path and shows the input again.
    QTest::newRow("reopened") << "/w"
                              << ""
                              << "" << false << true << true << false;
  }
  void openSessionValues() {
    QFETCH(QString, submittedPath);
    QFETCH(QString, status);
    QFETCH(QString, localPath);
    QFETCH(bool, submittedLocally);
    QFETCH(bool, reopened);
    ChatAgentOpenSessionCard card;
    card.submittedPath = submittedPath;
    if (!status.isEmpty())
      card.statusCard = ChatAgentStatusCard{"session", status, "s", "", "", ""};
    const auto v = OpenSessionCardValues::of(card, {localPath, submittedLocally, reopened});
    QTEST(v.showInput, "input");
    QTEST(v.showPending, "pending");
    // The path on the card has precedence, and the local one only fills the gap.
    QCOMPARE(v.submittedPath, submittedPath.isEmpty() ? localPath : submittedPath);
  }

  // The steps build on each other, because drafts are kept by instance id outside the card. The
  // last one clears c-9 again, so that no draft is left for other code using that id.
  void openSessionDrafts() {
    ChatAgentOpenSessionCard card;
    card.cardInstanceId = " c-9 ";
    card.initialCwd = " /proposed ";
    QCOMPARE(openSessionInitialInput(card), QStringLiteral("/proposed"));
    // The id is trimmed on saving, on reading and when taken from the card, so "c-9" and " c-9 "
    // share one draft.
    saveOpenSessionDraft(u"c-9", u" /typed ");
    QCOMPARE(openSessionDraft(u" c-9 "), QStringLiteral("/typed"));
    // A saved draft is preferred to the directory proposed by the card, so typed text is not lost.
    QCOMPARE(openSessionInitialInput(card), QStringLiteral("/typed"));
    card.submittedPath = "/done";
    // After a path has been submitted the draft is passed over, although it is still stored, and
    // the proposal is offered again.
    QCOMPARE(openSessionInitialInput(card), QStringLiteral("/proposed"));
    // Saving blank text removes the draft instead of storing an empty one.
    saveOpenSessionDraft(u"c-9", u" ");
    QCOMPARE(openSessionDraft(u"c-9"), std::nullopt);
    // A blank id cannot hold a draft. Otherwise all cards without an id would share the same one.
    saveOpenSessionDraft(u" ", u"/x");
    QCOMPARE(openSessionDraft(u""), std::nullopt);
    saveOpenSessionDraft(u"c-9", u"/again");
    clearOpenSessionDraft(u"c-9 ");
    QCOMPARE(openSessionDraft(u"c-9"), std::nullopt);
  }
};

YORB_TEST(CardReplyBuildersTest)
#include "CardReplyBuildersTest.moc"
