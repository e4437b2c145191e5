/*
 * Parses entity-relationship bodies and checks the entities, their order and the relationships
 * with both cardinalities. Each row pairs a body with one flat text, which describe builds from
 * the parsed model or from the error message.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidErDiagram.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

namespace {

// The entities in order, then " || " and "from cardinality-cardinality to 'label'" per
// relationship; or "error: ..." when the text was rejected.
QString describe(const QString& body) {
  const ChatMermaidParseResult r = MP::parse(u"erDiagram\n"_s + body);
  if (!r.ok()) return u"error: "_s + r.error().value_or(u"?"_s);
  const auto* d = r.as<ChatMermaidErDiagram>();
  if (!d) return u"wrong model"_s;
  // Indexed by the numeric value of the cardinality, so the order must match that enum.
  static const char* cards[] = {"exactlyOne", "zeroOrOne", "zeroOrMore", "oneOrMore"};
  QStringList entities;
  for (qsizetype i = 0; i < d->entities.size(); ++i) {
    // Each entity's order must equal its place in the list; a mismatch replaces the whole result,
    // so that the row fails with a clear reason.
    if (d->entities[i].order != i) return u"order out of step"_s;
    entities << d->entities[i].name;
  }
  QStringList rels;
  for (const ChatMermaidErRelationship& r : d->relationships)
    rels << r.from + u' ' + QLatin1String(cards[int(r.fromCardinality)]) + u'-' +
                QLatin1String(cards[int(r.toCardinality)]) + u' ' + r.to + u" '"_s + r.label +
                u'\'';
  return entities.join(u' ') + u" || "_s + rels.join(u" | "_s);
}

} // namespace

class MermaidErTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void diagrams_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    // Entities are listed by first appearance, so B comes before LINE-ITEM, and ORDER is not
    // repeated when it is used again. Dotted and solid lines give the same cardinalities.
    QTest::newRow("crow's feet")
        << "CUSTOMER ||--o{ ORDER : places\nA |o..o| B : may\nORDER }|--|{ LINE-ITEM : has\nX "
           "}o--o| Y : z"
        << "CUSTOMER ORDER A B LINE-ITEM X Y || CUSTOMER exactlyOne-zeroOrMore ORDER 'places' | "
           "A zeroOrOne-zeroOrOne B 'may' | ORDER oneOrMore-oneOrMore LINE-ITEM 'has' | X "
           "zeroOrMore-zeroOrOne Y 'z'";
    // A marker outside the known set does not reject the line.
    QTest::newRow("odd markers mean exactly one")
        << "A o--o B : x\nC oo--| D : y"
        << "A B C D || A exactlyOne-exactlyOne B 'x' | C exactlyOne-exactlyOne D 'y'";
    QTest::newRow("quoted label keeps its quotes") << "A ||--|| B : \"is a\""
                                                   << "A B || A exactlyOne-exactlyOne B '\"is a\"'";
    // A relationship written inside the braces is passed over like an attribute, so neither ORDER
    // nor X appears.
    QTest::newRow("attributes are not kept")
        << "CUSTOMER {\n  string name\n  ORDER ||--|| X : inside\n}\nB"
        << "CUSTOMER B || ";
    // A relationship needs both its label and blanks around the arrow; without them its names
    // create no entities either. A bare name such as C is enough to declare one.
    QTest::newRow("lines that fit no rule are skipped")
        << "CUSTOMER { string name }\nA ||--o{ B\nA||--o{B : x\nC"
        << "C || ";
    QTest::newRow("only comments") << "%% a"
                                   << "error: er diagram has no entities";
  }
  void diagrams() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(describe(body), expected);
  }
};

YORB_TEST(MermaidErTest)
#include "MermaidErTest.moc"
