/*
 * Checks the reading of sequence diagrams and, separately, the matcher for message lines. For the
 * diagram table, describe runs the full parser and flattens the result into one string,
 * participants first and items after, so that a row can state its expectation, or the error, as
 * text. The matcher tests call matchSequenceMessage directly and hold it against a regular
 * expression, first on chosen lines and then on random ones. That pattern is written out in both
 * tests, so a change of message syntax has to reach both copies as well as the matcher.
 */
#include "TestRegistry.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidSequenceDiagram.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

namespace {

QString describeItem(const ChatMermaidSequenceItem& item) {
  // These tables are indexed by the integer value of the enums, so the names have to follow the
  // enum order, and a new enumerator needs an entry here.
  static const char* styles[] = {"solidArrow", "dashedArrow", "solidLine", "dashedLine"};
  static const char* positions[] = {"leftOf", "rightOf", "over"};
  static const char* groups[] = {"loop", "alt", "opt", "par", "critical", "breakBlock"};
  if (const auto* m = std::get_if<ChatMermaidSequenceMessage>(&item))
    return m->from + u'>' + m->to + u' ' + QLatin1String(styles[int(m->style)]) + u" '"_s +
           m->text + u'\'';
  if (const auto* n = std::get_if<ChatMermaidSequenceNote>(&item))
    return u"note "_s + QLatin1String(positions[int(n->position)]) + u' ' +
           n->participantIds.join(u',') + u" '"_s + n->text + u'\'';
  if (const auto* g = std::get_if<ChatMermaidSequenceGroup>(&item))
    return QLatin1String(groups[int(g->kind)]) + u" '"_s + g->label + u'\'';
  if (const auto* d = std::get_if<ChatMermaidSequenceDivider>(&item))
    return u"divider '"_s + d->label + u'\'';
  // An item that is none of the four kinds above closes a group.
  return u"end"_s;
}

// The participants ("id(label)", "*" for an actor) in order, then " || " and the items joined
// by " | "; or "error: ..." when the text was rejected.
QString describe(const QString& body) {
  const ChatMermaidParseResult r = MP::parse(u"sequenceDiagram\n"_s + body);
  if (!r.ok()) return u"error: "_s + r.error().value_or(u"?"_s);
  const auto* d = r.as<ChatMermaidSequenceDiagram>();
  if (!d) return u"wrong model"_s;
  QStringList people;
  for (qsizetype i = 0; i < d->participants.size(); ++i) {
    const ChatMermaidSequenceParticipant& p = d->participants[i];
    // order must equal the list index. A mismatch is returned as text, which fails the row's
    // comparison and names the participant.
    if (p.order != i) return u"order out of step at "_s + p.id;
    people << (p.isActor ? u"*"_s : QString()) + p.id + u'(' + p.label + u')';
  }
  QStringList items;
  for (const ChatMermaidSequenceItem& item : d->items)
    items << describeItem(item);
  return people.join(u' ') + u" || "_s + items.join(u" | "_s);
}

} // namespace

class MermaidSequenceTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void diagrams_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four arrows")
        << "Alice->>John: Hello John\nJohn-->>Alice: Great!\nA->B: x\nA-->B: y"
        << "Alice(Alice) John(John) A(A) B(B) || Alice>John solidArrow 'Hello John' | "
           "John>Alice dashedArrow 'Great!' | A>B solidLine 'x' | A>B dashedLine 'y'";
    QTest::newRow("activation signs are dropped")
        << "A->>+B: call\nB-->>-A: done"
        << "A(A) B(B) || A>B solidArrow 'call' | B>A dashedArrow 'done'";
    QTest::newRow("blanks around the arrow") << "A ->> B :  hi there "
                                             << "A(A) B(B) || A>B solidArrow 'hi there'";
    // A quoted first name is the label and the name after as is the id, so "Big Service" as S
    // gives S(Big Service). An unquoted first name is the id: A as Alice gives A(Alice).
    QTest::newRow("aliases") << "participant A as Alice\nparticipant \"Big Service\" as S\n"
                                "actor \"Pat\"\nparticipant \"X\" as \"Y\""
                             << "A(Alice) S(Big Service) *Pat(Pat) Y(X) || ";
    QTest::newRow("actor stays an actor") << "actor U\nparticipant U as User"
                                          << "*U(User) || ";
    // The message introduces B before A, and that order stays. The later lines can change only the
    // label, and the bare participant B changes nothing.
    QTest::newRow("a later declaration relabels in place")
        << "B->>A: x\nparticipant A as Alice\nparticipant B"
        << "B(B) A(Alice) || B>A solidArrow 'x'";
    QTest::newRow("empty alias keeps the id") << "participant A as \"\""
                                              << "A(A) || ";
    QTest::newRow("notes") << "Note over A,B: shared\nNote left of C : l\nNote right of A: r"
                           << "A(A) B(B) C(C) || note over A,B 'shared' | note leftOf C 'l' | "
                              "note rightOf A 'r'";
    QTest::newRow("groups and dividers")
        << "loop Every minute\n  A->>B: ping\nend\nalt ok\n  B->>A: yes\nelse\n  B->>A: "
           "no\nelse retry\nend\nbreak out\nend"
        << "A(A) B(B) || loop 'Every minute' | A>B solidArrow 'ping' | end | alt 'ok' | B>A "
           "solidArrow 'yes' | divider 'else' | B>A solidArrow 'no' | divider 'retry' | end | "
           "breakBlock 'out' | end";
    // The line and two stands inside the box, yet it divides the par around it, since a box does
    // not count as a group. The box itself yields no item: the first end closes it silently and
    // the second closes par.
    QTest::newRow("divider inside a box inside a group")
        << "par one\nbox Team\nand two\nend\nend\nA->>B: x"
        << "A(A) B(B) || par 'one' | divider 'two' | end | A>B solidArrow 'x'";
    QTest::newRow("boxes and rectangles group nothing")
        << "box Team\nA->>B: x\nend\nrect rgb(191, 223, 255)\nB->>A: y\nend\nbox"
        << "A(A) B(B) || A>B solidArrow 'x' | B>A solidArrow 'y'";
    // create D now takes D and ignores the word after it. These statements yield no items, so
    // nothing follows the bars.
    QTest::newRow("lifecycle lines only ensure participants")
        << "activate Bob\ncreate participant C as Carol\ncreate D now\ndestroy E\ndeactivate "
           "Bob\nautonumber"
        << "Bob(Bob) C(Carol) D(D) E(E) || ";
    QTest::newRow("no text") << "A->>B"
                             << "error: unsupported sequence statement: A->>B";
    QTest::newRow("async arrow") << "A-)B: x"
                                 << "error: unsupported sequence statement: A-)B: x";
    QTest::newRow("cross arrow") << "A-xB: x"
                                 << "error: unsupported sequence statement: A-xB: x";
    QTest::newRow("sign alone") << "A->>+: x"
                                << "error: unsupported sequence statement: A->>+: x";
    QTest::newRow("lower-case note") << "note over A: x"
                                     << "error: unsupported sequence statement: note over A: x";
    QTest::newRow("loop without label") << "loop\nend"
                                        << "error: unsupported sequence statement: loop";
    QTest::newRow("else outside a group") << "A->>B: x\nelse"
                                          << "error: sequence divider without active group: else";
    QTest::newRow("option inside a box only")
        << "box\noption x\nend"
        << "error: sequence divider without active group: option x";
    QTest::newRow("end on an empty stack") << "end"
                                           << "error: sequence end without active block";
    QTest::newRow("unclosed loop") << "loop x\nA->>B: y"
                                   << "error: sequence group not closed";
    // An open group at the end of the text is an error, but an open box is not.
    QTest::newRow("unclosed box is fine") << "box Team\nA->>B: y"
                                          << "A(A) B(B) || A>B solidArrow 'y'";
    QTest::newRow("numbered autonumber") << "autonumber 10"
                                         << "error: unsupported sequence statement: autonumber 10";
    QTest::newRow("only comments") << "%% a\n%% b"
                                   << "error: sequence diagram has no participants";
  }
  void diagrams() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(describe(body), expected);
  }

  // The one-pass matcher against the pattern itself, on lines where backtracking decides.
  void messageMatcherAgreesWithPattern_data() {
    QTest::addColumn<QString>("line");
    // Several lines have more than one possible reading. In A->>B:x:y the receiver takes as much
    // as it can and becomes B:x, with text y; in A->>B: x: y the blank stops it at B. In A--->>B:
    // x the shortest sender that leaves a full arrow is A-.
    for (const char16_t* line :
         {u"A->>B: x",    u"A-->>B: x",       u"A->B:x",         u"A-->B : x",  u"A --> B: x",
          u"A->>+B: x",   u"A--->>B: x",      u"A->>>B: x",      u"A-->>>B: x", u"A->>B:x:y",
          u"A->>B: x: y", u"A->B->C: x",      u"A->>B",          u"A->>B:",     u"A ->> B : hi",
          u"->>B: x",     u"A->>B: x\u2028y", u"A->>B:\u2028 x", u"A-->>: x",   u"A--B->>C: x",
          u"A->> :x",     u"A->>B :x",        u"A -> > B: x",    u"A->B:->C: x"}) {
      QTest::newRow(QString::fromUtf16(line).toUtf8().constData()) << QString::fromUtf16(line);
    }
  }
  void messageMatcherAgreesWithPattern() {
    QFETCH(QString, line);
    static const yorb::text::EcmaRegex pattern(
        u"^([^\\s]+?)\\s*(-->>|->>|-->|->)\\s*([^\\s]+)\\s*:\\s*(.+)$");
    const auto want = pattern.match(line);
    const auto got = MP::matchSequenceMessage(line);
    QCOMPARE(got.has_value(), want.hasMatch());
    if (!got) return;
    QCOMPARE(got->from.toString(), want.captured(1));
    QCOMPARE(got->arrow.toString(), want.captured(2));
    // The + in A->>+B is still part of the receiver at this level; it is dropped only when the
    // whole diagram is parsed.
    QCOMPARE(got->to.toString(), want.captured(3));
    QCOMPARE(got->text.toString(), want.captured(4));
  }

  // Short lines drawn from the characters the pattern cares about, against the pattern.
  void randomLinesAgreeWithPattern() {
    static const yorb::text::EcmaRegex pattern(
        u"^([^\\s]+?)\\s*(-->>|->>|-->|->)\\s*([^\\s]+)\\s*:\\s*(.+)$");
    // Listing - and > twice makes arrows more likely: each is drawn two times in nine. U+2028
    // counts as a blank for \s but is refused by the dot, so it may stand before the text but not
    // in it.
    const QString alphabet = u"A->>-:+ \u2028"_s;
    // The fixed seed gives the same lines on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
      QString line;
      // The upper bound is exclusive, so a line has 1 to 13 characters before trimming.
      for (int n = random.bounded(1, 14); n > 0; --n)
        line += alphabet[random.bounded(int(alphabet.size()))];
      line = yorb::text::trimmed(line);
      const auto want = pattern.match(line);
      const auto got = MP::matchSequenceMessage(line);
      QVERIFY2(got.has_value() == want.hasMatch(), qPrintable(line));
      if (!got) continue;
      QVERIFY2(got->from == want.capturedView(1) && got->arrow == want.capturedView(2) &&
                   got->to == want.capturedView(3) && got->text == want.capturedView(4),
               qPrintable(line));
    }
  }

  // Arrows throughout one long token: the sender is as short as it can be.
  void longChainedToken() {
    QString line;
    for (int i = 0; i < 20000; ++i)
      line += u"A->"_s;
    const QString message = line + u"B: x"_s; // the match points into it
    const auto m = MP::matchSequenceMessage(message);
    QVERIFY(m);
    QCOMPARE(m->from.toString(), u"A"_s);
    // The receiver is the rest of the token: 60000 characters, less the first A-> and plus the B,
    // gives 59998.
    QCOMPARE(m->to.size(), line.size() - 3 + 1);
    // With no colon nothing can match, and a plain backtracking search would try each of the 20000
    // arrows before giving up.
    QVERIFY(!MP::matchSequenceMessage(line + u"B x"_s));
  }
};

YORB_TEST(MermaidSequenceTest)
#include "MermaidSequenceTest.moc"
