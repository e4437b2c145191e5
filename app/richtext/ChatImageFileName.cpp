/*
 * Derives a file name from a URL by cutting out the last path segment, decoding it and then
 * replacing unwanted characters, in that order, so that a character hidden behind an escape is
 * filtered too.
 */
#include "richtext/ChatImageFileName.h"

#include <QByteArray>

#include <algorithm>

namespace yorb::richtext {

namespace {

// Strict percent-decoding: a "%" not followed by two hex digits, or bytes that are not UTF-8,
// fail.
bool decodeComponent(const QString& text, QString* out) {
  const QByteArray raw = text.toUtf8();
  QByteArray bytes;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      bytes += raw[i];
      continue;
    }
    // Both digits must exist: in "a%4" the "%" is at 1 and 1 + 2 reaches the size 3, so decoding
    // fails.
    if (i + 2 >= raw.size()) return false;
    const QByteArray hex = raw.mid(i + 1, 2);
    bool ok = false;
    const int value = hex.size() == 2 ? hex.toInt(&ok, 16) : 0;
    if (!ok) return false;
    bytes += char(value);
    i += 2;
  }
  const QString decoded = QString::fromUtf8(bytes);
  // fromUtf8 puts the replacement character where bytes are invalid, so finding one the input
  // lacked means failure.
  if (decoded.contains(QChar::ReplacementCharacter) && !text.contains(QChar::ReplacementCharacter))
    return false;
  *out = decoded;
  return true;
}

} // namespace

QString chatImageFileName(const QUrl& url, qint64 nowMs) {
  // Kept encoded so that "%2F" does not split the path: "/a%2Fb.png" gives "a_b.png".
  const QString path = url.path(QUrl::FullyEncoded);
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString segment = slash < 0 ? path : path.mid(slash + 1);
  QString decoded;
  if (!decodeComponent(segment, &decoded)) decoded = segment;
  QString name;
  name.reserve(decoded.size());
  for (const QChar c : decoded) {
    const char16_t u = c.unicode();
    const bool plain = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                       (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-';
    name += plain ? c : QChar(u'_');
  }
  // Dots alone ("." or "..") would name a folder, not a file.
  const bool dotsOnly = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; });
  // all_of is also true for an empty name, as from a path ending in "/".
  if (dotsOnly) return QStringLiteral("chat_image_%1.png").arg(nowMs);
  if (name.contains(u'.')) return name;
  return name + QStringLiteral(".png");
}

} // namespace yorb::richtext
