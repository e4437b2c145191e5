/*
 * Turns the text lines of a sequence diagram into a list of participants and a flat list of items.
 * parseSequence trims each line and hands it to statement, which tries the statement forms in a
 * fixed order and passes what it finds to one SequenceBuilder. The builder holds all state kept
 * between lines: the diagram, the id index and the stack of open blocks. The first line that
 * statement refuses ends the parse with its error. Otherwise finish comes last, because it moves
 * the diagram out of the builder.
 */
#include "diagrams/parse/MermaidSequenceDiagram.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidLineScan.h"
#include "diagrams/parse/MermaidParser.h"

#include <QHash>

namespace yorb::diagrams {

using namespace Qt::StringLiterals;
using GroupKind = ChatMermaidSequenceGroupKind;
using Style = ChatMermaidSequenceMessageStyle;

namespace {

struct ParticipantDeclaration {
  QString id;
  QString label;
  bool actor = false;
};

// "\s+as\s+(.+)$" from `from`: the start of the alias, or -1.
qsizetype aliasStart(const MermaidLineScan& scan, qsizetype from) {
  const qsizetype as = scan.skipRequiredSpaces(from);
  if (as < 0 || !scan.at(as, u"as") || !scan.isSpaceAt(as + 2)) return -1;
  return scan.spacedRestPlus(as + 3);
}

// The two declaration forms, tried in order:
//   (participant|actor) blanks "name" [blanks as blanks alias]
//   ^(participant|actor)\s+([^\s]+)(?:\s+as\s+(.+))?$
std::optional<ParticipantDeclaration> matchDeclaration(QStringView line) {
  const bool actor = line.startsWith(u"actor");
  if (!actor && !line.startsWith(u"participant")) return std::nullopt;
  const MermaidLineScan scan(line);
  const qsizetype n = scan.size();
  // 5 and 11 are the lengths of the two keywords; the blanks required after them keep a word such
  // as `actors` from counting as a declaration.
  const qsizetype start = scan.skipRequiredSpaces(actor ? 5 : 11);
  if (start < 0 || start >= n) return std::nullopt;
  if (line[start] == u'"') {
    const qsizetype close = line.indexOf(u'"', start + 1);
    // False both for a missing closing quote and for an empty pair. Those cases, and text after
    // the quote that is no alias, go on to the plain form: `participant "Bob"x` declares the id
    // `"Bob"x`, quotes included.
    if (close > start + 1) {
      const QString name = scan.slice(start + 1, close).toString();
      if (close + 1 == n) return ParticipantDeclaration{name, name, actor};
      // The roles swap between the forms. Here the alias is the id and the quoted name the label,
      // while the plain form puts the id first: `"Web server" as W` and `W as Web server` both
      // give id `W`.
      if (const qsizetype alias = aliasStart(scan, close + 1); alias >= 0)
        return ParticipantDeclaration{MermaidParser::unquote(scan.slice(alias, n)), name, actor};
    }
  }
  const qsizetype idEnd = scan.tokenEnd(start);
  const QString id = scan.slice(start, idEnd).toString();
  if (idEnd == n) return ParticipantDeclaration{id, id, actor};
  const qsizetype alias = aliasStart(scan, idEnd);
  if (alias < 0) return std::nullopt;
  const QString label = MermaidParser::unquote(scan.slice(alias, n));
  return ParticipantDeclaration{id, label.isEmpty() ? id : label, actor};
}

// "^(?:activate|deactivate)\s+(.+)$": the participant, trimmed.
std::optional<QString> matchActivation(QStringView line) {
  qsizetype keyword = line.startsWith(u"activate") ? 8 : line.startsWith(u"deactivate") ? 10 : 0;
  if (keyword == 0) return std::nullopt;
  const MermaidLineScan scan(line);
  if (!scan.isSpaceAt(keyword)) return std::nullopt;
  const qsizetype s = scan.spacedRestPlus(keyword + 1);
  if (s < 0) return std::nullopt;
  return text::trimmed(scan.slice(s, scan.size()));
}

// "^Note\s+(over|left of|right of)\s+([^:]+)\s*:\s*(.+)$" with at least one id and a text.
std::optional<ChatMermaidSequenceNote> matchNote(QStringView line) {
  if (!line.startsWith(u"Note")) return std::nullopt;
  const MermaidLineScan scan(line);
  const qsizetype word = scan.skipRequiredSpaces(4);
  if (word < 0) return std::nullopt;
  ChatMermaidSequenceNote note;
  qsizetype wordEnd = -1;
  if (scan.at(word, u"over")) {
    note.position = ChatMermaidSequenceNotePosition::over;
    wordEnd = word + 4;
  } else if (scan.at(word, u"left of")) {
    note.position = ChatMermaidSequenceNotePosition::leftOf;
    wordEnd = word + 7;
  } else if (scan.at(word, u"right of")) {
    note.position = ChatMermaidSequenceNotePosition::rightOf;
    wordEnd = word + 8;
  } else {
    return std::nullopt;
  }
  const qsizetype ids = scan.skipRequiredSpaces(wordEnd);
  if (ids < 0) return std::nullopt;
  // The first colon ends the ids, so only the text may contain more: `Note over A,B: x: y` has ids
  // `A` and `B` and text `x: y`.
  const qsizetype colon = line.indexOf(u':', ids);
  if (colon < 0) return std::nullopt;
  const qsizetype textStart = scan.spacedRestPlus(colon + 1);
  if (textStart < 0) return std::nullopt;
  for (QStringView part : scan.slice(ids, colon).split(u',')) {
    if (const QStringView id = text::trimmedView(part); !id.isEmpty())
      note.participantIds.append(id.toString());
  }
  note.text = text::trimmed(scan.slice(textStart, scan.size()));
  if (note.participantIds.isEmpty() || note.text.isEmpty()) return std::nullopt;
  return note;
}

// "word" alone or "word rest": the rest trimmed (empty for the word alone), or none.
std::optional<QStringView> keywordRest(QStringView line, QStringView word) {
  // An empty view means the bare word matched, which callers must tell apart from no match. Longer
  // words such as `elsewhere` fail on the blank required below.
  if (line == word) return QStringView();
  if (line.size() > word.size() && line.startsWith(word) && line[word.size()] == u' ')
    return text::trimmedView(line.sliced(word.size() + 1));
  return std::nullopt;
}

// Collects the diagram while lines are read. Participants are only ever appended, so the position
// stored in index_ stays valid and equals the participant's order. openGroups_ must equal the
// number of entries in blocks_ that hold a kind.
class SequenceBuilder {
public:
  QString ensure(const QString& id) {
    if (!index_.contains(id)) add(id, id, false);
    return id;
  }
  // A repeated declaration keeps the first order, replaces the label and never clears the actor
  // flag. After `actor A as Alice`, a plain `participant A` sets the label back to `A` but leaves
  // an actor.
  void declare(const ParticipantDeclaration& d) {
    const auto found = index_.constFind(d.id);
    if (found == index_.cend()) {
      add(d.id, d.label, d.actor);
      return;
    }
    ChatMermaidSequenceParticipant& p = diagram_->participants[*found];
    if (!d.label.isEmpty()) p.label = d.label;
    p.isActor = p.isActor || d.actor;
  }
  void append(ChatMermaidSequenceItem item) { diagram_->items.append(std::move(item)); }

