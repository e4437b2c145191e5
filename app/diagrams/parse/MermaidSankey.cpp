/*
 * Builds a weighted flow graph from comma-separated rows. parseSankey cuts each line with
 * splitSankeyRow and registers the two node names before adding the link that uses them. Rows it
 * can't use are skipped, so the parse fails only when no link remains.
 */
#include "diagrams/parse/MermaidSankey.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidChartNumbers.h"
#include "diagrams/parse/MermaidParser.h"

#include <QHash>

#include <memory>

namespace yorb::diagrams::MermaidParser {

using namespace Qt::StringLiterals;

QStringList splitSankeyRow(QStringView line) {
  QStringList fields;
  QString field;
  bool inQuotes = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (inQuotes) {
      // Inside quotes a comma is plain text and a doubled quote stands for one: `"a ""b""",c,2`
      // gives `a "b"`, `c` and `2`.
      if (c != u'"') {
        field += c;
      } else if (i + 1 < line.size() && line[i + 1] == u'"') {
        field += c;
        ++i;
      } else {
        inQuotes = false;
      }
    } else if (c == u'"') {
      inQuotes = true;
    } else if (c == u',') {
      fields.append(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.append(field);
  return fields;
}

ChatMermaidParseResult parseSankey(const QStringList& lines) {
  auto chart = std::make_shared<ChatMermaidSankey>();
  QHash<QString, int> known;
  auto node = [&](const QString& name) {
    if (known.contains(name)) return;
    known.insert(name, int(chart->nodes.size()));
    chart->nodes.append({name, int(chart->nodes.size())});
  };
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (isComment(line)) continue;
    const QStringList fields = splitSankeyRow(line);
    if (fields.size() < 3) continue;
    const QString source = text::trimmed(fields[0]);
    const QString target = text::trimmed(fields[1]);
    const auto value = MermaidChartNumbers::readNumber(fields[2]);
    // The negated comparison also rejects NaN. This check comes before node(), so a skipped row
    // leaves no node without a link.
    if (source.isEmpty() || target.isEmpty() || !value || !(*value > 0)) continue;
    node(source);
    node(target);
    chart->links.append({source, target, *value});
  }
  if (chart->links.isEmpty()) return ChatMermaidParseResult::failure(u"sankey has no links"_s);
  return ChatMermaidParseResult::success(std::move(chart));
}

} // namespace yorb::diagrams::MermaidParser
