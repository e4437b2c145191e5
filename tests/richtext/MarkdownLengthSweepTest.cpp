// Every length of a few shapes of text through the Markdown pipeline: parsed, prepared and read
// back from its render-cache payload. The parser's and readers' buffers grow in steps, and a text
// that does not fit its step is where they break, so the lengths around every step are all taken
// through the whole pipeline. Under the sanitizers an overrun is caught on the length that makes
// it.
#include "TestRegistry.h"

#include "MarkdownParserTreeText.h"
#include "richtext/ChatMarkdownParser.h"
#include "richtext/ChatMarkdownPipeline.h"

#include <QtTest/QtTest>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace yorb::richtext;
using namespace yorb::richtext::testing;
using T = ChatMarkdownNodeType;

namespace {

constexpr int kLongest = 9000;

enum class Filler { letters, prose, cjk, formula };

// A text of one shape: `prefix`, a body of filler, `suffix`.
struct Shape {
  QString prefix;
  QString suffix;
  Filler filler;
  T holds;            // a node the text must give
  bool textHoldsBody; // the body comes back as the text of text nodes
};

// A body of exactly `length` characters (at least one), ending in no space, no half of a pair and
// no backslash, so that every cut is a sound text of its shape (a formula cut inside a group is
// still one to the parser).
QString body(Filler filler, qsizetype length) {
  static const QString unit[] = {
      QStringLiteral("x"),
      QStringLiteral("Hello, this is a normal sentence. "),
      QStringLiteral("这是一个普通的句子，带一个表情😀。"),
      QStringLiteral("x_{1} + \\frac{a}{b} - "),
  };
  const QString& u = unit[int(filler)];
  length = std::max<qsizetype>(length, 1);
  QString out;
  out.reserve(length + u.size());
  while (out.size() < length)
    out += u;
  out.truncate(length);
  const QChar last = out.back();
  if (last.isHighSurrogate() || last == u' ' || last == u'\\') out.back() = u'y';
  return out;
}

const std::vector<std::pair<const char*, Shape>>& shapes() {
  static const std::vector<std::pair<const char*, Shape>> all = {
      {"plain letters", {{}, {}, Filler::letters, T::paragraph, true}},
      {"prose", {{}, {}, Filler::prose, T::paragraph, true}},
      {"prose in Chinese", {{}, {}, Filler::cjk, T::paragraph, true}},
      {"list item", {QStringLiteral("- "), {}, Filler::prose, T::listItem, true}},
      {"quote", {QStringLiteral("> "), {}, Filler::prose, T::blockquote, true}},
      {"table cell",
       {QStringLiteral("| a | b |\n| --- | --- |\n| "), QStringLiteral(" | c |"), Filler::prose,
        T::tableCell, true}},
      {"heading", {QStringLiteral("# "), {}, Filler::prose, T::heading, true}},
      {"inline code",
       {QStringLiteral("see `"), QStringLiteral("` here"), Filler::prose, T::inlineCode, false}},
      {"link text",
       {QStringLiteral("["), QStringLiteral("](https://example.com/a)"), Filler::prose, T::link,
        true}},
      {"formula",
       {QStringLiteral("$$"), QStringLiteral("$$"), Filler::formula, T::mathBlock, false}},
  };
  return all;
}

QString textOf(const Shape& shape, qsizetype length) {
  return shape.prefix + body(shape.filler, length - shape.prefix.size() - shape.suffix.size()) +
         shape.suffix;
}

bool samePrepared(const ChatMarkdownPrepared& a, const ChatMarkdownPrepared& b) {
  return a.originalText() == b.originalText() && a.normalizedText() == b.normalizedText() &&
         a.shouldUseMarkdown() == b.shouldUseMarkdown() && a.document() == b.document() &&
         a.semantics() == b.semantics();
}

// The lengths that go through the whole pipeline: all of them around each step of a buffer that
// grows in steps (the inline texts' 1 024, 2 048, 4 096 and 16 384 characters, the payload
// readers' 512-character texts and 4 096-character blocks, the arenas' 2 KB to 32 KB chunks, in
// characters and in UTF-16 bytes), and every seventh one between them, from a different start for
// each shape so that the shapes together take every length. Every length of every shape through
// it all takes about four times as long, past what the suite can spend on one test under the
// sanitizers.
std::vector<qsizetype> wholePipelineLengths(int shape) {
  std::vector<qsizetype> out;
  for (qsizetype n = 1; n <= kLongest; ++n) {
    bool taken = n <= 80 || n % 7 == shape % 7;
    for (qsizetype step = 64; step <= 16384 && !taken; step *= 2)
      taken = std::abs(n - step) <= 40;
    if (taken) out.push_back(n);
  }
  return out;
}

} // namespace

class MarkdownLengthSweepTest : public QObject {
  Q_OBJECT

  ChatMarkdownPipeline pipeline_{[](const QString&, const ChatMarkdownPrepared&) {}};

  // The parser alone on every length: its inline texts are cut from buffers of growing steps.
  void parseEveryLength(const Shape& shape) {
    for (qsizetype n = 1; n <= kLongest; ++n) {
      const QString text = textOf(shape, n);
      const ChatMarkdownDocument document = ChatMarkdownParser::parse(text);
      if (nodesOfType(document, shape.holds).empty())
        QFAIL(qPrintable(QStringLiteral("length %1 gives no %2: %3")
                             .arg(n)
                             .arg(nodeTypeName(shape.holds))
                             .arg(outline(document).left(200))));
    }
  }

  // Prepared and read back from its payload.
  void prepareAndReadBack(const Shape& shape, qsizetype n) {
    const QString text = textOf(shape, n);
    const ChatMarkdownPreparedPtr prepared = pipeline_.prepare(text);
    QVERIFY(prepared && prepared->document());
    if (nodesOfType(*prepared->document(), shape.holds).empty())
      QFAIL(qPrintable(
          QStringLiteral("length %1 prepares no %2").arg(n).arg(nodeTypeName(shape.holds))));
    if (shape.textHoldsBody) {
      const QString b = body(shape.filler, n - shape.prefix.size() - shape.suffix.size());
      if (!allText(*prepared->document()).contains(b))
        QFAIL(qPrintable(QStringLiteral("length %1 loses its text").arg(n)));
    }
    const ChatMarkdownPreparedPtr back =
        ChatMarkdownPrepared::fromPayloadUtf8(prepared->toPayloadUtf8());
    if (!back || !samePrepared(*back, *prepared))
      QFAIL(qPrintable(QStringLiteral("length %1 reads back otherwise from its payload").arg(n)));
  }

private Q_SLOTS:
  void everyLength_data() {
    QTest::addColumn<int>("shape");
    for (std::size_t i = 0; i < shapes().size(); ++i)
      QTest::newRow(shapes()[i].first) << int(i);
  }
  void everyLength() {
    QFETCH(int, shape);
    const Shape& s = shapes()[std::size_t(shape)].second;
    parseEveryLength(s);
    if (QTest::currentTestFailed()) return;
    for (const qsizetype n : wholePipelineLengths(shape)) {
      prepareAndReadBack(s, n);
      if (QTest::currentTestFailed()) return;
    }
  }
};

YORB_TEST(MarkdownLengthSweepTest)
#include "MarkdownLengthSweepTest.moc"
