/*
 * Reads entity-relationship lines into entities, numbered by first mention, and the labelled
 * relationships between them. A line is tried as a relationship, then as an entity that opens a
 * brace body, then as a lone name; body lines are passed over until "}". The builder drops
 * repeated names, and both ends of a relationship are registered before it is stored, so it never
 * refers to an unlisted entity.
 */
#include "diagrams/parse/MermaidErDiagram.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidLineScan.h"
#include "diagrams/parse/MermaidParser.h"

#include <QSet>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;
using Cardinality = ChatMermaidErCardinality;

namespace {

// The three meanings tested here have two spellings, mirrored for the left and right side: "A
// }o--|| B : has" reads as zeroOrMore for A and exactlyOne for B. The pattern also lets through a
// lone "|" or "oo", which end up in the last line.
Cardinality cardinality(QStringView marker) {
  if (marker == u"o|" || marker == u"|o") return Cardinality::zeroOrOne;
  if (marker == u"}|" || marker == u"|{") return Cardinality::oneOrMore;
  if (marker == u"}o" || marker == u"o{") return Cardinality::zeroOrMore;
  return Cardinality::exactlyOne; // "||", and markers that mean nothing else
}

// Needs a group that took part in the match; the groups asked for here are not optional in their
// patterns.
QStringView group(QStringView line, const QRegularExpressionMatch& m, int n) {
  return line.sliced(m.capturedStart(n), m.capturedLength(n));
}

class ErBuilder {
public:
  void ensure(QStringView name) {
    const QString key = name.toString();
    if (known_.contains(key)) return;
    known_.insert(key);
    // Taking the size before the append makes the order equal to the entity's index in the list.
    diagram_->entities.append({key, int(diagram_->entities.size())});
  }
  void relate(ChatMermaidErRelationship r) { diagram_->relationships.append(std::move(r)); }
  ChatMermaidParseResult finish() {
    if (diagram_->entities.isEmpty())
      return ChatMermaidParseResult::failure(u"er diagram has no entities"_s);
    return ChatMermaidParseResult::success(std::move(diagram_));
  }

private:
  std::shared_ptr<ChatMermaidErDiagram> diagram_ = std::make_shared<ChatMermaidErDiagram>();
  QSet<QString> known_;
};

} // namespace

ChatMermaidParseResult MermaidParser::parseErDiagram(const QStringList& lines) {
  // "^([A-Za-z0-9_-]+)\s+([|o}]{1,2})(?:--|\.\.)([|o{]{1,2})\s+([A-Za-z0-9_-]+)\s*:\s*(.+)$" up to
  // the fourth group; MermaidLineScan reads the label tail, which a backtracking matcher takes
  // quadratically on a long hostile line.
  static const text::EcmaRegex relationship(
      u"^([A-Za-z0-9_-]+)\\s+([|o}]{1,2})(?:--|\\.\\.)([|o{]{1,2})\\s+([A-Za-z0-9_-]+)");
  static const text::EcmaRegex entityWithBody(u"^([A-Za-z0-9_-]+)\\s*\\{$");
  static const text::EcmaRegex bareEntity(u"^[A-Za-z0-9_-]+$");
  ErBuilder builder;
  bool inBody = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (line.isEmpty() || isComment(line)) continue;
    if (line == u"}") {
      inBody = false;
      continue;
    }
    if (inBody) continue;
    if (const auto m = relationship.match(line); m.hasMatch()) {
      const MermaidLineScan scan(line);
      // Without a label the line falls through to the entity patterns, which refuse it, so it adds
      // no entities either.
      if (const qsizetype label = scan.colonRestPlus(m.capturedEnd(0)); label >= 0) {
        builder.ensure(group(line, m, 1));
        builder.ensure(group(line, m, 4));
        builder.relate({group(line, m, 1).toString(), group(line, m, 4).toString(),
                        cardinality(group(line, m, 2)), cardinality(group(line, m, 3)),
                        text::trimmed(scan.slice(label, scan.size()))});
        continue;
      }
    }
    if (const auto m = entityWithBody.match(line); m.hasMatch()) {
      builder.ensure(group(line, m, 1));
      inBody = true;
      continue;
    }
    if (bareEntity.test(line)) builder.ensure(line);
  }
  return builder.finish();
}

} // namespace yorb::diagrams
