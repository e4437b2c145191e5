#pragma once

// Fixtures of the flowchart layout tests: the text styles of the flowchart view, in the fixed
// test font, and flowcharts parsed from text or generated at random.

#include "diagrams/paint/ChatMermaidFlowLayout.h"
#include "diagrams/parse/MermaidParser.h"

#include <QRandomGenerator>

#include <memory>

namespace yorb::diagrams::testing {

inline DiagramTextStyle nodeLabelStyle() {
  DiagramTextStyle s;
  s.families = {QStringLiteral("DejaVu Sans")};
  s.fontSize = 11;
  s.weight = 600;
  s.lineHeight = 1.2;
  return s;
}

inline DiagramTextStyle edgeLabelStyle() {
  DiagramTextStyle s;
  s.families = {QStringLiteral("DejaVu Sans")};
  s.fontSize = 12;
  s.weight = 600;
  return s;
}

inline std::shared_ptr<const ChatMermaidFlowchart> flowchartOf(const QString& text) {
  const ChatMermaidParseResult r = MermaidParser::parse(text);
  return std::static_pointer_cast<const ChatMermaidFlowchart>(r.diagram());
}

inline bool sameRect(const QRectF& a, const QRectF& b) {
  return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

inline bool sameBoxes(const ChatMermaidBoxMap& a, const ChatMermaidBoxMap& b) {
  if (a.ids() != b.ids()) return false;
  for (int i = 0; i < a.size(); ++i)
    if (!sameRect(a.boxAt(i), b.boxAt(i))) return false;
  return true;
}

// A flowchart of `n` nodes (mixed shapes and label lengths), about 5/3 n edges (mostly forward,
// a few back edges, labels on some) and n/10 subgraphs nested up to three deep.
inline QString generatedFlowchart(int n, const QString& direction, quint32 seed) {
  QRandomGenerator random(seed);
  static const char* shapes[] = {"[%1]",   "(%1)",   "{%1}",   "([%1])",
                                 "[(%1)]", "((%1))", "{{%1}}", "[[%1]]"};
  static const char* words[] = {"Load",   "Check input",
                                "Retry",  "Store the result",
                                "Notify", "Validate the signed request body",
                                "Done",   "Fetch"};
  QString s = QStringLiteral("flowchart ") + direction + u'\n';
  const int groups = std::max(1, n / 10);
  const int perGroup = std::max(1, n / groups);
  int node = 0;
  for (int g = 0; g < groups && node < n; ++g) {
    // Every third group opens two nested subgraphs inside it.
    const int depth = g % 3 == 0 ? 3 : 1;
    for (int d = 0; d < depth; ++d)
      s += QStringLiteral("subgraph g%1_%2 [Group %1.%2]\n").arg(g).arg(d);
    for (int k = 0; k < perGroup && node < n; ++k, ++node) {
      const QString label =
          QString::fromLatin1(words[random.bounded(8)]) + u' ' + QString::number(node);
      s += QStringLiteral("n%1").arg(node) +
           QString::fromLatin1(shapes[random.bounded(8)]).arg(label) + u'\n';
      if (depth == 3 && k == perGroup / 3) s += QStringLiteral("end\n");
      if (depth == 3 && k == 2 * perGroup / 3) s += QStringLiteral("end\n");
    }
    s += QStringLiteral("end\n");
  }
  for (; node < n; ++node)
    s += QStringLiteral("n%1\n").arg(node);
  const int edges = n * 5 / 3;
  for (int e = 0; e < edges; ++e) {
    const int a = int(random.bounded(n));
    int b = a + 1 + int(random.bounded(12));
    if (e % 17 == 0) b = a - 1 - int(random.bounded(8)); // a back edge
    b = std::clamp(b, 0, n - 1);
    s += QStringLiteral("n%1 ").arg(a) +
         (e % 5 == 0 ? QStringLiteral("-->|yes| ") : QStringLiteral("--> ")) +
         QStringLiteral("n%1\n").arg(b);
  }
  return s;
}

} // namespace yorb::diagrams::testing
