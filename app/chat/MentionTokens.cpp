/*
 * Finds, inserts and translates mentions, which appear in two forms: "@" with a display name, as
 * typed, and "@" with digits, an id token. Two functions serve the caret while a name is being
 * typed, others work out which ids a text mentions. encodeMentionEntries writes ids in place of
 * names, and replaceMentionTokens turns digit tokens back into names. Nothing is kept between
 * calls, and positions are UTF-16 units.
 */
#include "chat/MentionTokens.h"

#include "core/text/MentionBoundary.h"
#include "core/text/TextTrim.h"

#include <QHash>

#include <algorithm>

namespace yorb::chat {

namespace {

// ASCII only, so a Chinese character right before or after a token does not hide it, while a Latin
// letter does.
bool isWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
         u == u'_';
}

bool isDigit(QChar c) {
  return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isNameEnd(QChar c) {
  switch (c.unicode()) {
  case u' ':
  case u'\t':
  case u'\n':
  case u'\r':
  case u'\u3000':
  case u'!':
  case u',':
  case u'.':
  case u':':
  case u';':
  case u'?':
  case u'\u3001':
  case u'\u3002':
  case u'\uFF01':
  case u'\uFF0C':
  case u'\uFF1A':
  case u'\uFF1B':
  case u'\uFF1F':
    return true;
  default:
    return false;
  }
}

struct Token {
  qsizetype start = 0; // the "@"
  qsizetype end = 0;   // past the digits
  QString id;
};

// Passes tokens to fn from left to right until fn returns false. In "a@1 @23 @4b" the first fails
// on the "a" before it and the last on the "b" after its digits, so just "@23" is passed, with
// start 4 and end 7.
template <class Fn> void forEachToken(const QString& text, Fn&& fn) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (text.at(i) != u'@' || (i > 0 && isWordChar(text.at(i - 1)))) {
      ++i;
      continue;
    }
    qsizetype e = i + 1;
    while (e < n && isDigit(text.at(e)))
      ++e;
    if (e == i + 1 || (e < n && isWordChar(text.at(e)))) {
      ++i;
      continue;
    }
    if (!fn(Token{i, e, text.mid(i + 1, e - i - 1)})) return;
    i = e;
  }
}

QStringList sortedCandidates(const QStringList& names) {
  QStringList out;
  for (const QString& raw : names) {
    const QString name = text::trimmed(raw);
    if (!name.isEmpty() && !out.contains(name)) out << name;
  }
  // Longest first, so "Ann Lee" is tried before "Ann" and the whole typed name is taken.
  std::stable_sort(out.begin(), out.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
  return out;
}

// Where the typed name after a token ends, or `from` when none follows.
qsizetype skipTypedName(const QString& text, qsizetype from, const QStringList& candidates) {
  qsizetype p = from;
  while (p < text.size() && (text.at(p) == u' ' || text.at(p) == u'\t' || text.at(p) == u'\u3000'))
    ++p;
  for (const QString& name : candidates) {
    if (!QStringView(text).sliced(p).startsWith(name)) continue;
    const qsizetype e = p + name.size();
    if (e == text.size() || isNameEnd(text.at(e))) return e;
  }
  // Returns from, not p, so the blanks skipped above stay in the text when no name follows.
  return from;
}

// Characters that keep an "@" from starting a mention when they stand right before it.
bool joinsMention(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
         u == u'+' || u == u'-' || u == u'.' || u == u'_';
}

bool endsMentionAt(const QString& text, qsizetype e) {
  return e >= text.size() || text::isMentionBoundary(text.at(e));
}

} // namespace

bool containsMention(const QString& rawText, const QString& rawName) {
  const QString text = text::trimmed(rawText);
  const QString name = text::trimmed(rawName);
  if (text.isEmpty() || name.isEmpty()) return false;
  const QString needle = u'@' + name;
  qsizetype from = 0;
  while (true) {
    const qsizetype hit = text.indexOf(needle, from);
    if (hit < 0) return false;
    const qsizetype e = hit + needle.size();
    if (endsMentionAt(text, e)) return true;
    // The name ran on into other text, so the search resumes behind this hit: a later, properly
    // ended mention still counts.
    from = e;
  }
}

qsizetype activeMentionAnchor(const QString& text, qsizetype caret) {
  // A caret of 0 must leave here, since lastIndexOf takes a start of -1 as the last character and
  // would search the whole text.
  if (caret <= 0 || caret > text.size()) return -1;
  const qsizetype at = text.lastIndexOf(u'@', caret - 1);
  if (at < 0) return -1;
  // In "me@ho" the "e" before the sign rules out a mention, so typing a mail address yields no
  // anchor.
  if (at > 0 && joinsMention(text.at(at - 1))) return -1;
  for (qsizetype i = at + 1; i < caret; ++i)
    if (text.at(i) == u' ' || text.at(i) == u'\n') return -1;
  return at;
}

bool mentionAllOffered(const QString& lowerQuery, qint64 groupSize) {
  if (groupSize < 3) return false;
  // The query may match anywhere in a name: "l" is enough for "all". The comparison is
  // case-sensitive, hence the lower-case query.
  return lowerQuery.isEmpty() || QStringView(kMentionAllName).contains(lowerQuery) ||
         QStringView(u"all").contains(lowerQuery);
}

