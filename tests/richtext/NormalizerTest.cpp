/*
 * Tests the pass that repairs a message's Markdown before it is parsed: glued or open fences,
 * tables wrapped in fences, LaTeX, display math and unbalanced markers. The table-driven tests
 * compare the whole repaired text with an exact result, and many rows expect no change, which
 * keeps the repairs from reaching too far. Others hand the repaired text to the parser or the
 * segment scanner, since these have to agree with the repairs on where a block ends. The last
 * tests check general properties instead: a second pass changes nothing, words survive, and the
 * segments add up to the text.
 */
#include "TestRegistry.h"

#include "MarkdownParserTreeText.h"
#include "NormalizerTestSupport.h"
#include "richtext/ChatMarkdownNormalizer.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownSegmentScanner.h"
#include "richtext/MarkdownFences.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest/QtTest>

using namespace yorb::richtext;

namespace {

// The date comes in through a callback that returns a fixed day, so a LaTeX \today gives the same
// text on each run.
const ChatMarkdownNormalizer& normalizer() {
  static const ChatMarkdownNormalizer n([] { return QDate(2024, 3, 7); });
  return n;
}

QString normalized(const QString& text) {
  return normalizer().normalize(text).normalizedText();
}

} // namespace

class NormalizerTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void emptyAndLineEndings() {
    // Empty input gives no segments, rather than one empty segment.
    const auto empty = normalizer().normalize(QString());
    QVERIFY(empty.originalText().isEmpty() && empty.normalizedText().isEmpty());
    QVERIFY(empty.segments().empty());
    QCOMPARE(normalized(QStringLiteral("\n")), QStringLiteral("\n"));

