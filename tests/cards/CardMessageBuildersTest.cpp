// The conversation and user profile card messages this client composes when it forwards a
// conversation or a contact: the checks of their arguments, in order, and the text they build.
#include "TestRegistry.h"

#include "cards/CardMessageBuilders.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using yorb::cards::buildConversationCardMessage;
using yorb::cards::buildUserProfileCardMessage;
using yorb::cards::CardMessageBuild;

// Several rows hold more than one bad argument, because the first failing check decides what is
// reported. Changing the order of the checks in the builders breaks those rows.
class CardMessageBuildersTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Fixed labels keep the expected message text independent of the locale files.
  void init() {
    yorb::i18n::setTranslationTable(
        {{QStringLiteral("chat_message_card_conversation_label"), QStringLiteral("Conversation")},
         {QStringLiteral("chat_message_card_user_profile_label"), QStringLiteral("Contact")}});
  }

  void argumentsAreCheckedInOrder_data() {
    // Both builders share this column. For a profile the third entry is a number in text form,
    // which the test converts with toInt.
    QTest::addColumn<QStringList>("args"); // conversation: id, type, title; profile: id, name, type
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("value"); // as passed, untrimmed
    // All three arguments are bad here, and the session id is reported first.
    QTest::newRow("no session id, no title") << QStringList{" ", "what", ""} << false << "sessionId"
                                             << "must not be empty"
                                             << " ";
    // The title is checked before the type, although it comes after it in the argument list.
    QTest::newRow("no title, bad type") << QStringList{"s1", "what", "  "} << false << "title"
                                        << "must not be empty"
                                        << "  ";
    // The type is compared with its case, so "Group" is refused.
    QTest::newRow("bad type") << QStringList{"s1", "Group", "T"} << false << "sessionType"
                              << "must be group or private"
                              << "Group";
    QTest::newRow("no user id") << QStringList{"", "", "3"} << true << "userId"
                                << "must not be empty"
                                << "";
    QTest::newRow("no nickname") << QStringList{"u1", " ", "3"} << true << "nickname"
                                 << "must not be empty"
                                 << " ";
    QTest::newRow("bad peer type") << QStringList{"u1", "Ann", "3"} << true << "peerType"
                                   << "must be 1 or 2"
                                   << "3";
  }
  void argumentsAreCheckedInOrder() {
    QFETCH(QStringList, args);
    QFETCH(bool, profile);
    QFETCH(QString, name);
    QFETCH(QString, message);
    const CardMessageBuild out =
        profile ? buildUserProfileCardMessage(args[0], args[1], args[2].toInt())
                : buildConversationCardMessage(args[0], args[1], args[2]);
    QVERIFY(!out.ok());
    QCOMPARE(out.argumentName, name);
    QCOMPARE(out.message, message);
    QFETCH(QString, value);
    // The checks ignore surrounding spaces, but the reported value keeps them: a title of two
    // spaces comes back as two spaces.
    QCOMPARE(out.value, value);
  }

  void theMessagesCarryTheLabelAndTheLink() {
    // Id and title are trimmed before use. The inner space of "Team A" stays in the label and
    // becomes '+' in the link.
    const auto group = buildConversationCardMessage(" s1 ", "group", " Team A ");
    QVERIFY(group.ok());
    QCOMPARE(group.content->text,
             QStringLiteral("[[Conversation] Team A](yorb://card/conversation?session_id=s1&"
                            "session_type=group&title=Team+A)"));
    // The blank fourth argument is accepted and adds no pair to the link, unlike a blank id or
    // nickname, which is an error.
    const auto agent = buildUserProfileCardMessage("u1", " Ann ", 2, " ");
    QVERIFY(agent.ok());
    QCOMPARE(agent.content->text,
             QStringLiteral("[[Contact] Ann](yorb://card/user_profile?user_id=u1&peer_type=2&"
                            "nickname=Ann)"));
  }
};

YORB_TEST(CardMessageBuildersTest)
#include "CardMessageBuildersTest.moc"
