// Writes the node tree (as the prepared-text cache stores it) of a fixed corpus to one file, so
// that two builds of the parser and the tree builder can be compared byte for byte:
//
//   bench_richtext_tree_dump OUT [--examples SPEC_JSON] [--inputs DIR]...
//
// The corpus: the CommonMark examples (SPEC_JSON, as scripts/fetch-commonmark-examples prints it;
// $YORB_COMMONMARK_SPEC_JSON when not given), the parser benchmark's replies and hostile shapes,
// a few hundred generated replies that mix the examples with entity references, raw HTML, media
// tags, math, footnotes and escapes, and every file in each DIR (as the fuzz targets read them:
// UTF-8, or UTF-16LE after an FF FE mark). Prints the number of texts and a hash of the file.
#include "RichtextReplyCorpus.h"

#include "richtext/ChatMarkdownDocumentCodec.h"
#include "richtext/ChatMarkdownParser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

using namespace yorb::richtext;

namespace {

// One text of the corpus. The label is written on a line of its own before the tree, so a
// difference between two dumps can be traced back to its input.
struct Text {
  QString label;
  QString markdown;
};

// Picks the encoding by the first two bytes. After an FF FE mark the code units are copied as they
// stand, unpaired surrogates included, and an odd last byte is dropped: 7 bytes give (7 - 2) / 2 =
// 2 units, from bytes 2 to 5. Without the mark, invalid UTF-8 becomes replacement characters.
QString fileText(const QByteArray& data) {
  if (data.size() >= 2 && quint8(data[0]) == 0xFF && quint8(data[1]) == 0xFE) {
    QString out(qsizetype((data.size() - 2) / 2), Qt::Uninitialized);
    // The string starts uninitialized, so this loop has to fill every unit. The low byte comes
    // first: 41 00 gives 0x0041.
    for (qsizetype i = 0; i < out.size(); ++i)
      out[i] = QChar(char16_t(quint8(data[2 + 2 * i]) | (quint8(data[3 + 2 * i]) << 8)));
    return out;
  }
  return QString::fromUtf8(data);
}

QStringList examples(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    std::exit(2);
  }
  // With exceptions turned off, malformed JSON yields a discarded value, which is no array, so it
  // ends in the same exit below as an empty list.
  const nlohmann::json tests = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  QStringList out;
  if (tests.is_array())
    for (const nlohmann::json& t : tests)
      out << QString::fromStdString(t.value("markdown", std::string()));
  if (out.isEmpty()) {
    std::fprintf(stderr, "%s holds no examples\n", qPrintable(path));
    std::exit(2);
  }
  return out;
}