    // The pair "\r\n" has to count as one break, or an empty line would appear between a and b; a
    // lone "\r" becomes a break as well.
    const QString messy = QString(QChar(0xFEFF)) + "a\r\nb\rc";
    QCOMPARE(ChatMarkdownNormalizer::normalizeLineEndings(messy), QStringLiteral("a\nb\nc"));
    QCOMPARE(normalized(messy), QStringLiteral("a\nb\nc"));
    // Only one leading BOM goes; the light form keeps everything else.
    const QString twoBoms = QString(2, QChar(0xFEFF)) + "x";
    QCOMPARE(ChatMarkdownNormalization::light(twoBoms).normalizedText(),
             QString(QChar(0xFEFF)) + "x");
  }

  void normalize_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // For input that must come out exactly as it went in.
    auto same = [](const char* name, const QString& text) { QTest::newRow(name) << text << text; };

    // A lead-in ending in a colon lets a block glued into one line be opened out: the marker with
    // its language, the code and the closing marker each get a line of their own. Without such a
    // lead-in, as in "see ~~~bash", the line is left alone.
    QTest::newRow("glued fence after lead-in")
        << QStringLiteral("Run this: ~~~bash ls -la~~~")
        << joinedLines({"Run this:", "~~~bash", "ls -la", "~~~"});
    QTest::newRow("glued fence with a tail")
        << QStringLiteral("Try: ```sh make``` then run it")
        << joinedLines({"Try:", "```sh", "make", "```", "then run it"});
    same("glued fence without lead-in", QStringLiteral("see ~~~bash ls -la~~~"));
    same("four-tilde runs keep a tilde in the lead",
         QStringLiteral("Run this: ~~~~bash ls -la~~~~"));
    QTest::newRow("glued opening fence") << joinedLines({"Example:~~~sh", "echo hi", "~~~"})
                                         << joinedLines({"Example:", "~~~sh", "echo hi", "~~~"});
    // The heading serves as the lead-in here, and the escaped backticks lose their backslashes so
    // that the line really opens a block.
    QTest::newRow("escaped glued opening fence")
        << joinedLines({"## Code \\`\\`\\`py", "x = 1", "```"})
        << joinedLines({"## Code", "```py", "x = 1", "```"});
    // A list item works as a lead-in even without a colon.
    QTest::newRow("list item lead-in") << QStringLiteral("1. Install ```sh npm i```")
                                       << joinedLines({"1. Install", "```sh", "npm i", "```"});
    QTest::newRow("glued opening fence with attributes")
        << joinedLines({"Config:```js title=\"x.js\"", "let a", "```"})
        << joinedLines({"Config:", "```js title=\"x.js\"", "let a", "```"});
    same("glued opening fence with no info string", QStringLiteral("Note: ```not an info!"));
    // A closing fence may not carry text. Without the added break this line would not close the
    // block, and the paragraph would be shown as code.
    QTest::newRow("text glued to a closing fence")
        << joinedLines({"~~~", "code", "~~~Next paragraph"})
        << joinedLines({"~~~", "code", "~~~", "Next paragraph"});

    // A fence with no language, or with md, that holds only a table is removed so that the parser
    // sees a table. The delimiter row is rewritten with spaces on the way.
    QTest::newRow("plain fence around a table")
        << joinedLines({"```", "| a | b |", "|---|---|", "| 1 | 2 |", "```"})
        << joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 |"});
    // The blank line put after the table is needed: text directly below would be read as one more
    // table row.
    QTest::newRow("md fence around a table")
        << joinedLines({"```md", "| a | b |", "| --- | --- |", "| 1 | 2 |", "```", "after"})
        << joinedLines({"| a | b |", "| --- | --- |", "| 1 | 2 |", "", "after"});
    // Another language marks the content as real code, so the fence stays and the rows are not
    // touched.
    same("sql fence around a table",
         joinedLines({"```sql", "| a | b |", "|---|---|", "| 1 | 2 |", "```"}));
    // The outer markers turn into empty lines, and the diagram keeps its own fence.
    QTest::newRow("md fence around a mermaid fence")
        << joinedLines({"~~~md", "```mermaid", "graph TD", "```", "~~~"})
        << joinedLines({"", "```mermaid", "graph TD", "```", ""});

    // The same opener repeated before single short lines is taken as one block: the repeats are
    // dropped and the lines joined under the first opener. Two rows below mark the limits: a
    // content line of 25 characters, or two content lines in a row, and nothing is merged.
    QTest::newRow("repeated openers")
        << joinedLines({"~~~js", "let a", "~~~js", "let b", "~~~js", "let c", "~~~"})
        << joinedLines({"~~~js", "let a", "let b", "let c", "~~~", ""});
    // Openers in capitals are merged in the same way, and the kept one stays in capitals.
    QTest::newRow("repeated openers in capitals")
        << joinedLines({"```JS", "let a", "```JS", "let b", "```JS", "let c", "```"})
        << joinedLines({"```JS", "let a", "let b", "let c", "```", ""});
    same("repeated openers, a line of 25 characters",
         joinedLines(
             {"~~~js", "let a", "~~~js", "let b = 12345678901234567", "~~~js", "let c", "~~~"}));
    same("repeated openers, two content lines in a row",
         joinedLines({"~~~js", "let a", "let x", "~~~js", "let b", "~~~js", "let c", "~~~"}));
    // A block left open is closed with a run of the opener's character and length. Where the text
    // already ends in a line break, as in the next row, the marker goes straight after it and no
    // empty line is added.
    QTest::newRow("open fence closed at the end")
        << joinedLines({"~~~js", "let a = 1"}) << joinedLines({"~~~js", "let a = 1", "~~~"});
    QTest::newRow("open four-backtick fence")
        << joinedLines({"````", "x", ""}) << joinedLines({"````", "x", "````"});

    QTest::newRow("latex fence with a formula") << joinedLines({"```latex", "E = mc^2", "```"})
                                                << joinedLines({"", "$$", "E = mc^2", "$$", ""});
    // Blank lines go around both delimiters, on the inner side as well as the outer.
    QTest::newRow("display math gets blank lines")
        << joinedLines({"Text", "$$", "x = 1", "$$", "More"})
        << joinedLines({"Text", "", "$$", "", "x = 1", "", "$$", "", "More"});
    // The same "1.Open" occurs twice: in the text it gains its space, in the attribute value it
    // must stay, or the repair would alter the tag.
    QTest::newRow("prose repairs run around tags, not in them")
        << QStringLiteral("<span title=\"1.Open\">\n1.Open</span>")
        << QStringLiteral("<span title=\"1.Open\">\n1. Open</span>");
    // The two stars belong to the address, so they are neither treated as bold nor given a partner
    // at the end.
    same("link destination untouched", QStringLiteral("See [v](http://e.com/a**b) now"));

    same("paragraphs and emphasis", joinedLines({"Hello *there* and **you**.", "", "Next _one_."}));
    same("headings and links",
         joinedLines({"# Title", "## Sub", "A [link](http://x.y) ![i](p.png)"}));
    same("quote without a table", joinedLines({"> quoted", "> more"}));
    same("bullet list", joinedLines({"- a", "- b", "  - c"}));
    same("ordered list after a blank line", joinedLines({"Intro", "", "1. a", "2. b"}));
    // Inside the code block neither the "1.Open" nor the table-like line may be repaired.
    same("python fence", joinedLines({"```python", "x = 1.Open", "| a | b |", "```"}));
  }
  void normalize() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const auto result = normalizer().normalize(input);
    QCOMPARE(result.normalizedText(), expected);
    // The original text keeps the raw input, however much was repaired.
    QCOMPARE(result.originalText(), input);
  }

  // Block quotes come through the repairs whole: what the parser then reads of them.
  void quotesSurviveTheRepairs_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("tree");
    // The LaTeX quote becomes a Markdown quote, and the formula must stay inside it: the tree has
    // a single blockquote holding both the words and the math.
    QTest::newRow("quote environment holding display math")
        << joinedLines({"\\documentclass{article}", "\\begin{document}", "\\begin{quote}",
                        "Wise words", "$$", "x", "$$", "\\end{quote}", "\\end{document}"})
        << "blockquote(paragraph('Wise words') mathBlock('x'))";
    // A blank line without the quote mark ends a block quote, so spacing out the delimiters must
    // not split this one. A formula outside the blockquote would show up in the tree.
    QTest::newRow("quoted display math")
        << joinedLines({"> $$", "> x^2", "> $$"}) << "blockquote(mathBlock('x^2'))";
    // The sentence directly under the rows is read as a table row: its text fills the first cell
    // and the second stays empty.
    QTest::newRow("quote holding a table and a sentence")
        << joinedLines({"> | a | b |", "> |---|---|", "> | 1 | 2 |", "> A sentence."})
        << "blockquote(table(tableHead(tableRow(tableCell('a') tableCell('b'))) "
           "tableBody(tableRow(tableCell('1') tableCell('2')) "
           "tableRow(tableCell('A sentence.') tableCell))))";
  }
  void quotesSurviveTheRepairs() {
    QFETCH(QString, input);
    QFETCH(QString, tree);
    QCOMPARE(yorb::richtext::testing::outline(ChatMarkdownParser::parse(normalized(input))), tree);
  }

  void segmentsBelongToTheNormalizedText() {
    std::optional<ChatMarkdownNormalization> copy;
    {
      // The open js block is chosen on purpose, as its repair makes the normalized text differ
      // from the input.
      const auto result = normalizer().normalize(QStringLiteral("x `c` y\n```js\nz"));
      copy = result;
    }
    // The original value is gone; the copy's segments must still point at live text.
    const auto expected = ChatMarkdownSegmentScanner::shared().scan(copy->normalizedText());
    // The segments must be those of a fresh scan, and their texts joined must give the normalized
    // text back without gap or overlap.
    QCOMPARE(copy->segments().size(), expected.size());
    QString joined;
    for (const auto& s : copy->segments())
      joined += s.text;
    QCOMPARE(joined, copy->normalizedText());
    // The input never closed this block. It counts as closed because the segments are taken from
    // the repaired text.
    QCOMPARE(copy->segments().back().type, ChatMarkdownSegmentType::fencedCode);
    QVERIFY(copy->segments().back().closed);
  }

  void closeUnbalancedMarkers_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bold") << QStringLiteral("**bold") << QStringLiteral("**bold**");
    QTest::newRow("strike") << QStringLiteral("~~gone") << QStringLiteral("~~gone~~");
    // Escaped stars are plain text and do not count as markers; the same holds for stars in a code
    // span or code block, as in the next two rows.
    QTest::newRow("escaped stars")
        << QStringLiteral("\\*\\*not bold") << QStringLiteral("\\*\\*not bold");
    QTest::newRow("code span") << QStringLiteral("a `**` b") << QStringLiteral("a `**` b");
    QTest::newRow("code block") << QStringLiteral("```\n**\n```") << QStringLiteral("```\n**\n```");
    // Three stars count as one pair with one star left over, so two stars are added and not three.
    QTest::newRow("three stars hold one pair")
        << QStringLiteral("***x") << QStringLiteral("***x**");
    // An opening "$$" alone on its line gets its partner on a new line too.
    QTest::newRow("display math line") << QStringLiteral("$$\nx") << QStringLiteral("$$\nx\n$$");
    // The closers come in a fixed order, not in the order of nesting: "$$" first on its own line,
    // then the stars, then the tildes.
    QTest::newRow("all three, in order")
        << QStringLiteral("$$\n**a ~~b") << QStringLiteral("$$\n**a ~~b\n$$**~~");
    // This "$$" starts a line but the formula follows at once and ends on the same line, so the
    // pair is balanced and nothing is added.
    QTest::newRow("a formula opening with a command is no delimiter line")
        << QStringLiteral("a:\n\n$$\\sum_i x_i$$") << QStringLiteral("a:\n\n$$\\sum_i x_i$$");
    QTest::newRow("balanced") << QStringLiteral("**a** ~~b~~ $$x$$")
                              << QStringLiteral("**a** ~~b~~ $$x$$");
  }
  void closeUnbalancedMarkers() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(ChatMarkdownNormalizer::closeUnbalancedMarkers(input), expected);
  }

  void closeOpenFences() {
    // A line break is put before the marker only when the text does not end in one. The next check
    // ends in a break already and also shows that the closer copies the opener, four tildes for
    // four.
    QCOMPARE(ChatMarkdownNormalizer::closeOpenFences(QStringLiteral("a\n```js\nx")),
             QStringLiteral("a\n```js\nx\n```"));
    QCOMPARE(ChatMarkdownNormalizer::closeOpenFences(QStringLiteral("~~~~\nx\n")),
             QStringLiteral("~~~~\nx\n~~~~"));
    // A closed block comes back unchanged, with its final line break.
    const QString closed = QStringLiteral("```\nx\n```\n");
    QCOMPARE(ChatMarkdownNormalizer::closeOpenFences(closed), closed);
  }

  void fenceHelpers() {
    // The "language-" prefix goes, the first word alone is taken and it is lower-cased.
    QCOMPARE(ChatMarkdownNormalizer::fenceLanguage(u"Language-Bash x"), QStringLiteral("bash"));
    QCOMPARE(ChatMarkdownNormalizer::fenceLanguage(u"YAML"), QStringLiteral("yaml"));
    QCOMPARE(ChatMarkdownNormalizer::fenceLanguage(u" \t "), QString());

    // The length counts markers and the occupied value counts source characters, backslashes
    // included: three escaped backticks take 3 × 2 = 6. The info string therefore starts at index
    // 6 here, not at 3.
    const auto escaped = fenceMarkerAt(u"\\`\\`\\`js");
    QVERIFY(escaped && escaped->character == u'`' && escaped->length == 3 &&
            escaped->occupied == 6);
    // A run has to be at least three of one character; a tilde does not extend two backticks.
    QVERIFY(!fenceMarkerAt(u"``~x"));
    QVERIFY(!fenceMarkerAt(u"``"));
    QCOMPARE(fenceMarkerAt(u"~~~~~")->length, 5);

    // One tab in front of the marker is accepted, while four spaces are too many.
    QVERIFY(openingFenceOf(u"\t```js"));
    QVERIFY(!openingFenceOf(u"    ```js"));
    QCOMPARE(openingFenceInfo(u"  ```  Py Thon ", FenceOpening{u'`', 3}),
             QStringLiteral("py thon"));
    // Read with an opening of three, the fourth backtick falls into the info part, and the result
    // is empty.
    QCOMPARE(openingFenceInfo(u"````py", FenceOpening{u'`', 3}), QString());

    // A closer needs the opener's character, at least its length, at most three spaces in front
    // and only blanks behind. So four backticks close a block of three, but three do not close a
    // block of four.
    QVERIFY(isClosingFence(u"   ````  ", u'`', 3));
    QVERIFY(!isClosingFence(u"    ```", u'`', 3));
    QVERIFY(!isClosingFence(u"```", u'`', 4));
    QVERIFY(!isClosingFence(u"``` x", u'`', 3));
    QVERIFY(!isClosingFence(u"~~~", u'`', 3));
    QVERIFY(!isClosingFence(u"   ", u'`', 3));
  }

  // What may follow a closing fence run is one rule for the scanner, the fence repairs and the
  // parser: spaces and tabs close the block, any other white space leaves it open for all three,
  // so the repairs never treat as prose what the parser shows as code.
  void closingFenceTail_data() {
    QTest::addColumn<QString>("tail");
    QTest::addColumn<bool>("closes");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("spaces and tabs") << " \t " << true;
    // QChar::isSpace holds for this character, the vertical tab, the form feed and the line
    // separator. A check built on trimmed() would close the block on them and part ways with the
    // parser.
    QTest::newRow("no-break space") << QString(QChar(u'\u00A0')) << false;
    QTest::newRow("vertical tab") << QString(QChar(u'\v')) << false;
    QTest::newRow("form feed") << QString(QChar(u'\f')) << false;
    QTest::newRow("byte order mark") << QString(QChar(u'\uFEFF')) << false;
    QTest::newRow("line separator") << QString(QChar(u'\u2028')) << false;
  }
  void closingFenceTail() {
    QFETCH(QString, tail);
    QFETCH(bool, closes);
    QCOMPARE(isClosingFence(QStringLiteral("```") + tail, u'`', 3), closes);

    // The heading and the table after the fence give the outcome away: if the tail closes the
    // block they become blocks of their own, otherwise they are swallowed as code.
    const QString text = QStringLiteral("```\ncode\n```") + tail +
                         QStringLiteral("\n# After\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    const auto scanned = ChatMarkdownSegmentScanner::shared().scan(text);
    QCOMPARE(scanned.front().closed, closes);

    const ChatMarkdownNormalization n = normalizer().normalize(text);
    // True for both kinds of tail, since a block still open after the scan has been closed at the
    // end of the text by now.
    QCOMPARE(n.segments().front().closed, true);
    QStringList blocks;
    const ChatMarkdownDocument doc = ChatMarkdownParser::parse(n.normalizedText());
    for (const ChatMarkdownNode& node : doc.children())
      blocks << QString::fromLatin1(nodeTypeName(node.type()));
    QCOMPARE(blocks,
             closes ? QStringList({"codeBlock", "heading", "table"}) : QStringList({"codeBlock"}));
    // An open block is closed at the end, its lines left as they came.
    if (!closes) QCOMPARE(n.normalizedText(), text + QStringLiteral("```"));
  }

  void latexDateIsInjected() {
    const QString doc = joinedLines({"\\documentclass{article}", "\\date{\\today}",
                                     "\\begin{document}", "\\maketitle", "\\end{document}"});
    // The \maketitle line is replaced by the date as a quote, although the document gives no title
    // or author.
    QCOMPARE(normalized(doc), QStringLiteral("\n> 2024-03-07\n"));
  }

  // A second pass must find nothing left to repair, so no repair may produce something that it or
  // another repair picks up again. Blank lines around "$$", for instance, must not be added twice.
  // The corpus mixes the kinds of repair for that reason; what the first pass should yield is
  // checked in normalize.
  void idempotentOnItsOwnOutput() {
    const QStringList corpus = {
        QStringLiteral("Run this: ~~~bash ls -la~~~\nand more"),
        QStringLiteral("Steps: 1. open 2. edit 3. save"),
        QStringLiteral("Intro\n2. second\n3. third"),
        QStringLiteral("|a|b|\n|:-|-:|\n|1|2|\ntext right after"),
        QStringLiteral("a ｜ b\n--- ¦ ---\n1 ∣ 2"),
        QStringLiteral("| a | b | | c | d |\n| e | f |"),
        QStringLiteral("> | a | b |\n> |---|---|\n> | 1 | 2 |\nafter"),
        QStringLiteral("| a | b |\n---\nbelow"),
        QStringLiteral("Text\n$$\nx = 1\n$$\nMore $y$ and $$z$$"),
        QStringLiteral("```latex\n\\begin{align} a &= b \\end{align}\n```"),
        QStringLiteral("\\documentclass{article}\n\\title{T}\n\\begin{document}\n\\maketitle\n"
                       "\\section{S}\n\\begin{itemize}\n\\item One\n\\end{itemize}\n"
                       "\\end{document}"),
        QStringLiteral("~~~js\nlet a\n~~~js\nlet b\n~~~js\nlet c\n~~~"),
        QStringLiteral("```\n| a | b |\n|---|---|\n| 1 | 2 |\n```\nthen"),
        QStringLiteral("**unfinished bold and ~~strike"),
        QStringLiteral("Example:```py\nprint(1)"),
        QStringLiteral("<b>1.Open</b> [l](u) `1.x` \\*a\n\n- item\n  • dot"),
        QStringLiteral("Meeting at 10: 1) intro 2) demo\n| 1. a | 2. b |"),
    };
    for (const QString& text : corpus) {
      const QString once = normalized(text);
      QCOMPARE(normalized(once), once);
    }
  }

  // Broken input where there may be no good repair. The rows fix no exact output, only that the
  // words come through.
  void malformedInputKeepsItsText_data() {
    QTest::addColumn<QString>("input");
    QTest::newRow("unclosed fence") << QStringLiteral("intro words\n```python\ndef f():\n  pass");
    QTest::newRow("ragged table") << QStringLiteral(
        "| alpha | beta |\n| --- |\n| one | two | three | four\n| five");
    QTest::newRow("unbalanced dollars") << QStringLiteral("cost $5 and $$ more $ text\n$$\nend");
    QTest::newRow("unbalanced braces")
        << QStringLiteral("\\title{Open\n\\begin{document}\n\\maketitle\n\\textbf{bold\nword}");
    QTest::newRow("glued junk") << QStringLiteral("Note: ``` ~~~ \\`\\`\\` |||| ---|--- $$$ ***");
  }
  void malformedInputKeepsItsText() {
    QFETCH(QString, input);
    const QString out = normalized(input);
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]+"));
    // Each run of letters and digits in the input must occur somewhere in the output. Only
    // presence counts, so the repairs stay free to move words or change the marks around them.
    for (auto it = word.globalMatch(input); it.hasNext();) {
      const QString w = it.next().captured();
      // The names are matched exactly. A row that uses a further command which the conversion
      // consumes needs its name added here; the text in the braces, such as "bold", is still
      // checked.
      if (w == u"title" || w == u"begin" || w == u"document" || w == u"maketitle" ||
          w == u"textbf") {
        continue; // LaTeX commands are consumed by the conversion
      }
      QVERIFY2(out.contains(w), qPrintable(w + " lost from: " + out));
    }
  }

  // Random Markdown-ish noise must never crash or hang (the sanitizers watch), and the result's
  // segments always cover its text.
  void noiseNeverBreaks() {
    // Many tokens are one half of a construct, such as an \end without its \begin or a lone brace,
    // so that joining them at random gives broken nesting.
    const QStringList tokens = {"```",
                                "~~~js",
                                "\\`\\`\\`",
                                "| a |",
                                "|---|",
                                "\uFF5C",
                                "\\begin{itemize}",
                                "\\item x",
                                "\\end{quote}",
                                "\\documentclass{a}",
                                "\\title{",
                                "\\maketitle",
                                "\\textbf{",
                                "}",
                                "{",
                                "$$",
                                "$",
                                "1.",
                                "2)",
                                "Steps:",
                                "> ",
                                "\n",
                                "\n\n",
                                " ",
                                "**",
                                "~~",
                                "<b>",
                                "[l](u)",
                                "---",
                                "`",
                                "\\",
                                "x",
                                "#",
                                "- ",
                                "10:"};
    // The seed is fixed, so the same 400 texts come up on each run and a failing one can be
    // reproduced. Adding or reordering tokens changes all that follows.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 400; ++round) {
      QString text;
      // The upper bound is exclusive, so a text has 1 to 59 tokens.
      const int size = int(rng.bounded(1, 60));
      for (int i = 0; i < size; ++i)
        text += tokens[int(rng.bounded(tokens.size()))];
      const auto result = normalizer().normalize(text);
      QString joined;
      for (const auto& s : result.segments())
        joined += s.text;
      QCOMPARE(joined, result.normalizedText());
      // The result may be empty only when the input held nothing but white space.
      QVERIFY(!result.normalizedText().isEmpty() || text.trimmed().isEmpty());
    }
  }
};

YORB_TEST(NormalizerTest)
#include "NormalizerTest.moc"
