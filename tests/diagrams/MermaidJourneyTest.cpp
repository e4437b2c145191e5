/*
 * Checks how journey text becomes sections and tasks. Single task lines are tested in a fixed
 * section, whole journeys are compared as lists of sections, and the last group pins down when a
 * journey counts as empty. Lines that do not form a task are skipped without an error, so a parse
 * fails here only when no section results.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidJourney.h"
#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using namespace Qt::StringLiterals;
namespace MP = yorb::diagrams::MermaidParser;

class MermaidJourneyTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // One task line: the task it gives, or an empty name when it is skipped.
  void task_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("score");
    QTest::addColumn<QStringList>("actors");
    QTest::newRow("actors") << "Make tea: 5: Me, Cat"
                            << "Make tea" << 5 << QStringList{"Me", "Cat"};
    // A one-digit score outside 1 to 5 is moved to the nearest end: 0 becomes 1 here, and 7
    // becomes 5 in the next row.
    QTest::newRow("zero is one") << "Sleep: 0: Me"
                                 << "Sleep" << 1 << QStringList{"Me"};
    QTest::newRow("seven is five") << "Run: 7: Me"
                                   << "Run" << 5 << QStringList{"Me"};
    // Two digits are not read as a score, so 10 drops the whole line and is not cut down to 5.
    QTest::newRow("two digits skipped") << "Task: 10: Me"
                                        << "" << 0 << QStringList{};
    QTest::newRow("colon in name") << "A: B: 3: Me"
                                   << "A: B" << 3 << QStringList{"Me"};
    // The name runs up to the last colon that a score follows: 2 is the score, and the earlier "1"
    // stays in the name.
    QTest::newRow("last score wins the name") << "A: 1: B: 2: C"
                                              << "A: 1: B" << 2 << QStringList{"C"};
    QTest::newRow("blanks around") << "Go :3 :  Me ,, You "
                                   << "Go" << 3 << QStringList{"Me", "You"};
    // Something has to follow the score's colon. A lone comma is enough and gives a task without
    // actors, while the next row, with nothing there, gives no task.
    QTest::newRow("only commas") << "Go: 3: ,"
                                 << "Go" << 3 << QStringList{};
    QTest::newRow("no actors") << "Go: 3:"
                               << "" << 0 << QStringList{};
    QTest::newRow("no score") << "Go: Me"
                              << "" << 0 << QStringList{};
  }
  void task() {
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(int, score);
    QFETCH(QStringList, actors);
    // The section line comes first so that sections[0] exists even when the task line is skipped.
    // Without it such a row would fail with "journey has no sections".
    const auto r = MP::parse(u"journey\nsection S\n"_s + line);
    const ChatMermaidJourney* j = r.as<ChatMermaidJourney>();
    QVERIFY(j);
    const QList<ChatMermaidJourneyTask>& tasks = j->sections[0].tasks;
    // An empty name marks a skipped line; the row's score and actors are then mere fillers and are
    // not compared.
    if (name.isEmpty()) {
      QVERIFY(tasks.isEmpty());
      return;
    }
    QCOMPARE(tasks, QList<ChatMermaidJourneyTask>({{name, score, actors}}));
  }

  void sections() {
    // The first task stands before any section and so opens one with an empty title. The comment
    // line has the form of a task but must not become one, and "nonsense" is passed over.
    const auto r = MP::parse(u"journey\n"
                             u"Wake up: 3: Me\n"
                             u"title My working day\n"
                             u"section Empty\n"
                             u"section Work\n"
                             u"%% Skipped: 1: Me\n"
                             u"Do work: 1: Me, Cat\n"
                             u"nonsense"_s);
    const ChatMermaidJourney* j = r.as<ChatMermaidJourney>();
    QVERIFY(j);
    QCOMPARE(j->title, u"My working day"_s);
    // The section without tasks keeps its place between the other two.
    const QList<ChatMermaidJourneySection> want = {
        {"", {{"Wake up", 3, {"Me"}}}},
        {"Empty", {}},
        {"Work", {{"Do work", 1, {"Me", "Cat"}}}},
    };
    QCOMPARE(j->sections, want);
  }

  void validity_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("ok");
    QTest::newRow("one empty section") << "section Only" << true;
    QTest::newRow("title only") << "title T" << false;
    // The untitled section is opened by an accepted task only, so two skipped lines leave the
    // journey without sections.
    QTest::newRow("skipped lines only") << "Task: 10: Me\nfoo" << false;
  }
  void validity() {
    QFETCH(QString, body);
    QFETCH(bool, ok);
    const auto r = MP::parse(u"journey\n"_s + body);
    QCOMPARE(r.ok(), ok);
    if (!ok) QCOMPARE(*r.error(), u"journey has no sections"_s);
  }
};

YORB_TEST(MermaidJourneyTest)
#include "MermaidJourneyTest.moc"