// Pieces that touch what HTML escaping, entity decoding and raw HTML change in a text.
const QStringList& fragments() {
  // A piece's position is its number in the label and also what the random draw in mixedReply
  // picks by, so adding, removing or moving one changes the mixed replies and with them the hash.
  static const QStringList f{
      QStringLiteral("&amp; &lt; &gt; &quot; &apos; &copy; &#35; &#x22; &bogus; & AT&T &"),
      QStringLiteral("&AMP; &Lt; &QUOT; &#0; &#1; &#xD800; &#1114112; &#X41; &amp;lt; &#38;#38;"),
      QStringLiteral("<span class=\"x\" title='a &amp; b'>a &amp; b &lt;</span> <br/>"),
      QStringLiteral("<!-- c &amp; d --> <?php &lt; ?> <![CDATA[ & < ]]> <!DOCTYPE &amp;>"),
      QStringLiteral("\\*not\\* \\& \\< \\> \\\" \\\\ \\[x\\] \\` \\~"),
      QStringLiteral("`a < b && \"c\"` `` x ` & `` ` &amp; `"),
      QStringLiteral("![alt *em* &amp; <b>](img.png \"t &amp; \\\"q\\\"\") ![x ![y](z)](w)"),
      QStringLiteral("[a & b](/u?x=1&y=2 \"T &amp;&lt;\") [c](<d e> 'f') [g](h (i&amp;))"),
      QStringLiteral("<video src=\"v.mp4\" poster=\"p&amp;.png\" width=\"3\"></video> after"),
      QStringLiteral("<audio src=\"a.mp3\" title=\"A &amp; B <c>\"> and <VIDEO SRC='x'/>"),
      QStringLiteral("$a<b & c$ $$x & \"y\"$$ \\(a > b\\) \\[ c &amp; d \\] $5 and $6"),
      QStringLiteral("**\"quoted & <bold>\"**x **\u201Cq &amp;\u201D**y **'s'**z"),
      QStringLiteral("user.name+tag@example.com <me@ex.org> <https://a.b/c?d=1&e=2>"),
      QStringLiteral("www.example.com/a?b&c=<d> https://ex.com/p_(q)&amp; ftp://f.g/h"),
      QStringLiteral("~~del &lt; <i>x</i>~~ ~one~ ~~~three~~~"),
      QStringLiteral("line with two spaces  \nnext &amp; line\\\nbreak"),
      QStringLiteral("[^1] and [^note] and [^missing]\n\n[^1]: a note & <b>bold</b>\n"
                     "[^note]: another `x<y` [^1]"),
      QStringLiteral("[ref] and [Ref][] and [x][ref]\n\n[ref]: /url?a&b \"T &amp; &quot;\""),
      QStringLiteral("<div>\nblock &amp; html & <\n</div>"),
      QStringLiteral("```c&amp;lang extra\nx < y && \"z\" &amp;\n```"),
      QStringLiteral("~~~\n<tag> & \"q\"\n~~~"),
      QStringLiteral("    indented <code> & \"stuff\" &amp;"),
      QStringLiteral("| a & b | <i>c</i> | `x\\|y` |\n|---|:-:|--:|\n| &lt; | **\"q\"** | $x<y$ |"),
      QStringLiteral("    | indented | table & |\n    |---|---|\n    | &amp; | <b> |"),
      QStringLiteral("\\begin{align}\na & b < c \\\\\n\\end{align}"),
      QStringLiteral("$$\nx < y & \"z\"\n$$"),
      QStringLiteral("\\[\na &amp; b\n\\]"),
      QStringLiteral("- [ ] task & <b>x</b>\n- [x] done &amp;\n- plain"),
      QStringLiteral("1. [X] upper\n\n2. loose & <i>\n\n   para &quot;"),
      QStringLiteral("> quote &quot;\n> more <em>raw</em>\n>\n> > nested & x"),
      QStringLiteral("# Heading &amp; <em>x</em>\n\nSetext & <b>\n---"),
      QStringLiteral("```mermaid\ngraph TD; A-->B & C\n```"),
      QStringLiteral("<audio src=\"block.mp3\">\n</audio>"),
      QStringLiteral("<video\nsrc=\"multi&amp;line.mp4\">"),
      QStringLiteral("* * *\n\n***bold em*** __under__ _a_b_ *a*b*"),
  };
  return f;
}

// Joins random pieces until the text has at least size UTF-16 units, so the last piece may
// overshoot. Draws 2 and 3 both fall to the fragments, which makes them about half of the pieces,
// against a quarter each for examples and sentences. The examples must not be empty, which
// examples() ensures by exiting.
QString mixedReply(QRandomGenerator& rng, const QStringList& examples, int size) {
  QString s;
  while (s.size() < size) {
    switch (rng.bounded(4)) {
    case 0:
      s += examples[int(rng.bounded(examples.size()))];
      break;
    case 1:
      s += bench::sentence(rng);
      break;
    default:
      s += fragments()[int(rng.bounded(fragments().size()))];
    }
    // Sometimes the pieces share a paragraph, sometimes not.
    switch (rng.bounded(3)) {
    case 0:
      s += u' ';
      break;
    case 1:
      s += u'\n';
      break;
    default:
      s += QStringLiteral("\n\n");
    }
  }
  return s;
}