  // Pushed only so that the matching `end` has something to take off; it adds no item and doesn't
  // count as a group.
  void openBox() { blocks_.append(std::nullopt); }
  void openGroup(GroupKind kind, QString label) {
    blocks_.append(kind);
    ++openGroups_;
    append(ChatMermaidSequenceGroup{kind, std::move(label)});
  }
  // Looks at the whole stack, not just its top, so a divider inside a rectangle that itself sits
  // in a group is accepted.
  bool inGroup() const { return openGroups_ > 0; }
  bool close() {
    if (blocks_.isEmpty()) return false;
    // Tests whether the entry holds a kind, not which one, so GroupKind::loop counts although its
    // value is zero.
    if (blocks_.takeLast()) {
      --openGroups_;
      append(ChatMermaidSequenceGroupEnd{});
    }
    return true;
  }

  ChatMermaidParseResult finish() {
    // Only groups must be closed; a box or rectangle still open at the end of the text is
    // accepted.
    if (openGroups_ > 0) return ChatMermaidParseResult::failure(u"sequence group not closed"_s);
    if (diagram_->participants.isEmpty())
      return ChatMermaidParseResult::failure(u"sequence diagram has no participants"_s);
    return ChatMermaidParseResult::success(std::move(diagram_));
  }

private:
  void add(const QString& id, const QString& label, bool actor) {
    // Taken before the append, so it is the index the new participant is about to get.
    const int order = int(diagram_->participants.size());
    index_.insert(id, order);
    diagram_->participants.append({id, label, order, actor});
  }

