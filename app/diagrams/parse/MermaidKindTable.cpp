/*
 * Maps a diagram's header line to the parser that reads the diagram, through one constant table.
 * The lookup walks the rows in order and returns the first whose header test holds; the dispatcher
 * then calls that row's parser with either the split lines or the whole text. The flowchart row
 * has no header strings, so the lookup does not return it and its entry has to be taken from the
 * table. Rows have static storage, so pointers and spans to them stay valid while the program
 * runs.
 */
#include "diagrams/parse/MermaidKindTable.h"

#include "diagrams/parse/MermaidBlockDiagram.h"
#include "diagrams/parse/MermaidClassDiagram.h"
#include "diagrams/parse/MermaidErDiagram.h"
#include "diagrams/parse/MermaidFlowchart.h"
#include "diagrams/parse/MermaidGantt.h"
#include "diagrams/parse/MermaidGitGraph.h"
#include "diagrams/parse/MermaidJourney.h"
#include "diagrams/parse/MermaidKanban.h"
#include "diagrams/parse/MermaidMindmap.h"
#include "diagrams/parse/MermaidPacket.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidPie.h"
#include "diagrams/parse/MermaidQuadrant.h"
#include "diagrams/parse/MermaidRadar.h"
#include "diagrams/parse/MermaidRequirement.h"
#include "diagrams/parse/MermaidSankey.h"
#include "diagrams/parse/MermaidSequenceDiagram.h"
#include "diagrams/parse/MermaidStateDiagram.h"
#include "diagrams/parse/MermaidTimeline.h"
#include "diagrams/parse/MermaidTreemap.h"
#include "diagrams/parse/MermaidXyChart.h"

namespace yorb::diagrams {

namespace {

using K = ChatMermaidDiagramKind;
using T = MermaidHeaderTest;

// To add a kind: write its model and parser in Mermaid<Kind>.h/.cpp (namespace MermaidParser),
// include the header above and put the parser into the kind's row.
constexpr MermaidKindEntry kKinds[] = {
    {K::sequence,
     u"sequence",
     {u"sequenceDiagram"},
     T::equal,
     &MermaidParser::parseSequence,
     nullptr},
    {K::state,
     u"state",
     {u"stateDiagram-v2", u"stateDiagram"},
     T::equal,
     &MermaidParser::parseStateDiagram,
     nullptr},
    {K::gantt, u"gantt", {u"gantt"}, T::equal, &MermaidParser::parseGantt, nullptr},
    {K::classDiagram,
     u"class",
     {u"classDiagram"},
     T::equal,
     &MermaidParser::parseClassDiagram,
     nullptr},
    {K::er, u"ER", {u"erDiagram"}, T::equal, &MermaidParser::parseErDiagram, nullptr},
    {K::requirement,
     u"requirement",
     {u"requirementDiagram"},
     T::equal,
     &MermaidParser::parseRequirement,
     nullptr},
    {K::pie, u"pie", {u"pie"}, T::prefix, &MermaidParser::parsePie, nullptr},
    {K::mindmap, u"mindmap", {u"mindmap"}, T::equal, nullptr, &MermaidParser::parseMindmap},
    {K::journey, u"journey", {u"journey"}, T::equal, &MermaidParser::parseJourney, nullptr},
    {K::gitGraph,
     u"git graph",
     {u"gitgraph"},
     T::equalLowerCase,
     &MermaidParser::parseGitGraph,
     nullptr},
    {K::xyChart,
     u"XY chart",
     {u"xychart-beta", u"xychart", u"xychart-beta horizontal", u"xychart horizontal"},
     T::equal,
     &MermaidParser::parseXyChart,
     nullptr},
    {K::timeline, u"timeline", {u"timeline"}, T::equal, &MermaidParser::parseTimeline, nullptr},
    {K::quadrant,
     u"quadrant chart",
     {u"quadrantChart"},
     T::equal,
     &MermaidParser::parseQuadrant,
     nullptr},
    {K::sankey,
     u"sankey",
     {u"sankey-beta", u"sankey"},
     T::equal,
     &MermaidParser::parseSankey,
     nullptr},
    {K::radar, u"radar", {u"radar-beta", u"radar"}, T::equal, &MermaidParser::parseRadar, nullptr},
    {K::kanban, u"kanban", {u"kanban"}, T::equal, &MermaidParser::parseKanban, nullptr},
    {K::treemap,
     u"treemap",
     {u"treemap-beta", u"treemap"},
     T::equal,
     &MermaidParser::parseTreemap,
     nullptr},
    {K::block, u"block", {u"block-beta", u"block"}, T::equal, &MermaidParser::parseBlock, nullptr},
    {K::packet,
     u"packet",
     {u"packet-beta", u"packet"},
     T::equal,
     &MermaidParser::parsePacket,
     nullptr},
    {K::flowchart, u"flowchart", {}, T::statementSearch, &MermaidParser::parseFlowchart, nullptr},
};

} // namespace

// Compares the header with the row's strings in slot order under the row's single test, and the
// first hit decides. A row without strings returns false whatever its test is.
bool MermaidKindEntry::matchesHeader(QStringView header) const {
  QString lower;
  // Lowered once ahead of the loop, and only for the test that needs it. The strings of such a row
  // must be lower-case themselves: "gitGraph" becomes "gitgraph" and then equals the stored form.
  if (test == T::equalLowerCase) lower = header.toString().toLower();
  for (const char16_t* h : headers) {
    // Slots a row leaves out are null, so the first null ends the list; a string placed after one
    // would not be tried.
    if (!h) break;
    const QStringView want(h);
    switch (test) {
    case T::equal:
      if (header == want) return true;
      break;
    case T::prefix:
      // More may follow the word on the same line: "pie title Pets" matches here, where an
      // equality test would turn it down.
      if (header.startsWith(want)) return true;
      break;
    case T::equalLowerCase:
      if (lower == want) return true;
      break;
    case T::statementSearch:
      // This test concerns statements rather than one header line, so it cannot be answered here.
      return false;
    }
  }
  return false;
}

std::span<const MermaidKindEntry> mermaidKindTable() {
  return kKinds;
}

const MermaidKindEntry* mermaidKindForHeader(QStringView header) {
  // The loop variable has to be a reference: &e is then an address inside the table, while a copy
  // would leave the caller with a dangling pointer.
  for (const MermaidKindEntry& e : kKinds) {
    if (e.matchesHeader(header)) return &e;
  }
  return nullptr;
}

ChatMermaidParseResult dispatchMermaidKind(const MermaidKindEntry& entry, const QStringList& lines,
                                           const QString& text) {
  // A caller passes both forms of the input, and the entry decides which is read: a row with a
  // text parser ignores `lines`, one with a line parser ignores `text`.
  if (entry.parseText) return entry.parseText(text);
  if (entry.parseLines) return entry.parseLines(lines);
  // Reached when both parser pointers are null; a row named "radar" would then give "mermaid radar
  // diagrams are not supported yet".
  const QString error =
      QStringLiteral("mermaid %1 diagrams are not supported yet").arg(QStringView(entry.name));
  MermaidParser::log(error);
  return ChatMermaidParseResult::failure(error);
}

} // namespace yorb::diagrams
