/*
 * Checks how the validator judges a normalised text against the received one, and the structure
 * counts taken from a single text. Each table row passes through compare(), and codesOf() reduces
 * the report to its issue codes, so both the set and the order of issues are fixed. Rows on either
 * side of a limit show how much change is tolerated. In the table, only rows with code_block_gain
 * expect an error.
 */
#include "TestRegistry.h"

#include "richtext/ChatMarkdownValidator.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;

namespace {

QString lines(const QString& line, int count) {
  QStringList out;
  for (int i = 0; i < count; ++i)
    out << line;
  return out.join(u'\n');
}

QStringList codesOf(const ChatMarkdownValidationReport& report) {
  QStringList codes;
  for (const auto& issue : report.issues())
    codes << issue.code;
  return codes;
}

} // namespace

class ChatMarkdownValidatorTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each row: the received text, the normalised text, the issues expected in order, and whether
  // the report has an error.
  void compare_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("hasErrors");
    // The trailing newline lets copies be joined: without it the closing ticks would merge with
    // the next opening ones into a single run of six.
    const QString fence = QStringLiteral("```\nx\n```\n");
    const QString table = QStringLiteral("| a | b |");

    QTest::newRow("equal texts") << "# T\n**a** ~~b~~\n" + fence << "# T\n**a** ~~b~~\n" + fence
                                 << QStringList() << false;
    QTest::newRow("closing an open fence") << "```\nx"
                                           << "```\nx\n```" << QStringList() << false;
    QTest::newRow("one fence more") << "a"
                                    << "a\n" + fence << QStringList() << false;
    QTest::newRow("two fences more")
        << "a"
        << "a\n" + fence + fence << QStringList{"code_block_gain"} << true;
    QTest::newRow("a fence fewer")
        << fence + fence << fence << QStringList{"code_block_loss"} << false;
    // The received text has two blocks, the second unclosed, and the normalised text has none, yet
    // no code_block_loss is expected.
    QTest::newRow("a fence fewer after an unclosed one") << fence + "```\nopen"
                                                         << "open" << QStringList() << false;
    QTest::newRow("3 table lines down to 1") << lines(table, 3) << table << QStringList() << false;
    QTest::newRow("5 table lines down to 1")
        << lines(table, 5) << table << QStringList{"table_loss"} << false;
    QTest::newRow("2 table lines down to 0") << lines(table, 2) << "x" << QStringList() << false;
    QTest::newRow("pipes inside a fence are no table lines")
        << "```\n" + lines(table, 5) + "\n```"
        << "```\n\n```" << QStringList() << false;
    QTest::newRow("heading lost") << "  # A\nb"
                                  << "A\nb" << QStringList{"heading_loss"} << false;
    QTest::newRow("hash and word is no heading") << "#tag\nb"
                                                 << "b" << QStringList() << false;
    QTest::newRow("hash and word with a later '# '")
        << "#tag # x"
        << "tag" << QStringList{"heading_loss"} << false;
    QTest::newRow("one strong marker more") << "**a"
                                            << "**a**" << QStringList() << false;
    // Each "**" counts as one marker, so this goes from 1 to 4 and is reported, while 1 to 2 in
    // the row above is tolerated.
    QTest::newRow("two strong markers more")
        << "**a"
        << "**a** **b**" << QStringList{"strong_marker_divergence"} << false;
    QTest::newRow("markers added to a text without any")
        << "a"
        << "**a** **b** ~~c~~ ~~d~~" << QStringList() << false;
    QTest::newRow("strike markers dropped")
        << "~~a~~ ~~b~~"
        << "a b" << QStringList{"strike_marker_divergence"} << false;
    // Counting the markers in the code, link and tag would make 5 against 2; leaving them out
    // gives 2 on both sides.
    QTest::newRow("markers in code, links and tags do not count")
        << "`**` [x](**) <b **> **a**"
        << "**a**" << QStringList() << false;
    QTest::newRow("issues in the order of the table")
        << "# H\n**a** **b**\n" + lines(table, 5) << "H\n" + fence + fence
        << QStringList{"code_block_gain", "heading_loss", "table_loss", "strong_marker_divergence"}
        << true;
  }
  void compare() {
    QFETCH(QString, received);
    QFETCH(QString, normalized);
    QFETCH(QStringList, codes);
    QFETCH(bool, hasErrors);
    // The normalised text goes first, the reverse of the column order. Swapping the arguments
    // would turn gains into losses.
    const ChatMarkdownValidationReport report =
        ChatMarkdownValidator::shared().compare(normalized, received);
    QCOMPARE(codesOf(report), codes);
    QCOMPARE(report.hasErrors(), hasErrors);
  }

  // The tildes before "c" are in mid line, so they open no fence and hold one strike marker. The
  // table row inside the fence is left out of tableLines, whereas "# in code" does count, which
  // makes headingLines 2.
  void countsOfOneText() {
    const ChatMarkdownStructureCounts c = ChatMarkdownStructureCounts::of(
        u"# a\n***b*** ~~~c\n| x |\n```\n| in code |\n# in code\n```\n~~~\nopen");
    QCOMPARE(c.fencedBlocks, 2);
    QCOMPARE(c.unclosedFences, 1);
    QCOMPARE(c.strongMarkers, 2);
    QCOMPARE(c.strikeMarkers, 1);
    QCOMPARE(c.tableLines, 1);
    QCOMPARE(c.headingLines, 2);
    const ChatMarkdownValidationReport report =
        ChatMarkdownValidator::shared().compare(u"```\n```\n```\n```", u"");
    const auto& error = report.issues();
    // QCOMPARE leaves the function on a mismatch, so front() below is reached only when there is
    // exactly one issue.
    QCOMPARE(error.size(), std::size_t(1));
    QCOMPARE(error.front().severity, ChatMarkdownValidationSeverity::error);
    QCOMPARE(error.front().message,
             QStringLiteral("Normalization introduced unexpected code blocks"));
  }
};

YORB_TEST(ChatMarkdownValidatorTest)
#include "ChatMarkdownValidatorTest.moc"
