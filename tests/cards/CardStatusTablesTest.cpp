// The tables the read-only card views draw from, headless: per status the accent role, icon and
// label; the category, step and decision labels; the exec status chips; the progress clamp; the
// thinking preview; the tool texts; the result banner's tones. Without a translation table a key
// translates to itself, so the labels read as their keys.
#include "TestRegistry.h"

#include "cards/ChatCardStatusTables.h"
#include "core/i18n/Translations.h"
#include "core/theme/AppIcons.h"
#include "core/theme/Theme.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::cards;

// Lets the enum sit in the QVariant cells of the data tables, where the "role" columns hold it.
// The macro has to stand at global scope, hence the full name.
Q_DECLARE_METATYPE(yorb::cards::ChatCardAccentRole)

namespace {

// Shared start of the exec status keys. With no table set, kExec + "expired" is both the key
// looked up and the label expected back.
const QString kExec = QStringLiteral("chat_message_card_exec_status_");

} // namespace

// A slot named x_data fills a table and Qt Test then runs slot x once per row; slots without such
// a partner run once. Since the Q_OBJECT class lives in a .cpp, its .moc must be included at the
// end, or the meta-object code is missing.
class CardStatusTablesTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls init() before each test function and again before each data row, so a table set
  // by an earlier test class can't change the labels expected here.
  void init() { i18n::setTranslationTable({}); }

  void execStatusTable_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<ChatCardAccentRole>("role");
    QTest::addColumn<uint>("icon");
    QTest::addColumn<QString>("label");
    using R = ChatCardAccentRole;
    QTest::newRow("expired") << "approval-expired" << R::error << 0xF449u << kExec + "expired";
    QTest::newRow("forwarded") << "approval-forwarded" << R::forwarded << 0xF7A2u
                               << kExec + "forwarded";
    QTest::newRow("unavailable") << "approval-unavailable" << R::warning << 0xF00B2u
                                 << kExec + "unavailable";
    // The key suffix is the status with its hyphens turned into underscores: "resolved-allow-once"
    // gives "resolved_allow_once". The "approval-" statuses above lose that prefix instead, so
    // "approval-expired" gives "expired".
    QTest::newRow("allow once") << "resolved-allow-once" << R::success << 0xF815u
                                << kExec + "resolved_allow_once";
    QTest::newRow("allow always") << "resolved-allow-always" << R::success << 0xF815u
                                  << kExec + "resolved_allow_always";
    QTest::newRow("allow rule") << "resolved-allow-rule" << R::success << 0xF815u
                                << kExec + "resolved_allow_rule";
    // Shares its icon with the three allow results, so the error role is what sets a denial apart
    // from them.
    QTest::newRow("deny") << "resolved-deny" << R::error << 0xF815u << kExec + "resolved_deny";
    QTest::newRow("running") << "running" << R::running << 0xF59Eu << kExec + "running";
    QTest::newRow("finished") << "finished" << R::success << 0xF021Au << kExec + "finished";
    QTest::newRow("denied") << "denied" << R::error << 0xEF28u << kExec + "denied";
    // Matching is case-sensitive: "Running" is not "running", so it gets the standard role, the
    // fallback icon and its own text as the label.
    QTest::newRow("unknown, as it came") << "Running" << R::standard << 0xF815u << "Running";
  }
  void execStatusTable() {
    QFETCH(QString, status);
    const ChatCardStatusLook look = execStatusLook(status);
    QTEST(look.role, "role");
    // QTEST reads the column by the type of its first argument, so the code point must be cast to
    // uint, the type the column was declared with.
    QTEST(uint(look.icon), "icon");
    QTEST(look.label, "label");
    // Every icon the cards name is drawn from the icon font.
    QVERIFY(theme::iconForCodePoint(look.icon).has_value());
  }

  // The accents: fixed colours, the theme's error and primary, and the default that follows the
  // sender; "approval-forwarded" is primary also in another sender's message.
  void accentColours() {
    const theme::Theme& t = theme::Theme::light();
    QCOMPARE(cardAccentColor(ChatCardAccentRole::success, t, false), QColor(0x38, 0x8E, 0x3C));
    QCOMPARE(cardAccentColor(ChatCardAccentRole::warning, t, true), QColor(0xF5, 0x7C, 0x00));
    QCOMPARE(cardAccentColor(ChatCardAccentRole::running, t, false), QColor(0xEF, 0x6C, 0x00));
    QCOMPARE(cardAccentColor(ChatCardAccentRole::error, t, true), t.colors.error);
    // Takes the role from execStatusLook, so the status table and the colour mapping are checked
    // together. False is the telling value: the standard role would give the secondary colour
    // here, not primary.
    QCOMPARE(cardAccentColor(execStatusLook("approval-forwarded").role, t, false),
             t.colors.primary);
    QCOMPARE(cardAccentColor(ChatCardAccentRole::standard, t, true), t.colors.primary);
    QCOMPARE(cardAccentColor(ChatCardAccentRole::standard, t, false), cardSecondaryColor(t));
    // Keeps the checks above meaningful: if both colours were equal, they could not tell the
    // sender's default from the other one.
    QVERIFY(cardSecondaryColor(t) != t.colors.primary);
  }

  void execStatusChips_data() {
    QTest::addColumn<QString>("approvalId");
    QTest::addColumn<QString>("commandId");
    QTest::addColumn<QString>("decision");
    QTest::addColumn<QStringList>("chips");
    // A command id that repeats the approval id adds no chip: "a1" twice gives one chip, while
    // "a1" and "c9" in the next row give two.
    QTest::newRow("command id equal to the approval id")
        << "a1"
        << "a1"
        << "" << QStringList{kExec + "approval_id: a1"};
    QTest::newRow("command id apart")
        << "a1"
        << "c9"
        << "" << QStringList{kExec + "approval_id: a1", kExec + "command ID: c9"};
    // Two translated parts in one chip: the decision label, then ": ", then the text for the
    // value. "allow-rule" reuses the label of the status "resolved-allow-rule".
    QTest::newRow("known decision")
        << ""
        << ""
        << "allow-rule" << QStringList{kExec + "decision: " + kExec + "resolved_allow_rule"};
    // Plain "allow" takes its text from the exec approval keys, so the value does not start with
    // kExec.
    QTest::newRow("plain allow") << ""
                                 << ""
                                 << "allow"
                                 << QStringList{kExec + "decision: " +
                                                "chat_message_card_exec_approval_allow"};
    QTest::newRow("unknown decision, verbatim")
        << ""
        << ""
        << "ask-later" << QStringList{kExec + "decision: ask-later"};
    QTest::newRow("nothing to show") << ""
                                     << ""
                                     << "" << QStringList{};
  }
  void execStatusChips() {
    QFETCH(QString, approvalId);
    QFETCH(QString, commandId);
    QFETCH(QString, decision);
    ChatExecStatusCard card;
    // Status and summary are filled in but appear in no expected list: neither of them yields a
    // chip.
    card.status = QStringLiteral("running");
    card.summary = QStringLiteral("s");
    card.approvalId = approvalId;
    card.approvalCommandId = commandId;
    card.decision = decision;
    // The cards:: prefix is needed: inside the class the plain name finds the slot
    // execStatusChips(), which hides the free function.
    QTEST(cards::execStatusChips(card), "chips");
  }

  // The fields are set in the order their chips are expected, so the two lists can be read side by
  // side. The approval and command ids must differ, or the command chip would drop out.
  void execStatusChipOrder() {
    ChatExecStatusCard card;
    card.approvalId = "a";
    card.host = "h";
    card.approvalCommandId = "c";
    card.nodeId = "n";
    card.sessionId = "s";
    card.exitLabel = "0";
    card.reason = "r";
    card.decision = "deny";
    card.resolvedById = "u";
    card.channelLabel = "ch";
    const QStringList chips = cards::execStatusChips(card);
    QStringList labels;
    // Keeps the part before the first colon, so "..._approval_id: a" becomes its bare key and the
    // comparison is about order and labels, not values.
    for (const QString& chip : chips)
      labels << chip.section(u':', 0, 0);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments. Host and node borrow their labels from the exec approval keys.
    QCOMPARE(labels, (QStringList{kExec + "approval_id", "chat_message_card_exec_approval_host",
                                  kExec + "command ID", "chat_message_card_exec_approval_node",
                                  kExec + "session", kExec + "exit", kExec + "reason",
                                  kExec + "decision", kExec + "resolved_by", kExec + "channel"}));
    // Nothing but the status changes between the two checks, so the switch from monospace to
    // normal details comes from "finished" against "running".
    card.status = "finished";
    QVERIFY(execStatusDetailsMonospace(card));
    card.status = "running";
    QVERIFY(!execStatusDetailsMonospace(card));
  }

  void agentStatus_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<ChatCardAccentRole>("role");
    QTest::addColumn<uint>("icon");
    using R = ChatCardAccentRole;
    QTest::newRow("success") << "success" << R::success << 0xF021Au;
    QTest::newRow("warning") << "warning" << R::warning << 0xF02A0u;
    QTest::newRow("error") << "error" << R::error << 0xF712u;
    // Agent statuses are matched exactly as well; other spellings, and near synonyms such as "ok",
    // fall back to the standard role and icon.
    QTest::newRow("Success is not success") << "Success" << R::standard << 0xF815u;
    QTest::newRow("SUCCESS is not success") << "SUCCESS" << R::standard << 0xF815u;
    QTest::newRow("ok") << "ok" << R::standard << 0xF815u;
  }
  void agentStatus() {
    QFETCH(QString, status);
    QTEST(agentStatusLook(status).role, "role");
    QTEST(uint(agentStatusLook(status).icon), "icon");
  }

  void agentStatusLabels() {
    QCOMPARE(agentStatusCategoryLabel("approval"),
             QStringLiteral("chat_message_card_agent_status_category_approval"));
    QCOMPARE(agentStatusCategoryLabel("session"),
             QStringLiteral("chat_message_card_agent_status_category_session"));
    // A category without a label of its own is shown as it came, and "Approval" with a capital
    // counts as one of these.
    QCOMPARE(agentStatusCategoryLabel("exec_approval"), QStringLiteral("exec_approval"));
    QCOMPARE(agentStatusCategoryLabel("Approval"), QStringLiteral("Approval"));
    // The values go in by position, so reordering the struct's members would break this line. The
    // fifth, "r-7", is the reference id the line prints.
    ChatAgentStatusCard card{"question", "ok", "Done", "", "r-7", ""};
    QCOMPARE(agentStatusReferenceLine(card),
             QStringLiteral("chat_message_card_agent_status_reference: r-7"));
    // Two separate reasons for no reference line: the category "session" hides it although the id
    // is still set, and afterwards "question" has none because the id is empty.
    card.category = "session";
    QCOMPARE(agentStatusReferenceLine(card), QString());
    card.category = "question";
    card.referenceId.clear();
    QCOMPARE(agentStatusReferenceLine(card), QString());
  }

  void eggInstall() {
    using R = ChatCardAccentRole;
    // A running install has the warning role, unlike a running exec status, which has a role of
    // its own.
    QCOMPARE(eggInstallStatusLook("running").role, R::warning);
    QCOMPARE(eggInstallStatusLook("success").role, R::success);
    QCOMPARE(eggInstallStatusLook("failed").role, R::error);
    QCOMPARE(eggInstallStatusLook("failed").label,
             QStringLiteral("chat_message_card_egg_install_status_failed"));
    QCOMPARE(eggInstallStepLabel("download_failed"),
             QStringLiteral("chat_message_card_egg_install_status_step_download_failed"));
    // An unknown step is passed through unchanged, and an empty one stays empty instead of turning
    // into a key.
    QCOMPARE(eggInstallStepLabel("unpacking"), QStringLiteral("unpacking"));
    QCOMPARE(eggInstallStepLabel(""), QString());
  }

  void progress_data() {
    // Plain numbers stand in for the empty optionals, and progress() turns them back. A percent of
    // -1000 therefore can't be tested as a real value.
    QTest::addColumn<qint64>("percent"); // -1000: none
    QTest::addColumn<int>("shown");      // -1: no number
    QTest::addColumn<ChatCardAccentRole>("role");
    using R = ChatCardAccentRole;
    QTest::newRow("150 is full and green") << qint64(150) << 100 << R::success;
    // A negative percent still shows a number, 0, whereas a missing one shows none at all.
    QTest::newRow("-5 is empty") << qint64(-5) << 0 << R::standard;
    QTest::newRow("99 stays default") << qint64(99) << 99 << R::standard;
    QTest::newRow("100 turns green") << qint64(100) << 100 << R::success;
    QTest::newRow("none") << qint64(-1000) << -1 << R::standard;
  }
  void progress() {
    QFETCH(qint64, percent);
    ChatProgressCard card{QStringLiteral("Indexing"), std::nullopt};
    if (percent != -1000) card.percent = percent;
    QFETCH(int, shown);
    // The explicit optional gives both branches of the conditional a common type; nullopt and a
    // bare int have none.
    QCOMPARE(progressPercent(card), shown < 0 ? std::nullopt : std::optional<int>(shown));
    QTEST(progressAccentRole(card), "role");
  }

  void thinkingPreview_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("preview");
    QTest::newRow("last line") << "Plan\nCheck the tests\nWrite the fix"
                               << "Write the fix";
    // The preview is the last line that isn't blank, trimmed. Here the empty line and the " \t"
    // line are skipped and "  Check it  " loses its spaces.
    QTest::newRow("trailing blank lines") << "Plan\n  Check it  \n\n \t\n"
                                          << "Check it";
    // Splitting at the line feed leaves "two\r"; the carriage return must not reach the preview.
    QTest::newRow("carriage returns") << "one\r\ntwo\r\n"
                                      << "two";
    QTest::newRow("blank only") << " \n\t\n  "
                                << "";
    QTest::newRow("empty") << ""
                           << "";
  }
  void thinkingPreview() {
    QFETCH(QString, content);
    QTEST(thinkingPreviewLine(content), "preview");
  }

  void toolTexts_data() {
    QTest::addColumn<QString>("details");
    QTest::addColumn<bool>("has");
    QTest::addColumn<bool>("monospace");
    QTest::newRow("none") << "" << false << false;
    // White space counts as no details, and the line break in it does not make the text monospace
    // either.
    QTest::newRow("blank") << "  \n " << false << false;
    QTest::newRow("one line") << "Read 3 files" << true << false;
    // One line only, so the opening fence alone decides for monospace; "several lines" below is
    // the opposite case, a line break without a fence.
    QTest::newRow("fence") << "```bash ls```" << true << true;
    QTest::newRow("fence after white space") << "  ```\nls\n```" << true << true;
    QTest::newRow("several lines") << "line one\nline two" << true << true;
  }
  void toolTexts() {
    QFETCH(QString, details);
    QTEST(toolHasDetails(ChatToolExecutionCard{QStringLiteral("Read"), details}), "has");
    QTEST(toolDetailsMonospace(details), "monospace");
  }

  void groupSummaryIsTheLastChilds() {
    ChatToolExecutionGroupCard group;
    // The middle child is the one with details, yet position decides: the last child's summary is
    // taken and trimmed.
    group.children = {{"  first  ", ""}, {"  second  ", "x"}, {"  last one ", ""}};
    QCOMPARE(toolGroupCollapsedSummary(group), QStringLiteral("last one"));
    group.children = {{"only", ""}};
    QCOMPARE(toolGroupCollapsedSummary(group), QStringLiteral("only"));
  }

  void resultTones() {
    const theme::Theme& t = theme::Theme::dark();
    // An arbitrary colour unlike the fixed green and orange, so it is recognisable when it comes
    // back unchanged for pending and info.
    const QColor accent(0x12, 0x34, 0x56);
    using Tone = ChatAgentInteractionResultTone;
    QCOMPARE(resultToneColor(Tone::pending, accent, t), accent);
    QCOMPARE(resultToneColor(Tone::info, accent, t), accent);
    QCOMPARE(resultToneColor(Tone::error, accent, t), t.colors.error);
    // The same green and orange that accentColours() expects under the light theme: these two do
    // not change with the theme.
    QCOMPARE(resultToneColor(Tone::success, accent, t), QColor(0x38, 0x8E, 0x3C));
    QCOMPARE(resultToneColor(Tone::warning, accent, t), QColor(0xF5, 0x7C, 0x00));
    QCOMPARE(resultToneForStatus(u"warning"), Tone::warning);
    // Exact matching again: "Error" with a capital is not the error tone but info, and so is drawn
    // in the card's accent.
    QCOMPARE(resultToneForStatus(u"Error"), Tone::info);
    QCOMPARE(resultToneForStatus(u"ok"), Tone::info);
  }
};

YORB_TEST(CardStatusTablesTest)
#include "CardStatusTablesTest.moc"
