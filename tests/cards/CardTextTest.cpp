/*
 * Builds cards from JSON fixtures and checks the texts they yield: the short label in brackets,
 * the longer plain text, the text of a card link inside a message, and the names used when a title
 * is blank. The row-driven tests share one path, from payload through card() to the text. They
 * rely on a translation table that is set once before the first test and cleared after the last,
 * so a test that replaces it has to put it back.
 */
#include "TestRegistry.h"

#include "core/i18n/Translations.h"
#include "records/cards/ChatMessageCard.h"

#include <QtTest/QtTest>

using namespace yorb::cards;
using Json = nlohmann::ordered_json;

namespace {

// Json::parse throws on malformed text. A payload that parses but is refused by fromJson ends the
// whole run through qFatal, so the dereference below is reached only with a card.
ChatMessageCard card(ChatMessageCardType type, const char* json) {
  const auto c = ChatMessageCard::fromJson(type, Json::parse(json));
  if (!c) qFatal("fixture is no card: %s", json);
  return *c;
}

} // namespace

class CardTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    // Labels under their key's last word, so a wrong key shows in the expected text.
    yorb::i18n::TranslationTable table;
    // For example, "thinking" fills the key "chat_message_card_thinking_label" with the text
    // "THINKING".
    for (const char* k : {"user_profile", "conversation", "exec_approval", "exec_status",
                          "tool_execution", "egg_install_status", "agent_status", "agent_question",
                          "agent_pairing", "agent_open_session", "thinking", "progress"})
      table.insert(QStringLiteral("chat_message_card_%1_label").arg(k), QString(k).toUpper());
    // The two call texts are whole labels, brackets included, while the entries above hold just
    // the word inside the brackets. @name is the place where the agent's name goes.
    table.insert(QStringLiteral("chat_message_card_call_owner"), QStringLiteral(u"[📞 CALL]"));
    table.insert(QStringLiteral("chat_message_card_call_owner_named"),
                 QStringLiteral(u"[📞 @name calls]"));
    yorb::i18n::setTranslationTable(table);
  }
  // Leaves an empty table behind, so test classes that run later see keys as labels again.
  void cleanupTestCase() { yorb::i18n::setTranslationTable({}); }

  void summaryLabel_data() {
    // The card type travels as an int, because its enum is not declared as a metatype here;
    // summaryLabel() casts it back.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("label");
    using T = ChatMessageCardType;
    const auto row = [](const char* name, T t, const char* json, const QString& label) {
      QTest::newRow(name) << int(t) << QString(json) << label;
    };
    row("user", T::userProfile, R"({"user_id":"u1","nickname":" Ann "})", "[USER_PROFILE] Ann");
    row("conversation", T::conversation,
        R"({"session_id":"s","session_type":"private","title":"T"})", "[CONVERSATION] T");
    row("exec approval", T::execApproval,
        R"({"approval_id":"a","approval_slug":"s","command":"rm -rf x","host":"h","allowed_decisions":["deny"]})",
        "[EXEC_APPROVAL] rm -rf x");
    row("exec status", T::execStatus, R"({"status":"running","summary":"Runs"})",
        "[EXEC_STATUS] Runs");
    row("tool", T::toolExecution, R"({"summary_text":"ls"})", "[TOOL_EXECUTION] ls");
    // The table has no entry for tool groups, yet the label is "[Tools]" and not a key. The
    // child's "ls" does not show up in it.
    row("tool group", T::toolExecutionGroup, R"({"children":[{"summary_text":"ls"}]})", "[Tools]");
    row("egg", T::eggInstallStatus, R"({"install_id":"i","status":"success","summary":"Done"})",
        "[EGG_INSTALL_STATUS] Done");
    row("agent status", T::agentStatus,
        R"({"category":"c","status":"s","summary":"Exec approval denied."})",
        "[AGENT_STATUS] Exec approval denied.");
    row("question", T::agentQuestion,
        R"({"request_id":"r1","mode":"url","url":"u","questions":[]})", "[AGENT_QUESTION] r1");
    row("pairing", T::agentPairing, R"({"pairing_code":"AB12"})", "[AGENT_PAIRING] AB12");
    // The detail text wins over the directory. With neither of them, as two rows below, a
    // submitted path is not shown and the word "workspace" takes its place.
    row("open session, detail first", T::agentOpenSession,
        R"({"detail_text":"d","initial_cwd":"/w"})", "[AGENT_OPEN_SESSION] d");
    row("open session, directory", T::agentOpenSession, R"({"initial_cwd":"/w"})",
        "[AGENT_OPEN_SESSION] /w");
    row("open session, path only", T::agentOpenSession, R"({"submitted_path":"/w"})",
        "[AGENT_OPEN_SESSION] workspace");
    row("call owner", T::callOwner, R"({"agent_name":" Bo "})", QStringLiteral(u"[📞 Bo calls]"));
    // Without an agent name the other call text is used, so no unfilled @name is left in the
    // label.
    row("call owner without name", T::callOwner, R"({"ts":1})", QStringLiteral(u"[📞 CALL]"));
    row("thinking", T::thinking, R"({"content":"hm"})", "[THINKING]");
    // The label clamps the percent to 0 to 100: 140 reads as 100% and -5 as 0%. Without a percent
    // the parentheses go too.
    row("progress clamped high", T::progress, R"({"label":"Build","percent":140})",
        "[PROGRESS] Build (100%)");
    row("progress clamped low", T::progress, R"({"label":"Build","percent":-5})",
        "[PROGRESS] Build (0%)");
    row("progress without percent", T::progress, R"({"label":"Build"})", "[PROGRESS] Build");
  }
  void summaryLabel() {
    QFETCH(int, type);
    QFETCH(QString, payload);
    QFETCH(QString, label);
    // The byte array from toUtf8() lives until the end of the full expression, so the pointer
    // stays valid while card() parses it.
    QCOMPARE(card(ChatMessageCardType(type), payload.toUtf8().constData()).summaryLabel(), label);
  }

  void missingTranslationShowsKey() {
    // An entry with an empty text counts as missing: the key itself appears, still inside the
    // brackets.
    yorb::i18n::setTranslationTable({{"chat_message_card_thinking_label", ""}});
    QCOMPARE(card(ChatMessageCardType::thinking, R"({"content":"x"})").summaryLabel(),
             QStringLiteral("[chat_message_card_thinking_label]"));
    // The call above replaced the whole table, and the plain text rows that follow expect labels
    // such as "[AGENT_PAIRING]", so the class's table is set again.
    initTestCase();
  }

  void plainText_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("text");
    using T = ChatMessageCardType;
    const auto row = [](const char* name, T t, const char* json, const QString& text) {
      QTest::newRow(name) << int(t) << QString(json) << text;
    };
    row("exec status, all lines", T::execStatus,
        R"({"status":"finished","summary":"S","command":"C","warning_text":"W","detail_text":"D"})",
        "S\nC\nW\nD");
    // A blank command and an absent warning leave no empty line behind: four possible lines shrink
    // to "S\nD".
    row("exec status, empty lines left out", T::execStatus,
        R"({"status":"finished","summary":"S","command":" ","detail_text":"D"})", "S\nD");
    row("tool", T::toolExecution, R"({"summary_text":"S","detail_text":"D"})", "S\nD");
    // The error stands between summary and details; the step "x" is not part of the text.
    row("egg", T::eggInstallStatus,
        R"({"install_id":"i","status":"failed","summary":"S","error_msg":"E","detail_text":"D","step":"x"})",
        "S\nE\nD");
    row("agent status keeps raw summary", T::agentStatus,
        R"({"category":"c","status":"s","summary":"Exec approval denied.","detail_text":"D"})",
        "Exec approval denied.\nD");
    // Here the content comes out whole, line break included, whereas the label of a thinking card
    // leaves it out.
    row("thinking", T::thinking, R"({"content":"line 1\nline 2"})", "line 1\nline 2");
    row("group", T::toolExecutionGroup, R"({"children":[{"summary_text":"ls"}]})", "[Tools]");
    row("other kinds: the label", T::agentPairing, R"({"pairing_code":"AB12"})",
        "[AGENT_PAIRING] AB12");
  }
  void plainText() {
    QFETCH(int, type);
    QFETCH(QString, payload);
    QFETCH(QString, text);
    QCOMPARE(card(ChatMessageCardType(type), payload.toUtf8().constData()).plainText(), text);
  }

  void plainTextFromMessage() {
    // The link's query is form-decoded, so the plus in "a+b" becomes a space.
    QCOMPARE(cardPlainTextFromMessage(u"[x](yorb://card/thinking?content=a+b)"),
             QStringLiteral("a b"));
    // Text that holds no card gives nullopt rather than an empty string. The bare address below,
    // with neither link brackets nor content, gives the same.
    QCOMPARE(cardPlainTextFromMessage(u"just text"), std::nullopt);
    QCOMPARE(cardPlainTextFromMessage(u"yorb://card/thinking"), std::nullopt);
  }

  void displayNames() {
    // The blank second value is passed over and the id is used, trimmed from " u1 " to "u1"; a
    // conversation without a title falls back to its session id likewise.
    QCOMPARE((ChatUserProfileCard{" u1 ", " ", "", 1}.displayName()), QStringLiteral("u1"));
    QCOMPARE((ChatConversationCard{" s1 ", "group", "", "", "", ""}.displayTitle()),
             QStringLiteral("s1"));
    QCOMPARE((ChatConversationCard{"s", " group ", "t", "", "", ""}.sessionTypeName()),
             QStringLiteral("group"));
    // The type is trimmed but its case is not changed: " group " is accepted, while "Group" is not
    // recognised and becomes "private".
    QCOMPARE((ChatConversationCard{"s", "Group", "t", "", "", ""}.sessionTypeName()),
             QStringLiteral("private"));
  }
};

YORB_TEST(CardTextTest)
#include "CardTextTest.moc"
