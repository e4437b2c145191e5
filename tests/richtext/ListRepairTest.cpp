/*
 * Checks the text repairs that make loosely written lists and display formulas parse as intended:
 * glued items are split, missing blank lines are inserted and numbers are separated from their
 * text. Many rows are counterexamples whose text must come out unchanged, because a wrong split
 * would damage ordinary prose. The label test is also checked by itself, since it decides whether
 * a number after a colon may start a list.
 */
#include "TestRegistry.h"

#include "NormalizerTestSupport.h"
#include "richtext/ListRepair.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;

class ListRepairTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void repairLists_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Adds a row whose expected output is its input, for text the repair must leave alone.
    auto same = [](const char* name, const QString& text) { QTest::newRow(name) << text << text; };

    QTest::newRow("items glued after a label")
        << QStringLiteral("Steps: 1. open 2. edit 3. save")
        << joinedLines({"Steps:", "1. open", "2. edit", "3. save"});
    // The leading "1." already marks a list, so no label is needed for the split before "2.".
    QTest::newRow("items glued after the first")
        << QStringLiteral("1. open 2. edit") << joinedLines({"1. open", "2. edit"});
    // The colon is found although closing emphasis follows it, the full-width form counts too, and
    // ")" works as a marker like ".".
    QTest::newRow("bold label, full-width colon")
        << QStringLiteral("**Steps\uFF1A** 1) a 2) b")
        << joinedLines({"**Steps\uFF1A**", "1) a", "2) b"});
    // Digits before the colon make "10:" look like a time, so the numbers after it are not split
    // off.
    same("a time is no label", QStringLiteral("Meeting at 10: 1) intro 2) demo"));
    same("no label before the number", QStringLiteral("Read chapter 2. Then stop."));
    same("table row", QStringLiteral("| 1. a | 2. b |"));
    same("decimal numbers", QStringLiteral("Values: 3.14 and 2.71"));

    // In Markdown an ordered list can interrupt a paragraph only if it starts at 1, so a list from
    // 2 needs a blank line before it to be seen as a list.
    QTest::newRow("list above 1 under a paragraph")
        << joinedLines({"Intro", "2. second", "3. third"})
        << joinedLines({"Intro", "", "2. second", "3. third"});
    // An indented bullet below the number is enough evidence of a list, even without a second
    // number.
    QTest::newRow("followed by an indented bullet")
        << joinedLines({"Intro", "2. second", "  \u2022 detail"})
        << joinedLines({"Intro", "", "2. second", "  \u2022 detail"});
    // One number above 1 may simply be a sentence that wrapped, so it is not separated.
    same("a single item stays", joinedLines({"Intro", "2. only"}));
    same("a list from 1 may interrupt", joinedLines({"Intro", "1. a", "2. b"}));
    same("after a bullet item", joinedLines({"- x", "2. second", "3. third"}));
    same("already separated", joinedLines({"Intro", "", "2. second", "3. third"}));

    // The space is added when text follows the dot. A digit there, as in 3.14, means a decimal or
    // a version and blocks it.
    QTest::newRow("number glued to its text")
        << QStringLiteral("1.Open") << QStringLiteral("1. Open");
    same("pi", QStringLiteral("3.14"));
    same("version", QStringLiteral("rev 1.2"));
    same("spaced item", QStringLiteral("2. Done"));
  }
  void repairLists() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The namespace is spelled out because the slot of the same name hides the free function
    // inside the class.
    QCOMPARE(yorb::richtext::repairLists(input), expected);
  }

  void endsWithLabel_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("label");
    QTest::newRow("colon") << QStringLiteral("Steps: ") << true;
    QTest::newRow("colon alone") << QStringLiteral(":") << true;
    QTest::newRow("time") << QStringLiteral("at 10:") << false;
    // Closing underscores and backticks are skipped before the colon is looked for.
    QTest::newRow("emphasised") << QStringLiteral("__Todo:__`") << true;
    QTest::newRow("blank") << QStringLiteral("  ") << false;
    QTest::newRow("no colon") << QStringLiteral("Steps") << false;
  }
  void endsWithLabel() {
    QFETCH(QString, prefix);
    QFETCH(bool, label);
    QCOMPARE(yorb::richtext::endsWithLabel(prefix), label);
  }

  void spaceDisplayMathLines_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // "$$" lines get a blank line on both sides, so the formula itself ends up between two blank
    // lines.
    QTest::newRow("formula between lines")
        << joinedLines({"Text", "$$", "x = 1", "$$", "More"})
        << joinedLines({"Text", "", "$$", "", "x = 1", "", "$$", "", "More"});
    QTest::newRow("inline display math")
        << joinedLines({"a", "$$x$$"}) << joinedLines({"a", "", "$$x$$"});
    // Spacing goes between lines only, so none is added before the first or after the last.
    QTest::newRow("at the ends of the text")
        << joinedLines({"$$", "x", "$$"}) << joinedLines({"$$", "", "x", "", "$$"});
    QTest::newRow("already spaced")
        << joinedLines({"a", "", "$$", "", "x"}) << joinedLines({"a", "", "$$", "", "x"});
    // A blank line after a quoted "$$" line would end the quote and lose the formula.
    QTest::newRow("formula inside a quote")
        << joinedLines({"> Wise words", "> $$", "> x", "  >$$", "> after"})
        << joinedLines({"> Wise words", "> $$", "> x", "  >$$", "> after"});
    // Without the blank line, Markdown would take "after" as a lazy continuation of the quoted
    // paragraph.
    QTest::newRow("quoted formula before text outside the quote")
        << joinedLines({"> $$x$$", "after"}) << joinedLines({"> $$x$$", "", "after"});
  }
  void spaceDisplayMathLines() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString once = yorb::richtext::spaceDisplayMathLines(input);
    QCOMPARE(once, expected);
    // A second pass must change nothing, so blank lines do not pile up when repaired text is
    // repaired again.
    QCOMPARE(yorb::richtext::spaceDisplayMathLines(once), once);
  }
};

YORB_TEST(ListRepairTest)
#include "ListRepairTest.moc"
