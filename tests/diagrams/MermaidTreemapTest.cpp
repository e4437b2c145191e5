/*
 * Tests how treemap text becomes a forest of weighted nodes. Single lines are read by
 * parseTreemapLine and compared with fixed results, and also with referenceLine, a second reading
 * built on regular expressions, over many random lines. Whole diagrams are then parsed and either
 * printed by describe() as nested sums or checked for their error text. show() and describe() turn
 * results into strings so that a failure prints something readable.
 */
#include "TestRegistry.h"

#include "MermaidTestSupport.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidTreemap.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;
using yorb::text::EcmaRegex;

namespace {

// "Label=value" for leaves, "Label=sum(children)" for branches.
QString describe(const QList<ChatMermaidTreemapNode>& nodes) {
  QStringList out;
  for (const auto& n : nodes) {
    QString s = n.label + u'=' + QString::number(n.value);
    if (!n.isLeaf) s += u'(' + describe(n.children) + u')';
    out.append(s);
  }
  return out.join(u',');
}

// parseTreemapLine written with the regular expressions it stands for.
std::optional<MermaidTreemapLine> referenceLine(const QString& line) {
  static const EcmaRegex marker(u"\\s*:::\\S+\\s*$");
  // The closing quote must end the text or be followed by a colon and a number. Otherwise the line
  // falls through to the next form, which keeps the quotes: "B" x: 4 gets the label "B" x with its
  // quotes and the value 4.
  static const EcmaRegex quoted(u"^\"([^\"]*)\"\\s*(?::\\s*([\\d.,]+))?$");
  // The label part is lazy, but the number may hold no colon, so the split still lands on the last
  // colon: "a:b: 3" fails at the first one, because b is no digit, and yields "a:b" and 3.
  static const EcmaRegex valued(u"^(.+?)\\s*:\\s*([\\d.,]+)$");
  QString t = yorb::text::trimmed(line);
  t = yorb::text::trimmed(marker.replace(t, u"", false));
  if (t.isEmpty()) return std::nullopt;
  if (const auto m = quoted.match(t); m.hasMatch()) {
    const QString label = yorb::text::trimmed(m.captured(1));
    // A blank quoted label drops the whole line, even when a value follows.
    if (label.isEmpty()) return std::nullopt;
    return MermaidTreemapLine{label, m.capturedStart(2) >= 0 ? MP::parseTreemapNumber(m.captured(2))
                                                             : std::nullopt};
  }
  // The number characters are matched first and converted afterwards. "A: 1.2.3" therefore matches
  // and gives the label "A" without a value, while "A: 3 apples" does not match and becomes a
  // label as a whole.
  if (const auto m = valued.match(t); m.hasMatch())
    return MermaidTreemapLine{yorb::text::trimmed(m.captured(1)),
                              MP::parseTreemapNumber(m.captured(2))};
  return MermaidTreemapLine{t, std::nullopt};
}

QString show(const std::optional<MermaidTreemapLine>& l) {
  if (!l) return u"<none>"_s;
  return l->label + u" | "_s + (l->value ? QString::number(*l->value) : u"-"_s);
}

} // namespace

class MermaidTreemapTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void line_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("read");
    QTest::newRow("grouped number") << "A: 1,234.5"
                                    << "A | 1234.5";
    QTest::newRow("quoted label") << "\"B\" : 2"
                                  << "B | 2";
    QTest::newRow("quoted without value") << "\" Big B \""
                                          << "Big B | -";
    QTest::newRow("empty quoted label") << "\"\": 3"
                                        << "<none>";
    QTest::newRow("class marker") << "Group:::big"
                                  << "Group | -";
    QTest::newRow("value before class marker") << "A: 5 :::big"
                                               << "A | 5";
    QTest::newRow("only a class marker") << ":::big"
                                         << "<none>";
    QTest::newRow("two decimal points") << "A: 1.2.3"
                                        << "A | -";
    QTest::newRow("last colon ends the label") << "a:b: 3"
                                               << "a:b | 3";
    QTest::newRow("text after the number") << "A: 3 apples"
                                           << "A: 3 apples | -";
    QTest::newRow("quote not closing the line") << "\"B\" x: 4"
                                                << "\"B\" x | 4";
  }
  void line() {
    QFETCH(QString, line);
    QFETCH(QString, read);
    QCOMPARE(show(MP::parseTreemapLine(line)), read);
  }

  // The hand-written forms take lines apart exactly as the regular expressions do.
  void lineMatchesRegularExpressions() {
    // Up to nine pieces are joined per line, and zero is possible, so empty lines are covered too.
    // Whole ":::" and "12" pieces make class markers and longer numbers more frequent than single
    // characters would.
    RandomLines lines({u"a"_s, u" "_s, u":"_s, u":::"_s, u"\""_s, u"1"_s, u"."_s, u","_s, u"\t"_s,
                       u"\u2028"_s, u"12"_s},
                      9);
    int valued = 0;
    for (int i = 0; i < 20000; ++i) {
      const QString l = lines.next();
      const auto expected = referenceLine(l);
      QCOMPARE(show(MP::parseTreemapLine(l)), show(expected));
      // Adds 1 for each line that yields a value.
      valued += expected && expected->value;
    }
    QVERIFY2(valued > 500,
             qPrintable(QString::number(valued))); // the lines do reach the value forms
  }

  void forest_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("forest");
    // The 100 written on Root is ignored once it has children; its value is 1 + 2.
    QTest::newRow("branch value is its children's sum") << "Root: 100\n  A: 1\n  B: 2"
                                                        << "Root=3(A=1,B=2)";
    QTest::newRow("two roots, nested") << "X\n  Y\n    Z: 4\n  W: 1\nV: 2"
                                       << "X=5(Y=4(Z=4),W=1),V=2";
    // B, indented by 2, cannot hang below A, indented by 4, so it goes to R and becomes A's
    // sibling.
    QTest::newRow("uneven indentation hangs below the nearest shallower line")
        << "R\n    A: 1\n  B: 2"
        << "R=3(A=1,B=2)";
    QTest::newRow("leaf without value counts 0") << "R\n  A\n  B: 2"
                                                 << "R=2(A=0,B=2)";
    QTest::newRow("skipped lines do not count") << "R\n  \"\": 9\n  %% note\n  A: 1"
                                                << "R=1(A=1)";
  }
  void forest() {
    QFETCH(QString, body);
    QFETCH(QString, forest);
    QString error;
    const auto map = parseAs<ChatMermaidTreemap>(u"treemap-beta\n"_s + body, &error);
    QVERIFY2(map, qPrintable(error));
    QCOMPARE(describe(map->roots), forest);
  }

  void errors_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("error");
    QTest::newRow("no node lines") << "%% nothing"
                                   << "treemap has no nodes";
    QTest::newRow("only unreadable lines") << "\"\": 3\n:::x"
                                           << "treemap has no nodes";
    // A zero is a readable value, yet the total must be above 0.
    QTest::newRow("no values") << "A\n  B\nC: 0"
                               << "treemap has no positive values";
    // 400 digits do not read as a finite number, so the leaf has no value.
    QTest::newRow("unreadable huge value")
        << u"A: "_s + QString(400, u'9') << "treemap has no positive values";
    // This is 1.7e308, just below the largest double of about 1.8e308. Each leaf is finite by
    // itself, but their sum of 3.4e308 is not.
    const QString nearMax = u"17"_s + QString(307, u'0');
    QTest::newRow("sum overflows")
        << u"A: "_s + nearMax + u"\nB: "_s + nearMax << "treemap values too large";
    // Each line is indented one blank more than the line before, which gives a single chain with
    // one node per level.
    auto deep = [](int levels) {
      QString s;
      for (int i = 0; i < levels; ++i)
        s += QString(i, u' ') + u"n: 1\n"_s;
      return s;
    };
    QTest::newRow("deepest allowed") << deep(MP::kMaxTreemapDepth) << "<ok>";
    // Together with the row before, this pins the limit from both sides: exactly kMaxTreemapDepth
    // levels pass and one more is refused.
    QTest::newRow("too deep") << deep(MP::kMaxTreemapDepth + 1) << "treemap nested too deeply";
  }
  void errors() {
    QFETCH(QString, body);
    QFETCH(QString, error);
    QCOMPARE(errorOf(u"treemap\n"_s + body), error);
  }
};

YORB_TEST(MermaidTreemapTest)
#include "MermaidTreemapTest.moc"
