/*
 * Checks the segment scanner in three ways: fixed texts with expected segments, single fields of
 * fences and inline code, and random texts run against a second implementation. For the first and
 * last, segments are reduced to one string such as "text@0-2 image@2-13", built by describe() for
 * the real scanner and by ReferenceScanner::run() for the reference. The two formats and the type
 * names must therefore change together. Offsets are half-open UTF-16 positions.
 */
#include "TestRegistry.h"

#include "richtext/ChatMarkdownSegmentScanner.h"

#include <QRandomGenerator>
#include <QtTest/QtTest>

using namespace yorb::richtext;

namespace {

// Indexed by the enumerator's integer value, so the array has to keep the enum's order; a value
// past the last entry would read outside it.
const char* typeName(ChatMarkdownSegmentType t) {
  static const char* names[] = {"text", "fencedCode", "inlineCode", "htmlLike",
                                "link", "image",      "refDef",     "escaped"};
  return names[int(t)];
}

// "type@start-end" per segment, space separated; "!" marks an unclosed fence.
QString describe(const std::vector<ChatMarkdownSegment>& segments) {
  QStringList parts;
  for (const auto& s : segments) {
    parts << QStringLiteral("%1@%2-%3%4")
                 .arg(QLatin1String(typeName(s.type)))
                 .arg(s.start)
                 .arg(s.end)
                 .arg(s.closed ? "" : "!");
  }
  return parts.join(u' ');
}

// A literal transcription of the scanning rules, without the look-ahead reuse of the real
// scanner, to compare against on random texts.
struct ReferenceScanner {
  QStringView t;
  qsizetype n;