std::vector<Text> corpus(const QString& examplesPath, const QStringList& inputDirs) {
  std::vector<Text> out;
  const QStringList ex = examples(examplesPath);
  for (qsizetype i = 0; i < ex.size(); ++i)
    out.push_back({QStringLiteral("example %1").arg(i + 1), ex[i]});
  for (qsizetype i = 0; i < fragments().size(); ++i)
    out.push_back({QStringLiteral("fragment %1").arg(i), fragments()[i]});
  for (int c = bench::replies; c <= bench::lastCorpus; ++c) {
    const QStringList& texts = bench::corpus(c);
    for (qsizetype i = 0; i < texts.size(); ++i)
      out.push_back({QStringLiteral("bench %1.%2").arg(c).arg(i), texts[i]});
  }
  // One generator with a fixed seed feeds both loops below, so the same inputs give the same texts
  // on each run. The order counts: another number of replies, or one more draw while making them,
  // shifts the mixed replies that follow. The sizes asked for run from 1000 to 11999 and from 500
  // to 8499.
  QRandomGenerator rng(42);
  for (int i = 0; i < 200; ++i)
    out.push_back(
        {QStringLiteral("reply %1").arg(i), bench::reply(rng, 1000 + int(rng.bounded(11000)))});
  for (int i = 0; i < 300; ++i)
    out.push_back(
        {QStringLiteral("mixed %1").arg(i), mixedReply(rng, ex, 500 + int(rng.bounded(8000)))});
  for (const QString& dir : inputDirs) {
    const QDir d(dir);
    // Sorted by name, so the order in which the file system lists the entries cannot change the
    // hash; subdirectories are not entered. The label leaves out the directory, so equal names
    // from two DIRs get equal labels.
    for (const QString& name : d.entryList(QDir::Files, QDir::Name)) {
      QFile f(d.filePath(name));
      if (!f.open(QIODevice::ReadOnly)) continue;
      out.push_back({QStringLiteral("file ") + name, fileText(f.readAll())});
    }
  }
  return out;
}

} // namespace

int main(int argc, char** argv) {
  QString outPath, examplesPath = qEnvironmentVariable("YORB_COMMONMARK_SPEC_JSON");
  QStringList inputDirs;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    // An option that comes last, without its value, fails this test and, as it starts with two
    // dashes, the OUT test as well, so it ends in the usage message. A second OUT does too.
    if (arg == u"--examples" && i + 1 < argc)
      examplesPath = QString::fromLocal8Bit(argv[++i]);
    else if (arg == u"--inputs" && i + 1 < argc)
      inputDirs << QString::fromLocal8Bit(argv[++i]);
    else if (outPath.isEmpty() && !arg.startsWith(u"--"))
      outPath = arg;
    else
      usage = true;
  }
  if (usage || outPath.isEmpty() || examplesPath.isEmpty()) {
    std::fprintf(stderr, "usage: %s OUT [--examples SPEC_JSON] [--inputs DIR]...\n", argv[0]);
    return 2;
  }
  // OUT is emptied before the corpus is built, so when examples() exits over an unreadable or
  // empty examples file, an empty OUT is left behind.
  QFile out(outPath);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(outPath));
    return 2;
  }
  std::uint64_t hash = 1469598103934665603ull; // FNV-1a
  const std::vector<Text> texts = corpus(examplesPath, inputDirs);
  for (const Text& t : texts) {
    // ordered_json keeps the keys in the order they were inserted, so a change of that order shows
    // in the dump too.
    const nlohmann::ordered_json json =
        ChatMarkdownDocumentCodec::nodeToJson(ChatMarkdownParser::parse(t.markdown));
    // Without indentation the JSON stays on one line, since line breaks inside strings are
    // escaped. Non-ASCII text is written as UTF-8, and the replace handler puts U+FFFD for invalid
    // bytes where dump would otherwise throw.
    const std::string line = "# " + t.label.toStdString() + '\n' +
                             json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                             '\n';
    out.write(line.data(), qint64(line.size()));
    // Takes in the same bytes that go to the file, labels included. The cast matters where char is
    // signed: byte C3 would otherwise widen to FFFFFFFFFFFFFFC3 and disturb the upper bits. The
    // product wraps modulo 2^64.
    for (const char c : line)
      hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
  }
  std::printf("%zu texts, hash %016llx\n", texts.size(), static_cast<unsigned long long>(hash));
  return 0;
}
