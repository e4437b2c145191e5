#include "diagrams/parse/MermaidStateDiagram.h"

#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidLineScan.h"
#include "diagrams/parse/MermaidParser.h"

#include <QHash>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;
using Kind = ChatMermaidStateNodeKind;

namespace {

const QString kStartId = u"__state_start__"_s;
const QString kEndId = u"__state_end__"_s;

// Lines that carry nothing for a flat diagram: layout hints, notes on one line, styling, the
// concurrency separator and composite state braces.
bool isSkipped(QStringView line) {
  const QString head = line.first(qMin<qsizetype>(line.size(), 12)).toString().toLower();
  for (QStringView prefix : {u"direction ", u"note ", u"classdef ", u"class ", u"style "}) {
    if (head.startsWith(prefix)) return true;
  }
  return line == u"--" || line.contains(u'{') || line.contains(u'}');
}

struct Declaration {
  QString id;
  QString label;
};

std::optional<Declaration> matchDeclaration(QStringView line) {
  static const text::EcmaRegex quoted(
      u"^state\\s+(?:\"([^\"]+)\"|'([^']+)')\\s+as\\s+([A-Za-z0-9_.-]+)\\s*$");
  static const text::EcmaRegex stereotype(
      u"^state\\s+([A-Za-z0-9_.-]+)\\s+<<(?:fork|join|choice)>>\\s*$");
  static const text::EcmaRegex plain(u"^state\\s+([A-Za-z0-9_.-]+)\\s*$");
  if (!line.startsWith(u"state")) return std::nullopt;
  // Groups are cut from the line itself, which keeps any lone surrogate as written.
  auto group = [&](const QRegularExpressionMatch& m, int n) {
    return line.sliced(m.capturedStart(n), m.capturedLength(n)).toString();
  };
  if (const auto m = quoted.match(line); m.hasMatch()) {
    const int labelGroup = m.capturedStart(1) >= 0 ? 1 : 2;
    return Declaration{group(m, 3), group(m, labelGroup)};
  }
  for (const text::EcmaRegex* re : {&stereotype, &plain}) {
    if (const auto m = re->match(line); m.hasMatch()) {
      const QString id = group(m, 1);
      return Declaration{id, id};
    }
  }
  return std::nullopt;
}

class StateBuilder {
public:
  void declare(const Declaration& d) {
    State& s = ensure(d.id, Kind::regular, d.label);
    s.label = d.label;
  }
  // A transition end: "[*]" is the start state on the left and the end state on the right.
  QString endpoint(QStringView text, bool source) {
    if (text == u"[*]") {
      ensure(source ? kStartId : kEndId, source ? Kind::start : Kind::end, QString());
      return source ? kStartId : kEndId;
    }
    const QString id = text.toString();
    ensure(id, Kind::regular, id);
    return id;
  }
  void transition(QString from, QString to, std::optional<QString> label) {
    diagram_->transitions.append({std::move(from), std::move(to), std::move(label)});
  }
  ChatMermaidParseResult finish() {
    if (diagram_->states.isEmpty())
      return ChatMermaidParseResult::failure(u"state diagram has no states"_s);
    return ChatMermaidParseResult::success(std::move(diagram_));
  }

private:
  using State = ChatMermaidStateNode;
  State& ensure(const QString& id, Kind kind, const QString& newLabel) {
    const auto found = index_.constFind(id);
    if (found != index_.cend()) {
      State& s = diagram_->states[*found];
      if (kind != Kind::regular) s.kind = kind;
      return s;
    }
    const int order = int(diagram_->states.size());
    index_.insert(id, order);
    diagram_->states.append({id, newLabel, kind, order});
    return diagram_->states.last();
  }

  std::shared_ptr<ChatMermaidStateDiagram> diagram_ = std::make_shared<ChatMermaidStateDiagram>();
  QHash<QString, int> index_;
};

} // namespace

std::optional<MermaidParser::StateTransitionMatch>
MermaidParser::matchStateTransition(QStringView line) {
  const MermaidLineScan scan(line);
  const qsizetype n = scan.size();
  // "(?:\s*:\s*(.*))?$" at p: whether it holds, and the label group.
  struct Tail {
    bool ok = false;
    std::optional<QStringView> label;
  };
  auto tail = [&](qsizetype p) -> Tail {
    const qsizetype c = scan.skipSpaces(p);
    if (c < n && line[c] == u':') {
      if (const qsizetype s = scan.spacedRestStar(c + 1); s >= 0) return {true, scan.slice(s, n)};
    }
    return {p == n, std::nullopt};
  };
  // "[^\s]+" from q followed by the tail, the group as long as possible: the tail holds at the
  // token's end, or at a ":" inside it (a non-blank cannot start "\s*:" otherwise).
  auto longestWithTail = [&](qsizetype q, qsizetype end) -> qsizetype {
    for (qsizetype p = end; p > q; --p) {
      if ((p == end || line[p] == u':') && tail(p).ok) return p;
    }
    return -1;
  };
  const qsizetype e0 = scan.tokenEnd(0);
  if (e0 == 0) return std::nullopt;
  // Every source that ends inside the first token leaves a target in that same token, and the
  // target always runs as far as it can: one search serves them all.
  const qsizetype firstTokenTarget = longestWithTail(0, e0);

  auto withSource = [&](qsizetype p1) -> std::optional<StateTransitionMatch> {
    const qsizetype a = scan.skipSpaces(p1);
    if (!scan.at(a, u"-->")) return std::nullopt;
    const qsizetype q = scan.skipSpaces(a + 3);
    if (q >= n) return std::nullopt;
    if (scan.at(q, u"[*]")) {
      if (const Tail t = tail(q + 3); t.ok)
        return StateTransitionMatch{line.first(p1), scan.slice(q, q + 3), t.label};
    }
    const qsizetype p2 = q < e0 ? (firstTokenTarget > q ? firstTokenTarget : -1)
                                : longestWithTail(q, scan.tokenEnd(q));
    if (p2 < 0) return std::nullopt;
    return StateTransitionMatch{line.first(p1), scan.slice(q, p2), tail(p2).label};
  };

  if (scan.at(0, u"[*]")) {
    if (auto m = withSource(3)) return m;
  }
  for (qsizetype p1 = e0; p1 > 0; --p1) {
    // Inside the token the arrow must follow at once.
    if (p1 < e0 && !scan.at(p1, u"-->")) continue;
    if (auto m = withSource(p1)) return m;
  }
  return std::nullopt;
}

ChatMermaidParseResult MermaidParser::parseStateDiagram(const QStringList& lines) {
  StateBuilder builder;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (line.isEmpty() || isComment(line) || isSkipped(line)) continue;
    if (const auto d = matchDeclaration(line)) {
      builder.declare(*d);
      continue;
    }
    if (const auto m = matchStateTransition(line)) {
      const QString from = builder.endpoint(m->from, true);
      const QString to = builder.endpoint(m->to, false);
      std::optional<QString> label;
      if (m->label) {
        if (const QStringView t = text::trimmedView(*m->label); !t.isEmpty()) label = t.toString();
      }
      builder.transition(from, to, std::move(label));
      continue;
    }
    return ChatMermaidParseResult::failure(u"unsupported state statement: "_s + line.toString());
  }
  return builder.finish();
}

} // namespace yorb::diagrams
