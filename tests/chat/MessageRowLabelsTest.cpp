// What a row decides from its message: the delivery label of an own message to an agent, the
// keys that group senders and colour their names, the speaker of a call message, the names
// behind the visible-to badge and the identity key.
#include "ShippedTranslations.h"
#include "TestRegistry.h"

#include "chat/MessageRowLabels.h"
#include "records/MessageIdentityKey.h"

#include <QtTest/QtTest>

using namespace yorb;
using Json = nlohmann::json;

namespace {

// A fixed clock, handed to the code as nowMs, makes message ages exact to the millisecond.
constexpr qint64 kNow = 1766300000000;

// Builds a message of user 1001 that is ageMs old at kNow; a negative age puts it in the future.
// Its id m1 is what the trigger_msg_id values in the rows refer to.
im::MessageModel own(const QString& status, qint64 ageMs, Json extra = Json::object()) {
  im::MessageModel m;
  m.msgId = QStringLiteral("m1");
  m.senderId = QStringLiteral("1001");
  m.senderType = 1;
  m.createdAt = kNow - ageMs;
  m.agentDeliveryStatus = status;
  m.extra = std::move(extra);
  return m;
}

} // namespace

class MessageRowLabelsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void deliveryLabel_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<QString>("run"); // the agent output state as JSON, "" for none
    QTest::addColumn<bool>("group");
    QTest::addColumn<QString>("mentions");
    QTest::addColumn<bool>("answeredLater");
    QTest::addColumn<QString>("label"); // "" for none
    // One null string serves as "no run", "no mentions" and "no label", depending on the column it
    // stands in.
    const QString none;
    QTest::newRow("received") << "received" << qint64(1000) << none << false << none << false
                              << "chat_agent_delivery_received";
    // The age of 100 s is well beyond the 60 s limit, so a missing label comes from the status and
    // not from the message being young. The list includes a padded status, an unknown one and an
    // empty one.
    for (const char* status : {" queued ", "streaming", "stopping", "responded", "lost", ""})
      QTest::addRow("%s has none", status)
          << status << qint64(100000) << none << false << none << false << none;
    // The limit is inclusive: at 59999 ms the timeout is still held back, at 60000 ms it shows.
    QTest::newRow("timeout younger than 60 s")
        << "timeout" << qint64(59999) << none << false << none << false << none;
    QTest::newRow("timeout at 60 s") << "timeout" << qint64(60000) << none << false << none << false
                                     << "chat_agent_delivery_timeout";
    // A creation time 5 s ahead of the clock gives an age of -5000. A bare test for an age under
    // 60000 would hide this label.
    QTest::newRow("failed from the future is not suppressed")
        << "failed" << qint64(-5000) << none << false << none << false
        << "chat_agent_delivery_failed";
    // The run names m1 as its trigger and is still in progress, so an answer may yet come and the
    // timeout stays hidden.
    QTest::newRow("timeout while a run for it is received")
        << "timeout" << qint64(120000) << "{\"trigger_msg_id\":\"m1\",\"state\":\"received\"}"
        << false << none << false << none;
    // A run that names no trigger is taken to concern this message as well.
    QTest::newRow("failed while a run without trigger streams")
        << "failed" << qint64(120000) << "{\"state\":\"streaming\"}" << false << none << false
        << none;
    // The run is active but belongs to m0, so it says nothing about m1 and the label stays.
    QTest::newRow("a run for another message does not suppress")
        << "timeout" << qint64(120000) << "{\"trigger_msg_id\":\"m0\",\"state\":\"queued\"}"
        << false << none << false << "chat_agent_delivery_timeout";
    // The trigger matches, but the state responded is no longer active, so the failure is shown.
    QTest::newRow("a finished run does not suppress")
        << "failed" << qint64(120000) << "{\"trigger_msg_id\":\"m1\",\"state\":\"responded\"}"
        << false << none << false << "chat_agent_delivery_failed";
    // This failure passes both filters: it is just 10 ms old and an untriggered run is active, yet
    // the label appears.
    QTest::newRow("channel unavailable shows at once and during a run")
        << "failed:channel_unavailable" << qint64(10) << "{\"state\":\"stopping\"}" << false << none
        << false << "chat_agent_channel_offline";
    // In a private chat a later answer makes received and timeout pointless, so both vanish; an
    // unavailable channel is still reported.
    QTest::newRow("private: answered later hides received")
        << "received" << qint64(1000) << none << false << none << true << none;
    QTest::newRow("private: answered later hides timeout")
        << "timeout" << qint64(120000) << none << false << none << true << none;
    QTest::newRow("private: answered later keeps channel unavailable")
        << "failed:channel_unavailable" << qint64(1000) << none << false << none << true
        << "chat_agent_channel_offline";
    // In a group the label depends on the mentions: at least one id must belong to agentMemberIds,
    // which holds just a7 here.
    QTest::newRow("group: no mention, no label")
        << "received" << qint64(1000) << none << true << none << false << none;
    QTest::newRow("group: a person mentioned, no label")
        << "received" << qint64(1000) << none << true << "[\"42\"]" << false << none;
    // The padded " a7 " is trimmed before the lookup, and the bare number 42 in the same array
    // must not upset the reading.
    QTest::newRow("group: an agent member mentioned")
        << "received" << qint64(1000) << none << true << "[\" a7 \", 42]" << false
        << "chat_agent_delivery_received";
    // In a group a later answer may be meant for someone else's message, so it does not hide the
    // timeout as it does in a private chat.
    QTest::newRow("group: answered later does not matter")
        << "timeout" << qint64(120000) << none << true << "[\"a7\"]" << true
        << "chat_agent_delivery_timeout";
  }
  void deliveryLabel() {
    QFETCH(QString, status);
    QFETCH(qint64, ageMs);
    QFETCH(QString, run);
    QFETCH(bool, group);
    QFETCH(QString, mentions);
    QFETCH(bool, answeredLater);
    QFETCH(QString, label);
    Json extra = Json::object();
    // The key is added just for rows with mentions, so the others exercise a message whose extra
    // data lacks it altogether.
    if (!mentions.isEmpty()) extra["mention_user_ids"] = Json::parse(mentions.toStdString());
    chat::DeliveryLabelContext context;
    context.isGroup = group;
    context.agentMemberIds = {QStringLiteral("a7")};
    if (!run.isEmpty()) context.agentRun = Json::parse(run.toStdString());
    context.answeredLater = answeredLater;
    context.nowMs = kNow;
    const std::optional<QString> key = chat::deliveryLabelKey(own(status, ageMs, extra), context);
    QCOMPARE(key.value_or(QString()), label);
  }

  void onlyPersonsCarryADeliveryLabel() {
    // Apart from the sender type this is the message that gets a label in the "received" row, so
    // the type alone decides.
    im::MessageModel agent = own(QStringLiteral("received"), 1000);
    agent.senderType = 2;
    QVERIFY(!chat::deliveryLabelKey(agent, {}).has_value());
  }

  void senderKeys_data() {
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<qint64>("senderType");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("self");
    QTest::addColumn<QString>("continuity");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("revision");
    // Three keys come from one trimmed sender: continuity spells out the kind, colour is the bare
    // id, and revision joins the type number and the id.
    QTest::newRow("a person") << " 42 " << qint64(1) << "1001" << false << "human:42"
                              << "42"
                              << "1:42";
    // The agent: prefix keeps this sender apart from the person 1001, in grouping as well as in
    // colour.
    QTest::newRow("an agent with my id is not me")
        << "1001" << qint64(2) << "1001" << false << "agent:1001"
        << "agent:1001"
        << "2:1001";
    // An unknown kind without an id falls back to its type number, and the revision key is empty
    // because there is no id to build it from.
    QTest::newRow("another kind without id")
        << "" << qint64(5) << "1001" << false << "type:5:unknown"
        << "type:5:unknown"
        << "";
    // Both the sender id and the user id are trimmed. The revision key shrinks to "self", while
    // the colour key still uses the id.
    QTest::newRow("me by id") << "1001" << qint64(1) << " 1001 " << true << "self:human:1001"
                              << "1001"
                              << "self";
    // The sender "me" is recognised with no user id at all, so own messages stay own after signing
    // out.
    QTest::newRow("me by the sender me, signed out")
        << "me" << qint64(1) << "" << true << "self:human:me"
        << "me"
        << "self";
  }
  void senderKeys() {
    QFETCH(QString, senderId);
    QFETCH(qint64, senderType);
    QFETCH(QString, userId);
    QFETCH(bool, self);
    QFETCH(QString, continuity);
    QFETCH(QString, colour);
    QFETCH(QString, revision);
    im::MessageModel m;
    m.senderId = senderId;
    m.senderType = senderType;
    QCOMPARE(chat::isSelfMessage(m, userId), self);
    QCOMPARE(chat::senderContinuityKey(m, userId), continuity);
    // The expected self value is passed in, not the result of isSelfMessage, so this key and the
    // next are tested independently of it.
    QCOMPARE(chat::messageSenderColorKey(userId, self, senderId, senderType), colour);
    QCOMPARE(chat::senderRevisionKey(self, senderId, senderType), revision);
  }

  void speakerOfACallMessage() {
    im::MessageModel m;
    m.senderId = QStringLiteral("7");
    m.msgType = 6;
    // For message type 6 a speaker given as a string replaces the sender; the same id as a JSON
    // number is ignored and falls back to sender 7.
    m.extra = Json{{"speaker_user_id", "42"}};
    QCOMPARE(chat::messageSpeakerId(m), QStringLiteral("42"));
    m.extra = Json{{"speaker_user_id", 42}};
    QCOMPARE(chat::messageSpeakerId(m), QStringLiteral("7"));
    // With another message type the speaker key has no effect, even in its valid string form.
    m.msgType = 1;
    m.extra = Json{{"speaker_user_id", "42"}};
    QCOMPARE(chat::messageSpeakerId(m), QStringLiteral("7"));
  }

  void visibleToNames_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("visibleTo");
    QTest::addColumn<QString>("names");
    // The sender, id 1, is added in front of the given ids: 1, 2, 3 become A, B, C. Up to three
    // names are written out; with four people the first three are followed by the total, 4.
    QTest::newRow("the sender and two") << "zh_CN" << QStringList{"2", "3"} << "A、B、C";
    QTest::newRow("the sender and three")
        << "zh_CN" << QStringList{"2", "3", "4"} << "A、B、C等4人";
    // Ids are trimmed, blanks dropped and repeats merged before counting. The five given values
    // leave 2, 1 and 3, so three names appear with the sender first and no total.
    QTest::newRow("repeats and the sender count once")
        << "zh_CN" << QStringList{" 2 ", "2", "1", "", "3"} << "A、B、C";
    QTest::newRow("only the sender") << "zh_CN" << QStringList{"1"} << "A";
    QTest::newRow("English: the sender and two") << "en_US" << QStringList{"2", "3"} << "A, B, C";
    QTest::newRow("English: the sender and three")
        << "en_US" << QStringList{"2", "3", "4"} << "A, B, C and others (4)";
  }
  void visibleToNames() {
    QFETCH(QString, locale);
    QFETCH(QStringList, visibleTo);
    QFETCH(QString, names);
    test::installShippedTranslations(locale);
    const QHash<QString, QString> byId{{"1", "A"}, {"2", "B"}, {"3", "C"}, {"4", "D"}};
    // Returns names in the order of the ids and falls back to the id itself, so a wrong order or
    // an unknown id would show in the text.
    const auto lookup = [&](const QStringList& ids) {
      QStringList out;
      for (const QString& id : ids)
        out << byId.value(id, id);
      return out;
    };
    QCOMPARE(chat::visibleToNamesText(visibleTo, QStringLiteral(" 1 "), lookup), names);
    // With neither a sender nor recipients there is nothing to name, and the text is empty.
    QCOMPARE(chat::visibleToNamesText({}, QString(), lookup), QString());
    // The translation table and the locale are shared by the whole process, so both are cleared
    // before other tests run.
    i18n::setTranslationTable({});
    i18n::setCurrentAppLocale(std::nullopt);
  }

  void identityKeys() {
    im::MessageModel m;
    m.senderId = QStringLiteral("42");
    m.createdAt = 1700000000000;
    // 30 characters, the first an emoji of two UTF-16 units: the key cuts 24 units.
    m.content = QStringLiteral("😀abcdefghijklmnopqrstuvwxyz12");
    // Neither message id is set yet, so the key is built from sender, time and the start of the
    // content. The emoji takes 2 units and a to v another 22, which makes 24.
    QCOMPARE(im::messageIdentityKey(m),
             QStringLiteral("f:1:42:1700000000000:😀abcdefghijklmnopqrstuv"));
    // The twin differs from the first message beyond the 24th unit alone, so both share one key.
    im::MessageModel twin = m;
    twin.content += QStringLiteral(" and more");
    QCOMPARE(im::messageIdentityKey(twin), im::messageIdentityKey(m));
    // A message id takes over from the built key and is trimmed; a client message id, set next,
    // outranks even that.
    m.msgId = QStringLiteral(" 9 ");
    QCOMPARE(im::messageIdentityKey(m), QStringLiteral("m:9"));
    m.clientMsgId = QStringLiteral("u-1");
    QCOMPARE(im::messageIdentityKey(m), QStringLiteral("c:u-1"));
  }
};

YORB_TEST(MessageRowLabelsTest)
#include "MessageRowLabelsTest.moc"