  qsizetype lineEnd(qsizetype p) const {
    const qsizetype e = t.indexOf(u'\n', p);
    return e < 0 ? n : e;
  }
  static bool ws(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

  // Returns the position after the fence, or -1 when none starts at i, which must be a line start.
  // closed is written only when a fence is found, so a failed try leaves the caller's value alone.
  qsizetype fence(qsizetype i, bool& closed) const {
    qsizetype p = i;
    // Skips at most three spaces. With a fourth, p still rests on a space and the next check
    // rejects the line.
    while (p < n && p - i < 3 && t[p] == u' ')
      ++p;
    if (p >= n || (t[p] != u'`' && t[p] != u'~')) return -1;
    const QChar c = t[p];
    qsizetype q = p;
    while (q < n && t[q] == c)
      ++q;
    const qsizetype len = q - p;
    if (len < 3) return -1;
    // The rest of the opening line is passed over. Without a newline, as in "```js", line becomes
    // n, the loop does not run and the fence counts as unclosed.
    qsizetype line = lineEnd(q) < n ? lineEnd(q) + 1 : n;
    while (line < n) {
      const qsizetype e = lineEnd(line);
      qsizetype a = line;
      while (a < e && a - line < 3 && t[a] == u' ')
        ++a;
      qsizetype b = a;
      while (b < e && t[b] == c)
        ++b;
      bool blank = true;
      for (qsizetype k = b; k < e; ++k)
        blank = blank && ws(t[k]);
      // A closing run needs the same character, at least the opening length and nothing but
      // whitespace after it. In "````\na\n```\nb\n`````\nc" three ticks are too few, the five at
      // 13 match, and the newline at 18 is included, giving 19.
      if (b - a >= len && blank) {
        closed = true;
        return e < n ? e + 1 : n;
      }
      line = e + 1;
    }
    closed = false;
    return n;
  }
  qsizetype refDef(qsizetype i) const {
    const qsizetype e = lineEnd(i);
    // Matched against the current line only; on the whole text the bracket class would also accept
    // newlines and let a label span lines.
    static const QRegularExpression re(QStringLiteral("^[ ]{0,3}\\[[^\\]]+\\]:"));
    return re.match(t.sliced(i, e - i)).hasMatch() ? (e < n ? e + 1 : n) : -1;
  }
  qsizetype inlineCode(qsizetype i) const {
    qsizetype q = i;
    while (q < n && t[q] == u'`')
      ++q;
    // Searches for the ticks as a substring, not as a run of equal length, so "`a``" ends at 3.
    // For "``a`" the search from 0 fails, run() moves on to 1, and the single tick there pairs
    // with the one at 3.
    const qsizetype at = t.indexOf(t.sliced(i, q - i), q);
    return at < 0 ? -1 : at + (q - i);
  }
  qsizetype destination(qsizetype i) const {
    const qsizetype open = t[i] == u'!' ? i + 1 : i;
    if (open >= n || t[open] != u'[') return -1;
    int depth = 0;
    qsizetype close = -1;
    // The opening bracket brings depth to 1, and the label ends at the closing bracket met at that
    // depth. In "[a [b] c](d)" the one at 5 lowers depth from 2 to 1 and the one at 8 closes.
    for (qsizetype k = open; k < n; ++k) {
      if (t[k] == u'\\') {
        ++k;
      } else if (t[k] == u'[') {
        ++depth;
      } else if (t[k] == u']') {
        if (depth == 1) {
          close = k;
          break;
        }
        --depth;
      }
    }
    if (close < 0 || close + 1 >= n || t[close + 1] != u'(') return -1;
    qsizetype k = close + 2;
    if (k < n && t[k] == u'<') {
      // Parentheses have no weight inside angle brackets. The first unescaped closing angle
      // decides: unless a closing parenthesis follows directly, the link is refused, with no
      // second try as a plain destination.
      for (++k; k < n; ++k) {
        if (t[k] == u'\\') {
          ++k;
        } else if (t[k] == u'>') {
          return k + 1 < n && t[k + 1] == u')' ? k + 2 : -1;
        }
      }
      return -1;
    }
    int parens = 0;
    for (; k < n; ++k) {
      if (t[k] == u'\\') {
        ++k;
      } else if (t[k] == u'(') {
        ++parens;
      } else if (t[k] == u')') {
        if (parens == 0) return k + 1;
        --parens;
      }
    }
    return -1;
  }
  // Ends at the next closing angle, wherever it is. Quotes and comment delimiters are not looked
  // at, so a closing angle inside them ends the segment too.
  qsizetype html(qsizetype i) const {
    if (i + 1 >= n) return -1;
    const QChar c = t[i + 1];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!letter && c != u'/' && c != u'!' && c != u'?') return -1;
    const qsizetype gt = t.indexOf(u'>', i + 1);
    return gt < 0 ? -1 : gt + 1;
  }

  QString run() const {
    QStringList parts;
    // Start of the text not yet written out. add() flushes it before each segment and the last
    // stretch follows after the loop, so neighbouring plain characters come out as one segment.
    qsizetype plain = 0;
    const auto add = [&](const char* type, qsizetype a, qsizetype b, bool closed) {
      if (plain < a) parts << QStringLiteral("text@%1-%2").arg(plain).arg(a);
      parts << QStringLiteral("%1@%2-%3%4")
                   .arg(QLatin1String(type))
                   .arg(a)
                   .arg(b)
                   .arg(closed ? "" : "!");
      plain = b;
    };
    for (qsizetype i = 0; i < n;) {
      qsizetype e = -1;
      const char* type = nullptr;
      bool closed = true;
      // Line-start rules go first because their opening characters also start inline ones: "```"
      // could otherwise be taken as inline code.
      if (i == 0 || t[i - 1] == u'\n') {
        if ((e = fence(i, closed)) >= 0)
          type = "fencedCode";
        else if ((e = refDef(i)) >= 0)
          type = "refDef";
      }
      // Takes two UTF-16 units, which is enough for the random alphabet because it has no
      // surrogate pairs. A backslash at the very end stays text.
      if (!type && t[i] == u'\\' && i + 1 < n) e = i + 2, type = "escaped";
      if (!type && t[i] == u'`' && (e = inlineCode(i)) >= 0) type = "inlineCode";
      if (!type && (t[i] == u'[' || t[i] == u'!') && (e = destination(i)) >= 0)
        type = t[i] == u'!' ? "image" : "link";
      if (!type && t[i] == u'<' && (e = html(i)) >= 0) type = "htmlLike";
      if (!type) {
        // A failed start moves on by one character, so a construct may still begin inside it: in
        // "[[a](b)" position 0 fails and the link is found at 1.
        ++i;
        continue;
      }
      add(type, i, e, closed);
      i = e;
    }
    if (plain < n) parts << QStringLiteral("text@%1-%2").arg(plain).arg(n);
    return parts.join(u' ');
  }
};

} // namespace

class ChatMarkdownSegmentScannerTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void segments_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain") << "just words"
                           << "text@0-10";
    QTest::newRow("fence indented 3") << "   ```\nx\n```\nafter"
                                      << "fencedCode@0-13 text@13-18";
    QTest::newRow("fence indented 4") << "    ```\nx\n```"
                                      << "text@0-4 inlineCode@4-13";
    QTest::newRow("fence after tab") << "\t```\nx\n```"
                                     << "text@0-1 inlineCode@1-10";
    QTest::newRow("4 ticks: 3 no, 5 closes") << "````\na\n```\nb\n`````\nc"
                                             << "fencedCode@0-19 text@19-20";
    QTest::newRow("tilde not closed by ticks") << "~~~\na\n```\n"
                                               << "fencedCode@0-10!";
    QTest::newRow("closing line at text end") << "~~~\na\n~~~~  "
                                              << "fencedCode@0-12";
    QTest::newRow("fence in mid line") << "a ```\nb\n```"
                                       << "text@0-2 inlineCode@2-11";
    QTest::newRow("two ticks then one") << "``a`"
                                        << "text@0-1 inlineCode@1-4";
    QTest::newRow("run found inside longer run") << "`a``"
                                                 << "inlineCode@0-3 text@3-4";
    QTest::newRow("lone backslash at end") << "a\\"
                                           << "text@0-2";
    QTest::newRow("escape") << "\\*a"
                            << "escaped@0-2 text@2-3";
    // The emoji takes two UTF-16 units, so the escape covers 0 to 3; ending it at 2 would split
    // the pair.
    QTest::newRow("escape keeps surrogate pair")
        << QString::fromUtf8("\\😀x") << "escaped@0-3 text@3-4";
    QTest::newRow("< space") << "a < x > b"
                             << "text@0-9";
    QTest::newRow("tags") << "<b>x</b>"
                          << "htmlLike@0-3 text@3-4 htmlLike@4-8";
    QTest::newRow("comment across lines") << "a <!-- c\nd --> e"
                                          << "text@0-2 htmlLike@2-14 text@14-16";
    QTest::newRow("< without >") << "<b x"
                                 << "text@0-4";
    QTest::newRow("balanced parens") << "[a](b(c)d) e"
                                     << "link@0-10 text@10-12";
    QTest::newRow("angle destination") << "[a](<b)c>) e"
                                       << "link@0-10 text@10-12";
    QTest::newRow("angle not before )") << "[a](<b>c) z"
                                        << "text@0-4 htmlLike@4-7 text@7-11";
    QTest::newRow("image") << "x ![i](p.png)"
                           << "text@0-2 image@2-13";
    QTest::newRow("nested label") << "[a [b] c](d)"
                                  << "link@0-12";
    QTest::newRow("escaped ] in label") << "[a\\]](b)"
                                        << "link@0-8";
    QTest::newRow("across lines") << "[a\nb](c\nd)"
                                  << "link@0-10";
    QTest::newRow("no destination") << "[a] (b)"
                                    << "text@0-7";
    QTest::newRow("unclosed destination") << "[a](b"
                                          << "text@0-5";
    QTest::newRow("inner link of outer brackets") << "[[a](b)"
                                                  << "text@0-1 link@1-7";
    QTest::newRow("reference definition") << "[id]: http://x\nnext"
                                          << "refDef@0-15 text@15-19";
    QTest::newRow("reference definition at end") << "  [id]:x"
                                                 << "refDef@0-8";
    QTest::newRow("reference indented 4") << "    [id]: x"
                                          << "text@0-11";
    QTest::newRow("reference empty label") << "[]: x"
                                           << "text@0-5";
    QTest::newRow("code beats link") << "`[a](b)`"
                                     << "inlineCode@0-8";
  }
  void segments() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const auto segments = ChatMarkdownSegmentScanner::shared().scan(text);
    QCOMPARE(describe(segments), expected);
    for (const auto& s : segments)
      QCOMPARE(s.text, QStringView(text).sliced(s.start, s.end - s.start));
  }

  // The info string is expected without surrounding blanks, the language is its first word, and
  // the content keeps the newline before the closing fence.
  void fenceFields() {
    const QString text = QStringLiteral("~~~ python title=x \ncode\n\n~~~\ntail");
    const auto s = ChatMarkdownSegmentScanner::shared().scan(text).front();
    QCOMPARE(s.type, ChatMarkdownSegmentType::fencedCode);
    QCOMPARE(s.fence, u"~~~");
    QCOMPARE(s.info, std::optional<QStringView>(u"python title=x"));
    QCOMPARE(s.language, std::optional<QStringView>(u"python"));
    QCOMPARE(s.content, std::optional<QStringView>(u"code\n\n"));
    QVERIFY(s.closed);

    // Blanks after the ticks give no info at all rather than an empty one, and three ticks cannot
    // close four, so they belong to the content.
    const QString bare = QStringLiteral("````  \n```\nrest");
    const auto u = ChatMarkdownSegmentScanner::shared().scan(bare).front();
    QVERIFY(!u.info && !u.language);
    QVERIFY(!u.closed);
    QCOMPARE(u.content, std::optional<QStringView>(u"```\nrest"));

    const QString last = QStringLiteral("```js");
    const auto l = ChatMarkdownSegmentScanner::shared().scan(last).front();
    QCOMPARE(l.content, std::optional<QStringView>(u""));
    QCOMPARE(l.language, std::optional<QStringView>(u"js"));
    QVERIFY(!l.closed);

    const QString inl = QStringLiteral("a ``x ` y`` b");
    const auto code = ChatMarkdownSegmentScanner::shared().scan(inl).at(1);
    QCOMPARE(code.content, std::optional<QStringView>(u"x ` y"));
    QVERIFY(code.fence.isEmpty() && !code.info);
  }

  // The real scanner reuses look-ahead results between positions; on random texts built from the
  // characters that matter it must agree with the literal rules.
  void agreesWithLiteralRules() {
    const QString alphabet = QStringLiteral("[]()<>\\`~!: \na/");
    // The fixed seed yields the same texts on each run, so a mismatch can be reproduced.
    QRandomGenerator rng(20261221);
    for (int round = 0; round < 6000; ++round) {
      QString text;
      // Short texts hit every rule; long ones make the look-aheads use the whole-text index.
      const int length = int(round % 4 ? rng.bounded(1, 40) : rng.bounded(200, 900));
      for (int k = 0; k < length; ++k)
        text += alphabet[int(rng.bounded(alphabet.size()))];
      const QString expected = ReferenceScanner{text, text.size()}.run();
      QCOMPARE(describe(ChatMarkdownSegmentScanner::shared().scan(text)), expected);
    }
  }
};

YORB_TEST(ChatMarkdownSegmentScannerTest)
#include "ChatMarkdownSegmentScannerTest.moc"
