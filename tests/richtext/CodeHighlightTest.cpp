/*
 * Checks the code highlighter on two levels. The first is the tokens ChatCodeHighlighter finds in
 * one line, compared as "class:text" strings for a table of languages and then tested on random
 * lines for complete coverage. The second is the styled spans that highlightCodeLine and
 * highlightCodeLines make for the chat, compared with one style sheet shared by the slots. An
 * unknown language is a result of its own throughout: no token list on the first level, a single
 * plain span on the second.
 */
#include "TestRegistry.h"

#include "core/theme/Theme.h"
#include "richtext/ChatCodeHighlighter.h"
#include "richtext/ChatMarkdownCodeHighlight.h"
#include "richtext/ChatMarkdownStyleSheet.h"

#include <QRandomGenerator>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::richtext;

namespace {

// Built on the first call and then kept, so the spans and the styles they are compared with come
// from the same sheet.
const ChatMarkdownStyleSheet& sheet() {
  static const ChatMarkdownStyleSheet s(QColor(0x22, 0x22, 0x22), theme::Theme::dark(), 1.0);
  return s;
}

// "class:text" for every classed token of the line, space-separated.
QString classed(const QString& line, const QString& language) {
  // Tokens without a class are left out, so an expected string says nothing about the plain text
  // between the listed ones; tokensCoverTheLine checks that part. A missing token list becomes
  // "<unknown>", which keeps it apart from the empty string of a known language that classes
  // nothing, as in the "plaintext" row.
  const std::optional<QList<ChatCodeToken>> tokens =
      ChatCodeHighlighter::highlightLine(line, language);
  if (!tokens) return QStringLiteral("<unknown>");
  QStringList out;
  for (const ChatCodeToken& t : *tokens)
    if (!t.className.isEmpty()) out << t.className + u':' + line.mid(t.start, t.length);
  return out.join(u' ');
}

} // namespace

class CodeHighlightTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void languages_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tokens");
    QTest::newRow("python") << "py"
                            << "def run(x): return 'a' # done"
                            << "keyword:def title:run keyword:return string:'a' comment:# done";
    // The prefix and the braces belong to one string token; the placeholder inside is not
    // highlighted by itself. The JavaScript template row expects the same.
    QTest::newRow("python f-string") << "python"
                                     << "print(f\"{x}\", 0x1F, True)"
                                     << "built_in:print string:f\"{x}\" number:0x1F literal:True";
    QTest::newRow("decorator") << "python"
                               << "@app.route"
                               << "meta:@app.route";
    QTest::newRow("cpp") << "C++"
                         << "#include <vector>"
                         << "meta:#include <vector>";
    QTest::newRow("cpp words") << "cpp"
                               << "static int n = 42; /* c */ // x"
                               << "keyword:static type:int number:42 comment:/* c */ comment:// x";
    QTest::newRow("js template") << "js"
                                 << "const $el = `a${b}`;"
                                 << "keyword:const string:`a${b}`";
    QTest::newRow("ts type") << "typescript"
                             << "let n: number = null"
                             << "keyword:let type:number literal:null";
    QTest::newRow("go") << "golang"
                        << "func main() { fmt.Println(len(s)) }"
                        << "keyword:func title:main built_in:len";
    QTest::newRow("rust") << "rs"
                          << "fn add(a: i32) -> i32 { a }"
                          << "keyword:fn title:add type:i32 type:i32";
    QTest::newRow("sql any case") << "SQL"
                                  << "SELECT id FROM t WHERE n > 1.5 -- rows"
                                  << "keyword:SELECT keyword:FROM keyword:WHERE number:1.5 "
                                     "comment:-- rows";
    // "$HOME" stands inside quotes and stays part of the string, while "$1" outside them is a
    // variable.
    QTest::newRow("bash") << "sh"
                          << "echo \"$HOME\" $1 # hi"
                          << "built_in:echo string:\"$HOME\" variable:$1 comment:# hi";
    // A quoted text before a colon is a key and gets "attr"; the same form as a value gets
    // "string".
    QTest::newRow("json") << "json"
                          << "{\"a\": [1, true, \"s\"]}"
                          << "attr:\"a\" number:1 literal:true string:\"s\"";
    QTest::newRow("yaml") << "yml"
                          << "name: \"x\" # c"
                          << "attr:name string:\"x\" comment:# c";
    QTest::newRow("ini section") << "toml"
                                 << "[server]"
                                 << "section:[server]";
    QTest::newRow("html") << "html"
                          << "<a href=\"/x\">hi &amp;</a>"
                          << "tag:< name:a attr:href tag:= string:\"/x\" tag:> symbol:&amp; "
                             "tag:</ name:a tag:>";
    // "&b" has no semicolon and the last name runs to 18 letters, so only "&lt;" counts as an
    // entity.
    QTest::newRow("html entities") << "xml"
                                   << "a &b &lt; &toolongforanentity;"
                                   << "symbol:&lt;";
    // "[e]" has no target after it and the last "*" has no partner, so both stay plain.
    QTest::newRow("markdown inline") << "markdown"
                                     << "*a* __b__ [c](d) [e] f*"
                                     << "emphasis:*a* strong:__b__ string:[c] link:(d)";
    // "#fff" in a declaration is a number, whereas "#main" in the next row is an id selector: the
    // surroundings decide what "#" means.
    QTest::newRow("css rule") << "css"
                              << "  color: #fff; margin: 4px;"
                              << "attribute:color number:#fff attribute:margin number:4px";
    QTest::newRow("css selector") << "scss"
                                  << ".card #main a {"
                                  << "selector-class:.card selector-id:#main selector-tag:a";
    QTest::newRow("diff added") << "diff"
                                << "+ new line"
                                << "addition:+ new line";
    QTest::newRow("diff removed") << "patch"
                                  << "-old"
                                  << "deletion:-old";
    QTest::newRow("markdown heading") << "md"
                                      << "## Title"
                                      << "section:## Title";
    QTest::newRow("plaintext") << "text"
                               << "def x"
                               << "";
    QTest::newRow("unknown") << "klingon"
                             << "def x"
                             << "<unknown>";
    QTest::newRow("none") << ""
                          << "def x"
                          << "<unknown>";
  }
  void languages() {
    QFETCH(QString, language);
    QFETCH(QString, line);
    QFETCH(QString, tokens);
    QCOMPARE(classed(line, language), tokens);
  }

  // Tokens always cover the line exactly, in order, whatever it holds.
  void tokensCoverTheLine() {
    // The alphabet is mostly characters that open or close strings, comments, tags and escapes,
    // plus a tab and a non-ASCII letter, so that unfinished constructs turn up often. The fixed
    // seed makes a failing line come back on the next run.
    const QString alphabet = QStringLiteral("ab1 _$#@\"'`/*-+<>&;:{}[]().=\\\t中");
    QRandomGenerator rng(7);
    const QStringList languages{"py",  "cpp",  "js", "sql", "sh",  "json", "yaml", "html",
                                "css", "diff", "md", "go",  "php", "ruby", "lua"};
    for (int round = 0; round < 3000; ++round) {
      QString line;
      // Lengths run from 0 to 39, so empty lines occur too and must give a token list without
      // tokens.
      const int length = int(rng.bounded(40));
      for (int i = 0; i < length; ++i)
        line += alphabet[int(rng.bounded(alphabet.size()))];
      // With 15 languages, 3000 rounds give each of them 200 lines.
      const QString& language = languages[round % languages.size()];
      const auto tokens = ChatCodeHighlighter::highlightLine(line, language);
      QVERIFY(tokens);
      // The position where the next token has to start. For a line of 4 characters with tokens of
      // lengths 3 and 1 it goes 0, 3, 4. Comparing it with each start rules out gaps and overlaps,
      // and comparing it with the line size at the end rules out a lost tail.
      qsizetype at = 0;
      for (const ChatCodeToken& t : *tokens) {
        QCOMPARE(t.start, at);
        QVERIFY(t.length > 0);
        at += t.length;
      }
      QVERIFY2(at == line.size(), qPrintable(language + u' ' + line));
    }
  }

  void trailingBlanksGoOnlyForKnownLanguages() {
    const QString line = QStringLiteral("x = 1   ");
    QString known;
    // The pieces are joined again because only the text matters here: 8 characters go in and the 5
    // without the trailing blanks come out.
    for (const ChatMarkdownSpan& s : highlightCodeLine(line, QStringLiteral("python"), sheet()))
      known += s.text;
    QCOMPARE(known, QStringLiteral("x = 1"));
    for (const QString& language : {QString(), QStringLiteral("klingon")}) {
      const ChatMarkdownSpans spans = highlightCodeLine(line, language, sheet());
      // Has to come before the lines that read spans[0]: a failed QCOMPARE leaves the slot, so an
      // empty list is never indexed.
      QCOMPARE(spans.size(), 1);
      QCOMPARE(spans[0].text, line);
      QCOMPARE(spans[0].style, sheet().codeText);
    }
  }

  void linesKeepTheThemeColoursAtTheCodeSize() {
    const ChatMarkdownSpans spans =
        highlightCodeLines(QStringLiteral("# note\nreturn 1\n"), QStringLiteral("py"), sheet());
    QStringList texts;
    for (const ChatMarkdownSpan& s : spans)
      texts << s.text;
    // The checks below pick spans by position, 0 the comment, 2 the keyword, 3 the blank and 4 the
    // number, so this comparison must hold first. It also fixes that line breaks are spans of
    // their own and that the final one is kept.
    QCOMPARE(texts, (QStringList{"# note", "\n", "return", " ", "1", "\n"}));
    QCOMPARE(*spans[0].style.color, QColor(0x696969));
    QCOMPARE(*spans[2].style.color, QColor(0x7928A1));
    QCOMPARE(*spans[4].style.color, QColor(0xAA5D00));
    // Unclassed text in a known language takes codePlain, while a line in an unknown language
    // takes codeText.
    QCOMPARE(spans[3].style, sheet().codePlain);
    for (const ChatMarkdownSpan& s : spans) {
      QCOMPARE(s.style.size, sheet().codeText.size);
      // An unset monospace flag counts as a failure, just like false.
      QVERIFY(s.style.monospace.value_or(false));
    }
  }
};

YORB_TEST(CodeHighlightTest)
#include "CodeHighlightTest.moc"
