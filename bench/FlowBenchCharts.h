/*
 * Builds the chart model directly, without parsing any Mermaid text. Nodes are made first, because
 * edges and subgraphs take their ids from chart.nodes. The seed is fixed, so the same n gives the
 * same chart in each run.
 */
#pragma once

// The generated flowcharts the flowchart benchmarks share.

#include "diagrams/parse/MermaidFlowchart.h"

#include <algorithm>

namespace yorb::diagrams::bench {

// n nodes, 5n/3 edges (a chain plus forward jumps, every tenth jump backwards, every fifth edge
// labelled) and n/10 subgraphs nested three deep (30, 20 and 10 nodes).
inline ChatMermaidFlowchart benchChart(int n) {
  ChatMermaidFlowchart chart;
  chart.direction = ChatMermaidFlowDirection::topDown;
  static const char* words[] = {"Load",   "Check input",
                                "Retry",  "Store the result",
                                "Notify", "Validate the signed request body of the upload",
                                "Done"};
  for (int i = 0; i < n; ++i) {
    ChatMermaidFlowNode node;
    node.id = QStringLiteral("n%1").arg(i);
    node.label = QString::fromLatin1(words[i % 7]) + u' ' + QString::number(i);
    node.shape = ChatMermaidNodeShape(i % 8);
    chart.nodes.push_back(node);
  }
  quint32 seed = 12345;
  const auto next = [&seed](int bound) {
    // Unsigned arithmetic wraps by design; the low 8 bits are dropped because they repeat after
    // short periods.
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % quint32(bound));
  };
  const int edges = n * 5 / 3;
  for (int e = 0; e < edges; ++e) {
    ChatMermaidFlowEdge edge;
    const int a = e < n - 1 ? e : next(n);
    // The first n - 1 edges form the chain; later ones jump 2 to 15 nodes ahead, or 1 to 10 back.
    int b = e < n - 1 ? a + 1 : a + 2 + next(14);
    if (e >= n - 1 && e % 10 == 0) b = a - 1 - next(10);
    edge.from = chart.nodes[a].id;
    // Jumps past either end land on the first or last node.
    edge.to = chart.nodes[std::clamp(b, 0, n - 1)].id;
    if (e % 5 == 0) edge.label = QStringLiteral("yes");
    chart.edges.push_back(edge);
  }
  const int groups = n / 10;
  for (int g = 0; g < groups; ++g) {
    // Groups come in threes with the same first node: g = 3, 4, 5 all start at node 30. With n =
    // 40, group 3 is cut to nodes 30 to 39.
    const int outer = (g / 3) * 30;
    const int size = 30 - 10 * (g % 3);
    ChatMermaidSubgraph sg;
    sg.id = QStringLiteral("g%1").arg(g);
    sg.title = QStringLiteral("Group %1").arg(g);
    sg.order = g;
    sg.depth = g % 3;
    for (int i = outer; i < outer + size && i < n; ++i)
      sg.nodeIds << chart.nodes[i].id;
    chart.subgraphs.push_back(sg);
  }
  return chart;
}

} // namespace yorb::diagrams::bench
