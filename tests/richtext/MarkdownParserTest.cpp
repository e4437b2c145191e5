/*
 * Tests the Markdown parser in two ways. Fixed texts are parsed and the resulting tree is compared
 * as one line of text in the notation of outline(), with some attributes checked beside it.
 * Hand-written matchers are run against regular expressions over random texts, and both sides are
 * first turned into strings of the same form, so that one comparison covers length, element and
 * content. Every random test seeds its own generator with a constant, so a failing text comes back
 * on the next run. The rest covers deep nesting, odd characters, HTML escaping and the lifetime of
 * element lists in arenas.
 */
#include "TestRegistry.h"

#include "MarkdownParserTreeText.h"
#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownSyntaxes.h"
#include "richtext/ChatMathLines.h"
#include "richtext/MarkdownBlockLines.h"
#include "richtext/MarkdownBlockParser.h"
#include "richtext/MarkdownPipeTable.h"
#include "richtext/MarkdownText.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest/QtTest>

#include <functional>
#include <vector>

using namespace yorb::richtext;
using namespace yorb::richtext::testing;
using T = ChatMarkdownNodeType;

namespace {

ChatMarkdownDocument parse(const QString& text) {
  return ChatMarkdownParser::parse(text);
}

// The patterns the hand-written matchers of the application's syntaxes stand for.
const yorb::text::EcmaRegex& pattern(int which) {
  using yorb::text::EcmaRegex;
  // Built once, on the first call, and shared by every later one. The order of the entries is that
  // of the enum below, which supplies the indexes, so an entry added or moved here has to move
  // there too.
  static const EcmaRegex patterns[] = {
      EcmaRegex(u"\\\\\\[(.+?)\\\\\\]|\\\\\\((.+?)\\\\\\)|\\$\\$([^\\$]+?)\\$\\$|\\$([^\\s\\$][^\\$"
                u"]*?[^\\s\\$])\\$(?![0-9\\$])|\\$([^\\s\\$])\\$(?![0-9\\$])"),
      EcmaRegex(u"<video\\b([^>]*?)\\s*/?>(?:([\\s\\S]*?)</video\\s*>)?", EcmaRegex::ignoreCase),
      EcmaRegex(u"<source\\b([^>]*)>", EcmaRegex::ignoreCase),
      EcmaRegex(u"([A-Za-z][A-Za-z0-9-]*)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
      EcmaRegex(u"\\*\\*(\"[^\"\\n\\r\\u2028\\u2029]+\"|'[^'\\n\\r\\u2028\\u2029]+'|\\u201C[^"
                u"\\u201D\\n\\r\\u2028\\u2029]+\\u201D|\\u2018[^\\u2019\\n\\r\\u2028\\u2029]+"
                u"\\u2019)\\*\\*(?=\\S)"),
  };
  return patterns[which];
}
// Indexes into the array in pattern(); the values count up from 0 in the order of its entries.
enum { mathPattern, videoPattern, sourcePattern, attributePattern, quotedStrongPattern };

// Matches only if the match begins exactly at `pos`. Without the anchor option the search would
// run on to a later match, and a syntax that rightly makes nothing at `pos` would seem to
// disagree. The whole string is still passed, so a lookahead sees what follows the match.
QRegularExpressionMatch patternAt(int which, const QString& s, qsizetype pos) {
  return pattern(which).native().match(s, pos, QRegularExpression::NormalMatch,
                                       QRegularExpression::AnchorAtOffsetMatchOption);
}

// Attributes as the pattern reads them, a later one of a name replacing an earlier one.
MarkdownElement::Attributes patternAttributes(const QString& text) {
  // Names are lower-cased before they are compared, and a repeated name keeps its first place with
  // its last value: a="1" b="2" A='3' gives a=3, then b=2.
  MarkdownElement::Attributes out;
  QRegularExpressionMatchIterator it = pattern(attributePattern).native().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString name = m.captured(1).toLower();
    // The start of the group is asked for, not its text, because an empty value in double quotes
    // also captures nothing. With a="" group 2 starts at 0 or later and gives the empty value;
    // with a='v' it did not take part, its start is -1 and group 3 is read.
    const QString value = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
    auto old = std::find_if(out.begin(), out.end(), [&](const auto& a) { return a.first == name; });
    if (old != out.end())
      old->second = value;
    else
      out.emplace_back(name, value);
  }
  return out;
}

// What a syntax makes at `pos`: its length and its element, as one line of text.
QString madeAt(const MarkdownInlineSyntax& syntax, const QString& s, qsizetype pos,
               MarkdownInlineSearches& searches) {
  // The string has the form the expected... functions build: length, tag, each attribute as
  // name=value, then the text content, with single spaces between. "$x$" gives "3 latex-inline
  // tex=x x". A length of 0 means no match and gives an empty string; the element is read only
  // after that check, since there may be none in `out`.
  MarkdownElement::Children out;
  const qsizetype n = syntax.match(s, pos, searches, out);
  if (n == 0) return QString();
  QString made = QString::number(n) + u' ' + out.front().tag();
  for (const auto& [name, value] : out.front().attributes())
    made += u' ' + name + u'=' + value;
  return made + u' ' + out.front().textContent();
}

// Gives what madeAt() should give for a formula at `pos`, or an empty string where the pattern
// does not match. The length counts the markers and spaces while the tex is trimmed: "$$ a $$"
// gives "7 latex-block tex=a a".
QString expectedMath(const QString& s, qsizetype pos) {
  const QRegularExpressionMatch m = patternAt(mathPattern, s, pos);
  if (!m.hasMatch()) return QString();
  // Each of the five alternatives of the pattern has one group, so just one group takes part in a
  // match and its number tells the form. Groups 1 and 3 are the display forms with brackets and
  // double dollars; 2, 4 and 5 are inline.
  for (int group = 1; group <= 5; ++group) {
    if (m.capturedStart(group) < 0) continue;
    const QString tex = yorb::text::trimmed(m.capturedView(group));
    return QString::number(m.capturedLength()) +
           (group == 1 || group == 3 ? QStringLiteral(" latex-block")
                                     : QStringLiteral(" latex-inline")) +
           QStringLiteral(" tex=") + tex + u' ' + tex;
  }
  return QString();
}

// Gives what madeAt() should give for a video tag at `pos`. Only src, width and poster are
// written, in that order, and empty ones are left out: <video src="a" width=""> gives "24
// chat-video src=a " with a space at the end. Without a closing tag the optional part of the
// pattern drops out, and the length is that of the opening tag alone.
QString expectedVideo(const QString& s, qsizetype pos) {
  const QRegularExpressionMatch m = patternAt(videoPattern, s, pos);
  if (!m.hasMatch()) return QString();
  const MarkdownElement::Attributes attrs = patternAttributes(m.captured(1));
  auto value = [](const MarkdownElement::Attributes& list, QStringView name) {
    for (const auto& [key, v] : list)
      if (key == name) return v;
    return QString();
  };
  QString src = value(attrs, u"src");
  // An empty src counts as none, just as a missing one does. Then only the first source tag
  // between the opening and closing tags is asked; if that one has no src either, a second is not
  // tried.
  if (src.isEmpty()) {
    const QRegularExpressionMatch source = pattern(sourcePattern).native().match(m.captured(2));
    if (source.hasMatch()) src = value(patternAttributes(source.captured(1)), u"src");
  }
  QString made = QString::number(m.capturedLength()) + QStringLiteral(" chat-video");
  for (const auto& [name, v] : {std::pair{QStringLiteral("src"), src},
                                std::pair{QStringLiteral("width"), value(attrs, u"width")},
                                std::pair{QStringLiteral("poster"), value(attrs, u"poster")}})
    if (!v.isEmpty()) made += u' ' + name + u'=' + v;
  // The space stays although a video has no text, because madeAt() puts one before the text
  // content even when that is empty.
  return made + u' ';
}

// The quotes belong to group 1 and so to the text of the element. The character after the closing
// stars must not be white space, but as a lookahead it does not count in the length: **"x"**a
// gives a length of 7.
QString expectedQuotedStrong(const QString& s, qsizetype pos) {
  const QRegularExpressionMatch m = patternAt(quotedStrongPattern, s, pos);
  if (!m.hasMatch()) return QString();
  return QString::number(m.capturedLength()) + QStringLiteral(" strong ") + m.captured(1);
}

QStringList texOf(const ChatMarkdownNode& doc, T type) {
  QStringList out;
  for (const ChatMarkdownNode& n : nodesOfType(doc, type))
    out << n.stringAttr(QStringLiteral("tex"));
  return out;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name without the ending then runs once for every row; the column names and
// types there must be those given to QFETCH here.
class MarkdownParserTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Display math and TeX environments as blocks: the tex of every mathBlock, and what is left.
  void displayMath_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tex");
    // The expected tree in the notation of outline(): the node's name, then its children in
    // parentheses, text in single quotes, siblings parted by a space. A node without children is
    // its bare name.
    QTest::addColumn<QString>("tree");
    QTest::newRow("one line $$") << "$$E=mc^2$$" << QStringList{"E=mc^2"} << "mathBlock('E=mc^2')";
    QTest::newRow("one line brackets, trimmed")
        << "\\[  a+b  \\]" << QStringList{"a+b"} << "mathBlock('a+b')";
    // Three spaces between the markers are enough to make a one-line formula; trimming then leaves
    // the tex empty, but the node stays. The row with an empty line between bare markers, further
    // down, gives no node at all.
    QTest::newRow("only spaces still a block") << "$$   $$" << QStringList{""} << "mathBlock('')";
    QTest::newRow("bare $$ lines") << "$$\na\nb\n$$" << QStringList{"a\nb"} << "mathBlock('a\nb')";
    // Text on the marker's own line belongs to the formula. The lines are joined with a line feed
    // and trimmed at both ends only, so "x +" and "y" come back as two lines. The line after the
    // closing marker starts a new paragraph without a blank line between.
    QTest::newRow("opening with text, closing with text")
        << "$$ x +\ny $$\nafter" << QStringList{"x +\ny"}
        << "mathBlock('x +\ny') paragraph('after')";
    QTest::newRow("bare brackets") << "\\[\nx\n\\]" << QStringList{"x"} << "mathBlock('x')";
    // Where no closing marker comes, nothing may be lost: the opening marker and the lines after
    // it come back as one paragraph.
    QTest::newRow("bare $$ never closed is text")
        << "$$\na\nb" << QStringList{} << "paragraph('$$\na\nb')";
    QTest::newRow("empty formula leaves nothing") << "$$\n\n$$" << QStringList{} << "";
    QTest::newRow("interrupts a paragraph")
        << "see\n$$x$$" << QStringList{"x"} << "paragraph('see') mathBlock('x')";
    QTest::newRow("inside a quote")
        << "> $$\n> x\n> $$" << QStringList{"x"} << "blockquote(mathBlock('x'))";
    // Unlike the $$ and bracket markers, the \begin and \end lines are part of the tex.
    QTest::newRow("align over three lines") << "\\begin{align}\na &= 1\n\\end{align}"
                                            << QStringList{"\\begin{align}\na &= 1\n\\end{align}"}
                                            << "mathBlock('\\begin{align}\na &= 1\n\\end{align}')";
    QTest::newRow("environment on one line")
        << "\\begin{cases}a\\end{cases}" << QStringList{"\\begin{cases}a\\end{cases}"}
        << "mathBlock('\\begin{cases}a\\end{cases}')";
    // The name is well formed for an environment, yet tabular is not taken as math, so its lines
    // fall back to a paragraph just as those of an environment that never ends do.
    QTest::newRow("tabular is no math") << "\\begin{tabular}\na\n\\end{tabular}" << QStringList{}
                                        << "paragraph('\\begin{tabular}\na\n\\end{tabular}')";
    QTest::newRow("environment never ended")
        << "\\begin{align}\na" << QStringList{} << "paragraph('\\begin{align}\na')";
  }
  void displayMath() {
    QFETCH(QString, text);
    QFETCH(QStringList, tex);
    QFETCH(QString, tree);
    const ChatMarkdownDocument doc = parse(text);
    QCOMPARE(texOf(doc, T::mathBlock), tex);
    QCOMPARE(outline(doc), tree);
  }