MentionInsertion insertMentionAt(const QString& text, int start, int end, const QString& name) {
  const int length = int(text.size());
  start = std::clamp(start, 0, length);
  // Uses the limited start as its lower bound, so a reversed range collapses: 5..2 becomes 5..5
  // and replaces nothing.
  end = std::clamp(end, start, length);
  const QStringView head = QStringView(text).first(start);
  const QStringView tail = QStringView(text).sliced(end);
  QString insert = u'@' + name;
  if (!head.isEmpty() && !text::isMentionBoundary(head.back())) insert.prepend(u' ');
  // At the end of the text a blank is always added, so typing continues behind the mention: "Ann"
  // put into an empty text gives "@Ann " with the caret at 5.
  if (tail.isEmpty() || !text::isMentionBoundary(tail.front())) insert.append(u' ');
  MentionInsertion out;
  out.text = head.toString() + insert + tail.toString();
  out.caret = start + int(insert.size());
  return out;
}

QString encodeMentionEntries(const QString& text, const QList<MentionEntry>& entries) {
  if (entries.isEmpty() || !text.contains(u'@')) return text;
  QList<MentionEntry> sorted = entries;
  // Longest name first; otherwise "Ann" would claim the start of "@Ann Lee" and leave "Lee" behind
  // an id that belongs to someone else.
  std::stable_sort(sorted.begin(), sorted.end(), [](const MentionEntry& a, const MentionEntry& b) {
    return a.name.size() > b.name.size();
  });
  QString current = text;
  for (const MentionEntry& entry : sorted) {
    if (entry.id == QStringView(kMentionAllId) || entry.name.isEmpty()) continue;
    const QString needle = u'@' + entry.name;
    QString out;
    qsizetype pos = 0;
    while (true) {
      const qsizetype hit = current.indexOf(needle, pos);
      if (hit < 0) {
        out += QStringView(current).sliced(pos);
        break;
      }
      const qsizetype e = hit + needle.size();
      if (!endsMentionAt(current, e)) {
        // Not a properly ended mention: copy through the "@" and scan on from the next unit, so
        // the characters after it are still searched.
        out += QStringView(current).sliced(pos, hit + 1 - pos);
        pos = hit + 1;
        continue;
      }
      out += QStringView(current).sliced(pos, hit - pos);
      out += u'@' + entry.id;
      pos = e;
    }
    current = out;
  }
  return current;
}

QStringList mentionedIdsIn(const QString& text, const QList<MentionEntry>& entries,
                           const QList<MentionMember>& members) {
  QStringList ids;
  QSet<QString> excluded;
  for (const MentionEntry& entry : entries) {
    if (entry.id.isEmpty() || !containsMention(text, entry.name)) continue;
    if (entry.id == QStringView(kMentionAllId)) {
      // Remembered so that a member who bears the same name is not added by the member pass below.
      excluded.insert(entry.name);
      continue;
    }
    if (!ids.contains(entry.id)) ids << entry.id;
  }
  // A name two members share says nothing about which one is meant.
  QStringList names;
  QHash<QString, QString> idByName;
  QSet<QString> ambiguous;
  for (const MentionMember& member : members) {
    const QString id = text::trimmed(member.id);
    const QString name = text::trimmed(member.name);
    if (id.isEmpty() || name.isEmpty()) continue;
    const auto it = idByName.constFind(name);
    if (it == idByName.constEnd()) {
      idByName.insert(name, id);
      names << name;
    } else if (*it != id) {
      // The same id listed twice under one name is no conflict; a second, different id is. This
      // affects names matched from the member list, as an entry above brings its own id.
      ambiguous.insert(name);
    }
  }
  for (const QString& name : names) {
    if (ambiguous.contains(name) || excluded.contains(name) || !containsMention(text, name))
      continue;
    const QString id = idByName.value(name);
    if (!ids.contains(id)) ids << id;
  }
  return ids;
}

QString mentionedAgentTarget(const QStringList& mentionedIds, const QSet<QString>& agentMemberIds,
                             const QSet<QString>& knownAgentIds) {
  // Two different mentions give no target, even if one of them is an agent; the single id must
  // also be in both sets.
  if (mentionedIds.size() != 1) return {};
  const QString id = text::trimmed(mentionedIds.front());
  if (id.isEmpty() || !agentMemberIds.contains(id) || !knownAgentIds.contains(id)) return {};
  return id;
}

QStringList mentionTokenIds(const QString& text) {
  QStringList ids;
  if (!text.contains(u'@')) return ids;
  forEachToken(text, [&](const Token& t) {
    // Ids keep the order of first appearance: "@7 @3 @7" gives 7, 3.
    if (!ids.contains(t.id)) ids << t.id;
    return true;
  });
  return ids;
}

QString replaceMentionTokens(const QString& text,
                             const std::function<QStringList(const QString& id)>& candidateNamesOf,
                             const std::function<QString(const QString& id)>& displayNameOf) {
  if (!text.contains(u'@')) return text;
  QString out;
  qsizetype written = 0;
  bool replaced = false;
  forEachToken(text, [&](const Token& t) {
    // A token inside a name already taken up stays as it is.
    if (t.start < written) return true;
    const QString name = text::trimmed(displayNameOf ? displayNameOf(t.id) : QString());
    // Without a name, or with one equal to the id, the token stays; written does not move, so a
    // later copy carries it along.
    if (name.isEmpty() || name == t.id) return true;
    out += QStringView(text).sliced(written, t.start - written);
    out += u'@' + name;
    const QStringList candidates =
        sortedCandidates(candidateNamesOf ? candidateNamesOf(t.id) : QStringList());
    // Takes up a name typed behind the token so it does not appear twice. With display name
    // "Annie" and candidate "Ann", "@12 Ann, hi" skips to 7 and becomes "@Annie, hi".
    written = skipTypedName(text, t.end, candidates);
    replaced = true;
    return true;
  });
  if (!replaced) return text;
  out += QStringView(text).sliced(written);
  return out;
}

} // namespace yorb::chat
