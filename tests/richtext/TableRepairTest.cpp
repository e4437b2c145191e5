/*
 * Feeds malformed and well-formed Markdown tables to the repair functions and compares the text
 * that comes back, character for character. The largest group covers whole texts; the others cover
 * cell splitting, tables inside quotes, a rule right after a table, and the contents of code
 * fences. Cases that must stay unchanged matter as much as the repaired ones, since they mark
 * where a repair would damage prose or code.
 */
#include "TestRegistry.h"

#include "NormalizerTestSupport.h"
#include "richtext/MarkdownLines.h"
#include "richtext/TableRepair.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;
using namespace yorb::richtext::tables;

class TableRepairTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void repairTablesInText_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Uses the text as both input and expectation, for input that is already canonical or must not
    // be taken for a broken table.
    auto same = [](const char* name, const QString& text) { QTest::newRow(name) << text << text; };

    // Each delimiter cell is rewritten with three dashes and keeps its colons: ":-" becomes ":---"
    // and "-:" becomes "---:".
    QTest::newRow("tight table with alignments")
        << joinedLines({"|a|b|", "|:-|-:|", "|1|2|"})
        << joinedLines({"| a | b |", "| :--- | ---: |", "| 1 | 2 |"});
    QTest::newRow("centered column") << joinedLines({"| a | b |", "|:-:|---|", "| 1 | 2 |"})
                                     << joinedLines({"| a | b |", "| :---: | --- |", "| 1 | 2 |"});
    same("canonical table", joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 |"}));
    same("header and delimiter alone", joinedLines({"| a | b |", "| --- | --- |"}));
    // Three rows of equal width normally get a delimiter inserted, but not when one of them is
    // itself a delimiter.
    same("delimiter on the third line", joinedLines({"| a | b |", "| 1 | 2 |", "| --- | --- |"}));
    QTest::newRow("wider delimiter widens the header")
        << joinedLines({"| a | b |", "|---|---|---|", "| 1 | 2 | 3 |"})
        << joinedLines({"| a | b |  |", "| --- | --- | --- |", "| 1 | 2 | 3 |"});
    // Look-alikes are replaced in the delimiter row only; the en dash in the body cell is content
    // and stays.
    QTest::newRow("look-alike dashes")
        << joinedLines({"| x | y |", "| ===== | \u2014\u2014 |", "| 1 | \u2013 |"})
        << joinedLines({"| x | y |", "| --- | --- |", "| 1 | \u2013 |"});
    QTest::newRow("look-alike bars") << joinedLines({"a \uFF5C b", "--- \u00A6 ---", "1 \u2223 2"})
                                     << joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 |"});
    // Three rows with the same cell count are enough to infer the missing delimiter. The two cases
    // below fall short, one by its row count, the other by its widths.
    QTest::newRow("no delimiter row")
        << joinedLines({"a | b", "c | d", "| e | f |"})
        << joinedLines({"| a | b |", "| --- | --- |", "| c | d |", "| e | f |"});
    same("two rows without delimiter", joinedLines({"| a | b |", "| c | d |"}));
    same("three rows of differing widths",
         joinedLines({"| a | b |", "| c | d | e |", "| f | g |"}));
    // The long row splits into a, b, an empty cell, c, d. With two columns in the header, the
    // empty cell is the seam between two glued rows. The lone dash ending the delimiter does not
    // count as a third column.
    QTest::newRow("glued rows and stray dashes")
        << joinedLines({"| h | i |", "| --- | --- | -", "| a | b | | c | d |"})
        << joinedLines({"| h | i |", "| --- | --- |", "| a | b |", "| c | d |"});
    QTest::newRow("longer body row widens the table")
        << joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 | 3 |"})
        << joinedLines({"| a | b |  |", "| --- | --- | --- |", "| 1 | 2 | 3 |"});
    QTest::newRow("short row is padded")
        << joinedLines({"| a | b | c |", "| --- | --- | --- |", "| 1 | 2 |"})
        << joinedLines({"| a | b | c |", "| --- | --- | --- |", "| 1 | 2 |  |"});
    // Without the blank line a Markdown parser would read "After." as one more table row.
    QTest::newRow("text after a table gets a blank line")
        << joinedLines({"|a|b|", "|-|-|", "|1|2|", "After."})
        << joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 |", "", "After."});
    // The trailing text has no closing bar, so it moves out as a paragraph instead of widening the
    // table as the closed third cell above does.
    QTest::newRow("glued note after a row")
        << joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 | Note"})
        << joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 |", "", "Note"});
    QTest::newRow("no blank line added before a table")
        << joinedLines({"Intro", "|a|b|", "|-|-|", "|1|2|"})
        << joinedLines({"Intro", "| a | b |", "| --- | --- |", "| 1 | 2 |"});
    same("quoted rows are no rows of a table",
         joinedLines({"> | a | b |", "> |---|---|", "> | 1 | 2 |", "> A sentence."}));
    QTest::newRow("code span pipe stays in its cell")
        << joinedLines({"|a|b|", "|-|-|", "|`x|y`|2|"})
        << joinedLines({"| a | b |", "| --- | --- |", "| `x|y` | 2 |"});
    same("prose with a bar", QStringLiteral("either this | or that"));
  }
  void repairTablesInText() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // Qualified because the plain name would find this test slot, which hides the function under
    // test.
    QCOMPARE(yorb::richtext::repairTablesInText(input), expected);
  }

  void splitCells_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<std::vector<QString>>("cells");
    using V = std::vector<QString>;
    QTest::newRow("math and escaped pipe")
        << QStringLiteral("| a | $p|q$ | b\\|c |")
        << V{QStringLiteral("a"), QStringLiteral("$p|q$"), QStringLiteral("b\\|c")};
    // A span opened by two backticks ends only at two, so neither the bar nor the single backtick
    // inside ``c|`d`` ends the cell.
    QTest::newRow("code span") << QStringLiteral("| `a|b` | ``c|`d`` |")
                               << V{QStringLiteral("`a|b`"), QStringLiteral("``c|`d``")};
    // A backtick without a partner opens no span, so the bar after it still separates cells. The
    // lone dollar below follows the same rule.
    QTest::newRow("unmatched backtick")
        << QStringLiteral("| `a | b |") << V{QStringLiteral("`a"), QStringLiteral("b")};
    QTest::newRow("lone dollar") << QStringLiteral("| $5 | six |")
                                 << V{QStringLiteral("$5"), QStringLiteral("six")};
    QTest::newRow("one cell") << QStringLiteral("|a|") << V{QStringLiteral("a")};
    // Two bars enclose one empty cell, whereas a line without a bar has no cells at all; the two
    // results must stay distinct.
    QTest::newRow("empty cell") << QStringLiteral("||") << V{QString()};
    QTest::newRow("no bar") << QStringLiteral("plain") << V{};
    QTest::newRow("look-alike bar")
        << QStringLiteral("a \uFF5C b") << V{QStringLiteral("a"), QStringLiteral("b")};
  }
  void splitCells() {
    QFETCH(QString, line);
    QFETCH(std::vector<QString>, cells);
    QCOMPARE(tables::splitCells(line), cells);
  }

  void quotedTables() {
    // The quote marks go only when every quoted line is a table row; one sentence among them
    // leaves the whole quote as it was. The space after ">" is optional.
    QCOMPARE(repairQuotedTables(joinedLines({"> | a | b |", "> |---|---|", ">| 1 | 2 |", "after"})),
             joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 |", "after"}));
    const QString withSentence =
        joinedLines({"> | a | b |", "> |---|---|", "> | 1 | 2 |", "> A sentence."});
    QCOMPARE(repairQuotedTables(withSentence), withSentence);
  }

  void ruleAfterTable() {
    // In Markdown, dashes directly under a text line turn it into a heading; the blank line makes
    // them a rule. "Title" over dashes is a real heading and stays.
    QCOMPARE(separateRuleAfterTable(joinedLines({"| a | b |", "---"})),
             joinedLines({"| a | b |", "", "---"}));
    // The same pair is left alone when it follows a blank line further down in the text.
    const QString afterBlank = joinedLines({"x", "", "| a | b |", "---"});
    QCOMPARE(separateRuleAfterTable(afterBlank), afterBlank);
    const QString prose = joinedLines({"Title", "---"});
    QCOMPARE(separateRuleAfterTable(prose), prose);
  }

  void fencedTables() {
    // CRLF line ends, the blank line between rows and the final line break all disappear from the
    // result.
    QCOMPARE(repairFencedTable(u"|a|b|\r\n|-|-|\r\n\r\n|1|2|\r\n"),
             std::optional(joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 |"})));
    // Bars alone do not make a table: the "||" operator in code must give an empty optional, so
    // the fence stays code.
    QVERIFY(!repairFencedTable(u"let a = b || c;\nreturn a;\n"));
    const QString header = QStringLiteral("| a | b |\n| --- | --- |");
    QVERIFY(isFencedTable(splitLines(header)));
    QVERIFY(!isFencedTable(splitLines(u"x || y")));
  }
};

YORB_TEST(TableRepairTest)
#include "TableRepairTest.moc"
