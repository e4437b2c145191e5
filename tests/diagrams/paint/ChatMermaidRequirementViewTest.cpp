/*
 * Checks the cards a requirement diagram is shown as: their badges, field labels, relation lines
 * and spacing. Each case parses a small body under the diagram header, builds a view 400 wide and
 * reads its list of cards, where requirements and elements come first and the relations panel, if
 * there is one, comes last. Nothing is painted; texts, colours and box edges are compared
 * directly.
 */
#include "TestRegistry.h"

#include "diagrams/paint/ChatMermaidRequirementView.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;

namespace {

// The cast is not checked at run time, so a body must be one that parses as a requirement diagram.
std::shared_ptr<const ChatMermaidRequirementDiagram> diagramOf(const QString& body) {
  const ChatMermaidParseResult r = MermaidParser::parse(u"requirementDiagram\n"_s + body);
  return std::static_pointer_cast<const ChatMermaidRequirementDiagram>(r.diagram());
}

DiagramTextStyle style() {
  DiagramTextStyle s;
  s.fontSize = 13;
  return s;
}

} // namespace

class ChatMermaidRequirementViewTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void badges_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("badge");
    QTest::newRow("requirement") << u"requirement"_s << u"Requirement"_s;
    QTest::newRow("functional") << u"functionalRequirement"_s << u"Functional"_s;
    QTest::newRow("interface") << u"interfaceRequirement"_s << u"Interface"_s;
    QTest::newRow("performance") << u"performanceRequirement"_s << u"Performance"_s;
    QTest::newRow("physical") << u"physicalRequirement"_s << u"Physical"_s;
    // The badge is a short name rather than the keyword: designConstraint becomes Constraint, just
    // as functionalRequirement loses its ending.
    QTest::newRow("constraint") << u"designConstraint"_s << u"Constraint"_s;
  }
  void badges() {
    QFETCH(QString, keyword);
    QFETCH(QString, badge);
    // An empty block is enough here, because the badge comes from the keyword and not from the
    // fields.
    const ChatMermaidRequirementView view(diagramOf(keyword + u" r {\n}"_s), style(), 400.0);
    QCOMPARE(view.cards()[0].badge->shownText(), badge);
    QCOMPARE(view.cards()[0].color, ChatMermaidRequirementView::requirementColor);
  }

  // Fields show only when given, in the order ID, Text, Risk, Verify.
  void fields_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("labels");
    // The labels are compared with their trailing space, which separates them from the value.
    QTest::newRow("all") << u"requirement r {\nid: 1\ntext: t\nrisk: high\nverifymethod: test\n}"_s
                         << QStringList{u"ID: "_s, u"Text: "_s, u"Risk: "_s, u"Verify: "_s};
    // A block without fields still makes a card, so reading the first card holds here with an
    // empty label list.
    QTest::newRow("header only") << u"requirement r {\n}"_s << QStringList{};
    // Elements have fields of their own, with Type before DocRef.
    QTest::newRow("element") << u"element e {\ntype: module\ndocref: d.md\n}"_s
                             << QStringList{u"Type: "_s, u"DocRef: "_s};
  }
  void fields() {
    QFETCH(QString, body);
    QFETCH(QStringList, labels);
    const ChatMermaidRequirementView view(diagramOf(body), style(), 400.0);
    QStringList got;
    for (const auto& f : view.cards()[0].fields)
      got << f.label.shownText();
    QCOMPARE(got, labels);
  }

  // Either arrow gives the tail first: "a  ─satisfies→  b"; no relations, no panel.
  void relations() {
    // Both lines state the same relation from a to b, the second written from the target's side,
    // so they must read alike.
    for (const QString& line : {u"a - satisfies -> b"_s, u"b <- satisfies - a"_s}) {
      const ChatMermaidRequirementView view(diagramOf(u"element a {\n}\nelement b {\n}\n"_s + line),
                                            style(), 400.0);
      QVERIFY(view.hasRelationsPanel());
      // The panel is the last card, after those of a and b, and holds the relation as a line of
      // text.
      QCOMPARE(view.cards().back().lines[0].shownText(), u"a  \u2500satisfies\u2192  b"_s);
    }
    const ChatMermaidRequirementView bare(diagramOf(u"element a {\n}"_s), style(), 400.0);
    QVERIFY(!bare.hasRelationsPanel());
    // Without relations the list holds just the element's own card, with no empty panel behind it.
    QCOMPARE(bare.cards().size(), 1);
    QCOMPARE(bare.cards()[0].box.top(), 12.0);
    QCOMPARE(bare.cards()[0].color, ChatMermaidRequirementView::elementColor);
    // The space below the last card is 8, not the 12 used above the first.
    QCOMPARE(bare.size().height(), bare.cards()[0].box.bottom() + 8);
  }
};

YORB_TEST(ChatMermaidRequirementViewTest)
#include "ChatMermaidRequirementViewTest.moc"
