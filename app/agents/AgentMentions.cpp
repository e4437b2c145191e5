/*
 * Converts mentions in an introduction from ids to names, inserts new ones at the caret, and
 * supplies the picker lists, display names and name check around that. mentionsToNames applies
 * replaceMention once per known id and records the pairs that changed the text; insertMentionText
 * uses mentionText for the spacing and returns a pair of the same kind. Replacing and searching
 * share one rule: the token must be followed by a boundary or the end.
 */
#include "agents/AgentMentions.h"

#include "core/i18n/Translations.h"
#include "core/text/CodePoints.h"
#include "core/text/MentionBoundary.h"
#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::agents {

QString mentionText(const QString& name, const QString& before, const QString& after) {
  QString out;
  // An empty `before` gets no space, whereas an empty `after` does, so typing can go on behind the
  // mention: "Ann" in an empty text gives "@Ann ".
  if (!before.isEmpty() && !text::isMentionBoundary(before.back())) out += u' ';
  out += u'@' + text::trimmed(name);
  if (after.isEmpty() || !text::isMentionBoundary(after.front())) out += u' ';
  return out;
}

QString replaceMention(const QString& text, const QString& from, const QString& to) {
  if (from.isEmpty()) return text;
  const QString token = u'@' + from;
  QString out;
  out.reserve(text.size());
  qsizetype at = 0;
  for (;;) {
    const qsizetype j = text.indexOf(token, at);
    if (j < 0) {
      out += QStringView(text).sliced(at);
      return out;
    }
    const qsizetype k = j + token.size();
    if (k == text.size() || text::isMentionBoundary(text[k])) {
      out += QStringView(text).sliced(at, j - at);
      out += u'@' + to;
      // Continues behind the replaced token, in the source text. The inserted name is never
      // scanned, so a name that contains the token cannot cause a loop.
      at = k;
    } else {
      // Copies only up to and including the "@" and searches on from there, because another match
      // may begin inside the rejected token.
      out += QStringView(text).sliced(at, j + 1 - at);
      at = j + 1;
    }
  }
}

bool containsMentionAtBoundary(const QString& text, const QString& name) {
  const QString trimmedName = text::trimmed(name);
  if (text.isEmpty() || trimmedName.isEmpty()) return false;
  const QString token = u'@' + trimmedName;
  for (qsizetype j = text.indexOf(token); j >= 0; j = text.indexOf(token, j + 1)) {
    const qsizetype k = j + token.size();
    if (k == text.size() || text::isMentionBoundary(text[k])) return true;
  }
  return false;
}

MentionsShownByName mentionsToNames(const QString& text, const IdNameMap& names) {
  MentionsShownByName result{{}, text};
  if (text.isEmpty() || names.isEmpty() || !text.contains(u'@')) return result;
  QList<MentionMapping> entries;
  for (const auto& [id, name] : names) {
    MentionMapping entry{text::trimmed(id), text::trimmed(name)};
    if (!entry.id.isEmpty() && !entry.name.isEmpty()) entries << entry;
  }
  // Longest id first, so "@u10" is not read as "@u1" followed by "0".
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const MentionMapping& a, const MentionMapping& b) { return a.id.size() > b.id.size(); });
  // The stable sort keeps ids of equal length in insertion order, so a repeated id is tried with
  // its earlier name first.
  for (const MentionMapping& entry : entries) {
    if (entry.id == entry.name) continue;
    const QString replaced = replaceMention(result.text, entry.id, entry.name);
    // Unchanged text means the id is not mentioned; only pairs that were really used are recorded.
    if (replaced == result.text) continue;
    if (!result.mappings.contains(entry)) result.mappings << entry;
    result.text = replaced;
  }
  return result;
}

std::optional<MentionInsertion> insertMentionText(const QString& text, int selectionStart,
                                                  int selectionEnd, const IdPickTarget& target) {
  const QString id = text::trimmed(target.id);
  QString name = text::trimmed(target.name);
  if (name.isEmpty()) name = id;
  // A blank id ends the insertion even when a name is given, since the mapping needs an id to turn
  // the name back into.
  if (id.isEmpty() || name.isEmpty()) return std::nullopt;
  const int size = int(text.size());
  int start = selectionStart;
  int end = selectionEnd;
  // Brings any selection into range. With 5 characters, (-1, -1) becomes (5, 5) and appends, while
  // (9, 2) is clamped to (5, 2) and then swapped to (2, 5).
  if (start < 0 || end < 0) start = end = size;
  start = qBound(0, start, size);
  end = qBound(0, end, size);
  if (start > end) std::swap(start, end);
  const QString before = text.left(start);
  const QString after = text.mid(end);
  const QString inserted = mentionText(name, before, after);
  return MentionInsertion{before + inserted + after, int(before.size() + inserted.size()),
                          MentionMapping{id, name}};
}

IdPickerEntries idPickerEntries(const QString& query, const QList<contacts::Friend>& friends,
                                const QList<Agent>& agents) {
  const QString q = text::trimmed(query).toLower();
  const auto holds = [&q](const QString& value) { return value.toLower().contains(q); };
  IdPickerEntries out;
  for (const contacts::Friend& f : friends)
    if (q.isEmpty() || holds(f.nickname) || holds(f.username) || holds(f.remarkName) ||
        holds(f.userId))
      out.friends << f;
  QStringList seen;
  for (const Agent& a : agents) {
    const QString id = text::trimmed(a.id);
    // Duplicates are dropped before the query is tested, so the first entry of an id decides: a
    // later one is not listed even if only its name matches.
    if (seen.contains(id)) continue;
    seen << id;
    if (q.isEmpty() || holds(a.agentName) || holds(a.id)) out.agents << a;
  }
  return out;
}

QString friendDisplayName(const contacts::Friend& f) {
  for (const QString* name : {&f.remarkName, &f.nickname, &f.username}) {
    const QString value = text::trimmed(*name);
    if (!value.isEmpty()) return value;
  }
  return {};
}

QString agentDisplayName(const Agent& agent) {
  const QString name = text::trimmed(agent.agentName);
  // Only the name is trimmed; the id is returned as stored.
  return name.isEmpty() ? agent.id : name;
}

std::optional<QString> validateAgentName(const QString& name) {
  const QString value = text::trimmed(name);
  if (value.isEmpty()) return QString(YORB_TR_KEY("ai_agent_name_required"));
  // Measured on the trimmed name: 100 code points pass, 101 do not.
  if (text::codePointCount(value) > kAgentNameMaxCodePoints)
    return QString(YORB_TR_KEY("ai_agent_name_too_long"));
  for (const QChar c : value)
    if (c.unicode() < 32 || c.unicode() == 127)
      return QString(YORB_TR_KEY("ai_agent_name_invalid_control_chars"));
  return std::nullopt;
}

} // namespace yorb::agents
