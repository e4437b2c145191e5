/*
 * Feeds LaTeX through the fence, run, document and inline conversions and compares the resulting
 * Markdown exactly, blank lines included. Fence and run cases hand a shared converter to free
 * functions, while document and inline cases call its methods directly. That converter takes its
 * date from a callback fixed at 2024-03-07, so results with \today do not depend on the day of the
 * run. Qt Test pairs each slot with the rows of the slot that has the same name plus _data.
 */
#include "TestRegistry.h"

#include "NormalizerTestSupport.h"
#include "richtext/ChatLatexConverter.h"
#include "richtext/ChatMarkdownSegmentScanner.h"
#include "richtext/LatexConversion.h"

#include <QtTest/QtTest>

using namespace yorb::richtext;

namespace {

const ChatLatexConverter& converter() {
  // Built on first use and then shared by the test slots, which is possible because the
  // conversions work on a const converter.
  static const ChatLatexConverter c([] { return QDate(2024, 3, 7); });
  return c;
}

} // namespace

class LatexConversionTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fence_data() {
    QTest::addColumn<QString>("fence");
    QTest::addColumn<QString>("expected");
    // Content without delimiters of its own is wrapped in "$$" lines, with a blank line on either
    // side to keep the formula apart from the surrounding text.
    QTest::newRow("formula") << joinedLines({"```latex", "E = mc^2", "```"})
                             << joinedLines({"", "$$", "E = mc^2", "$$", ""});
    // Content that already carries math delimiters gets no second pair; around "$x$ and $y$"
    // another "$$" would break the inline formulas.
    QTest::newRow("own inline math")
        << joinedLines({"```tex", "$x$ and $y$", "```"}) << joinedLines({"", "$x$ and $y$", ""});
    QTest::newRow("own display math") << joinedLines({"```latex", "$$", "x", "$$", "```"})
                                      << joinedLines({"", "$$", "x", "$$", ""});
    // An environment opened and closed on one line counts as its own delimiter too, so no "$$" is
    // added.
    QTest::newRow("one-line environment")
        << joinedLines({"```latex", "\\begin{align} a &= b \\end{align}", "```"})
        << joinedLines({"", "\\begin{align} a &= b \\end{align}", ""});
    // A sectioning command makes the content a document even inside "$$", so the wrapper is
    // dropped and the rest goes through document conversion.
    QTest::newRow("document") << joinedLines(
                                     {"```latex", "$$", "\\section{A}", "Text", "$$", "```"})
                              << joinedLines({"", "## A", "Text", ""});
    // A fence with nothing to convert comes back as its source, including the fence lines.
    QTest::newRow("empty") << joinedLines({"```latex", "", "```"})
                           << joinedLines({"```latex", "", "```"});
  }
  void fence() {
    QFETCH(QString, fence);
    QFETCH(QString, expected);
    const auto segments = ChatMarkdownSegmentScanner::shared().scan(fence);
    // QCOMPARE leaves the function on failure, so front() below is not reached with an empty list.
    QCOMPARE(segments.size(), std::size_t(1));
    QCOMPARE(convertLatexFence(segments.front(), converter()), expected);
  }

  // Sections and styles alone do not turn loose text into a document, since they may just be
  // quoted in prose. A command such as \maketitle does. If the conversion yields nothing, as for a
  // lone \documentclass, the source text is returned so that the message does not vanish.
  void runNeedsADocumentCommand() {
    const QString sectionsOnly = QStringLiteral("See \\section{A} and \\textbf{b}");
    QCOMPARE(convertLatexRun(sectionsOnly, converter()), sectionsOnly);
    QCOMPARE(convertLatexRun(QStringLiteral("  \\title{T}\n\\maketitle\n"), converter()),
             QStringLiteral("\n# T\n"));
    const QString emptyDocument = QStringLiteral("\\documentclass{article}\n");
    QCOMPARE(convertLatexRun(emptyDocument, converter()), emptyDocument);
  }

  void document_data() {
    QTest::addColumn<QString>("latex");
    QTest::addColumn<QString>("markdown");
    // Title, author and date become one heading and one quote line at the top; the author and the
    // date share that line, joined by a middle dot.
    QTest::newRow("worked example")
        << joinedLines({"\\documentclass{article}", "\\title{Notes}", "\\author{Ann}",
                        "\\date{\\today}", "\\begin{document}", "\\maketitle", "\\section{Intro}",
                        "Hello \\textbf{world}.", "\\end{document}"})
        << joinedLines({"# Notes", "> Ann \u00B7 2024-03-07", "## Intro", "Hello **world**."});
    // A blank author is left out together with its separator, and a missing title produces no
    // empty heading.
    QTest::newRow("title block parts")
        << joinedLines({"\\author{ }", "\\date{May}", "\\maketitle"}) << QStringLiteral("> May");
    // A nested list is indented by two spaces per level. "continued" follows the inner \end, so it
    // gets the indent of the outer item's content and stays part of "One", while "after" is back
    // at the margin. Numbered items all carry "1." and an empty \item keeps its marker.
    QTest::newRow("nested lists")
        << joinedLines({"\\begin{itemize}", "\\item One", "\\begin{enumerate}", "\\item Two",
                        "\\item", "\\end{enumerate}", "continued", "\\end{itemize}", "after"})
        << joinedLines({"- One", "  1. Two", "  1.", "  continued", "after"});
    // The colon appears only between a term and its text, so a bare term ends after the bold.
    QTest::newRow("description") << joinedLines({"\\begin{description}", "\\item[Term] text",
                                                 "\\item[Bare]", "\\item plain",
                                                 "\\end{description}"})
                                 << joinedLines({"- **Term**: text", "- **Bare**", "- plain"});
    // The "$$" lines need the quote prefix as well, or the formula would fall out of the quote.
    QTest::newRow("quote keeps its math")
        << joinedLines({"\\begin{quote}", "Wise words", "$$", "x", "$$", "\\end{quote}", "out"})
        << joinedLines({"> Wise words", "> $$", "> x", "> $$", "out"});
    QTest::newRow("comments and preamble")
        << joinedLines({"% note", "\\usepackage[utf8]{inputenc}", "$$% aside", "%"})
        << joinedLines({"note", "aside"});
    // A heading needs the command to fill its line apart from a trailing comment. With " more"
    // behind it, the last row becomes ordinary text. The doubled backslash is accepted as a single
    // one.
    QTest::newRow("sections") << joinedLines({"\\section*{Intro} % x", "\\\\subsection{Doubled}",
                                              "\\paragraph{P}", "\\section{Intro} more"})
                              << joinedLines({"## Intro", "### Doubled", "##### P", "Intro more"});
    // Commands without a conversion of their own show their name in bold, followed by their
    // bracket arguments, brace arguments and remaining text joined with " / ". \label shows just
    // its argument and \tableofcontents turns into a heading.
    QTest::newRow("command lines")
        << joinedLines({"\\keywords{AI}{chat}", "\\clearpage", "\\vspace[x]{1em} rest",
                        "\\label{sec}", "\\tableofcontents"})
        << joinedLines({"**keywords**: AI / chat", "**clearpage**", "**vspace**: x / 1em / rest",
                        "sec", "## \u76EE\u5F55"});
    // Style, link and date commands at the start of a line must go through inline conversion, not
    // through the bold-name form used for other command lines.
    QTest::newRow("lines starting with inline commands")
        << joinedLines({"\\textbf{Note:} read \\emph{this}", "\\href{http://x.y}{site}", "\\today"})
        << joinedLines({"**Note:** read *this*", "[site](http://x.y)", "2024-03-07"});
    // The \textbf{z} after "\]" proves that the mathematics state ends there: the same command is
    // left alone inside the environment and converted outside it.
    QTest::newRow("mathematics passes untouched")
        << joinedLines({"\\begin{equation}", "\\textbf{x}", "\\end{equation}", "\\[", "\\emph{y}",
                        "\\]", "\\textbf{z}"})
        << joinedLines({"\\begin{equation}", "\\textbf{x}", "\\end{equation}", "\\[", "\\emph{y}",
                        "\\]", "**z**"});
    // The environment delimits itself, so the "$$" around it is removed, and the doubled
    // backslashes of \begin and \end are reduced to one. Line b shows that the state is closed
    // although "$$" follows the \end.
    QTest::newRow("dollar-wrapped environment")
        << joinedLines({"$$\\\\begin{aligned}", "a", "\\\\end{aligned}$$", "\\textbf{b}"})
        << joinedLines({"\\begin{aligned}", "a", "\\end{aligned}", "**b**"});
    // Begin and end on the same line must cancel out, otherwise the section below would be treated
    // as mathematics.
    QTest::newRow("one-line environment leaves mathematics")
        << joinedLines({"\\begin{equation} x \\end{equation}", "\\section{After}"})
        << joinedLines({"\\begin{equation} x \\end{equation}", "## After"});
    // \newline produces no text, so the blanks around it form one run with it and shrink to a
    // single blank line. Blank lines at both ends are removed.
    QTest::newRow("blank runs collapse")
        << joinedLines({"", "a", "", "", "\\newline", "", "b", "", ""})
        << joinedLines({"a", "", "b"});
  }
  void document() {
    QFETCH(QString, latex);
    QFETCH(QString, markdown);
    QCOMPARE(converter().convertDocument(latex), markdown);
  }

  void inlineCommands_data() {
    QTest::addColumn<QString>("latex");
    QTest::addColumn<QString>("markdown");
    QTest::newRow("link") << QStringLiteral("see \\href{u}{the site}")
                          << QStringLiteral("see [the site](u)");
    // A link with an empty label shows its address, and one with an empty address shows its label
    // as plain text.
    QTest::newRow("link without label")
        << QStringLiteral("x \\href{addr}{}") << QStringLiteral("x [addr](addr)");
    QTest::newRow("link without address")
        << QStringLiteral("x \\href{}{label}") << QStringLiteral("x label");
    QTest::newRow("url") << QStringLiteral("x \\url{ a.b }") << QStringLiteral("x [a.b](a.b)");
    QTest::newRow("empty url") << QStringLiteral("x \\url{}") << QStringLiteral("x ");
    // The command name has to end at a word boundary, so \todays is left as it is.
    QTest::newRow("todays is no date")
        << QStringLiteral("x \\todays") << QStringLiteral("x \\todays");
    QTest::newRow("doubled backslash today")
        << QStringLiteral("x \\\\today.") << QStringLiteral("x 2024-03-07.");
    // Backslashes directly in front of "today" are consumed as part of the command, here three of
    // them, while the pair followed by a space stays.
    QTest::newRow("backslash run, then today after a space")
        << QStringLiteral("\\\\ \\today \\\\\\today")
        << QStringLiteral("\\\\ 2024-03-07 2024-03-07");
    // The inner style is converted inside the outer one, which puts ** and * together as ***. A
    // space between command and brace is allowed.
    QTest::newRow("nested styles") << QStringLiteral("x \\emph{a \\textbf{b}} \\texttt {c}")
                                   << QStringLiteral("x *a **b*** `c`");
    QTest::newRow("plain styles") << QStringLiteral("x \\textsf{a}\\textrm{b}")
                                  << QStringLiteral("x ab");
    QTest::newRow("inline math keeps commands")
        << QStringLiteral("x $\\frac{a}{b}$") << QStringLiteral("x $\\frac{a}{b}$");
    QTest::newRow("leading command")
        << QStringLiteral("\\section{Intro} more") << QStringLiteral("Intro more");
    // The outer command has no matching brace and stays as text, yet the complete \emph inside it
    // is still converted.
    QTest::newRow("unbalanced brace")
        << QStringLiteral("x \\textbf{open \\emph{a}") << QStringLiteral("x \\textbf{open *a*");
  }
  void inlineCommands() {
    QFETCH(QString, latex);
    QFETCH(QString, markdown);
    QCOMPARE(converter().convertInline(latex), markdown);
  }

  // Hostile nesting neither exhausts the stack nor loses text.
  void deepNesting() {
    const QString deep =
        QStringLiteral("\\emph{").repeated(5000) + "core" + QStringLiteral("}").repeated(5000);
    const QString out = converter().convertInline(deep);
    // At least 33 levels must be converted to emphasis; the test leaves open how the levels beyond
    // that are written.
    QVERIFY(out.startsWith(QStringLiteral("*").repeated(33)));
    QVERIFY(out.contains(u"core"));
    const QString unclosed = QStringLiteral("\\textbf{").repeated(20000);
    // None of the 20000 commands has a closing brace, so the input must come back unchanged.
    QCOMPARE(converter().convertInline(unclosed), unclosed);
  }

  void datePadding() {
    // This needs its own converter because the shared date has a four-digit year. Year, month and
    // day are padded to 4, 2 and 2 digits.
    const ChatLatexConverter early([] { return QDate(987, 1, 2); });
    QCOMPARE(early.convertInline(u"\\today"), QStringLiteral("0987-01-02"));
  }

  void helpers() {
    QCOMPARE(stripDisplayMathDelimiters(u"\n$$\nx\n$$\n\n"), QStringLiteral("x"));
    QCOMPARE(stripDisplayMathDelimiters(u"$$ a = b"), QStringLiteral("a = b"));
    // A closing "$$" is removed when it has a line to itself, as in the first case, but stays when
    // it shares the line with the formula.
    QCOMPARE(stripDisplayMathDelimiters(u"  $$x = 1$$"), QStringLiteral("x = 1$$"));
    QVERIFY(containsMathDelimiters(u"a \\(x\\)"));
    QVERIFY(containsMathDelimiters(u"\\begin{eqnarray*}"));
    // A single dollar sign does not count as mathematics, which leaves prices alone.
    QVERIFY(!containsMathDelimiters(u"costs $5"));
    QCOMPARE(ChatLatexConverter::commandArgument(u"\\section*{Intro} % x", u"section"),
             std::optional<QString>(QStringLiteral("Intro")));
    // The argument is returned only if nothing but a comment follows it, and the command name must
    // match as a whole, so "sectionx" is no match for "section".
    QVERIFY(!ChatLatexConverter::commandArgument(u"\\section{Intro} more", u"section"));
    QVERIFY(!ChatLatexConverter::commandArgument(u"\\sectionx{Intro}", u"section"));
  }
};

YORB_TEST(LatexConversionTest)
#include "LatexConversionTest.moc"
