/*
 * Checks the reading of requirement diagrams in two ways. Hand-written sources are parsed and
 * compared with the expected requirements, elements and relations. In addition,
 * matchersFollowRegularExpressions builds 40000 random lines and compares the parser with
 * reference functions that state the same grammar as regular expressions. A change in the accepted
 * syntax has to be made in the parser and in those references together, or the comparison fails on
 * lines where they differ.
 */
#include "TestRegistry.h"

#include "MermaidTestSupport.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidRequirement.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace yorb::diagrams::testing;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;
using yorb::text::EcmaRegex;
using Kind = ChatMermaidRequirementKind;

namespace {

QString show(const std::optional<ChatMermaidRequirementRelation>& r) {
  return r ? r->source + u" -"_s + r->type + u"-> "_s + r->target : u"<none>"_s;
}

bool isType(const QString& t) {
  static const QStringList types{u"contains"_s, u"copies"_s,  u"derives"_s, u"satisfies"_s,
                                 u"verifies"_s, u"refines"_s, u"traces"_s};
  return types.contains(t);
}

// parseRequirementRelation written with the regular expressions it stands for.
std::optional<ChatMermaidRequirementRelation> referenceRelation(const QString& line) {
  static const EcmaRegex forward(u"^(.+?)\\s*-\\s*(\\w+)\\s*->\\s*(.+)$");
  static const EcmaRegex backward(u"^(.+?)\\s*<-\\s*(\\w+)\\s*-\\s*(.+)$");
  const QString t = yorb::text::trimmed(line);
  // The lazy source group makes the pattern take the shortest source that fits. In a-b - derives
  // -> c the source a fails, as no -> follows b, and a-b is used. If the type word is unknown the
  // pattern does not look for a later arrow; only the backward form is still tried.
  if (const auto m = forward.match(t); m.hasMatch() && isType(m.captured(2)))
    return ChatMermaidRequirementRelation{MP::unquote(m.captured(1)), MP::unquote(m.captured(3)),
                                          m.captured(2)};
  // The backward arrow points at the left name, so the groups swap: b <- satisfies - a gives
  // source a and target b.
  if (const auto m = backward.match(t); m.hasMatch() && isType(m.captured(2)))
    return ChatMermaidRequirementRelation{MP::unquote(m.captured(3)), MP::unquote(m.captured(1)),
                                          m.captured(2)};
  return std::nullopt;
}

// The name a block opening line gives, with the regular expressions; none when it opens nothing.
std::optional<QString> referenceBlockName(const QString& line) {
  static const EcmaRegex opening(u"^(\\w+)\\s+(.+?)\\s*(?::::\\S+)?\\s*\\{?\\s*$");
  static const EcmaRegex marker(u"\\s*:::\\S+");
  const auto m = opening.match(yorb::text::trimmed(line));
  if (!m.hasMatch() || m.captured(1).toLower() != u"requirement") return std::nullopt;
  // The second group can still hold a marker when more text follows it: in requirement a:::x y {
  // it is a:::x y, and removing the marker leaves a y.
  return MP::unquote(yorb::text::trimmed(marker.replace(m.captured(2), u"")));
}

// Runs the line through the whole parser, right after the header. No closing brace is needed,
// since a block still open at the end of the text is kept. A refused source and one without
// requirements both come back as nullopt.
std::optional<QString> parsedBlockName(const QString& line) {
  const auto d = parseAs<ChatMermaidRequirementDiagram>(u"requirementDiagram\n"_s + line);
  if (!d || d->requirements.isEmpty()) return std::nullopt;
  return d->requirements.first().name;
}

} // namespace

class MermaidRequirementTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The key Text is matched despite its capital, and its value loses the quotes. A key without a
  // value, here risk, leaves the field unset, and the :::hot marker is not part of the name.
  void requirementBlock() {
    QString error;
    const auto d = parseAs<ChatMermaidRequirementDiagram>(
        u"requirementDiagram\nfunctionalRequirement login_req {\n  id: 1\n  text: the user logs "
        u"in\n"
        "  risk: high\n  verifymethod: test\n}\nrequirement \"Quoted name\":::hot {\n  risk:\n  "
        "Text: \"shouted\"\n  type: ignored here\n}"_s,
        &error);
    QVERIFY2(d, qPrintable(error));
    QCOMPARE(d->requirements.size(), 2);
    QCOMPARE(d->requirements[0],
             (ChatMermaidRequirement{u"login_req"_s, Kind::functionalRequirement, u"1"_s,
                                     u"the user logs in"_s, u"high"_s, u"test"_s}));
    QCOMPARE(
        d->requirements[1],
        (ChatMermaidRequirement{
            u"Quoted name"_s, Kind::requirement, {}, u"shouted"_s, std::nullopt, std::nullopt}));
  }

  void kinds_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("kind");
    QTest::newRow("requirement") << "requirement" << int(Kind::requirement);
    QTest::newRow("interface") << "interfaceRequirement" << int(Kind::interfaceRequirement);
    QTest::newRow("performance") << "PerformanceRequirement" << int(Kind::performanceRequirement);
    QTest::newRow("physical") << "physicalrequirement" << int(Kind::physicalRequirement);
    QTest::newRow("design constraint") << "designConstraint" << int(Kind::designConstraint);
    QTest::newRow("unknown keyword") << "wish" << -1;
  }
  void kinds() {
    QFETCH(QString, keyword);
    QFETCH(int, kind);
    // The element keeps the diagram acceptable when the keyword is unknown; without it that row
    // would fail for having no requirements or elements instead of showing -1.
    const auto d = parseAs<ChatMermaidRequirementDiagram>(u"requirementDiagram\nelement e\n}\n"_s +
                                                          keyword + u" r {\n}"_s);
    QVERIFY(d);
    QCOMPARE(d->requirements.isEmpty() ? -1 : int(d->requirements.first().kind), kind);
  }

  void element() {
    const auto d = parseAs<ChatMermaidRequirementDiagram>(
        u"requirementDiagram\nelement test_entity {\ntype: simulation\ndocref: reqs/test_entity\n"
        "id: not read\n}\nelement bare"_s);
    QVERIFY(d);
    QCOMPARE(d->elements,
             (QList<ChatMermaidRequirementElement>{
                 {u"test_entity"_s, u"simulation"_s, u"reqs/test_entity"_s},
                 {u"bare"_s, std::nullopt, std::nullopt}})); // left open: finished at the end
  }

  void relations_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("relation");
    QTest::newRow("forward") << "a - satisfies -> b"
                             << "a -satisfies-> b";
    QTest::newRow("backward") << "b <- satisfies - a"
                              << "a -satisfies-> b";
    QTest::newRow("tight, quoted") << "\"x y\"-traces->'z'"
                                   << "x y -traces-> z";
    QTest::newRow("unknown type") << "a - links -> b"
                                  << "<none>";
    QTest::newRow("first match decides") << "a - links -> b - copies -> c"
                                         << "<none>";
    QTest::newRow("hyphenated source") << "a-b - derives -> c"
                                       << "a-b -derives-> c";
  }
  void relations() {
    QFETCH(QString, line);
    QFETCH(QString, relation);
    QCOMPARE(show(MP::parseRequirementRelation(line)), relation);
  }

  void matchersFollowRegularExpressions() {
    // U+2028 is among the pieces because in ECMAScript \s matches it and the dot does not, so it
    // may stand as a blank around an arrow but not within a name.
    RandomLines relations(
        {u"a"_s, u" "_s, u"-"_s, u"->"_s, u"<-"_s, u"traces"_s, u"links"_s, u"\""_s, u"\u2028"_s},
        9);
    int related = 0;
    for (int i = 0; i < 20000; ++i) {
      const QString l = relations.next();
      const auto expected = referenceRelation(l);
      QCOMPARE(show(MP::parseRequirementRelation(l)), show(expected));
      related += expected.has_value();
    }
    // Agreement on lines that hold no relation would prove little, so more than 100 of them must
    // have held a real one.
    QVERIFY2(related > 100, qPrintable(QString::number(related)));
    RandomLines tails({u"a"_s, u" "_s, u":::"_s, u":"_s, u"{"_s, u"\""_s, u"\u2028"_s, u"x"_s}, 8);
    int classed = 0;
    for (int i = 0; i < 20000; ++i) {
      const QString l = u"requirement "_s + tails.next();
      const auto expected = referenceBlockName(l);
      // The pieces for these lines contain no angle bracket, so a real name can never be mistaken
      // for the placeholder that stands for no block.
      QCOMPARE(parsedBlockName(l).value_or(u"<none>"_s), expected.value_or(u"<none>"_s));
      classed += l.contains(u":::"_s) && expected.has_value();
    }
    QVERIFY2(classed > 200, qPrintable(QString::number(classed)));
  }

  // Lines inside a block are not read as statements. The satisfies line in r is therefore no
  // relation, and requirement s { opens nothing, so the next } closes r. The } before r has
  // nothing to close and is passed over.
  void linesInsideBlocks() {
    const auto d = parseAs<ChatMermaidRequirementDiagram>(
        u"requirementDiagram\n}\nrequirement r {\na - satisfies -> b\nrequirement s {\n}\n"
        "style r fill:red\nr - satisfies -> e\nelement e {\n}"_s);
    QVERIFY(d);
    QCOMPARE(d->requirements.size(), 1); // "requirement s {" inside r is an attribute-less line
    QCOMPARE(d->requirements.first().name, u"r"_s);
    QCOMPARE(d->relations.size(), 1);
    QCOMPARE(show(d->relations.first()), u"r -satisfies-> e"_s);
    QCOMPARE(d->elements.size(), 1);
  }

  void onlyRelations() {
    QCOMPARE(errorOf(u"requirementDiagram\na - satisfies -> b"_s),
             u"requirement diagram has no requirements or elements"_s);
  }
};

YORB_TEST(MermaidRequirementTest)
#include "MermaidRequirementTest.moc"
