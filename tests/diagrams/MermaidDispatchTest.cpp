/*
 * Sends one accepted and one refused text per diagram kind through the common entry point, to show
 * that the header selects the right parser. The table carries the kind, both texts and the exact
 * error message, and a single slot checks both outcomes for each row. A new kind therefore needs
 * one more row.
 */
#include "TestRegistry.h"

#include "diagrams/parse/MermaidParser.h"

#include <QtTest/QtTest>

using namespace yorb::diagrams;
using K = ChatMermaidDiagramKind;

// Every kind end to end through parse(): the header reaches its parser and the parser's own
// result comes back, a model of that kind or that kind's error text without a model.
class MermaidDispatchTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void everyKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("valid");
    QTest::addColumn<QString>("invalid");
    QTest::addColumn<QString>("error");
    // Converts the kind to int, which Qt Test can store without a declared meta type, and keeps
    // the rows short.
    auto row = [](const char* name, K kind, const char* valid, const char* invalid,
                  const char* error) {
      QTest::newRow(name) << int(kind) << QString::fromUtf8(valid) << QString::fromUtf8(invalid)
                          << QString::fromUtf8(error);
    };
    // The refused texts still begin with a header of their kind, so the error comes from that
    // kind's parser and not from a failed lookup.
    row("sequence", K::sequence, "sequenceDiagram\nA->>B: hi", "sequenceDiagram\nA->>B",
        "unsupported sequence statement: A->>B");
    // Several rows use two spellings of the header, here with and without "-v2", which covers both
    // with one row.
    row("state", K::state, "stateDiagram-v2\n[*] --> Idle", "stateDiagram\nA : x",
        "unsupported state statement: A : x");
    row("gantt", K::gantt, "gantt\nsection S\nT :a, 2024-01-01, 1d", "gantt\ntitle T",
        "gantt has no sections");
    row("class", K::classDiagram, "classDiagram\nclass Box", "classDiagram\n%% none",
        "class diagram has no classes");
    row("er", K::er, "erDiagram\nA ||--o{ B : has", "erDiagram\n%% none",
        "er diagram has no entities");
    // A relation alone is not enough: it names a and b, but neither is declared.
    row("requirement", K::requirement, "requirementDiagram\nrequirement r {\nid: 1\n}",
        "requirementDiagram\na - satisfies -> b",
        "requirement diagram has no requirements or elements");
    // A slice of value 0 does not count, which leaves the chart empty.
    row("pie", K::pie, "pie title Pets\n\"Dogs\" : 3", "pie\n\"Dogs\" : 0",
        "pie chart has no slices");
    row("mindmap", K::mindmap, "mindmap\n  root((R))", "mindmap\n%% none", "mindmap has no nodes");
    row("journey", K::journey, "journey\nsection S\nRun: 5: Me", "journey\ntitle T",
        "journey has no sections");
    // The upper-case header still reaches the git graph parser, as its own error text shows.
    row("git graph", K::gitGraph, "gitGraph\ncommit", "GITGRAPH\n%% none",
        "git graph has no commits");
    row("xy chart", K::xyChart, "xychart-beta\nbar [1, 2]", "xychart\ntitle T",
        "xychart: no data found");
    row("timeline", K::timeline, "timeline\n2004 : Facebook", "timeline\n%% none",
        "timeline has no periods");
    row("quadrant", K::quadrant, "quadrantChart\nA: [0.3, 0.6]", "quadrantChart\ntitle T",
        "quadrant chart has no points or quadrant labels");
    // The line of column names is not taken as a link.
    row("sankey", K::sankey, "sankey-beta\nA,B,5", "sankey\nsource,target,value",
        "sankey has no links");
    row("radar", K::radar, "radar-beta\naxis A, B, C\ncurve c{1, 2, 3}", "radar\naxis A, B",
        "radar requires at least 3 axes and 1 curve");
    row("kanban", K::kanban, "kanban\nTodo\n  task", "kanban\n%% none", "kanban has no columns");
    row("treemap", K::treemap, "treemap-beta\n\"A\": 3", "treemap\n\"A\": 0",
        "treemap has no positive values");
    row("block", K::block, "block-beta\na b", "block\n%% none", "block has no blocks");
    // A field of width 0 adds nothing to the packet.
    row("packet", K::packet, "packet-beta\n0-15: Port", "packet\n+0: x", "packet has no fields");
    // A comment may stand before the header, and "graph" is accepted as well as "flowchart". A
    // classDef line alone declares no node.
    row("flowchart", K::flowchart, "%% c\nflowchart LR\nA --> B", "graph TD\nclassDef a fill:red",
        "mermaid flowchart has no nodes");
  }
  void everyKind() {
    QFETCH(int, kind);
    QFETCH(QString, valid);
    QFETCH(QString, invalid);
    QFETCH(QString, error);
    const ChatMermaidParseResult good = MermaidParser::parse(valid);
    // Has to come before the diagram is used below, since a refused text has no model to ask for
    // its kind.
    QVERIFY2(good.ok(), qPrintable(good.error().value_or(QString())));
    QVERIFY(!good.error());
    QCOMPARE(int(good.diagram()->kind()), kind);

    const ChatMermaidParseResult bad = MermaidParser::parse(invalid);
    // A refused text must leave no partly built model behind; the message alone is not enough.
    QVERIFY(!bad.diagram());
    QCOMPARE(bad.error().value_or(QString()), error);
  }
};

YORB_TEST(MermaidDispatchTest)
#include "MermaidDispatchTest.moc"
