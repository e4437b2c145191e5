/*
 * Checks how card links are read and written, from the percent decoding of one query value up to a
 * whole chat message. Reading goes from the link's kind and query pairs, or from one JSON object
 * in the parameter d, to a typed card. Writing goes from a JSON payload to a link, and from a card
 * to a markdown link that must read back as an equal card. Replies to agent questions use the same
 * kind of link but have a parser of their own, with its own rules for case, repeated keys and
 * markdown.
 */
#include "TestRegistry.h"

#include "cards/AgentQuestionReply.h"
#include "cards/ChatCardMessageContent.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardLink.h"

#include <QtTest/QtTest>

using namespace yorb::cards;

namespace {

// Escapes quotes, braces, '&', '+' and '%', so the JSON survives the splitting and decoding of the
// query as one value. The result is pure ASCII, so fromLatin1 loses nothing.
QString encoded(const char* json) {
  return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(json)));
}

} // namespace

class CardLinkTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void linkParse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isLink");
    QTest::addColumn<QString>("kind");
    QTest::newRow("bare prefix") << "yorb://card/" << false << "";
    // Once the fragment is cut off no kind is left, as with the bare prefix.
    QTest::newRow("prefix and fragment") << "yorb://card/#f" << false << "";
    // The kind is judged after decoding: %20 becomes a space, which counts as no kind.
    QTest::newRow("blank kind") << "yorb://card/%20?a=1" << false << "";
    QTest::newRow("other scheme") << "http://card/user_profile" << false << "";
    // Case is ignored in the prefix but kept in the kind.
    QTest::newRow("capital prefix")
        << "YORB://CARD/User_Profile?user_id=1" << true << "User_Profile";
    // The '?' behind the '#' belongs to the fragment and must not be taken for the start of a
    // query.
    QTest::newRow("fragment dropped") << "yorb://card/thinking?content=a#x?y" << true << "thinking";
    QTest::newRow("encoded kind") << "yorb://card/%74hinking" << true << "thinking";
  }
  void linkParse() {
    QFETCH(QString, text);
    QFETCH(bool, isLink);
    const auto link = ChatMessageCardLink::parse(text);
    QCOMPARE(link.has_value(), isLink);
    QFETCH(QString, kind);
    // The kind column means nothing in rows that expect no link.
    if (link) QCOMPARE(link->kind, kind);
  }

  void queryDecoding_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("pairs"); // key, value, key, value, ...
    QTest::newRow("plus is space") << "a=x+y" << QStringList{"a", "x y"};
    QTest::newRow("escaped percent") << "a=100%25" << QStringList{"a", "100%"};
    QTest::newRow("utf-8 escapes") << "a=%E4%BD%A0" << QStringList{"a", "你"};
    // A '%' without two hex digits is ordinary text, so a hand-written "50%" survives.
    QTest::newRow("bare percent kept") << "a=50%" << QStringList{"a", "50%"};
    // The byte FF cannot occur in UTF-8, so it turns into the replacement character U+FFFD.
    QTest::newRow("lone FF") << "a=%FF" << QStringList{"a", QString(QChar(0xFFFD))};
    // One bad escape does not stop the decoding of the others: the three bytes before it still
    // become 你, and %zz stays as written.
    QTest::newRow("valid escape beside bad one") << "a=%E4%BD%A0%zz" << QStringList{"a", "你%zz"};
    // Raw characters and escapes may be mixed: %41 becomes A while the é beside it is left alone.
    QTest::newRow("raw non-ascii kept") << "a=%41é" << QStringList{"a", "Aé"};
    QTest::newRow("bad escape after a good one and a plus")
        << "a=50%25+done%ZZ" << QStringList{"a", "50% done%ZZ"};
    QTest::newRow("raw chinese unchanged but its plus")
        << "t=团队+甲" << QStringList{"t", "团队 甲"};
    // Splitting at '&' alone would turn the second key into "amp;b".
    QTest::newRow("amp entity separates") << "a=1&amp;b=2" << QStringList{"a", "1", "b", "2"};
    QTest::newRow("no '=' is empty value") << "flag&b=2" << QStringList{"flag", "", "b", "2"};
    QTest::newRow("empty key skipped") << "=1&&b=2" << QStringList{"b", "2"};
    QTest::newRow("blank key skipped") << "%20=1&b=2" << QStringList{"b", "2"};
    QTest::newRow("first key wins") << "user_id=7&user_id=8" << QStringList{"user_id", "7"};
    // Keys are compared after decoding and trimming. %5F is an underscore and the pluses are
    // spaces, so all three keys are user_id and the first value, 7, stays.
    QTest::newRow("first key wins once decoded and trimmed")
        << "user_id=7&user%5Fid=8&+user_id+=9&b=1" << QStringList{"user_id", "7", "b", "1"};
    // The pair is split at its first '=', and the value, unlike the key, is not trimmed: "a=b+"
    // becomes "a=b" and a space.
    QTest::newRow("value keeps '=' and spaces") << "k=a=b+" << QStringList{"k", "a=b "};
    QTest::newRow("key trimmed") << "+k+=v" << QStringList{"k", "v"};
  }
  // Flattening the pairs makes the comparison cover their order too, which is that of the query:
  // "flag&b=2" must give flag before b.
  void queryDecoding() {
    QFETCH(QString, query);
    QFETCH(QStringList, pairs);
    QStringList got;
    for (const auto& [k, v] : parseCardLinkQuery(query))
      got << k << v;
    QCOMPARE(got, pairs);
  }

  void decodeComponent() {
    QCOMPARE(decodeUriComponentLenient(u""), QString());
    // An escaped plus stays a plus while a raw one becomes a space. Turning pluses into spaces
    // after the percent decoding would give two spaces here.
    QCOMPARE(decodeUriComponentLenient(u"%2B+"), QStringLiteral("+ "));
    // A byte order mark is a character like any other.
    QCOMPARE(decodeUriComponentLenient(u"%EF%BB%BFa"), QString(QChar(0xFEFF)) + u'a');
    QCOMPARE(decodePercentLenient(u"%e4%bd%a0%"), QStringLiteral("你%"));
    // One replacement character per malformed run, not per byte.
    QCOMPARE(decodePercentLenient(u"%E4%BD"), QString(QChar(0xFFFD)));
    // The cut-off sequence E4 BD gives one U+FFFD and swallows neither the x nor the four-byte
    // emoji after it.
    QCOMPARE(decodePercentLenient(u"%E4%BDx%F0%9F%98%80"),
             QString(QChar(0xFFFD)) + QStringLiteral(u"x😀"));
    // These bytes would encode the surrogate U+D800, which UTF-8 forbids. ED may not be followed
    // by A0, so no two of them form the start of a sequence and each is a malformed run of its
    // own.
    QCOMPARE(decodePercentLenient(u"%ED%A0%80"), QString(3, QChar(0xFFFD)));
  }

  void fromMessageText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isCard");
    QTest::newRow("link") << "  yorb://card/thinking?content=hm \n" << true;
    // Message text needs the prefix in lower case, although fromUri accepts the same link in
    // capitals.
    QTest::newRow("capital prefix") << "YORB://CARD/thinking?content=hm" << false;
    // The label may hold ']' and line breaks, so it cannot be taken to end at the first ']'.
    QTest::newRow("markdown link, label with ] and line break")
        << "[a]\nb](yorb://card/thinking?content=hm)" << true;
    // The link must be the whole message, apart from surrounding white space. With other text
    // beside it the message is no card.
    QTest::newRow("markdown link and more text")
        << "[a](yorb://card/thinking?content=hm) ok" << false;
    QTest::newRow("space in markdown target") << "[a](yorb://card/thinking?content=h m)" << false;
    QTest::newRow("parenthesis in markdown target")
        << "[a](yorb://card/thinking?content=h)m)" << false;
    QTest::newRow("text before link") << "see yorb://card/thinking?content=hm" << false;
    // The kind is compared with its case, so "Thinking" names no card.
    QTest::newRow("unknown kind") << "yorb://card/Thinking?content=hm" << false;
    QTest::newRow("blank") << " \n " << false;
  }
  void fromMessageText() {
    QFETCH(QString, text);
    QFETCH(bool, isCard);
    QCOMPARE(ChatMessageCard::fromMessageText(text).has_value(), isCard);
  }

  // The counterpart of the "capital prefix" row in fromMessageText_data, which refuses this
  // spelling.
  void fromUriCapitalPrefix() {
    const auto card = ChatMessageCard::fromUri(u"YORB://CARD/user_profile?user_id=1&nickname=A");
    QVERIFY(card && card->as<ChatUserProfileCard>());
  }

  void fromUriFirstTitleWins() {
    const auto card = ChatMessageCard::fromUri(
        u"yorb://card/conversation?session_id=s1&session_type=group&title=a&title=b");
    QVERIFY(card && card->as<ChatConversationCard>());
    QCOMPARE(card->as<ChatConversationCard>()->title, QStringLiteral("a"));
  }

  void jsonParameter_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("isCard");
    const QString base = "yorb://card/thinking?";
    QTest::newRow("object") << base + "d=" + encoded(R"({"content":"hm"})") << true;
    // Once d is present it is the sole source of fields. content=x does not stand in for the empty
    // content inside the JSON, so no card results.
    QTest::newRow("other params ignored")
        << base + "content=x&d=" + encoded(R"({"content":""})") << false;
    QTest::newRow("list") << base + "d=" + encoded(R"([{"content":"hm"}])") << false;
    QTest::newRow("broken json") << base + "d=" + encoded(R"({"content":)") << false;
    // An empty d still counts as present, so there is no fallback to content=hm.
    QTest::newRow("empty d") << base + "d=&content=hm" << false;
    // Nesting deep enough to exhaust the stack of a recursive walk is refused.
    const QByteArray deep =
        R"({"content":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + '}';
    QTest::newRow("too deep") << base + "d=" + encoded(deep.constData()) << false;
  }
  void jsonParameter() {
    QFETCH(QString, link);
    QFETCH(bool, isCard);
    QCOMPARE(ChatMessageCard::fromUri(link).has_value(), isCard);
  }

  void buildCardUri_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("link");
    // Empty strings and nulls give no pair, and a space in a value is written as '+'.
    QTest::newRow("conversation, empty values left out")
        << int(ChatMessageCardType::conversation)
        << R"({"session_id":"s1","session_type":"group","title":"Team A","peer_id":"","peer_nickname":null})"
        << "yorb://card/conversation?session_id=s1&session_type=group&title=Team+A";
    // Characters with a meaning in a query are escaped, ü becomes its two UTF-8 bytes, and numbers
    // and booleans are written as their JSON text.
    QTest::newRow("scalars in text form")
        << int(ChatMessageCardType::progress) << R"({"label":"a&b=ü*","percent":5,"ok":true})"
        << "yorb://card/progress?label=a%26b%3D%C3%BC%2A&percent=5&ok=true";
    QTest::newRow("agent profile: peer type second, empty avatar left out")
        << int(ChatMessageCardType::userProfile)
        << R"({"user_id":"u1","peer_type":2,"nickname":"Ann Bo","avatar_url":""})"
        << "yorb://card/user_profile?user_id=u1&peer_type=2&nickname=Ann+Bo";
    // With no pair left the link ends without a '?'.
    QTest::newRow("nothing left") << int(ChatMessageCardType::callOwner)
                                  << R"({"agent_name":"","ts":null})"
                                  << "yorb://card/call_owner";
    // A nested value does not fit a plain pair, so the whole payload goes into d as JSON. In this
    // form the null is kept and a space is %20 instead of '+'.
    QTest::newRow("nested value: json form")
        << int(ChatMessageCardType::toolExecutionGroup)
        << R"({"children":[{"summary_text":"a (b) c"}],"x":null})"
        << "yorb://card/tool_execution_group?d=%7B%22children%22%3A%5B%7B%22summary_text%22%3A%22a%"
           "20(b)%20c%22%7D%5D%2C%22x%22%3Anull%7D";
  }
  void buildCardUri() {
    QFETCH(int, type);
    QFETCH(QString, payload);
    QFETCH(QString, link);
    // ordered_json keeps the keys in payload order, which is the order of the pairs in the link.
    // Plain nlohmann::json would sort them and put nickname before user_id.
    const auto json = nlohmann::ordered_json::parse(payload.toStdString());
    // The full name is needed because the test slot of the same name hides the function inside
    // this class.
    QCOMPARE(yorb::cards::buildCardUri(ChatMessageCardType(type), json), link);
  }

  // The fields hold spaces, '&', brackets and a URL with its own query, which would break the link
  // or its label if they were not escaped or parsed with care. Fields left out of the link because
  // they are empty must read back as empty for the cards to compare equal.
  void sentCardsReadBack() {
    ChatUserProfileCard agent{"u 1", "Ann & Bo", "", 2};
    ChatConversationCard group{"s1", "group", "Team [A]", "", "", "https://x/a.png?s=1"};
    for (const ChatMessageCard& card : {ChatMessageCard(agent), ChatMessageCard(group)}) {
      const auto content = ChatCardMessageContent::fromCard(card);
      QVERIFY(content);
      QVERIFY(content->extra.is_object() && content->extra.empty());
      QVERIFY2(content->text.startsWith(u'[' + card.summaryLabel() + "](yorb://card/"),
               qPrintable(content->text));
      const auto back = ChatMessageCard::fromMessageText(content->text);
      QVERIFY2(back && *back == card, qPrintable(content->text));
    }
    QVERIFY(ChatCardMessageContent::fromCard(agent)->text.contains("&peer_type=2&"));
    // Not every card can be sent: a thinking card gives no content.
    QVERIFY(!ChatCardMessageContent::fromCard(ChatThinkingCard{"x"}));
  }

  void questionReply_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isReply");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("entries");
    const QString base = "yorb://card/agent_question_reply?d=";
    // White space around the link and around the request id does not matter.
    QTest::newRow("accept") << " " + base + encoded(R"({"request_id":" r1 ","action":"accept"})")
                            << true << "accept"
                            << "" << QStringList{};
    // Actions are matched with their case, so "ACCEPT" gives an empty action. It is still a reply
    // because the response carries a value, and both type and value are trimmed.
    QTest::newRow("single")
        << base +
               encoded(
                   R"({"request_id":"r1","action":"ACCEPT","response":{"type":" single ","value":" yes "}})")
        << true << ""
        << "yes" << QStringList{};
    // The number 3 is no entry and the blank value of b is dropped. Of the two entries for a the
    // later one stays, the reverse of repeated keys in a link query.
    QTest::newRow("map, later entry wins, blanks skipped")
        << base +
               encoded(
                   R"({"request_id":"r1","response":{"type":"map","entries":[{"key":"a","value":"1"},3,{"key":"b","value":" "},{"key":"a","value":"2"}]}})")
        << true << ""
        << "" << QStringList{"a", "2"};
    QTest::newRow("capital scheme and host")
        << "YORB://Card/agent_question_reply?d=" +
               encoded(R"({"request_id":"r","action":"cancel"})")
        << true << "cancel"
        << "" << QStringList{};
    // A reply needs a known action or a usable response; a map without entries is neither.
    QTest::newRow("map without entries")
        << base + encoded(R"({"request_id":"r1","response":{"type":"map","entries":[]}})") << false
        << ""
        << "" << QStringList{};
    QTest::newRow("empty single")
        << base + encoded(R"({"request_id":"r1","response":{"type":"single","value":""}})") << false
        << ""
        << "" << QStringList{};
    QTest::newRow("other action, padded single value")
        << base +
               encoded(
                   R"({"request_id":"r1","action":"later","response":{"type":"single","value":"  v  "}})")
        << true << ""
        << "v" << QStringList{};
    // A numeric id is accepted and turned into the text "42".
    QTest::newRow("numeric request id")
        << base + encoded(R"({"request_id":42,"action":"accept"})") << true << "accept"
        << "" << QStringList{};
    QTest::newRow("map entries all blank")
        << base +
               encoded(
                   R"({"request_id":"r1","response":{"type":"map","entries":[{"key":"","value":"1"},{"key":"a","value":""}]}})")
        << false << ""
        << "" << QStringList{};
    QTest::newRow("no request id") << base + encoded(R"({"action":"accept"})") << false << ""
                                   << "" << QStringList{};
    QTest::newRow("blank request id")
        << base + encoded(R"({"request_id":"  ","action":"accept"})") << false << ""
        << "" << QStringList{};
    // Unlike a card, a reply is not recognised inside a markdown link.
    QTest::newRow("wrapped in a markdown link")
        << "[reply](" + base + encoded(R"({"request_id":"r","action":"accept"})") + ")" << false
        << ""
        << "" << QStringList{};
    QTest::newRow("bad json") << base + "%7B" << false << ""
                              << "" << QStringList{};
    // The path must be the reply name alone, directly under the card host.
    QTest::newRow("two segments") << "yorb://card/x/agent_question_reply?d=" +
                                         encoded(R"({"request_id":"r","action":"accept"})")
                                  << false << ""
                                  << "" << QStringList{};
    QTest::newRow("other host") << "yorb://open/agent_question_reply?d=" +
                                       encoded(R"({"request_id":"r","action":"accept"})")
                                << false << ""
                                << "" << QStringList{};
    QTest::newRow("plain text") << "accept" << false << ""
                                << "" << QStringList{};
  }
  void questionReply() {
    QFETCH(QString, text);
    QFETCH(bool, isReply);
    const auto reply = AgentQuestionReply::parse(text);
    QCOMPARE(reply.has_value(), isReply);
    if (!reply) return;
    QFETCH(QString, action);
    QFETCH(QString, value);
    QFETCH(QStringList, entries);
    QCOMPARE(reply->requestId.isEmpty(), false);
    // In encoded JSON ":42" reads %3A42, which occurs just in the numeric id row, so that row gets
    // this extra check without a column of its own.
    if (text.contains(QStringLiteral("%3A42"))) QCOMPARE(reply->requestId, QStringLiteral("42"));
    QCOMPARE(reply->action, action);
    QCOMPARE(reply->value, value);
    QStringList got;
    // No row expects more than one entry, so the comparison does not depend on the map's order.
    for (auto it = reply->entries.cbegin(); it != reply->entries.cend(); ++it)
      got << it.key() << *it;
    QCOMPARE(got, entries);
  }
};

YORB_TEST(CardLinkTest)
#include "CardLinkTest.moc"
