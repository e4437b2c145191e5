/*
 * Fills a quadrant chart by testing each line against the fixed prefixes first and the caption and
 * point patterns after them. A later title, axis or caption replaces an earlier one, while points
 * collect in text order. Lines that match nothing are skipped.
 */
#include "diagrams/parse/MermaidQuadrant.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidChartNumbers.h"
#include "diagrams/parse/MermaidChartPatterns.h"
#include "diagrams/parse/MermaidParser.h"

#include <memory>

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;

namespace {

// Clamps a coordinate into the unit range: "1.7" becomes 1.
double unitValue(QStringView number) {
  // The point pattern admits only numbers that read; a value past the double range is at an end.
  const double v =
      MermaidChartNumbers::readNumber(number).value_or(number.startsWith(u'-') ? 0 : 1);
  return qBound(0.0, v, 1.0);
}

} // namespace

// Splits at the first arrow only, so "a --> b --> c" gives "a" and "b --> c".
std::pair<QString, QString> parseQuadrantAxis(QStringView text) {
  const qsizetype arrow = text.indexOf(u"-->");
  if (arrow < 0) return {unquote(text), QString()};
  return {unquote(text.first(arrow)), unquote(text.sliced(arrow + 3))};
}

ChatMermaidParseResult parseQuadrant(const QStringList& lines) {
  namespace P = MermaidChartPatterns;
  auto chart = std::make_shared<ChatMermaidQuadrantChart>();
  // Indexed by caption number minus one, so matchQuadrantCaption must yield only 1 to 4. The
  // pointers lead into the chart object itself.
  QString* const quadrants[] = {&chart->quadrant1, &chart->quadrant2, &chart->quadrant3,
                                &chart->quadrant4};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (isComment(line)) continue;
    if (line.startsWith(u"title ")) {
      chart->title = text::trimmed(line.sliced(6));
    } else if (line.startsWith(u"x-axis ")) {
      std::tie(chart->xAxisLow, chart->xAxisHigh) = parseQuadrantAxis(line.sliced(7));
    } else if (line.startsWith(u"y-axis ")) {
      std::tie(chart->yAxisLow, chart->yAxisHigh) = parseQuadrantAxis(line.sliced(7));
    } else if (const auto caption = P::matchQuadrantCaption(line)) {
      *quadrants[caption->quadrant - 1] = unquote(caption->caption);
    } else if (const auto point = P::matchQuadrantPoint(line)) {
      chart->points.append({unquote(point->label), unitValue(point->x), unitValue(point->y),
                            int(chart->points.size())});
    }
  }
  // A caption that is empty after unquoting counts as none, and a title or axis texts alone do not
  // make a chart.
  const bool noCaption = chart->quadrant1.isEmpty() && chart->quadrant2.isEmpty() &&
                         chart->quadrant3.isEmpty() && chart->quadrant4.isEmpty();
  if (chart->points.isEmpty() && noCaption)
    return ChatMermaidParseResult::failure(u"quadrant chart has no points or quadrant labels"_s);
  return ChatMermaidParseResult::success(std::move(chart));
}

} // namespace yorb::diagrams::MermaidParser
