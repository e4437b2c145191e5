#include "chat/MentionTokens.h"

#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::chat {

namespace {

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
  return from;
}

} // namespace

QStringList mentionTokenIds(const QString& text) {
  QStringList ids;
  if (!text.contains(u'@')) return ids;
  forEachToken(text, [&](const Token& t) {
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
    if (name.isEmpty() || name == t.id) return true;
    out += QStringView(text).sliced(written, t.start - written);
    out += u'@' + name;
    const QStringList candidates =
        sortedCandidates(candidateNamesOf ? candidateNamesOf(t.id) : QStringList());
    written = skipTypedName(text, t.end, candidates);
    replaced = true;
    return true;
  });
  if (!replaced) return text;
  out += QStringView(text).sliced(written);
  return out;
}

} // namespace yorb::chat
