/*
 * Feeds ordered lists of chat messages to the card resolver and checks what comes back:
 * replacement cards keyed by message index, and the indexes of messages folded into them. Small
 * helpers build card links as message texts, message() wraps them in models, and the expected
 * indexes are positions in the list literal, so the order of a list is part of the case. Control
 * messages such as replies are judged by a separate function, which is why they do not turn up
 * among the resolver's hidden indexes. The last tests look at tool runs and at the parse cache,
 * for which one resolver is kept over several calls.
 */
#include "TestRegistry.h"

#include "cards/AgentQuestionCardValues.h"
#include "cards/CardControlMessages.h"
#include "cards/ChatCardMessageContent.h"
#include "cards/ChatCardStateResolver.h"
#include "records/MessageModel.h"

#include <QtTest/QtTest>

using namespace yorb::cards;
using yorb::im::MessageModel;
using Json = nlohmann::ordered_json;
using T = ChatMessageCardType;

namespace {

// Passed to the resolver as the signed-in user. The tool group test depends on messages from this
// sender being kept out of groups.
const QString self = QStringLiteral("me");

// The defaults make an agent's message; sender type 1 stands for a person. The static counter
// gives each built message an id of its own, so a cache entry is only met again when a test reuses
// the same model.
MessageModel message(const QString& text, qint64 senderType = 2, const QString& senderId = "bot") {
  static int next = 0;
  MessageModel m;
  m.msgId = QString::number(++next);
  m.senderType = senderType;
  m.senderId = senderId;
  m.content = text;
  return m;
}

// The payload goes through the JSON parser first, so a typo in a helper's text throws here instead
// of producing a link that quietly resolves to nothing.
QString link(T type, const QString& payload) {
  return buildCardUri(type, Json::parse(payload.toStdString()));
}

// Both values go into the JSON unescaped, so an id or command with a quote or backslash would
// break the parse. The two-argument arg() replaces in one pass and leaves a "%2" inside the id
// alone.
QString approval(const QString& id, const QString& command = QStringLiteral("ls")) {
  return link(
      T::execApproval,
      QStringLiteral(
          R"({"approval_id":"%1","approval_slug":"s","command":"%2","host":"h","allowed_decisions":["allow-once","deny"]})")
          .arg(id, command));
}

// The approval id is what ties a status to its card. Mind the order: the status fills %1 and the
// id %2, the reverse of the parameters.
QString execStatus(const QString& id, const QString& status) {
  return link(
      T::execStatus,
      QStringLiteral(R"({"status":"%1","summary":"x","approval_id":"%2"})").arg(status, id));
}

QString question(const QString& id) {
  return link(
      T::agentQuestion,
      QStringLiteral(
          R"({"request_id":"%1","questions":[{"index":1,"header":"H","prompt":"P","options":["Yes","No"]}]})")
          .arg(id));
}

// Built by hand, with the JSON percent-encoded into the one parameter d. Without the encoding,
// quotes, braces or an ampersand in the answer could cut the query short.
QString reply(const QString& id, const QString& answer) {
  const QString json =
      QStringLiteral(R"({"request_id":"%1","response":{"type":"single","value":"%2"}})")
          .arg(id, answer);
  return "yorb://card/agent_question_reply?d=" + QString::fromLatin1(QUrl::toPercentEncoding(json));
}

// The placeholders follow the order of arg(), not of the text. Question statuses find their card
// by the reference, session statuses by the instance id; the one not used is passed empty.
QString agentStatus(const QString& category, const QString& reference, const QString& instance,
                    const QString& summary) {
  return link(
      T::agentStatus,
      QStringLiteral(
          R"({"category":"%1","status":"success","summary":"%4","reference_id":"%2","card_instance_id":"%3"})")
          .arg(category, reference, instance, summary));
}

QString openSession(const QString& instance, const QString& submittedPath = QString()) {
  return link(
      T::agentOpenSession,
      QStringLiteral(R"({"card_instance_id":"%1","summary_text":"Pick","submitted_path":"%2"})")
          .arg(instance, submittedPath));
}

QString tool(const QString& summary) {
  return link(T::toolExecution, QStringLiteral(R"({"summary_text":"%1"})").arg(summary));
}

// A QSet has no fixed order, so the indexes are sorted before they are compared with a literal
// list.
QList<qsizetype> sorted(const QSet<qsizetype>& set) {
  QList<qsizetype> out(set.cbegin(), set.cend());
  std::sort(out.begin(), out.end());
  return out;
}

QList<qsizetype> replacedIndexes(const ChatCardOverrides& o) {
  QList<qsizetype> out = o.replacements.keys();
  std::sort(out.begin(), out.end());
  return out;
}

// Ends the whole test run on a missing or wrong card, since QVERIFY cannot return from a function
// with a result. The reference points into the overrides: once they are assigned anew, an earlier
// one must not be read.
template <class Card> const Card& replacement(const ChatCardOverrides& o, qsizetype index) {
  const ChatMessageCard* card = o.replacementAt(index);
  if (!card || !card->as<Card>()) qFatal("no replacement of the expected kind at %lld", index);
  return *card->as<Card>();
}

// A new resolver for each call keeps parses cached for one list from reaching the next.
ChatCardOverrides resolve(const QList<MessageModel>& messages) {
  ChatCardStateResolver resolver;
  return resolver.resolve(messages, self);
}

} // namespace

