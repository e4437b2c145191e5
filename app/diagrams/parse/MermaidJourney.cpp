/*
 * Turns the lines of a user journey into a title and a list of sections in one forward pass, where
 * each task joins the section opened last. Lines that match none of the known forms are skipped,
 * so the one failure is a journey that ends without a section.
 */
#include "diagrams/parse/MermaidJourney.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidChartPatterns.h"
#include "diagrams/parse/MermaidParser.h"

#include <memory>

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;

ChatMermaidParseResult parseJourney(const QStringList& lines) {
  auto chart = std::make_shared<ChatMermaidJourney>();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (isComment(line)) continue;
    if (line.startsWith(u"title ")) {
      chart->title = text::trimmed(line.sliced(6));
      continue;
    }
    if (line.startsWith(u"section ")) {
      chart->sections.append({text::trimmed(line.sliced(8)), {}});
      continue;
    }
    const auto m = MermaidChartPatterns::matchJourneyTask(line);
    if (!m) continue;
    // The digit is clamped into the model's range, so a 9 is stored as 5.
    ChatMermaidJourneyTask task{text::trimmed(m->name), qBound(1, m->digit, 5), {}};
    for (QStringView piece : m->actors.split(u',')) {
      const QStringView actor = text::trimmedView(piece);
      if (!actor.isEmpty()) task.actors.append(actor.toString());
    }
    // A task ahead of the first section line gets a section with an empty name, which also keeps
    // last() valid below.
    if (chart->sections.isEmpty()) chart->sections.append({QString(), {}});
    chart->sections.last().tasks.append(std::move(task));
  }
  if (chart->sections.isEmpty())
    return ChatMermaidParseResult::failure(u"journey has no sections"_s);
  return ChatMermaidParseResult::success(std::move(chart));
}

} // namespace yorb::diagrams::MermaidParser
