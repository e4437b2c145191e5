/*
 * Checks the parsing of state diagrams on two levels. The table of whole diagrams goes through
 * describe(), which adds the header, parses the text and flattens the resulting model or error
 * into one string for comparison. The other tests call the one-line transition matcher directly
 * and hold it against the regular expression it must agree with, first on chosen lines, then on
 * random ones. A last test gives it one very long token.
 */
#include "TestRegistry.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidStateDiagram.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

namespace {

// "id/label/kind" per state, then "from>to" or "from>to:label" per transition, all joined by
// " | ", or "error: ..." when the text was rejected.
QString describe(const QString& body) {
  const ChatMermaidParseResult r = MP::parse(u"stateDiagram-v2\n"_s + body);
  if (!r.ok()) return u"error: "_s + r.error().value_or(u"?"_s);
  const auto* d = r.as<ChatMermaidStateDiagram>();
  if (!d) return u"wrong model"_s;
  // Indexed by the numeric value of the state kind, so the names must stay in the order of that
  // enumeration: 0 regular, 1 start, 2 end.
  static const char* kinds[] = {"regular", "start", "end"};
  QStringList out;
  for (qsizetype i = 0; i < d->states.size(); ++i) {
    const ChatMermaidStateNode& s = d->states[i];
    // Each state must carry its own list index as its order. A mismatch is returned as text, which
    // then fails the comparison in the calling test.
    if (s.order != i) return u"order out of step at "_s + s.id;
    out << s.id + u'/' + s.label + u'/' + QLatin1String(kinds[int(s.kind)]);
  }
  for (const ChatMermaidStateTransition& t : d->transitions)
    out << t.from + u'>' + t.to + (t.label ? u':' + *t.label : QString());
  return out.join(u" | "_s);
}

} // namespace

class MermaidStateTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void diagrams_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start and end pseudo-states")
        << "[*] --> Idle\nIdle --> [*]"
        << "__state_start__//start | Idle/Idle/regular | __state_end__//end | "
           "__state_start__>Idle | Idle>__state_end__";
    // States are listed by first mention, and a declaration counts as one, so W comes before the
    // start state here and after it in the next row.
    QTest::newRow("declared label before use")
        << "state 'Waiting for input' as W\n[*] --> W"
        << "W/Waiting for input/regular | __state_start__//start | __state_start__>W";
    QTest::newRow("declared label after use keeps order")
        << "[*] --> W\nstate \"Waiting for input\" as W"
        << "__state_start__//start | W/Waiting for input/regular | __state_start__>W";
    QTest::newRow("a transition keeps a declared label")
        << "state \"Long\" as A\nA --> B\nB --> A"
        << "A/Long/regular | B/B/regular | A>B | B>A";
    // The label begins after the first colon that follows the target; later colons belong to the
    // text.
    QTest::newRow("label keeps inner colons") << "A --> B : done : really"
                                              << "A/A/regular | B/B/regular | A>B:done : really";
    // describe() would print a present but empty label as "A>B:", so the expected "A>B" shows that
    // the model holds no label at all. The matcher's pattern, in contrast, does capture an empty
    // label for this line.
    QTest::newRow("colon without label") << "A --> B :"
                                         << "A/A/regular | B/B/regular | A>B";
    QTest::newRow("no blanks") << "A-->B"
                               << "A/A/regular | B/B/regular | A>B";
    QTest::newRow("stereotype is not kept") << "state Fork1 <<fork>>\nstate C <<choice>>"
                                            << "Fork1/Fork1/regular | C/C/regular";
    // Inner and outer [*] share the same two pseudo-states: the [*] inside Busy adds a second
    // transition from __state_start__, not a second start state.
    QTest::newRow("composite states are flattened, one start state")
        << "[*] --> Busy\nstate Busy {\n  [*] --> Inner\n  Inner --> [*]\n}\nBusy --> [*]"
        << "__state_start__//start | Busy/Busy/regular | Inner/Inner/regular | "
           "__state_end__//end | __state_start__>Busy | __state_start__>Inner | "
           "Inner>__state_end__ | Busy>__state_end__";
    QTest::newRow("skipped lines")
        << "direction LR\nnote right of A : hint\nNote left of A : x\n--\nclassDef hot "
           "fill:#f00\nclass A hot\nstyle A fill:red\n%% comment\nA --> B"
        << "A/A/regular | B/B/regular | A>B";
    // With blanks around the arrows, the target ends at "B" and neither a colon nor the end of the
    // line follows, so nothing matches. Without blanks the same chain is a valid transition, see
    // the matcher rows below.
    QTest::newRow("chain") << "A --> B --> C"
                           << "error: unsupported state statement: A --> B --> C";
    // Only the opening line of the note is skipped. The next line is read as a statement of its
    // own and is quoted in the error without its indentation.
    QTest::newRow("multi-line note") << "A --> B\nnote right of A\n  a long hint\nend note"
                                     << "error: unsupported state statement: a long hint";
    QTest::newRow("description line") << "A : description"
                                      << "error: unsupported state statement: A : description";
    QTest::newRow("bare state name") << "A"
                                     << "error: unsupported state statement: A";
    QTest::newRow("only skipped lines") << "%% c\ndirection TB\n--"
                                        << "error: state diagram has no states";
    QTest::newRow("header only") << ""
                                 << "error: state diagram has no states";
  }
  void diagrams() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(describe(body), expected);
  }

  void stateDiagramHeaderWorksToo() {
    const ChatMermaidParseResult r = MP::parse(u"stateDiagram\n  s1 --> s2"_s);
    QVERIFY(r.as<ChatMermaidStateDiagram>());
  }

  // The one-pass matcher against the pattern itself, on lines where backtracking decides.
  void transitionMatcherAgreesWithPattern_data() {
    QTest::addColumn<QString>("line");
    // Greedy matching decides several of these. "A-->B-->C" splits at the last arrow, from "A-->B"
    // to "C", and "A--->B" starts at "A-". In "A-->B:x:y" the target swallows the colons, so there
    // is no label, whereas "A-->[*]:x:y" tries [*] first and gets the label "x:y". "A-->[*]x"
    // falls back to the general form with the target "[*]x".
    for (const char16_t* line : {u"A-->B",
                                 u"A --> B : x",
                                 u"[*]-->[*]",
                                 u"[*] --> [*] : go",
                                 u"[*]-->B-->C",
                                 u"A-->B-->C",
                                 u"A-->[*]:x:y",
                                 u"A-->B:x:y",
                                 u"a:b-->c:d",
                                 u"A --> B :",
                                 u"A -->B",
                                 u"A--> B",
                                 u"A-->",
                                 u"-->B",
                                 u"A --> B x",
                                 u"A-->-->B",
                                 u"A--->B",
                                 u"A --> B : x\u2028y",
                                 u"A --> B :\u2028 x",
                                 u"A-->B:x\ry",
                                 u"[*]x-->B",
                                 u"A-->[*]x",
                                 u"A-->B : ",
                                 u"-->"}) {
      QTest::newRow(QString::fromUtf16(line).toUtf8().constData()) << QString::fromUtf16(line);
    }
  }
  void transitionMatcherAgreesWithPattern() {
    QFETCH(QString, line);
    static const yorb::text::EcmaRegex pattern(
        u"^(\\[\\*\\]|[^\\s]+)\\s*-->\\s*(\\[\\*\\]|[^\\s]+)(?:\\s*:\\s*(.*))?$");
    const auto want = pattern.match(line);
    const auto got = MP::matchStateTransition(line);
    QCOMPARE(got.has_value(), want.hasMatch());
    if (!got) return;
    QCOMPARE(got->from.toString(), want.captured(1));
    QCOMPARE(got->to.toString(), want.captured(2));
    // A group that took no part has the start -1, while one that matched nothing has a real
    // position. This tells "A --> B", without a label, from "A --> B :", with an empty one.
    QCOMPARE(got->label.has_value(), want.capturedStart(3) >= 0);
    if (got->label) QCOMPARE(got->label->toString(), want.captured(3));
  }

  // Short lines drawn from the characters the pattern cares about, against the pattern.
  void randomLinesAgreeWithPattern() {
    static const yorb::text::EcmaRegex pattern(
        u"^(\\[\\*\\]|[^\\s]+)\\s*-->\\s*(\\[\\*\\]|[^\\s]+)(?:\\s*:\\s*(.*))?$");
    // The dash appears twice among the ten characters, which doubles its chance of being drawn and
    // makes arrows less rare.
    const QString alphabet = u"A-->:[*] \u2028"_s;
    // The fixed seed gives the same lines on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
      QString line;
      // The upper bound is exclusive: lines have 1 to 13 characters before trimming.
      for (int n = random.bounded(1, 14); n > 0; --n)
        line += alphabet[random.bounded(int(alphabet.size()))];
      // The pattern cannot start on a blank, so untrimmed lines would often fail for that reason
      // alone and test little else.
      line = yorb::text::trimmed(line);
      const auto want = pattern.match(line);
      const auto got = MP::matchStateTransition(line);
      QVERIFY2(got.has_value() == want.hasMatch(), qPrintable(line));
      if (!got) continue;
      QVERIFY2(got->from == want.capturedView(1) && got->to == want.capturedView(2),
               qPrintable(line));
      QVERIFY2(got->label.has_value() == (want.capturedStart(3) >= 0), qPrintable(line));
      if (got->label) QVERIFY2(*got->label == want.capturedView(3), qPrintable(line));
    }
  }

  // Arrows throughout one long token: the source is as long as it can be.
  void longChainedToken() {
    QString line;
    for (int i = 0; i < 20000; ++i)
      line += u"A-->"_s;
    const QString transition = line + u"B"_s; // the match points into it
    const auto m = MP::matchStateTransition(transition);
    QVERIFY(m);
    // The source keeps all arrows but the last, whose three characters are the difference in
    // length.
    QCOMPARE(m->from.size(), line.size() - 3);
    QCOMPARE(m->to.toString(), u"B"_s);
    // The trailing " x" makes the match fail after the long token has been read, so no arrow in it
    // may be accepted as the split.
    QVERIFY(!MP::matchStateTransition(line + u"B x"_s));
  }
};

YORB_TEST(MermaidStateTest)
#include "MermaidStateTest.moc"
