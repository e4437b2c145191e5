#include "TestRegistry.h"

#include "records/cards/CardJsonReaders.h"
#include "records/cards/ChatMessageCard.h"

#include <QtTest/QtTest>

using namespace yorb::cards;
using Json = nlohmann::ordered_json;

namespace {

// Json::parse throws on malformed text, so fixtures must be valid JSON. An empty result then means
// that the card reader refused the payload, not that the text failed to parse.
std::optional<ChatMessageCard> read(ChatMessageCardType type, const char* json) {
  return ChatMessageCard::fromJson(type, Json::parse(json));
}

// Returns a copy, because the card that as<T>() points into is local and ends with this call. A
// refused payload gives a warning and a default T, so the caller's comparisons fail with readable
// values instead of dereferencing nothing.
template <class T> T readAs(ChatMessageCardType type, const char* json) {
  const auto card = read(type, json);
  if (!card || !card->as<T>()) {
    qWarning("no card for %s", json);
    return T{};
  }
  return *card->as<T>();
}

} // namespace

class CardReadersTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void wireNames() {
    // Relies on the enum values running from 0 to chatMessageCardTypeCount - 1 without gaps, since
    // each int is cast straight to the type.
    for (int i = 0; i < chatMessageCardTypeCount; ++i) {
      const auto type = ChatMessageCardType(i);
      QCOMPARE(chatMessageCardTypeFromWireName(wireName(type)), type);
    }
    // The round trip above would pass with any set of distinct names, so one name is also pinned
    // to its literal spelling.
    QCOMPARE(wireName(ChatMessageCardType::toolExecutionGroup),
             QStringLiteral("tool_execution_group"));
    // Wire names are matched with case: a capital U is enough to make the lookup fail.
    QVERIFY(!chatMessageCardTypeFromWireName(u"User_profile"));
  }

  // Every kind: its smallest valid payload, and the same payload breaking one rule.
  void requiredFields_data() {
    // The type travels as int, which Qt Test can store in a column without a metatype declaration
    // for the enum.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("isCard");
    using T = ChatMessageCardType;
    const auto row = [](const char* name, T t, const char* json, bool ok) {
      QTest::newRow(name) << int(t) << QString(json) << ok;
    };
    row("user", T::userProfile, R"({"user_id":7,"nickname":"Ann"})", true);
    // The numeric and the text form of user_id are both in use here, but the blank nickname
    // decides: it counts as missing after trimming.
    row("user without nickname", T::userProfile, R"({"user_id":"7","nickname":" "})", false);
    // The spaces around group are trimmed before the word is checked, so this is accepted, while
    // the capital G in the next row is not.
    row("conversation", T::conversation,
        R"({"session_id":"s","session_type":" group ","title":"T"})", true);
    row("conversation type Group", T::conversation,
        R"({"session_id":"s","session_type":"Group","title":"T"})", false);
    row("exec status", T::execStatus, R"({"status":"resolved-deny","summary":"s"})", true);
    row("exec status unknown word", T::execStatus, R"({"status":"Running","summary":"s"})", false);
    row("tool", T::toolExecution, R"({"summary_text":"ls"})", true);
    row("tool without summary", T::toolExecution, R"({"detail_text":"ls"})", false);
    row("egg", T::eggInstallStatus, R"({"install_id":"i","status":"failed","summary":"s"})", true);
    row("egg status word", T::eggInstallStatus,
        R"({"install_id":"i","status":"done","summary":"s"})", false);
    row("agent status", T::agentStatus, R"({"category":"c","status":"x","summary":"s"})", true);
    row("agent status no category", T::agentStatus, R"({"status":"x","summary":"s"})", false);
    row("pairing", T::agentPairing, R"({"pairing_code":"AB12"})", true);
    row("pairing without code", T::agentPairing, R"({"instruction_text":"x"})", false);
    // A submitted path is enough to make this card. An instance id alone, as in the next row, is
    // not.
    row("open session, path only", T::agentOpenSession, R"({"submitted_path":"/w"})", true);
    row("open session, nothing", T::agentOpenSession, R"({"card_instance_id":"c"})", false);
    // This kind has no required field, so even an empty object gives a card.
    row("call owner, empty", T::callOwner, R"({})", true);
    row("thinking", T::thinking, R"({"content":"hm"})", true);
    // A required text field may hold an object, which is turned into text, whereas null counts as
    // absent and refuses the card.
    row("thinking, object content as text", T::thinking, R"({"content":{"a":1}})", true);
    row("thinking, null content", T::thinking, R"({"content":null})", false);
    row("progress", T::progress, R"({"label":"Build"})", true);
    row("progress without label", T::progress, R"({"percent":5})", false);
    // A group needs a list with something in it. A single child given as an object is not wrapped
    // into a list.
    row("group, empty children", T::toolExecutionGroup, R"({"children":[]})", false);
    row("group, children not a list", T::toolExecutionGroup, R"({"children":{"summary_text":"a"}})",
        false);
    // The array contains the word content, but fields are read only from an object at the top
    // level.
    row("payload not an object", T::thinking, R"(["content"])", false);
  }
  void requiredFields() {
    QFETCH(int, type);
    QFETCH(QString, payload);
    QFETCH(bool, isCard);
    const auto card =
        ChatMessageCard::fromJson(ChatMessageCardType(type), Json::parse(payload.toStdString()));
    QCOMPARE(card.has_value(), isCard);
    // The type is compared only when there is a card. For refused payloads the check above is the
    // whole test.
    if (card) QCOMPARE(int(card->type()), type);
  }

  void textFieldsTrimmedAndConverted() {
    const auto c = readAs<ChatExecStatusCard>(
        ChatMessageCardType::execStatus,
        R"({"status":" running ","summary":"\u3000 s \ufeff","host":12.5,"node_id":true,"reason":[1,"a"]})");
    QCOMPARE(c.status, QStringLiteral("running"));
    QCOMPARE(c.summary, QStringLiteral("s"));
    // Values that are not text are converted rather than refused: 12.5 becomes "12.5", true
    // becomes "true", and a list becomes its compact JSON.
    QCOMPARE(c.host, QStringLiteral("12.5"));
    QCOMPARE(c.nodeId, QStringLiteral("true"));
    QCOMPARE(c.reason, QStringLiteral(R"([1,"a"])"));
    // An absent optional field is left empty and does not refuse the card. QString compares null
    // and empty as equal, so either would pass here.
    QCOMPARE(c.command, QString());
  }

  void userPeerType_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("peerType"); // 0: no card
    // The base ends in user_id=, so every row built on it must begin with the value of the id.
    const QString base = "yorb://card/user_profile?nickname=Ann&user_id=";
    // Covers two rules: without peer_type the value is 1, and of a repeated parameter the first
    // counts, so the id is 7 and not 8.
    QTest::newRow("absent") << base + "7&user_id=8" << 1;
    QTest::newRow("query text 2") << base + "7&peer_type=2" << 2;
    QTest::newRow("query text 3") << base + "7&peer_type=3" << 0;
    // Present but empty differs from absent: the default of 1 does not step in and the card is
    // refused.
    QTest::newRow("empty query value") << base + "7&peer_type=" << 0;
    const auto json = [](const char* payload) {
      // Percent-encoding the whole payload keeps its quotes and braces from being read as part of
      // the link's own syntax.
      return "yorb://card/user_profile?d=" + QString::fromLatin1(QUrl::toPercentEncoding(payload));
    };
    // An explicit null is refused as well, unlike a missing member, while the fraction in the next
    // row is truncated from 2.9 to 2.
    QTest::newRow("json null") << json(R"({"user_id":"7","nickname":"A","peer_type":null})") << 0;
    QTest::newRow("json 2.9") << json(R"({"user_id":"7","nickname":"A","peer_type":2.9})") << 2;
  }
  void userPeerType() {
    QFETCH(QString, link);
    QFETCH(int, peerType);
    const auto card = ChatMessageCard::fromUri(link);
    QCOMPARE(card.has_value(), peerType != 0);
    // A refused link has no card to look into, so the field checks below must not run for it.
    if (!card) return;
    QCOMPARE(card->as<ChatUserProfileCard>()->peerType, peerType);
    QCOMPARE(card->as<ChatUserProfileCard>()->userId, QStringLiteral("7"));
  }

  void parseOptionalIntRule_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected"); // "none" for no value
    QTest::newRow("integer") << "-12"
                             << "-12";
    QTest::newRow("fraction truncated") << "2.9"
                                        << "2";
    // Truncation goes toward zero. Rounding down would give -3 instead.
    QTest::newRow("negative fraction toward zero") << "-2.9"
                                                   << "-2";
    QTest::newRow("text with sign and spaces") << R"(" +5 ")"
                                               << "5";
    // Text is held to a stricter rule than numbers: the number 2.9 yields 2, but text with a
    // decimal point yields nothing, even if its fraction is zero.
    QTest::newRow("text fraction") << R"("5.0")"
                                   << "none";
    QTest::newRow("hex text") << R"("0x10")"
                              << "none";
    QTest::newRow("sign only") << R"("-")"
                               << "none";
    QTest::newRow("int64 max text") << R"("9223372036854775807")"
                                    << "9223372036854775807";
    // One more than the largest qint64. It has to yield nothing rather than wrap around or stop at
    // the limit.
    QTest::newRow("overflow text") << R"("9223372036854775808")"
                                   << "none";
    QTest::newRow("int64 min text") << R"("-9223372036854775808")"
                                    << "-9223372036854775808";
    // This is 2^64 - 1, which nlohmann stores as an unsigned integer. A plain cast to qint64 would
    // turn it into -1.
    QTest::newRow("unsigned overflow") << "18446744073709551615"
                                       << "none";
    // The range has to be checked before the conversion, because casting a double that does not
    // fit into qint64 is undefined behaviour in C++.
    QTest::newRow("huge float") << "1e300"
                                << "none";
    QTest::newRow("boolean") << "true"
                             << "none";
    QTest::newRow("null") << "null"
                          << "none";
  }
  void parseOptionalIntRule() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    const auto v = parseOptionalInt(Json::parse(json.toStdString()));
    // The value is compared as text so that "no value" can have an entry of its own in the column,
    // distinct from every number.
    QCOMPARE(v ? QString::number(*v) : QStringLiteral("none"), expected);
  }

  // Payload JSON as the card reader takes it: members in their order, a repeated member with its
  // last value in its first place (as nlohmann reads it), malformed or too deep text as none.
  void payloadJson_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dump"); // empty: no value
    QTest::newRow("order kept") << R"({"b":1,"a":[true,null,{"c":"x"}],"d":1.5})"
                                << R"({"b":1,"a":[true,null,{"c":"x"}],"d":1.5})";
    QTest::newRow("repeated member") << R"({"k":1,"j":2,"k":3})"
                                     << R"({"k":3,"j":2})";
    // The rule holds at each level by itself: the inner a changes from 1 to an object, and the
    // outer a with the same name is left alone.
    QTest::newRow("repeated nested member") << R"({"o":{"a":1,"a":{"b":2}},"a":0})"
                                            << R"({"o":{"a":{"b":2}},"a":0})";
    QTest::newRow("scalar") << " 5 "
                            << "5";
    QTest::newRow("broken") << "{\"a\":"
                            << "";
    QTest::newRow("trailing text") << "{} x"
                                   << "";
    // These two rows mark the depth limit: 64 nested arrays are read and written back unchanged,
    // 65 give no value.
    QTest::newRow("64 levels") << QString(64, u'[') + QString(64, u']')
                               << QString(64, u'[') + QString(64, u']');
    QTest::newRow("65 levels") << QString(65, u'[') + QString(65, u']') << "";
  }
  void payloadJson() {
    QFETCH(QString, text);
    QFETCH(QString, dump);
    const auto json = parseCardJson(text);
    QCOMPARE(json ? QString::fromStdString(json->dump()) : QString(), dump);
  }

  // The values come from query parameters here, so + in the command stands for a space and the
  // decisions arrive as one text split at commas. The two last string literals join to
  // expires_in_seconds=30.
  void execApprovalFromQuery() {
    const auto card = ChatMessageCard::fromUri(
        u"yorb://card/exec_approval?approval_id=a1&approval_slug=s&command=ls+-la&host=h"
        u"&allowed_decisions=allow,%20deny%20,%20,allow,allow-rule:12,allow-rule:x&expires_in_"
        u"seconds=30");
    QVERIFY(card);
    const auto* c = card->as<ChatExecApprovalCard>();
    // The split gives allow, " deny ", a blank, allow again, allow-rule:12 and allow-rule:x.
    // Trimming, dropping the blank and the repeat, and refusing the rule without a number leave
    // three, in their first order.
    QCOMPARE(c->allowedDecisions, (QStringList{"allow", "deny", "allow-rule:12"}));
    QCOMPARE(c->command, QStringLiteral("ls -la"));
    QCOMPARE(c->expiresInSeconds, 30);
    // The relative expiry is not converted into an absolute time. The two fields are filled
    // independently.
    QCOMPARE(c->expiresAtMs, std::nullopt);
    QVERIFY(c->decisionCommands.isEmpty());
    QVERIFY(!c->resolvedStatus && !c->liveStatus);
  }

  void execApprovalDecisions_data() {
    QTest::addColumn<QString>("decisions");    // JSON value of allowed_decisions
    QTest::addColumn<QStringList>("expected"); // empty: no card
    // Splitting at commas applies to query text only. In a JSON payload the same text is not a
    // list, so no decision is left and the card is refused.
    QTest::newRow("text inside json") << R"("allow,deny")" << QStringList{};
    // Three near misses: a wrong capital, a rule with no number, and a rule with a space before
    // its number. A card with no usable decision is no card.
    QTest::newRow("only unknown words")
        << R"(["Allow","allow-rule:","allow-rule: 1"])" << QStringList{};
    // Unusable elements are skipped one by one. The second allow-once is dropped, and 007 keeps
    // its zeros because the rule number stays text.
    QTest::newRow("null elements and duplicates")
        << R"([null," allow-once ","allow-always","allow-once","allow-rule:007"])"
        << QStringList{"allow-once", "allow-always", "allow-rule:007"};
    QTest::newRow("missing") << "null" << QStringList{};
  }
  void execApprovalDecisions() {
    QFETCH(QString, decisions);
    QFETCH(QStringList, expected);
    // The decisions are spliced in as raw JSON, so a row can supply a list, a quoted text or null.
    const std::string json =
        R"({"approval_id":"a","approval_slug":"s","command":"c","host":"h","allowed_decisions":)" +
        decisions.toStdString() + "}";
    const auto card =
        ChatMessageCard::fromJson(ChatMessageCardType::execApproval, Json::parse(json));
    QCOMPARE(card.has_value(), !expected.isEmpty());
    if (card) QCOMPARE(card->as<ChatExecApprovalCard>()->allowedDecisions, expected);
  }

  // Keys and values are trimmed, then entries with an unknown decision (maybe) or a blank command
  // (deny) are dropped. Both " allow " and "allow" trim to the same key, and the later one wins.
  // Commands are kept even for decisions that allowed_decisions does not list, here allow and
  // allow-always.
  void execApprovalDecisionCommands() {
    auto c = readAs<ChatExecApprovalCard>(
        ChatMessageCardType::execApproval,
        R"({"approval_id":"a","approval_slug":"s","command":"c","host":"h","allowed_decisions":["deny"],
            "decision_commands":{"allow-always":" /approve a always ","maybe":"x","deny":" ",
                                 " allow ":"first","allow":"second"},
            "expires_at_ms":"1700000000000"})");
    QCOMPARE(c.decisionCommands,
             (QMap<QString, QString>{{"allow-always", "/approve a always"}, {"allow", "second"}}));
    QCOMPARE(c.expiresAtMs, 1700000000000);
    // A decision_commands value of the wrong shape is ignored and does not cost the card, because
    // the field is optional.
    c = readAs<ChatExecApprovalCard>(
        ChatMessageCardType::execApproval,
        R"({"approval_id":"a","approval_slug":"s","command":"c","host":"h","allowed_decisions":["deny"],"decision_commands":["allow"]})");
    QVERIFY(c.decisionCommands.isEmpty());
    QCOMPARE(c.allowedDecisions, QStringList{"deny"});
  }

  void questionCardModes_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("questions"); // -1: no card
    QTest::addColumn<QString>("mode");
    // Even in url mode, where the items play no part, the questions member must be present. An
    // empty list satisfies the rule.
    QTest::newRow("url mode without questions")
        << R"({"request_id":"r","mode":"url","url":"https://x"})" << -1 << "";
    // The mode is trimmed and put in lower case before it is compared, so " URL " selects url
    // mode.
    QTest::newRow("url mode, empty list")
        << R"({"request_id":"r","mode":" URL ","url":"https://x","questions":[]})" << 0 << "url";
    QTest::newRow("url mode ignores items")
        << R"({"request_id":"r","mode":"url","url":"https://x","questions":[{"header":"h","prompt":"p"}]})"
        << 0 << "url";
    QTest::newRow("url mode without url")
        << R"({"request_id":"r","mode":"url","questions":[]})" << -1 << "";
    // With no mode the card is a form, and a form needs at least one usable question.
    QTest::newRow("form, empty list") << R"({"request_id":"r","questions":[]})" << -1 << "";
    QTest::newRow("questions not a list")
        << R"({"request_id":"r","questions":{"header":"h","prompt":"p"}})" << -1 << "";
    // An unknown mode follows the form rules but keeps its own name in lower case. The number and
    // the item without a prompt are skipped, which leaves one question.
    QTest::newRow("other mode is form, items skipped")
        << R"({"request_id":"r","mode":"Wizard","questions":[1,{"header":"h"},{"header":"h","prompt":"p"}]})"
        << 1 << "wizard";
    QTest::newRow("null mode is form")
        << R"({"request_id":"r","mode":null,"questions":[{"header":"h","prompt":"p"}]})" << 1
        << "form";
    QTest::newRow("no request id") << R"({"questions":[{"header":"h","prompt":"p"}]})" << -1 << "";
  }
  void questionCardModes() {
    QFETCH(QString, payload);
    QFETCH(int, questions);
    QFETCH(QString, mode);
    const auto card = ChatMessageCard::fromJson(ChatMessageCardType::agentQuestion,
                                                Json::parse(payload.toStdString()));
    QCOMPARE(card.has_value(), questions >= 0);
    if (!card) return;
    QCOMPARE(card->as<ChatAgentQuestionCard>()->questions.size(), questions);
    QCOMPARE(card->as<ChatAgentQuestionCard>()->mode, mode);
  }

  // Of the six items the one without a header is skipped. An item without a readable index gets
  // its place among the kept items, counted from 1: B becomes 2 although it stands third in the
  // list, and E becomes 5. C reads "5" from text and D truncates 2.9 to 2, so indices can repeat.
  void questionItems() {
    const auto c = readAs<ChatAgentQuestionCard>(ChatMessageCardType::agentQuestion, R"({
      "request_id":" r1 ","expires_at":"12","questions":[
        {"header":"A","prompt":"p","options":["a",null," ","a",3],"multi_select":"true"},
        {"prompt":"skipped"},
        {"header":"B","prompt":"p","multi_select":true,"options":"a,b"},
        {"header":"C","prompt":"p","index":"5","field_key":" k "},
        {"header":"D","prompt":"p","index":2.9},
        {"header":"E","prompt":"p","index":"x"}]})");
    QCOMPARE(c.requestId, QStringLiteral("r1"));
    QCOMPARE(c.expiresAt, 12);
    QCOMPARE(c.questions.size(), 5);
    QList<qint64> indices;
    for (const auto& q : c.questions)
      indices << q.index;
    QCOMPARE(indices, (QList<qint64>{1, 2, 5, 2, 5}));
    // Null and blank options are dropped and the number becomes text, but a repeated option stays,
    // unlike a repeated decision on an approval card.
    QCOMPARE(c.questions[0].options, (QStringList{"a", "a", "3"}));
    // The text "true" does not switch multi_select on, while the boolean in item B does.
    QVERIFY(!c.questions[0].multiSelect);
    QVERIFY(c.questions[1].multiSelect);
    // Options given as one text are not split at the comma. They are ignored and the question is
    // kept.
    QVERIFY(c.questions[1].options.isEmpty());
    QCOMPARE(c.questions[2].fieldKey, QStringLiteral("k"));
    QVERIFY(!c.statusCard);
  }

  // A child that is not an object or lacks a summary is skipped, so one of three remains. It is
  // then also the last child, with its summary trimmed.
  void toolGroupChildren() {
    const auto c = readAs<ChatToolExecutionGroupCard>(
        ChatMessageCardType::toolExecutionGroup,
        R"({"children":[5,{},{"summary_text":" ls ","detail_text":"d"}]})");
    QCOMPARE(c.children.size(), 1);
    QCOMPARE(c.lastChild(), (ChatToolExecutionCard{"ls", "d"}));
  }

  void integerFields_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("value");
    using T = ChatMessageCardType;
    QTest::newRow("ts numeric text") << int(T::callOwner) << R"({"ts":" 1700000000123 "})"
                                     << "1700000000123";
    QTest::newRow("ts integer") << int(T::callOwner) << R"({"ts":42})"
                                << "42";
    // The timestamp does not truncate: 42.5 gives 0, where parseOptionalInt would cut a fraction
    // off. Code that reads ts must therefore take 0 as "not known".
    QTest::newRow("ts fraction is 0") << int(T::callOwner) << R"({"ts":42.5})"
                                      << "0";
    QTest::newRow("ts garbage is 0") << int(T::callOwner) << R"({"ts":"soon"})"
                                     << "0";
    // The reader passes 250 on as it stands, so whoever draws the bar has to limit it.
    QTest::newRow("percent kept unclamped") << int(T::progress) << R"({"label":"b","percent":250})"
                                            << "250";
    QTest::newRow("percent absent") << int(T::progress) << R"({"label":"b"})"
                                    << "none";
    // An unreadable percent counts as absent and leaves the card valid, since only the label is
    // required.
    QTest::newRow("percent unreadable") << int(T::progress) << R"({"label":"b","percent":"lots"})"
                                        << "none";
  }
  void integerFields() {
    QFETCH(int, type);
    QFETCH(QString, payload);
    QFETCH(QString, value);
    const auto card =
        ChatMessageCard::fromJson(ChatMessageCardType(type), Json::parse(payload.toStdString()));
    QVERIFY(card);
    std::optional<qint64> got;
    // A card holds one kind at a time, so at most one of these two lookups finds something and
    // sets the value.
    if (const auto* c = card->as<ChatCallOwnerCard>()) got = c->ts;
    if (const auto* c = card->as<ChatProgressCard>()) got = c->percent;
    QCOMPARE(got ? QString::number(*got) : QStringLiteral("none"), value);
  }

  void pairingHintDefault() {
    auto c =
        readAs<ChatAgentPairingCard>(ChatMessageCardType::agentPairing, R"({"pairing_code":"AB"})");
    // The angle brackets are literal: the default hint is stored with its placeholder and the
    // pairing code is not filled in.
    QCOMPARE(c.commandHint, QStringLiteral("/yorb access pair <code>"));
    c = readAs<ChatAgentPairingCard>(ChatMessageCardType::agentPairing,
                                     R"({"pairing_code":"AB","command_hint":" /pair AB "})");
    QCOMPARE(c.commandHint, QStringLiteral("/pair AB"));
  }
};

YORB_TEST(CardReadersTest)
#include "CardReadersTest.moc"
