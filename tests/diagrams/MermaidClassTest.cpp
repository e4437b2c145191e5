/*
 * Parses class diagram bodies and checks the classes, their members and the relations between
 * them. Each row gives a body and the flat text expected from it, and describe does the parsing
 * and the flattening, so the slot itself is a single comparison. Rejected texts go through the
 * same path and come out as an error string.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidClassDiagram.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

namespace {

// "name(label)[member;member]" per class in order, then " || " and "from type to" per
// relation; or "error: ..." when the text was rejected.
QString describe(const QString& body) {
  const ChatMermaidParseResult r = MP::parse(u"classDiagram\n"_s + body);
  if (!r.ok()) return u"error: "_s + r.error().value_or(u"?"_s);
  // Guards against a successful parse that returned another kind of diagram.
  const auto* d = r.as<ChatMermaidClassDiagram>();
  if (!d) return u"wrong model"_s;
  // Indexed by the numeric value of the relation type, so the names must stay in the order of that
  // enum.
  static const char* types[] = {"inheritance", "composition", "aggregation",
                                "association", "dependency",  "realization"};
  QStringList classes;
  for (const ChatMermaidClass& c : d->classes)
    classes << c.name + u'(' + c.label + u")["_s + c.members.join(u';') + u']';
  QStringList relations;
  for (const ChatMermaidClassRelation& rel : d->relations)
    relations << rel.from + u' ' + QLatin1String(types[int(rel.type)]) + u' ' + rel.to;
  return classes.join(u' ') + u" || "_s + relations.join(u" | "_s);
}

} // namespace

class MermaidClassTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void diagrams_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("body with members") << "class Animal {\n  +String name\n  +eat() void\n}"
                                       << "Animal(Animal)[+String name;+eat() void] || ";
    QTest::newRow("generics") << "class Box~T~ {\n  List~int~ ids\n  Map~K~ m~V~\n}"
                              << "Box(Box<T>)[List<int> ids;Map<K> m<V>] || ";
    // A member line creates its class on first use and adds to it afterwards: the two Animal lines
    // give one class with two members.
    QTest::newRow("member shorthand creates the class")
        << "Animal : +int age\nAnimal: +List~T~ kids\nBag~X~ : x"
        << "Animal(Animal)[+int age;+List<T> kids] Bag(Bag<X>)[x] || ";
    QTest::newRow("an empty generic keeps the name") << "class A~~"
                                                     << "A(A)[] || ";
    // The left name is always "from", whichever side the arrow head is on: "Dog ..|> Pet" and "G
    // <|.. A" are both realizations read from left to right.
    QTest::newRow("relation arrows")
        << "Animal <|-- Dog\nDog ..|> Pet\nA -- B : uses\nA *-- C\nA o-- D\nA --> E\nA ..> "
           "F\nG <|.. A"
        << "Animal(Animal)[] Dog(Dog)[] Pet(Pet)[] A(A)[] B(B)[] C(C)[] D(D)[] E(E)[] F(F)[] "
           "G(G)[] || Animal inheritance Dog | Dog realization Pet | A association B | A "
           "composition C | A aggregation D | A association E | A dependency F | G "
           "realization A";
    // A skipped relation also creates no classes, so Shape, which has its own class line, is the
    // only one left.
    QTest::newRow("lines that fit no rule are skipped")
        << "Animal<|--Dog\nCustomer \"1\" --> \"*\" Ticket\n<<interface>>\nclass "
           "Shape\n<<abstract>> "
           "Shape\nnote \"hi\"\nA -- B junk"
        << "Shape(Shape)[] || ";
    // Inside a body even "class B" is taken as a member, and a brace within a line does not close
    // it.
    QTest::newRow("only a lone brace line ends a body")
        << "class A {\n  x } y\n  class B\n}\nclass C"
        << "A(A)[x } y;class B] C(C)[] || ";
    // The braces on one line must not open a body either, or the Cat line would be swallowed as a
    // member.
    QTest::newRow("one-line empty body creates nothing") << "class Animal {}\nclass Cat"
                                                         << "Cat(Cat)[] || ";
    // The later declaration changes the label to Dog<T> and keeps the member already collected.
    QTest::newRow("a member before the declaration") << "Dog : bark()\nclass Dog~T~"
                                                     << "Dog(Dog<T>)[bark()] || ";
    QTest::newRow("only annotations") << "<<interface>>\n%% c"
                                      << "error: class diagram has no classes";
  }
  void diagrams() {
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(describe(body), expected);
  }
};

YORB_TEST(MermaidClassTest)
#include "MermaidClassTest.moc"
