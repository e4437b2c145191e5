/*
 * Turns the lines of a timeline into sections of periods with their events. A single pass fills a
 * local section list, where a line starting with a colon adds to the latest period. Sections left
 * without periods are dropped afterwards, and a timeline with none at all is a failure.
 */
#include "diagrams/parse/MermaidTimeline.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"

#include <memory>

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;

namespace {

// "a : b : c" as its non-empty pieces, trimmed.
void appendEvents(QStringList& events, QStringView text) {
  for (QStringView piece : text.split(u':')) {
    const QStringView e = text::trimmedView(piece);
    if (!e.isEmpty()) events.append(e.toString());
  }
}

} // namespace

ChatMermaidParseResult parseTimeline(const QStringList& lines) {
  auto chart = std::make_shared<ChatMermaidTimeline>();
  QList<ChatMermaidTimelineSection> sections;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (isComment(line)) continue;
    if (line.startsWith(u"title ")) {
      chart->title = text::trimmed(line.sliced(6));
    } else if (line.startsWith(u"section ")) {
      sections.append({text::trimmed(line.sliced(8)), {}});
    } else if (line.startsWith(u':')) {
      // An event line needs a period to hang on. Before the first period, or right after a
      // "section" line, there is none and the line is dropped.
      if (sections.isEmpty() || sections.last().periods.isEmpty()) continue;
      appendEvents(sections.last().periods.last().events, line.sliced(1));
    } else {
      const qsizetype colon = line.indexOf(u':');
      const QString label = text::trimmed(colon < 0 ? line : line.first(colon));
      if (label.isEmpty()) continue;
      ChatMermaidTimelinePeriod period{label, {}};
      // "2004 : A : B" gives the label "2004" and the events "A" and "B".
      if (colon >= 0) appendEvents(period.events, line.sliced(colon + 1));
      if (sections.isEmpty()) sections.append({QString(), {}});
      sections.last().periods.append(std::move(period));
    }
  }
  for (ChatMermaidTimelineSection& s : sections) {
    if (!s.periods.isEmpty()) chart->sections.append(std::move(s));
  }
  if (chart->sections.isEmpty())
    return ChatMermaidParseResult::failure(u"timeline has no periods"_s);
  return ChatMermaidParseResult::success(std::move(chart));
}

} // namespace yorb::diagrams::MermaidParser
