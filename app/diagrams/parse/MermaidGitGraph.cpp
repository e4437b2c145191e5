/*
 * Reads a git graph line by line into a list of branches and a list of events, commits and merges
 * alike. parseGitGraph passes each trimmed line to a GitGraphBuilder, which remembers the current
 * branch and puts new events on it, so the order of the lines decides where a commit lands.
 * Exceeding a limit on branches or events ends the parse, while a line of an unknown kind is
 * passed over.
 */
#include "diagrams/parse/MermaidGitGraph.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidParser.h"
#include "diagrams/parse/MermaidTextCursor.h"

#include <QSet>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;

namespace {

// The text of the first capture group, or none when the pattern does not match.
std::optional<QString> firstGroup(const text::EcmaRegex& re, QStringView line) {
  const auto m = re.match(line);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1);
}

std::optional<QString> tagOf(QStringView line) {
  static const text::EcmaRegex tag(u"tag:\\s*\"([^\"]+)\"");
  return firstGroup(tag, line);
}

class GitGraphBuilder {
public:
  // "main" exists from the start and is thus the first branch, even if no line names it.
  GitGraphBuilder() { mention(u"main"_s); }

  std::optional<QString> line(QStringView t);
  ChatMermaidParseResult finish();

private:
  std::optional<QString> mention(const QString& branch);
  std::optional<QString> append(ChatMermaidGitEvent event);
  // The number grows only when an id is generated: a plain commit, one with the id "x" and a merge
  // get c0, x and c1.
  QString automaticId() { return u"c"_s + QString::number(counter_++); }

  std::shared_ptr<ChatMermaidGitGraph> graph_ = std::make_shared<ChatMermaidGitGraph>();
  // The same names as graph_->branches, as a set for lookup; the list keeps the order of first
  // mention.
  QSet<QString> known_;
  QString current_ = u"main"_s;
  qsizetype counter_ = 0;
};

// Adds a branch on its first mention. A known name returns before the limit is tested, so it
// causes no error even when the table is full.
std::optional<QString> GitGraphBuilder::mention(const QString& branch) {
  if (known_.contains(branch)) return std::nullopt;
  if (known_.size() >= MermaidParser::kMaxGitBranches) {
    MermaidParser::log(u"Git graph: more than "_s +
                       QString::number(MermaidParser::kMaxGitBranches) + u" branches"_s);
    return u"git graph has too many branches"_s;
  }
  known_.insert(branch);
  graph_->branches.append(branch);
  return std::nullopt;
}

std::optional<QString> GitGraphBuilder::append(ChatMermaidGitEvent event) {
  // Tested before the append, so the list never grows past the limit.
  if (graph_->events.size() >= MermaidParser::kMaxGitEvents) {
    MermaidParser::log(u"Git graph: more than "_s + QString::number(MermaidParser::kMaxGitEvents) +
                       u" commits"_s);
    return u"git graph has too many commits"_s;
  }
  graph_->events.append(std::move(event));
  return std::nullopt;
}

std::optional<QString> GitGraphBuilder::line(QStringView t) {
  // No blank is required after the word, since a bare "commit" is a full statement.
  if (t.startsWith(u"commit")) {
    static const text::EcmaRegex id(u"id:\\s*\"([^\"]+)\"");
    const auto written = firstGroup(id, t);
    return append({written ? *written : automaticId(), current_, tagOf(t), std::nullopt});
  }
  if (t.startsWith(u"branch "))
    return mention(leadingWord(text::trimmedView(t.sliced(7))).toString());
  if (t.startsWith(u"checkout ")) {
    current_ = text::trimmed(t.sliced(9));
    // A checkout of a name not seen before also creates that branch.
    return mention(current_);
  }
  if (t.startsWith(u"merge ")) {
    const QString merged = leadingWord(text::trimmedView(t.sliced(6))).toString();
    // A merge is an event on the current branch, with the merged branch in the last field, which
    // is none for a commit.
    return append({automaticId(), current_, tagOf(t), merged});
  }
  return std::nullopt;
}

// Moves the graph out, so the builder cannot be used afterwards.
ChatMermaidParseResult GitGraphBuilder::finish() {
  if (graph_->events.isEmpty())
    return ChatMermaidParseResult::failure(u"git graph has no commits"_s);
  return ChatMermaidParseResult::success(std::move(graph_));
}

} // namespace

ChatMermaidParseResult MermaidParser::parseGitGraph(const QStringList& lines) {
  GitGraphBuilder builder;
  // The header at index 0 is skipped without a check.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView t = text::trimmedView(lines[i]);
    if (t.isEmpty() || isComment(t)) continue;
    if (auto error = builder.line(t)) return ChatMermaidParseResult::failure(*error);
  }
  return builder.finish();
}

} // namespace yorb::diagrams