  std::shared_ptr<ChatMermaidSequenceDiagram> diagram_ =
      std::make_shared<ChatMermaidSequenceDiagram>();
  QHash<QString, int> index_;
  QList<std::optional<GroupKind>> blocks_; // none: a box or rectangle
  int openGroups_ = 0;
};

struct GroupWord {
  QStringView prefix;
  GroupKind kind;
};
// The trailing blank is part of each prefix: `loop->>B: hi` is not a group and can still match as
// a message, while a bare `loop` ends up unsupported.
constexpr GroupWord kGroupWords[] = {
    {u"loop ", GroupKind::loop},         {u"alt ", GroupKind::alt},
    {u"opt ", GroupKind::opt},           {u"par ", GroupKind::par},
    {u"critical ", GroupKind::critical}, {u"break ", GroupKind::breakBlock},
};

// The error of a line, or none when it was taken.
std::optional<QString> statement(SequenceBuilder& b, QStringView line) {
  // Keyword forms come before messages, so they win where both could match: inside a group, `else
  // -> B: hi` is a divider labelled `-> B: hi`, not a message from `else`.
  if (line == u"box" || line.startsWith(u"box ") || line == u"rect" || line.startsWith(u"rect ")) {
    b.openBox();
    return std::nullopt;
  }
  if (line.startsWith(u"create ")) {
    const QStringView rest = text::trimmedView(line.sliced(7));
    if (const auto d = matchDeclaration(rest)) {
      b.declare(*d);
    } else if (!rest.isEmpty()) {
      // Without a declaration keyword only the first word becomes the id. The creation itself
      // leaves no item, just the participant; destroy and the activation lines below work alike.
      b.ensure(leadingWord(rest).toString());
    }
    return std::nullopt;
  }
  if (line.startsWith(u"destroy ")) {
    if (const QStringView rest = text::trimmedView(line.sliced(8)); !rest.isEmpty())
      b.ensure(rest.toString());
    return std::nullopt;
  }
  if (const auto id = matchActivation(line)) {
    b.ensure(*id);
    return std::nullopt;
  }
  if (const auto d = matchDeclaration(line)) {
    b.declare(*d);
    return std::nullopt;
  }
  if (auto note = matchNote(line)) {
    // The ids must be registered before the note is moved from. std::as_const keeps the loop from
    // detaching the list.
    for (const QString& id : std::as_const(note->participantIds))
      b.ensure(id);
    b.append(std::move(*note));
    return std::nullopt;
  }
  for (const GroupWord& g : kGroupWords) {
    if (!line.startsWith(g.prefix)) continue;
    if (const QStringView label = text::trimmedView(line.sliced(g.prefix.size()));
        !label.isEmpty()) {
      b.openGroup(g.kind, label.toString());
      return std::nullopt;
    }
    break;
  }
  for (QStringView word : {u"else", u"and", u"option"}) {
    const auto rest = keywordRest(line, word);
    if (!rest) continue;
    if (!b.inGroup()) return u"sequence divider without active group: "_s + line.toString();
    // A bare divider is labelled with its own keyword.
    b.append(ChatMermaidSequenceDivider{rest->isEmpty() ? word.toString() : rest->toString()});
    return std::nullopt;
  }
  if (line == u"end") {
    if (!b.close()) return u"sequence end without active block"_s;
    return std::nullopt;
  }
  if (line == u"autonumber") return std::nullopt;
  if (const auto m = MermaidParser::matchSequenceMessage(line)) {
    QStringView to = m->to;
    // Drops one activation sign, so `A->>+B: hi` goes to `B`. If nothing is left, the line falls
    // through to the unsupported error.
    if (to.front() == u'+' || to.front() == u'-') to = to.sliced(1);
    if (!to.isEmpty()) {
      const Style style = m->arrow == u"-->>"  ? Style::dashedArrow
                          : m->arrow == u"-->" ? Style::dashedLine
                          : m->arrow == u"->"  ? Style::solidLine
                                               : Style::solidArrow;
      // The sender is registered first, so when both ends are new it gets the lower order.
      const QString from = b.ensure(m->from.toString());
      b.append(
          ChatMermaidSequenceMessage{from, b.ensure(to.toString()), text::trimmed(m->text), style});
      return std::nullopt;
    }
  }
  return u"unsupported sequence statement: "_s + line.toString();
}

} // namespace

std::optional<MermaidParser::SequenceMessageMatch>
MermaidParser::matchSequenceMessage(QStringView line) {
  const MermaidLineScan scan(line);
  const qsizetype n = scan.size();
  // "[^\s]+" from q, as long as "\s*:\s*(.+)$" still follows: at the token's end, or at a ":"
  // inside it.
  auto longestWithTail = [&](qsizetype q, qsizetype end) -> qsizetype {
    // Walking back from the token's end finds the longest receiver: in `A->>B:C: hi` the colon
    // before the blank is the separator, and the receiver is `B:C`.
    for (qsizetype p = end; p > q; --p) {
      if ((p == end || line[p] == u':') && scan.colonRestPlus(p) >= 0) return p;
    }
    return -1;
  };
  const qsizetype e0 = scan.tokenEnd(0);
  if (e0 == 0) return std::nullopt;
  // A receiver that starts inside the first token runs to the same place whatever the sender.
  const qsizetype firstTokenTarget = longestWithTail(0, e0);
  // Longer arrows must precede their own prefixes; with `-->` tried first, `A-->>B: hi` would give
  // the receiver `>B`.
  static constexpr QStringView kArrows[] = {u"-->>", u"->>", u"-->", u"->"};
  // The sender is as short as it can be.
  for (qsizetype p1 = 1; p1 <= e0; ++p1) {
    // Blanks before the arrow are possible only once the sender is the whole first token. Until
    // then the arrow must start right at p1: `A-B->>C: x` fails at 1, matches at 3 and gives the
    // sender `A-B`.
    const qsizetype a = p1 < e0 ? p1 : scan.skipSpaces(e0);
    if (a >= n || line[a] != u'-') continue;
    for (QStringView arrow : kArrows) {
      if (!scan.at(a, arrow)) continue;
      const qsizetype q = scan.skipSpaces(a + arrow.size());
      if (q >= n) continue;
      // A receiver that starts inside the first token shares the precomputed end, which counts
      // only if it leaves at least one character after q.
      const qsizetype p3 = q < e0 ? (firstTokenTarget > q ? firstTokenTarget : -1)
                                  : longestWithTail(q, scan.tokenEnd(q));
      if (p3 < 0) continue;
      return SequenceMessageMatch{line.first(p1), arrow, scan.slice(q, p3),
                                  scan.slice(scan.colonRestPlus(p3), n)};
    }
  }
  return std::nullopt;
}

ChatMermaidParseResult MermaidParser::parseSequence(const QStringList& lines) {
  SequenceBuilder builder;
  // Index 0 is the header.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = text::trimmedView(lines[i]);
    if (line.isEmpty() || isComment(line)) continue;
    if (auto error = statement(builder, line)) return ChatMermaidParseResult::failure(*error);
  }
  return builder.finish();
}

} // namespace yorb::diagrams