  void inlineMath_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");
    // Two rules stand against a formula here: "5 and " ends in a space before the second sign, and
    // that sign is followed by the digit 1.
    QTest::newRow("dollar amounts") << "costs $5 and $10"
                                    << "paragraph('costs $5 and $10')";
    // A formula of a single character has its own alternative in the pattern, since the general
    // one needs a first and a last character that are two different ones.
    QTest::newRow("one letter") << "$x$"
                                << "paragraph(mathInline('x'))";
    QTest::newRow("several characters") << "so $a + b$ holds"
                                        << "paragraph('so ' mathInline('a + b') ' holds')";
    // The display form found inside a line gives a mathBlock as a child of the paragraph, so code
    // that walks the tree meets this node type both as a block and among inline nodes.
    QTest::newRow("display inside a sentence") << "a $$b$$ c"
                                               << "paragraph('a ' mathBlock('b') ' c')";
    QTest::newRow("digit after the closing sign") << "$x$5"
                                                  << "paragraph('$x$5')";
    QTest::newRow("space after the opening sign") << "$ x$ y"
                                                  << "paragraph('$ x$ y')";
    QTest::newRow("parentheses") << "\\(a^2\\)"
                                 << "paragraph(mathInline('a^2'))";
    // The backslash takes the first sign, and the one left over has no partner, so the text comes
    // back with both signs and without the backslash.
    QTest::newRow("escaped dollar stays text") << "\\$x$"
                                               << "paragraph('$x$')";
    // The stars inside the formula must not be read as emphasis, while those after it still are.
    QTest::newRow("math beats emphasis") << "$a*b*c$ *d*"
                                         << "paragraph(mathInline('a*b*c') ' ' emphasis('d'))";
  }
  void inlineMath() {
    QFETCH(QString, text);
    QFETCH(QString, tree);
    QCOMPARE(outline(parse(text)), tree);
  }

  void media_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QVariantMap>("attrs"); // of the first audio or video node
    // A missing attribute is present in the node with a null value, not absent. The expected maps
    // therefore list each key the node has: src and title for audio; src, width and poster for
    // video.
    const QVariant null;
    QTest::newRow("audio takes the src of its source tag")
        << "<audio controls>\n  <source src=\"a.mp3\" type=\"audio/mpeg\">\n</audio>"
        << "audio" << QVariantMap{{"src", "a.mp3"}, {"title", null}};
    QTest::newRow("own src wins over the source tag")
        << "<audio src=\"own.mp3\" title='Talk'><source src=\"b.mp3\"></audio>"
        << "audio" << QVariantMap{{"src", "own.mp3"}, {"title", "Talk"}};
    QTest::newRow("unclosed audio ends at the blank line and eats its lines")
        << "<audio src=\"x.mp3\">\nline two\n\nafter"
        << "audio paragraph('after')" << QVariantMap{{"src", "x.mp3"}, {"title", null}};
    // A value counts only inside double or single quotes, so width=5 leaves the width null. Tag
    // and attribute names are matched without regard to case.
    QTest::newRow("capital names read, unquoted width ignored")
        << "<VIDEO SRC=\"x.mp4\" width=5 POSTER='p.png'>"
        << "video" << QVariantMap{{"src", "x.mp4"}, {"width", null}, {"poster", "p.png"}};
    QTest::newRow("self-closing video")
        << "<video src=\"v.mp4\" width=\"320\"/>\nnext"
        << "video paragraph('next')"
        << QVariantMap{{"src", "v.mp4"}, {"width", "320"}, {"poster", null}};
    QTest::newRow("inline audio in a sentence")
        << "listen <audio src=\"a.mp3\"></audio> now"
        << "paragraph('listen ' audio ' now')" << QVariantMap{{"src", "a.mp3"}, {"title", null}};
    QTest::newRow("no complete tag is a paragraph of the lines")
        << "<audio\nsrc=x"
        << "paragraph('<audio\nsrc=x')" << QVariantMap{};
  }
  void media() {
    QFETCH(QString, text);
    QFETCH(QString, tree);
    QFETCH(QVariantMap, attrs);
    const ChatMarkdownDocument doc = parse(text);
    QCOMPARE(outline(doc), tree);
    // An empty map stands for a text that gives no media node, and there is nothing more to
    // compare. A new row that does expect a node has to list its attributes, or they go unchecked.
    if (attrs.isEmpty()) return;
    // Audio is looked for first and video only when there is none, so a row holding both would
    // compare the audio alone.
    auto found = nodesOfType(doc, T::audio);
    if (found.empty()) found = nodesOfType(doc, T::video);
    QVERIFY(!found.empty());
    QCOMPARE(found.front().attrs(), attrs);
  }

  // A list is loose only where a blank line separates its items or the blocks of an item; a
  // blank line inside a block of an item does not count.
  void listTightness_data() {
    QTest::addColumn<QString>("text");
    // Tightness shows in the tree: the text of a tight item stands directly in listItem, that of a
    // loose item inside a paragraph.
    QTest::addColumn<QString>("tree");
    // The last line of the quote is blank once its marker is taken off, but it lies inside a block
    // of the first item and not between the two items, so both stay tight.
    QTest::newRow("quoted code closed by an empty quote line")
        << "- a\n  >     x\n  >\n- b"
        << "list(listItem('a' blockquote(codeBlock)) listItem('b'))";
    QTest::newRow("empty line inside a quote of an item")
        << "- a\n  > b\n  >\n  > c\n- d"
        << "list(listItem('a' blockquote(paragraph('b') paragraph('c'))) listItem('d'))";
    QTest::newRow("blank line between items") << "- a\n\n- b"
                                              << "list(listItem(paragraph('a')) "
                                                 "listItem(paragraph('b')))";
    // The blank line stands only in the second item, between b and c, yet it makes the whole list
    // loose, and so a gets its paragraph as well.
    QTest::newRow("blank line between blocks of the last item")
        << "- a\n- b\n\n  c"
        << "list(listItem(paragraph('a')) listItem(paragraph('b') paragraph('c')))";
    // The blank line comes right after the nested item but separates a from c. The outer list is
    // loose, while the nested list with its single item stays tight.
    QTest::newRow("blank line ending a nested list")
        << "- a\n  - b\n\n- c"
        << "list(listItem(paragraph('a') list(listItem('b'))) listItem(paragraph('c')))";
  }
  void listTightness() {
    QFETCH(QString, text);
    QFETCH(QString, tree);
    QCOMPARE(outline(parse(text)), tree);
  }

  void tables_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");
    // One entry for each cell in the order of the document, head cells first, null where the
    // column has no alignment. A table of two columns and three rows thus needs six entries.
    QTest::addColumn<QVariantList>("aligns");
    const QVariant null;
    // Four spaces would otherwise make indented code; the delimiter row under the first line makes
    // it a table. The last row of this test, without a delimiter row, shows the code block.
    QTest::newRow("indented four spaces")
        << "    | a | b |\n    |---|:-:|\n    | 1 | 2 |"
        << "table(tableHead(tableRow(tableCell('a') tableCell('b'))) "
           "tableBody(tableRow(tableCell('1') tableCell('2'))))"
        << QVariantList{null, "center", null, "center"};
    // The row *1* has one cell and is filled up with an empty one, written as a bare tableCell,
    // which takes the alignment of its column too. A line without any pipe still continues the
    // table; only the blank line ends it.
    QTest::newRow("after a paragraph line, short row padded")
        << "Intro:\n| a | b |\n|:--|--:|\n| *1* |\nnot a row?\n\nafter"
        << "paragraph('Intro:') table(tableHead(tableRow(tableCell('a') tableCell('b'))) "
           "tableBody(tableRow(tableCell(emphasis('1')) tableCell) "
           "tableRow(tableCell('not a row?') tableCell))) paragraph('after')"
        << QVariantList{"left", "right", "left", "right", "left", "right"};
    // The escaped pipe does not divide the cell, even inside a code span, and its backslash is
    // dropped: the code reads x|y.
    QTest::newRow("escaped pipe inside a cell")
        << "a | b\n--|--\n`x\\|y` | z"
        << "table(tableHead(tableRow(tableCell('a') tableCell('b'))) "
           "tableBody(tableRow(tableCell(inlineCode('x|y')) tableCell('z'))))"
        << QVariantList{null, null, null, null};
    QTest::newRow("last cell ends in a backslash")
        << "| dir | note |\n|---|---|\n| D:\\ | y\\"
        << "table(tableHead(tableRow(tableCell('dir') tableCell('note'))) "
           "tableBody(tableRow(tableCell('D:\\') tableCell('y\\'))))"
        << QVariantList{null, null, null, null};
    QTest::newRow("indented, last cell ends in a backslash")
        << "    a | b\n    --|--\n    1 | 2\\"
        << "table(tableHead(tableRow(tableCell('a') tableCell('b'))) "
           "tableBody(tableRow(tableCell('1') tableCell('2\\'))))"
        << QVariantList{null, null, null, null};
    // The head has two cells and the delimiter row three; they must be equal in number, or both
    // lines remain paragraph text.
    QTest::newRow("cell counts differ: no table")
        << "a | b\n--|--|--"
        << "paragraph('a | b\n--|--|--')" << QVariantList{};
    QTest::newRow("indented without delimiter row is code") << "    a | b\n    c | d"
                                                            << "codeBlock" << QVariantList{};
  }
  void tables() {
    QFETCH(QString, text);
    QFETCH(QString, tree);
    QFETCH(QVariantList, aligns);
    const ChatMarkdownDocument doc = parse(text);
    QCOMPARE(outline(doc), tree);
    QVariantList got;
    for (const ChatMarkdownNode& cell : nodesOfType(doc, T::tableCell))
      got << cell.attr(QStringLiteral("align"));
    QCOMPARE(got, aligns);
  }

  // A paragraph that is only link definitions leaves no node, also when an underline follows.
  void definitionsOnly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");
    // The definition takes up the whole paragraph, so nothing is left for the dashes to underline
    // and they become a thematic break.
    QTest::newRow("then a dash line") << "[a]: /u\n---"
                                      << "thematicBreak";
    // Equals signs have no meaning of their own as a block, so with nothing above to underline
    // they are plain text. The next row keeps a line b after the definition, and there the
    // underline makes a heading.
    QTest::newRow("then an equals line") << "[a]: /u\n==="
                                         << "paragraph('===')";
    QTest::newRow("then a heading") << "[a]: /u\nb\n---"
                                    << "heading('b')";
  }
  void definitionsOnly() {
    QFETCH(QString, text);
    // QTEST compares with the column of that name in the current row, which is why the tree is not
    // fetched here.
    QTEST(outline(parse(text)), "tree");
  }

  void inlineSyntaxes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");
    // By the ordinary rules of emphasis, stars that follow punctuation and come right before a
    // letter cannot close, so this would stay text. The syntax for quoted bold makes it strong.
    QTest::newRow("curly quoted bold before a letter")
        << QString::fromUtf8("**\xE2\x80\x9Cx\xE2\x80\x9D**a")
        << QString::fromUtf8("paragraph(strong('\xE2\x80\x9Cx\xE2\x80\x9D') 'a')");
    QTest::newRow("straight quoted bold before a letter") << "**\"Done\"**now"
                                                          << "paragraph(strong('\"Done\"') 'now')";
    // A space after the stars rules out the syntax for quoted bold, and the ordinary rule closes
    // here by itself. The two must give the same node.
    QTest::newRow("quoted bold before a space is ordinary bold") << "**'x'** y"
                                                                 << "paragraph(strong(''x'') ' y')";
    QTest::newRow("strikethrough with one and two tildes")
        << "~~a~~ ~b~ ~~~c~~~"
        << "paragraph(strike('a') ' ' strike('b') ' ~~~c~~~')";
    // Angle autolinks are looked for only where their scheme (2 to 32 characters) or address
    // can open one.
    QTest::newRow("angle autolinks by scheme length")
        << "<ab:x> <a:x> <" + QString(32, u'a') + ":y> <" + QString(33, u'a') + ":z>"
        << "paragraph(autolink('ab:x') ' <a:x> ' autolink('" + QString(32, u'a') + ":y') ' <" +
               QString(33, u'a') + ":z>')";
    QTest::newRow("angle e-mail autolinks")
        << "<bo.x@example.org> <@example.org> <b o@x.org>"
        << "paragraph(link('bo.x@example.org') ' <@example.org> <b ' link('o@x.org') '>')";
    // An address shown as its own target is an autolink; www and mail addresses get a scheme
    // added to their target and so are links.
    QTest::newRow("extended autolinks")
        << "at https://example.com/a?b=1). www.example.com/c, or bo@example.org."
        << "paragraph('at ' autolink('https://example.com/a?b=1') '). ' "
           "link('www.example.com/c') ', or ' link('bo@example.org') '.')";
    QTest::newRow("no autolink inside a link") << "[www.a.com](https://b.org)"
                                               << "paragraph(link('www.a.com'))";
    // What ends an address is cut off from its end only: the semicolon in x;y stays. A closing
    // entity is left out of the address and then decoded to &. Closing parentheses stay as long as
    // they are balanced, so of the two after (c only the first belongs to the address.
    QTest::newRow("trailing punctuation and semicolons end an address")
        << "see https://example.com; it works, https://a.com/x;y&amp; www.b.com/(c))."
        << "paragraph('see ' autolink('https://example.com') '; it works, ' "
           "autolink('https://a.com/x;y') '& ' link('www.b.com/(c)') ').')";
    // An underscore that closes emphasis must not be swallowed by the address before it, and one
    // that opens nothing, as in x_, must not hide the address after it.
    QTest::newRow("addresses inside underscore emphasis")
        << "_https://example.com/a_ x_www.a.com _see https://example.com_"
        << "paragraph(emphasis(autolink('https://example.com/a')) ' x_' link('www.a.com') ' ' "
           "emphasis('see ' autolink('https://example.com')))";
    // Schemes and "www." in any letter case, the long s folding as "s" does (its target is
    // percent-encoded, so it is a link).
    QTest::newRow("schemes ignore letter case")
        << QString::fromUtf8("HTTPS://A.COM WwW.b.org Ftp://c.net http\xC5\xBF://d.io httpx://e.io")
        << QString::fromUtf8("paragraph(autolink('HTTPS://A.COM') ' ' link('WwW.b.org') ' ' "
                             "autolink('Ftp://c.net') ' ' link('http\xC5\xBF://d.io') "
                             "' httpx://e.io')");
    QTest::newRow("a scheme needs no period") << "at http://localhost:8080/a."
                                              << "paragraph('at ' autolink("
                                                 "'http://localhost:8080/a') '.')";
    QTest::newRow("addresses after a bracket that never closes")
        << "[ mail a@b.co, [see www.a.com\n\n![[]() www.example.com"
        << "paragraph('[ mail ' link('a@b.co') ', [see www.a.com') paragraph('![' link ' ' "
           "link('www.example.com'))";
    // An address inside link text gives no link of its own, at any depth of emphasis or inner
    // brackets. The last bracket has no target and so is no link, and there the address becomes
    // one.
    QTest::newRow("an e-mail address in link text stays text")
        << "[x *a@b.co*](u) [y [a@b.co] z](v) [w a@b.co] q"
        << "paragraph(link('x ' emphasis('a@b.co')) ' ' link('y [a@b.co] z') ' [w ' "
           "link('a@b.co') '] q')";
    // Two spaces or a backslash at the end of a line give a hardBreak node, and the line feed
    // still starts the text after it. A soft break is only the line feed within the text.
    QTest::newRow("hard and soft breaks") << "a  \nb\nc\\\nd"
                                          << "paragraph('a' hardBreak '\nb\nc' hardBreak '\nd')";
    QTest::newRow("raw HTML stays as its text") << "a <span class=\"x\">b</span>"
                                                << "paragraph('a <span class=\"x\">b</span>')";
  }
  void inlineSyntaxes() {
    QFETCH(QString, text);
    QFETCH(QString, tree);
    QCOMPARE(outline(parse(text)), tree);
  }

  // Hostile nesting parses in bounded depth, keeps every character of text and survives the
  // recursive JSON codec.
  void hostileNesting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mustKeep");
    QTest::newRow("quotes") << QString("> ").repeated(5000) + "x"
                            << "x";
    QTest::newRow("lists") << QString("- ").repeated(5000) + "y"
                           << "y";
    QTest::newRow("indented lists") << [] {
      // Each item is indented two spaces more than the one before, which asks for a list 400
      // levels deep.
      QString s;
      for (int i = 0; i < 400; ++i)
        s += QString(i * 2, u' ') + "- z\n";
      return s;
    }() << "z";
    // Brackets without a target are text, so here the whole input has to come back, not just the
    // letter in the middle.
    QTest::newRow("brackets") << QString("[").repeated(20000) + "b" + QString("]").repeated(20000)
                              << QString("[").repeated(20000) + "b" + QString("]").repeated(20000);
    QTest::newRow("emphasis in links")
        << QString("[*").repeated(3000) + "t" + QString("*](u)").repeated(3000) << "t";
    QTest::newRow("emphasis") << QString("*").repeated(20000) + "e" + QString("*").repeated(20000)
                              << "e";
    QTest::newRow("backtick runs") << QString("`a ``b ").repeated(5000) << "a";
    QTest::newRow("unclosed comments") << QString("<!-- x ").repeated(5000) << "<!-- x ";
    // No line ends in $$ and no environment is ended, so none of the thousands of openings finds
    // its close, and each has to fall back to text.
    QTest::newRow("math never closed")
        << QString("$$ x\n> $$ y\n\\begin{align}\n").repeated(2000) + "$$ z"
        << " z";
  }
  void hostileNesting() {
    QFETCH(QString, text);
    QFETCH(QString, mustKeep);
    const ChatMarkdownDocument doc = parse(text);
    // Checked before the round trip: QVERIFY2 returns on failure, so a tree that is too deep never
    // reaches the recursive codec below.
    QVERIFY2(treeDepth(doc) < 200, qPrintable(QString::number(treeDepth(doc))));
    QVERIFY(allText(doc).contains(mustKeep));
    const ChatMarkdownDocument back =
        ChatMarkdownDocumentCodec::documentFromJson(ChatMarkdownDocumentCodec::nodeToJson(doc));
    QVERIFY(back == doc);
  }

  // The hand-written matchers of inline math, media tags, their attributes and quoted bold
  // agree with the patterns they stand for, position by position over random texts, with one
  // set of remembered searches per text as a parse uses it.
  void handMatchersAgreeWithPatterns() {
    // Whole markers, halves of them and the characters that break a match, such as line
    // terminators and a no-break space. Joined at random they give many complete forms and many
    // that fail only near their end.
    const QStringList pieces{
        "<video", "<VIDEO ",   "</video>", "</video \n>", "<source ", "src=",     "width='",
        "\"",     "'",         "/",        ">",           " ",        "\n",       "\u2028",
        "\\(",    "\\)",       "\\[",      "\\]",         "$",        "$$",       "**",
        "\u201C", "\u201D",    "\u2018",   "\u2019",      "a",        "x1",       "_",
        "=",      "-",         "**\"",     "\"**",        "**\u2018", "\u2019**", "1",
        "\u00A0", "\U0001F600"};
    const ChatInlineMathSyntax math;
    const ChatVideoInlineSyntax video;
    const ChatQuotedStrongSyntax strong;
    QHash<QString, int> matches; // by element made
    QRandomGenerator rng(7);
    for (int round = 0; round < 300; ++round) {
      QString s;
      for (int i = int(rng.bounded(1, 40)); i > 0; --i)
        s += pieces[int(rng.bounded(pieces.size()))];
      MarkdownInlineSearches mathSearches, videoSearches, strongSearches;
      // A matcher is asked only at characters its pattern can begin with: a backslash or dollar
      // for math, < for video, a star for quoted bold. No match is missed at the other positions,
      // since none of the three patterns can start there.
      for (qsizetype pos = 0; pos < s.size(); ++pos) {
        const QString at = QStringLiteral("%1 at %2").arg(s).arg(pos);
        QString expected;
        if (s[pos] == u'\\' || s[pos] == u'$') {
          expected = expectedMath(s, pos);
          QVERIFY2(madeAt(math, s, pos, mathSearches) == expected, qPrintable(at));
        } else if (s[pos] == u'<') {
          expected = expectedVideo(s, pos);
          QVERIFY2(madeAt(video, s, pos, videoSearches) == expected, qPrintable(at));
        } else if (s[pos] == u'*') {
          expected = expectedQuotedStrong(s, pos);
          QVERIFY2(madeAt(strong, s, pos, strongSearches) == expected, qPrintable(at));
        }
        // The second word of the expected string is the tag, so "3 latex-inline tex=x x" counts
        // for latex-inline. The counts come from the pattern's side and show that the random texts
        // did reach each form.
        if (!expected.isEmpty()) ++matches[expected.section(u' ', 1, 1)];
      }
      // The attributes are read from the entire random text and not only from inside a tag, so
      // quotes that never close and stray equals signs are covered as well.
      const auto parsed = parseMediaTagAttributes(s);
      const MarkdownElement::Attributes attrs(parsed.begin(), parsed.end());
      QVERIFY2(attrs == patternAttributes(s), qPrintable(s));
    }
    // Every form was met often enough for the comparison to mean something.
    for (const char* tag : {"latex-block", "latex-inline", "chat-video", "strong"})
      QVERIFY2(matches.value(QString::fromLatin1(tag)) >= 20, tag);
  }

  // The block parser's hand-written line tests agree with the patterns they stand for.
  void blockLineTestsAgreeWithPatterns() {
    const yorb::text::EcmaRegex thematic(
        u"^(?:(?:\\*[ \\t]*){3,}|(?:_[ \\t]*){3,}|(?:-[ \\t]*){3,})$");
    const yorb::text::EcmaRegex atx(u"^#{1,6}(?:[ \\t]+|$)");
    // The line feed is there so that texts such as "---" followed by one are put to both sides,
    // since the end of a line and the end of the text are easily confused.
    const QString alphabet = QStringLiteral("*_-# \t#a\n");
    QRandomGenerator rng(11);
    int breaks = 0, headings = 0;
    for (int round = 0; round < 20000; ++round) {
      QString s;
      // Between 0 and 9 characters, so the empty text is among them.
      for (int i = int(rng.bounded(0, 10)); i > 0; --i)
        s += alphabet[int(rng.bounded(alphabet.size()))];
      const bool isBreak = thematic.test(s);
      QVERIFY2(mdblock::isThematicBreak(s) == isBreak, qPrintable(s));
      breaks += isBreak;
      const QRegularExpressionMatch m = atx.match(s);
      int level = 0;
      const qsizetype opening = mdblock::atxOpening(s, &level);
      // The opening includes the white space after the hashes, while the level counts the hashes
      // alone: "## a" gives an opening of 3 and a level of 2. Where nothing matches the opening is
      // 0 and the level is not looked at.
      QVERIFY2(opening == (m.hasMatch() ? m.capturedLength(0) : 0), qPrintable(s));
      if (m.hasMatch()) {
        QCOMPARE(level, int(m.captured(0).trimmed().size()));
        ++headings;
      }
    }
    QVERIFY(breaks >= 20 && headings >= 20);
  }

  // The hand-written openings of fences, setext underlines, footnote definitions, delimiter
  // rows and closing hashes agree with the patterns they stand for, on random lines over the
  // characters each one reacts to. Each row gives what the matcher and the pattern make of a line
  // as one text, and how many lines must match for the comparison to mean something; every
  // other line starts with the row's lead, where random lines would rarely reach a match.
  void blockOpeningsAgreeWithPatterns() {
    using yorb::text::EcmaRegex;
    struct Row {
      const char* name;
      QString alphabet;
      std::function<QString(const QString&)> hand;
      std::function<QString(const QString&)> pattern;
      QString lead = {};
    };
    // Makes a function that gives the length of the match as text. It holds the pattern by
    // reference, so the pattern must outlive the rows; a temporary passed here would be gone by
    // the time a row is run.
    const auto length = [](const EcmaRegex& re) {
      return [&re](const QString& s) {
        const QRegularExpressionMatch m = re.match(s);
        return m.hasMatch() ? QString::number(m.capturedLength(0)) : QStringLiteral("0");
      };
    };
    const EcmaRegex fence(u"^`{3,}(?!.*`)|^~{3,}");
    const EcmaRegex setext(u"^(?:=+|-+)[ \\t]*$");
    const EcmaRegex footnote(u"^\\[\\^([^\\]\\s]+)\\]:");
    const EcmaRegex delimiter(
        u"^[ ]{0,3}\\|?([ \\t]*:?-+:?[ \\t]*\\|[ \\t]*)+([ \\t]|[ \\t]*:?-+:?[ \\t]*)?$");
    const EcmaRegex onlyClosing(u"^[ \\t]*#+[ \\t]*$");
    const EcmaRegex closing(u"[ \\t]+#+[ \\t]*$");
    // A character repeated in an alphabet is drawn more often. In the first row six of the
    // thirteen are backticks, so that runs of three or more are common enough to be tested.
    const std::vector<Row> rows{
        {"fence", QStringLiteral("``````~~~a \r\u2028"),
         [](const QString& s) { return QString::number(mdblock::fenceOpening(s)); }, length(fence)},
        {"setext", QStringLiteral("===---- \t\ra"),
         [](const QString& s) { return QString::number(mdblock::isSetextUnderline(s)); },
         [&setext](const QString& s) { return QString::number(setext.test(s)); }},
        {"footnote", QStringLiteral("[[^^]]::ab \t\u00A0\u0085\u3000"),
         [](const QString& s) {
           // The label is a view, so it is copied into the result at once. "[^ab]:" gives "6 ab",
           // and a line that does not match gives "0 " on both sides.
           QStringView label;
           const qsizetype n = mdblock::footnoteDefinitionOpening(s, &label);
           return QString::number(n) + u' ' + label.toString();
         },
         [&footnote](const QString& s) {
           const QRegularExpressionMatch m = footnote.match(s);
           return QString::number(m.hasMatch() ? m.capturedLength(0) : 0) + u' ' + m.captured(1);
         },
         QStringLiteral("[^")},
        {"delimiter row", QStringLiteral("||||---::  \ta"),
         [](const QString& s) { return QString::number(MarkdownPipeTable::isDelimiterRow(s)); },
         [&delimiter](const QString& s) { return QString::number(delimiter.test(s)); }},
        {"closing hashes", QStringLiteral("####  \ta\r"),
         [](const QString& s) { return mdblock::withoutClosingHashes(s).toString(); },
         [&](const QString& s) {
           // Two steps, because the closing pattern needs white space before the hashes. The inner
           // one empties a line that is nothing but hashes; the outer one then turns "a ##" into
           // "a" and leaves "a##" as it is.
           return closing.replace(onlyClosing.replace(s, u"", false), u"", false);
         }},
    };
    QRandomGenerator rng(13);
    for (const Row& row : rows) {
      int changed = 0;
      for (int round = 0; round < 20000; ++round) {
        QString s = round % 2 ? row.lead : QString();
        for (int i = int(rng.bounded(0, 12)); i > 0; --i)
          s += row.alphabet[int(rng.bounded(row.alphabet.size()))];
        const QString expected = row.pattern(s);
        QVERIFY2(row.hand(s) == expected,
                 qPrintable(QStringLiteral("%1: \"%2\"").arg(row.name, s)));
        // Counts only lines where the pattern did something. A result equal to that of an empty
        // line means no match in the rows that give a length or a flag, and a result equal to the
        // line itself means that no closing hashes were removed.
        changed += expected != row.pattern(QString()) && expected != s;
      }
      QVERIFY2(changed >= 50, row.name);
    }
  }

  // The hand-written lines of display math and TeX environments agree with the patterns they
  // stand for, on random lines over the characters each one reacts to (white space of every
  // kind, line terminators, and U+0085, which "\s" leaves out). Each row gives the groups it
  // reads, or "-" for no match; every other line starts with the row's lead.
  void mathLinesAgreeWithPatterns() {
    using yorb::text::EcmaRegex;
    using namespace mathlines;
    struct Row {
      const char* name;
      QString pattern;
      QString lead;
      std::function<QString(const QString&)> hand;
      QString alphabet = QStringLiteral("$$$\\\\[]{}aZ*x  \t\u00A0\u3000\u0085\r\n\u2028\\begin{");
    };
    // An empty group and no match must stay distinct: the first gives an empty string, the second
    // "-". No alphabet or lead below holds a hyphen, so a group can never read "-" by itself.
    const auto group = [](const std::optional<QStringView>& g) {
      return g ? g->toString() : QStringLiteral("-");
    };
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("-"); };
    const std::vector<Row> rows{
        {"opens", "^\\s*(\\$\\$|\\\\\\[)", "",
         [&](const QString& s) { return flag(opensDisplayMath(s)); }},
        {"one-line dollars", "^\\s*\\$\\$(.+?)\\$\\$\\s*$", "$$",
         [&](const QString& s) { return group(oneLineDisplayMath(s, false)); }},
        {"one-line brackets", "^\\s*\\\\\\[(.+?)\\\\\\]\\s*$", "\\[",
         [&](const QString& s) { return group(oneLineDisplayMath(s, true)); },
         QStringLiteral("\\\\]] x\u00A0\u0085\r")},
        {"opening with text", "^\\s*\\$\\$(.+)$", "$$",
         [&](const QString& s) { return group(openingWithText(s)); }},
        {"closing with text", "^(.*)\\$\\$\\s*$", "",
         [&](const QString& s) { return group(closingWithText(s)); }},
        {"bare $$", "^\\s*\\$\\$\\s*$", " $$",
         [&](const QString& s) { return flag(isBareMarker(s, u"$$")); }},
        {"bare \\[", "^\\s*\\\\\\[\\s*$", "\\[",
         [&](const QString& s) { return flag(isBareMarker(s, u"\\[")); }},
        {"bare \\]", "^\\s*\\\\\\]\\s*$", " \\]",
         [&](const QString& s) { return flag(isBareMarker(s, u"\\]")); }},
        {"environment", "^\\s*\\\\begin\\{([A-Za-z*]+)\\}(.*)$", " \\begin{",
         [](const QString& s) {
           // Name and rest are joined with a bar in the same way as the two groups of the pattern
           // below: "\begin{align}x" gives "align|x".
           const auto o = environmentOpening(s);
           return o ? o->name.toString() + u'|' + o->rest.toString() : QStringLiteral("-");
         }},
    };
    QRandomGenerator rng(17);
    for (const Row& row : rows) {
      const EcmaRegex re(row.pattern);
      // The row "opens" has a group in its pattern, but its hand-written side only says yes or no.
      // It is therefore treated like the patterns without groups and expects "1" on a match.
      const bool groups = re.native().captureCount() > 0 && QString(row.name) != "opens";
      int matched = 0;
      for (int round = 0; round < 20000; ++round) {
        QString s = round % 2 ? row.lead : QString();
        for (int i = int(rng.bounded(0, 10)); i > 0; --i)
          s += row.alphabet[int(rng.bounded(row.alphabet.size()))];
        const QRegularExpressionMatch m = re.match(s);
        QString expected = QStringLiteral("-");
        if (m.hasMatch()) {
          expected = !groups                          ? QStringLiteral("1")
                     : re.native().captureCount() > 1 ? m.captured(1) + u'|' + m.captured(2)
                                                      : m.captured(1);
          ++matched;
        }
        QVERIFY2(row.hand(s) == expected,
                 qPrintable(QStringLiteral("%1: \"%2\"").arg(row.name, s)));
      }
      // Without this floor a row whose random lines never matched would pass by comparing "-" with
      // "-" each time.
      QVERIFY2(matched >= 50, row.name);
    }
  }

  // HTML escaping, which goes through long texts several characters at a time, escapes every
  // character wherever it falls among those steps, and texts longer than its running sums hold.
  void htmlEscaping_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing to escape") << QStringLiteral("plain text \u00e9 = ' ").repeated(3);
    QTest::newRow("empty") << QString();
    // The first and last of the 24 characters and both sides of positions 8 and 16, where a step
    // of several characters is likely to begin or end.
    for (int at : {0, 6, 7, 8, 9, 15, 16, 17, 23}) {
      QString s = QStringLiteral("a").repeated(24);
      // The remainder by 4 picks the character, so that all four take part: position 6 gets >, 7 a
      // quote, 8 an ampersand and 9 a <.
      s[at] = u"&<>\""[at % 4];
      QTest::newRow(qPrintable(QStringLiteral("one at %1").arg(at))) << s;
    }
    QTest::newRow("all of them") << QStringLiteral("\"&<>x\"\"").repeated(100);
    // Each quote grows from one character to six, so 840 000 characters come out of 140 000.
    QTest::newRow("140 000 quotes") << QStringLiteral("\"").repeated(140000);
    QTest::newRow("quotes of quotes")
        << QStringLiteral("> ").repeated(2000) + QStringLiteral("deep");
    // Either side of where escapes count as a few characters apart.
    QTest::newRow("one in eight") << QStringLiteral("&aaaaaaa").repeated(40);
    QTest::newRow("one in nine") << QStringLiteral("&aaaaaaaa").repeated(40);
  }
  void htmlEscaping() {
    QFETCH(QString, text);
    // Both strings begin with a bar, so the comparison also shows that the escaped text is
    // appended and that what stood in `out` before is kept.
    QString expected = QStringLiteral("|");
    for (const QChar c : text) {
      switch (c.unicode()) {
      case u'&':
        expected += QStringLiteral("&amp;");
        break;
      case u'<':
        expected += QStringLiteral("&lt;");
        break;
      case u'>':
        expected += QStringLiteral("&gt;");
        break;
      case u'"':
        expected += QStringLiteral("&quot;");
        break;
      default:
        expected += c;
      }
    }
    QString out = QStringLiteral("|");
    mdtext::appendEscapedHtml(out, text);
    QCOMPARE(out, expected);
  }

  // Random texts built from the characters the syntaxes react to: under the sanitizers this
  // catches out-of-range reads, loops that never end and trees the codec cannot carry.
  void randomTexts() {
    const QString alphabet = QStringLiteral("*_`[]()<>!\\$#-+|~:\n\n  \t>aZ0&;^\"'=/.{}@w");
    const QStringList pieces{"<audio ", "</audio>", "\\begin{align}", "\\end{align}",
                             "$$",      "```",      "    ",           "- [x] ",
                             "1. ",     "[^1]",     "[^1]: ",         "&#x1;",
                             "www.a.b", "|---|",    "<!--",           "**\"",
                             "\\[",     "\\("};
    QRandomGenerator rng(42);
    for (int round = 0; round < 400; ++round) {
      QString text;
      const int n = int(rng.bounded(1, 300));
      for (int i = 0; i < n; ++i) {
        // About one draw in six adds a whole marker. Single characters alone would rarely spell
        // out something like \begin{align}, and whole markers alone would seldom be broken in the
        // middle.
        if (rng.bounded(6) == 0)
          text += pieces[int(rng.bounded(pieces.size()))];
        else
          text += alphabet[int(rng.bounded(alphabet.size()))];
      }
      const ChatMarkdownDocument doc = parse(text);
      const ChatMarkdownDocument back =
          ChatMarkdownDocumentCodec::documentFromJson(ChatMarkdownDocumentCodec::nodeToJson(doc));
      QVERIFY2(back == doc, qPrintable(text));
    }
  }

  // Odd input never throws and loses nothing: NUL and unpaired surrogates become U+FFFD, a
  // surrogate pair stays whole.
  void oddCharacters() {
    // The NUL and the lone surrogates are added as QChar, because a string literal would end at
    // the NUL. The low surrogate comes before the high one, so the two form no pair and each
    // becomes its own U+FFFD. One more stands inside a formula, where it has to be replaced as
    // well.
    const QString text = QString("a") + QChar(0) + "b " + QChar(0xDC00) + QChar(0xD800) +
                         QString::fromUtf8(" \xF0\x9F\x98\x80 $") + QChar(0xD800) + "$ c\r\n- d";
    const QString fffd(QChar(0xFFFD));
    QCOMPARE(outline(parse(text)), QString("paragraph('a") + fffd + "b " + fffd + fffd +
                                       QString::fromUtf8(" \xF0\x9F\x98\x80 ' mathInline('") +
                                       fffd + "') ' c') list(listItem('d'))");
  }

  // Lists made while an element arena is open keep their contents while others of every size
  // are made, grown and freed around them, also across an arena opened inside it; a parse inside
  // an open arena gives the same tree as one outside.
  void elementListsInArena() {
    const auto textOf = [](int i) { return QString::number(i) + QStringLiteral(" words"); };
    // Parsed before any arena of this test is open, as the tree that the parses inside the arenas
    // are compared with.
    const ChatMarkdownDocument outside = ChatMarkdownParser::parse(u"- *a* b\n- [c](d)\n");
    // Declared out here but filled only after the arena's scope has ended. Lists made while the
    // arena is open must not outlive it, so none of those may be put in.
    std::vector<MarkdownElement::Children> kept;
    {
      const MarkdownElementArena outer;
      for (int round = 0; round < 3; ++round) {
        std::vector<MarkdownElement::Children> lists;
        // Seventeen lists of 1, 8, 15 and so on up to 113 elements. Each grows by single
        // insertions, so its storage is replaced and given back several times while its neighbours
        // are alive.
        for (int n = 1; n < 120; n += 7) {
          MarkdownElement::Children list;
          for (int i = 0; i < n; ++i)
            list.push_back(MarkdownElement::text(textOf(i)));
          lists.push_back(std::move(list));
        }
        if (round == 1) {
          const MarkdownElementArena inner;
          // Frees the lists of 1 to 29 elements, which were made under the outer arena, while the
          // inner one is the latest opened. The remaining twelve move to the front and must come
          // through intact.
          lists.erase(lists.begin(), lists.begin() + 5);
          MarkdownElement::Children made{
              MarkdownElement::element(QStringLiteral("p"), {MarkdownElement::text(textOf(0))},
                                       {{QStringLiteral("class"), QStringLiteral("x")}})};
          QCOMPARE(made.front().textContent(), textOf(0));
          QVERIFY(ChatMarkdownParser::parse(u"- *a* b\n- [c](d)\n") == outside);
        }
        // Runs after the inner arena has closed, so a list that had wrongly come to rely on it
        // would show here. The text depends only on the place within a list, so the check holds
        // for whichever lists are left.
        for (const MarkdownElement::Children& list : lists)
          for (std::size_t i = 0; i < list.size(); ++i)
            QCOMPARE(list[i].textValue(), textOf(int(i)));
      }
      QVERIFY(ChatMarkdownParser::parse(u"- *a* b\n- [c](d)\n") == outside);
    }
    // Without an open arena lists come from the heap and may live on.
    for (int n = 1; n < 40; n += 13) {
      MarkdownElement::Children list;
      for (int i = 0; i < n; ++i)
        list.push_back(MarkdownElement::text(textOf(i)));
      kept.push_back(std::move(list));
    }
    QCOMPARE(kept.back().back().textValue(), textOf(int(kept.back().size()) - 1));
  }
};

// The class has Q_OBJECT and is declared in a .cpp file, so the output of moc is included at the
// end, where the class is already complete.
YORB_TEST(MarkdownParserTest)
#include "MarkdownParserTest.moc"