// A slot named with _data fills the rows for the slot of the same name and is not a test itself;
// the slots without one run once.
class CardStateResolverTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QtTest checks the type of each streamed value against its column. A plain literal is accepted
  // for a QString column, but an int is not for qint64, hence the casts.
  void controlMessages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<bool>("hidden");
    const auto agent = [](const char* name, const QString& text, bool hidden) {
      QTest::newRow(name) << text << qint64(2) << "bot" << hidden;
    };
    agent("approve in capitals", "/APPROVE x", true);
    agent("product command, two blanks", "/yorb  approval x", true);
    agent("approve without argument", "/approve", false);
    agent("approve after words", "text /approve x", false);
    // The marker must be the whole text apart from outer blanks, and may run over a line break.
    // One word before it makes the message visible again.
    agent("marker alone", " [[exec-approval-resolution|approval_id=a|decision=deny]] ", true);
    agent("marker over lines", "[[exec-approval-resolution|a\nb]]", true);
    agent("marker after words", "ok [[exec-approval-resolution|approval_id=a]]", false);
    agent("open-session link", "yorb://open/session?cwd=%2Fw", true);
    agent("sessions is no open-session link", "yorb://open/sessions?cwd=%2Fw", false);
    agent("question reply", reply("r1", "Yes"), true);
    // A card link that yields no card is hidden, whether its kind is unknown or its payload
    // invalid, so the raw link is not shown as chat text.
    agent("link of an unknown kind", "yorb://card/nope?x=1", true);
    agent("link with an invalid payload", "yorb://card/exec_status?status=bogus", true);
    agent("valid card", "yorb://card/thinking?content=a", false);
    agent("prefix in capitals is text", "YORB://card/nope", false);
    agent("empty", "  ", false);
    // The same words hide or stay depending on the sender: from another person they are plain
    // chat. The own-approval row pads its sender id with blanks, so blanks around the id must not
    // matter.
    QTest::newRow("another person's approval") << "/approve x" << qint64(1) << "ann" << false;
    QTest::newRow("another person's reply") << reply("r1", "Yes") << qint64(1) << "ann" << false;
    // Sent from this client the message is stored under "me", from another one under the id.
    QTest::newRow("own approval") << "/approve x" << qint64(1) << " me " << true;
    QTest::newRow("own open-session link")
        << "yorb://open/session?cwd=%2Fw" << qint64(1) << "me" << true;
    QTest::newRow("own reply") << reply("r1", "Yes") << qint64(1) << "me" << true;
    QTest::newRow("own marker") << "[[exec-approval-resolution|approval_id=a|decision=allow]]"
                                << qint64(1) << "me" << true;
    QTest::newRow("own reply from another client")
        << reply("r1", "Yes") << qint64(1) << "100001" << true;
  }
  void controlMessages() {
    QFETCH(QString, text);
    QFETCH(qint64, senderType);
    QFETCH(QString, senderId);
    QFETCH(bool, hidden);
    // The signed-in user's real id: the list passes it, not "me".
    QCOMPARE(isHiddenCardControlMessage(message(text, senderType, senderId), u"100001"), hidden);
  }

  void approvals() {
    // Statuses attach to the earliest approval of their id; the terminal one is the resolved
    // status, the last other one the live status.
    const auto o =
        resolve({message(approval("a1")), message(execStatus("a1", "running")),
                 message(approval("a1", "pwd")), message(execStatus("a1", "resolved-allow-once")),
                 message(execStatus("a1", "finished"))});
    // Index 2 is a second card with the same id. It is neither replaced nor hidden, so it stays in
    // the list as it came, without any status.
    QCOMPARE(replacedIndexes(o), (QList<qsizetype>{0}));
    QCOMPARE(sorted(o.hidden), (QList<qsizetype>{1, 3, 4}));
    const auto& card = replacement<ChatExecApprovalCard>(o, 0);
    QCOMPARE(card.command, QStringLiteral("ls"));
    QCOMPARE(card.resolvedStatus->status, QStringLiteral("resolved-allow-once"));
    // "finished" arrived after the resolution and took the place of "running"; the resolution is
    // kept beside it, not overwritten.
    QCOMPARE(card.liveStatus->status, QStringLiteral("finished"));

    // A status before its approval, or sent by a person, stays on its own.
    QVERIFY(resolve({message(execStatus("a1", "running")), message(approval("a1"))}).isEmpty());
    QVERIFY(resolve({message(approval("a1")), message(execStatus("a1", "resolved-deny"), 1, "ann")})
                .isEmpty());
    // An id that matches no card attaches nowhere, even with just one approval in the list.
    QVERIFY(resolve({message(approval("a1")), message(execStatus("a2", "running"))}).isEmpty());
    // The terminal check is case-sensitive, unlike the match of the /approve command.
    QVERIFY(!isTerminalApprovalState(u"Resolved-deny"));
  }

  void questions() {
    // The later reply wins and drops the status attached before it; a status after it stays.
    auto o = resolve({message(question("r1")), message(agentStatus("question", "r1", "", "early")),
                      message(reply("r1", "Yes"), 1, self), message(reply("r1", "No"), 1, self),
                      message(agentStatus("question", "r1", "", "late"))});
    // Index 1 stays hidden although its status was dropped from the card. The replies at 2 and 3
    // are not listed, as the control message check hides those.
    QCOMPARE(sorted(o.hidden), (QList<qsizetype>{1, 4}));
    const auto& card = replacement<ChatAgentQuestionCard>(o, 0);
    QCOMPARE(card.submittedAnswer, QStringLiteral("No"));
    QCOMPARE(card.statusCard->summary, QStringLiteral("late"));

    o = resolve({message(question("r1")), message(agentStatus("question", "r1", "", "s")),
                 message(reply("r1", "Yes"), 1, self)});
    QCOMPARE(sorted(o.hidden), (QList<qsizetype>{1}));
    QCOMPARE(replacement<ChatAgentQuestionCard>(o, 0).statusCard, std::nullopt);

    // A reply to a card further down attaches to nothing (the list still hides it as control).
    QVERIFY(resolve({message(reply("r1", "Yes"), 1, self), message(question("r1"))}).isEmpty());
    // A person's status card does not close the question.
    QVERIFY(resolve({message(question("r1")),
                     message(agentStatus("question", "r1", "", "s"), 1, "ann")})
                .isEmpty());
    // A later card of the same request takes it over.
    o = resolve({message(question("r1")), message(question("r1")), message(reply("r1", "Yes"))});
    // Unlike approvals, where the earliest card keeps the statuses, the latest question of a
    // request gets the reply. This reply comes from the default agent sender and attaches all the
    // same.
    QCOMPARE(replacedIndexes(o), (QList<qsizetype>{1}));
  }

  void answerSummary_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QString>("cancel");
    // The cancel text has outer blanks, so the expected "Stop" also shows that it is trimmed.
    const QString url =
        R"({"request_id":"r","mode":"url","url":"https://x","questions":[],"submitted_cancel_text":" Stop "})";
    // The first question has no field_key, so a map answer names it by its index, "1"; the second
    // goes by its key "k".
    const QString two =
        R"({"request_id":"r","questions":[{"index":1,"header":" A ","prompt":"p"},{"index":2,"header":"B","prompt":"p","field_key":"k"}]})";
    const QString one = R"({"request_id":"r","questions":[{"index":3,"header":"A","prompt":"p"}]})";
    QTest::newRow("accept falls back to Done") << url << R"({"request_id":"r","action":"accept"})"
                                               << ""
                                               << "Done"
                                               << "";
    QTest::newRow("cancel keeps the card's text")
        << url << R"({"request_id":"r","action":"cancel"})"
        << ""
        << ""
        << "Stop";
    QTest::newRow("single answer")
        << one << R"({"request_id":"r","response":{"type":"single","value":"x"}})"
        << "x"
        << ""
        << "";
    // The entries arrive as k, then 1, but the summary follows the order of the questions. Headers
    // and values are trimmed: " A " and " a " give "A: a".
    QTest::newRow("map over two questions")
        << two
        << R"({"request_id":"r","response":{"type":"map","entries":[{"key":"k","value":"b"},{"key":"1","value":" a "}]}})"
        << "A: a\nB: b"
        << ""
        << "";
    // With a single question the header is left out and the value stands alone.
    QTest::newRow("map over one question")
        << one
        << R"({"request_id":"r","response":{"type":"map","entries":[{"key":"3","value":"a"}]}})"
        << "a"
        << ""
        << "";
    // If no key fits a question, the values are still shown, in entry order and without headers.
    QTest::newRow("map matching no question")
        << two
        << R"({"request_id":"r","response":{"type":"map","entries":[{"key":"x","value":"1"},{"key":"y","value":"2"}]}})"
        << "1\n2"
        << ""
        << "";
  }
  void answerSummary() {
    QFETCH(QString, card);
    QFETCH(QString, reply);
    QFETCH(QString, answer);
    QFETCH(QString, accept);
    QFETCH(QString, cancel);
    const auto parsed =
        ChatMessageCard::fromJson(T::agentQuestion, Json::parse(card.toStdString()));
    QVERIFY(parsed);
    const auto r = AgentQuestionReply::parse("yorb://card/agent_question_reply?d=" +
                                             QString::fromLatin1(QUrl::toPercentEncoding(reply)));
    QVERIFY(r);
    // The expected value is in parentheses because the preprocessor would take the commas between
    // its braces for further macro arguments.
    QCOMPARE(agentQuestionAnswerSummary(*parsed->as<ChatAgentQuestionCard>(), r),
             (AgentQuestionAnswerSummary{answer, accept, cancel}));
  }

  void openSessions() {
    const QString bind = "yorb://open/session?cwd=%2Fw%2Fnew";
    // A link without instance id binds the latest card, even one with a path; a status without
    // instance id then goes to that card.
    auto o = resolve({message(openSession("c1")), message(openSession("c2", "/old")),
                      message(bind, 1, self), message(agentStatus("session", "", "", "ok"))});
    // The link replaces the path "/old" that c2 already had, and c1 is left alone although it has
    // none.
    QCOMPARE(replacedIndexes(o), (QList<qsizetype>{1}));
    QCOMPARE(sorted(o.hidden), (QList<qsizetype>{3}));
    const auto& card = replacement<ChatAgentOpenSessionCard>(o, 1);
    QCOMPARE(card.submittedPath, QStringLiteral("/w/new"));
    QCOMPARE(card.statusCard->summary, QStringLiteral("ok"));

    // A status after a newer card without a path has nothing to attach to.
    QVERIFY(resolve({message(openSession("c1", "/w")), message(openSession("c2")),
                     message(agentStatus("session", "", "", "ok"))})
                .isEmpty());

    // Instance ids pick their card; a link drops the status attached so far.
    o = resolve({message(openSession("c1")), message(openSession("c2")),
                 message(agentStatus("session", "", "c1", "first")),
                 message("yorb://open/session?cwd=%2Fa&card_instance_id=c1", 1, self),
                 message(agentStatus("session", "", "c9", "unknown"))});
    // The id beats the position: c1 is bound although c2 is newer. The status for c9 matches no
    // card and stays visible at index 4.
    QCOMPARE(replacedIndexes(o), (QList<qsizetype>{0}));
    QCOMPARE(sorted(o.hidden), (QList<qsizetype>{2}));
    QCOMPARE(replacement<ChatAgentOpenSessionCard>(o, 0).submittedPath, QStringLiteral("/a"));
    QCOMPARE(replacement<ChatAgentOpenSessionCard>(o, 0).statusCard, std::nullopt);
  }

  void toolGroups() {
    auto o = resolve({message("hi"), message(tool("a")), message(tool("b")), message(tool("c")),
                      message(tool("d"), 2, "other"), message(tool("e"), 1, self),
                      message(tool("f"), 1, self), message(tool("g")), message("/approve x"),
                      message(tool("h"))});
    // Only a, b and c form a run. d has another sender, e and f are the user's own, and g and h
    // are parted by an approval command, which breaks a run even though the list hides it.
    QCOMPARE(replacedIndexes(o), (QList<qsizetype>{1}));
    QCOMPARE(sorted(o.hidden), (QList<qsizetype>{2, 3}));
    const auto& group = replacement<ChatToolExecutionGroupCard>(o, 1);
    // The first message's own card counts as a child, so two hidden messages make a group of
    // three.
    QCOMPARE(group.children.size(), 3);
    QCOMPARE(group.lastChild().summaryText, QStringLiteral("c"));

    // Without a signed-in user nobody is left out.
    ChatCardStateResolver resolver;
    // The same two messages that were left out above now form a group, because the empty user id
    // matches no sender.
    o = resolver.resolve({message(tool("e"), 1, self), message(tool("f"), 1, self)}, u"");
    QCOMPARE(replacedIndexes(o), (QList<qsizetype>{0}));
  }

  void parseCache() {
    ChatCardStateResolver resolver;
    MessageModel status = message(execStatus("a1", "running"));
    const MessageModel card = message(approval("a1"));
    QVERIFY(!resolver.resolve({card, status}, self).isEmpty());
    QCOMPARE(resolver.cachedCount(), 2);
    // The same key with another text is parsed again.
    status.content = "plain";
    QVERIFY(resolver.resolve({card, status}, self).isEmpty());
    // The status is no longer in the list, so its entry goes too and the cache does not grow with
    // messages that have left.
    QVERIFY(resolver.resolve({card}, self).isEmpty());
    QCOMPARE(resolver.cachedCount(), 1);
    QVERIFY(resolver.resolve({}, self).isEmpty());
    resolver.reset();
    QCOMPARE(resolver.cachedCount(), 0);
  }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated moc code has to be included after
// it.
YORB_TEST(CardStateResolverTest)
#include "CardStateResolverTest.moc"
