/*
 * Builds a pie chart from its lines, one slice for each quoted label followed by a colon and a
 * number. A title may stand in the header, and a later "title " line replaces it. Lines that fit
 * nothing are skipped without an error; only a chart left without slices fails.
 */
#include "diagrams/parse/MermaidPie.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidChartNumbers.h"
#include "diagrams/parse/MermaidParser.h"

#include <memory>

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;

ChatMermaidParseResult parsePie(const QStringList& lines) {
  // Anchored, with no two quantifiers competing for the same characters: linear.
  static const text::EcmaRegex slice(u"^\"([^\"]+)\"\\s*:\\s*([0-9]+(?:\\.[0-9]+)?)\\s*$");

  auto chart = std::make_shared<ChatMermaidPieChart>();
  const QStringView header = text::trimmedView(lines.value(0));
  // A title right after "pie" is taken whole; otherwise the first "title " anywhere in the header
  // counts, as in "pie showData title Pets".
  if (header.startsWith(u"pie title ")) {
    chart->title = text::trimmed(header.sliced(10));
  } else if (const qsizetype at = header.indexOf(u"title "); at >= 0) {
    chart->title = text::trimmed(header.sliced(at + 6));
  }

  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (isComment(line)) continue;
    if (line.startsWith(u"title ")) {
      chart->title = text::trimmed(line.sliced(6));
      continue;
    }
    if (line == u"showData") continue;
    const QRegularExpressionMatch m = slice.match(line);
    if (!m.hasMatch()) continue;
    // Only a value too large for a double fails to read here.
    const std::optional<double> value = MermaidChartNumbers::readNumber(m.capturedView(2));
    // A slice of 0 is dropped here. The order comes from the list size, so dropped lines leave no
    // gap in it.
    if (!value || !(*value > 0)) continue;
    chart->slices.append({m.captured(1), *value, int(chart->slices.size())});
  }

  if (chart->slices.isEmpty()) return ChatMermaidParseResult::failure(u"pie chart has no slices"_s);
  return ChatMermaidParseResult::success(std::move(chart));
}

} // namespace yorb::diagrams::MermaidParser
