#pragma once

// Mention tokens in message texts: "@" followed by decimal digits, with no ASCII letter, digit or
// "_" right before the "@" or right after the digits. Also the rules of mentions typed in the
// composer: where a typed "@" + name counts, what the active "@" is, how a mention is inserted and
// how recorded mentions become "@" + member id for sending. Offsets are UTF-16 positions.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace yorb::chat {

// The ids of the tokens in order of appearance, each once.
QStringList mentionTokenIds(const QString& text);

// Shows each token whose id has a display name (other than the id) as "@" + that name; a name the
// sender typed right after the token (one of the id's candidate names, the longest first,
// followed by the end of a name) is taken up so it shows once. Unknown ids stay as typed.
QString replaceMentionTokens(const QString& text,
                             const std::function<QStringList(const QString& id)>& candidateNamesOf,
                             const std::function<QString(const QString& id)>& displayNameOf);

// The id and the name of the mention of everyone.
inline constexpr char16_t kMentionAllId[] = u"__mention_all__";
inline constexpr char16_t kMentionAllName[] = u"\u6240\u6709\u4eba";

// A mention the user made in the draft (both trimmed, never empty), or one about to be inserted.
struct MentionEntry {
  QString id;
  QString name;
  bool operator==(const MentionEntry&) const = default;
};
using MentionTarget = MentionEntry;

// A group member as the mention rules see it: its trimmed id and display name.
struct MentionMember {
  QString id;
  QString name;
};

// "@" + name (both trimmed) occurs in the trimmed text followed by its end or a boundary.
bool containsMention(const QString& text, const QString& name);
// The position of the "@" that starts the mention being typed before the caret, or -1: the last
// "@" before it, not right after a letter, digit, "+", "-", "." or "_", with no space or line
// break between it and the caret.
qsizetype activeMentionAnchor(const QString& text, qsizetype caret);
// Whether the mention of everyone is offered for the lower-cased query in a group of that size.
bool mentionAllOffered(const QString& lowerQuery, qint64 groupSize);

// The text with the selection [start, end) replaced by "@" + name, spaced from its neighbours
// unless a boundary character already stands there, and the caret after it.
struct MentionInsertion {
  QString text;
  int caret = 0;
};
MentionInsertion insertMentionAt(const QString& text, int start, int end, const QString& name);

// Each recorded "@" + name (longest names first; everyone stays as typed) as "@" + id.
QString encodeMentionEntries(const QString& text, const QList<MentionEntry>& entries);
// The ids the text mentions, each once: the recorded entries' first, in entry order, then the
// members whose display name is mentioned and shared by no other member, in member order.
QStringList mentionedIdsIn(const QString& text, const QList<MentionEntry>& entries,
                           const QList<MentionMember>& members);
// The agent a message addresses: the one mentioned id when it is an agent member of the group
// and an agent the user knows; else empty.
QString mentionedAgentTarget(const QStringList& mentionedIds, const QSet<QString>& agentMemberIds,
                             const QSet<QString>& knownAgentIds);

} // namespace yorb::chat
