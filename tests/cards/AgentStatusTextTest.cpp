/*
 * Checks how agent status text in English or Chinese becomes translated text, line by line, first
 * with a small table of marks and then with two real locale files. The translation table is shared
 * state outside the test object: init sets the marks again before each run, and
 * localeFilesCoverKeys swaps in a locale file for its own run. The rows expect text without a
 * usable translation to come back exactly as it went in. A separate test keeps the rule tables
 * consistent, so that a pattern captures as many groups as it names parameters.
 */
#include "TestRegistry.h"

#include "cards/AgentStatusText.h"
#include "core/i18n/Translations.h"

#include <QtTest/QtTest>

using namespace yorb::cards;
namespace i18n = yorb::i18n;

namespace {

const QString keyPrefix = QStringLiteral("chat_message_card_agent_status_text_");

// The values are marks, not sentences, so a result shows which row was chosen and what each
// placeholder received: WHERE[Claude Code|/work/app] gives the row, the provider and the path. The
// row equal to its key and the empty row stand for translations that must not be used.
i18n::TranslationTable testTable() {
  return {
      {keyPrefix + "exec_approval_denied", "DENIED"},
      {keyPrefix + "reply_recorded", "RECORDED"},
      {keyPrefix + "where_path", "WHERE[@provider|@path]"},
      {keyPrefix + "stopped_path", "STOPPED_FOR[@provider|@path]"},
      {keyPrefix + "stopped", "STOPPED[@provider]"},
      {keyPrefix + "gemini_switched", "GEMINI[@type|@label]"},
      {keyPrefix + "switched", "SWITCHED[@type|@label]"},
      {keyPrefix + "detail_workspace", "WS[@path]"},
      {keyPrefix + "bound_path", "BOUND[@path]"},
      {keyPrefix + "question_timeout", keyPrefix + "question_timeout"}, // equals its key
      {keyPrefix + "switch_ok", ""},
      {"chat_message_card_agent_status_toolbar_type_model", "MODEL"},
  };
}

// Gives an empty table when the file cannot be opened, which the isEmpty check in
// localeFilesCoverKeys turns into a failure.
i18n::TranslationTable localeFile(const char* locale) {
  // __FILE__ may be relative to the build directory, the parent of the test's own directory.
  const QDir buildDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
  // filePath returns an absolute path unchanged, so both forms of __FILE__ work here.
  const QDir sourceDir = QFileInfo(buildDir.filePath(QString::fromUtf8(__FILE__))).dir();
  QFile f(sourceDir.filePath(QStringLiteral("../../app/assets/i18n/%1.json").arg(locale)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return i18n::translationTableFromJson(f.readAll());
}

} // namespace

class AgentStatusTextTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QtTest calls this before each data row too, so a locale table set by localeFilesCoverKeys does
  // not reach the next run.
  void init() { i18n::setTranslationTable(testTable()); }
  void cleanupTestCase() { i18n::setTranslationTable({}); }

  void translate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact") << "Exec approval denied."
                           << "DENIED";
    // Surrounding white space, the ideographic space U+3000 included, is ignored for the match and
    // is missing from the result.
    QTest::newRow("exact with spaces") << " \tExec approval denied. \u3000"
                                       << "DENIED";
    QTest::newRow("lower-case start") << "exec approval denied."
                                      << "exec approval denied.";
    QTest::newRow("pattern 3, final stop not in path")
        << "Current Claude Code workspace is /work/app."
        << "WHERE[Claude Code|/work/app]";
    // STOPPED_FOR instead of STOPPED shows that the row with the path won.
    QTest::newRow("pattern 6 before 7") << "Claude Code session stopped for /work/app."
                                        << "STOPPED_FOR[Claude Code|/work/app]";
    QTest::newRow("pattern 7") << "Codex session stopped."
                               << "STOPPED[Codex]";
    // The captured type is itself translated before it is filled in: 模型 becomes MODEL through the
    // toolbar type row.
    QTest::newRow("gemini type translated")
        << u"Gemini 模型已切换为 Pro。"_qs << "GEMINI[MODEL|Pro]";
    QTest::newRow("type without row kept")
        << u"主题已切换为 暗色。"_qs << u"SWITCHED[主题|暗色]"_qs;
    // The captured provider is the text "@path". Replacing placeholders one after the other would
    // expand it again and give WHERE[/w|/w].
    QTest::newRow("parameter value not expanded again") << "Current @path workspace is /w."
                                                        << "WHERE[@path|/w]";
    QTest::newRow("dot matches no line terminator")
        << u"已绑定 a\u2028b"_qs << u"已绑定 a\u2028b"_qs;
    QTest::newRow("no pattern") << "All good."
                                << "All good.";
    QTest::newRow("missing translation") << "Exec approval expired."
                                         << "Exec approval expired.";
    // A translation equal to its key counts as missing. The source text then returns with its
    // leading space, which a successful match would have dropped.
    QTest::newRow("translation equals key") << " Question request q1 timed out."
                                            << " Question request q1 timed out.";
    // Using the empty translation would blank the message.
    QTest::newRow("empty translation") << u"模式切换成功。"_qs << u"模式切换成功。"_qs;
    // Each line is translated by itself. The blank and the unknown line keep their place and their
    // spaces, so the number of lines does not change.
    QTest::newRow("lines") << "Reply recorded.\n  \nnothing known\nWorkspace: /work/app"
                           << "RECORDED\n  \nnothing known\nWS[/work/app]";
    QTest::newRow("blank kept") << " \t "
                                << " \t ";
    QTest::newRow("empty") << ""
                           << "";
  }
  void translate() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(translateAgentStatusText(text), expected);
  }

  // The sizes are fixed numbers, so adding or removing a rule means changing them here as well.
  void tablesComplete() {
    QCOMPARE(agentStatusExactTexts().size(), 57);
    QCOMPARE(agentStatusTextPatterns().size(), size_t(36));
    QCOMPARE(agentStatusToolbarTypeKeys().size(), 5);
    for (const auto& p : agentStatusTextPatterns()) {
      QVERIFY2(p.pattern.isValid(), qPrintable(p.translationKey));
      QCOMPARE(p.pattern.native().captureCount(), p.parameterNames.size());
    }
  }

  // Both shipped locales hold every key the cards use, with the placeholders of its pattern.
  void localeFilesCoverKeys_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("zh_CN") << "zh_CN";
  }
  void localeFilesCoverKeys() {
    QFETCH(QString, locale);
    i18n::setTranslationTable(localeFile(locale.toUtf8().constData()));
    QVERIFY(!i18n::translationTable().isEmpty());
    QStringList keys;
    for (const auto& row : agentStatusExactTexts())
      keys << row.second;
    for (const auto& row : agentStatusToolbarTypeKeys())
      keys << row.second;
    for (const char* k : {"user_profile", "conversation", "exec_approval", "exec_status",
                          "tool_execution", "egg_install_status", "agent_status", "agent_question",
                          "agent_pairing", "agent_open_session", "thinking", "progress"})
      keys << QStringLiteral("chat_message_card_%1_label").arg(k);
    for (const QString& key : keys)
      QVERIFY2(i18n::has(key), qPrintable(key));
    static const QRegularExpression placeholder(QStringLiteral("@([a-z_]+)"));
    for (const auto& p : agentStatusTextPatterns()) {
      QVERIFY2(i18n::has(p.translationKey), qPrintable(p.translationKey));
      QStringList used;
      for (const auto& m : placeholder.globalMatch(i18n::tr(p.translationKey)))
        used << m.captured(1);
      // A translation may name the parameters in another order than the pattern captures them, so
      // both lists are sorted first. Duplicates are kept, so a placeholder used twice fails.
      used.sort();
      QStringList names = p.parameterNames;
      names.sort();
      QCOMPARE(used, names);
    }
    // A whole sentence through the real table: the Chinese source becomes English under en_US and
    // comes out unchanged under zh_CN.
    QCOMPARE(translateAgentStatusText(u"Gemini 模型已切换为 Pro。"_qs),
             locale == u"en_US" ? QStringLiteral("Gemini model switched to Pro.")
                                : QStringLiteral(u"Gemini 模型已切换为 Pro。"));
  }
};

YORB_TEST(AgentStatusTextTest)
#include "AgentStatusTextTest.moc"
