/*
 * Turns playback numbers into the texts and positions the controls show, and a URL into a file
 * name, with functions that keep no state. Labels work in whole seconds, while the progress bar
 * works in fractions from 0 to 1: what fractionAt gives fits both seekTarget and the drag fraction
 * of played, whose result in turn places the thumb. Times and fractions out of range are clamped
 * rather than refused. File names are split from the path first, then decoded, then filtered, in
 * that order.
 */
#include "media/MediaPlaybackText.h"

#include <QDateTime>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace yorb::chat {

namespace {

QString twoDigits(qint64 n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool allowedInFileName(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') ||
         c == U'.' || c == U'_' || c == U'-';
}

} // namespace

QString videoTimeText(qint64 ms) {
  // The division drops the part second, so the label does not run ahead of playback: 59999 ms
  // reads "00:59".
  const qint64 total = std::max<qint64>(0, ms) / 1000;
  const qint64 hours = total / 3600;
  const qint64 minutes = (total % 3600) / 60;
  const qint64 seconds = total % 60;
  if (hours > 0) return twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(seconds);
  return twoDigits(minutes) + u':' + twoDigits(seconds);
}

QString audioTimeText(qint64 ms) {
  const qint64 total = std::max<qint64>(0, ms) / 1000;
  return QString::number(total / 60) + u':' + twoDigits(total % 60);
}

double nextVideoSpeed(double speed) {
  const auto* end = std::end(kVideoSpeeds);
  // Exact comparison works because all four speeds have exact binary values; 1.25 is not found and
  // leads back to 0.5.
  const auto* at = std::find(std::begin(kVideoSpeeds), end, speed);
  if (at == end || at + 1 == end) return kVideoSpeeds[0];
  return *(at + 1);
}

QString videoSpeedLabel(double speed) {
  if (speed == std::floor(speed)) return QString::number(qint64(speed)) + u'x';
  return QString::number(speed) + u'x';
}

namespace video_progress {

double fractionAt(double x, double width) {
  // Negated so that a NaN width gives 0 as well.
  if (!(width > 0)) return 0;
  return std::clamp(x / width, 0.0, 1.0);
}

std::optional<qint64> seekTarget(qint64 durationMs, double f) {
  if (durationMs <= 0) return std::nullopt;
  return qint64(std::llround(double(durationMs) * std::clamp(f, 0.0, 1.0)));
}

double played(qint64 positionMs, qint64 durationMs, std::optional<double> dragFraction) {
  if (dragFraction) return std::clamp(*dragFraction, 0.0, 1.0);
  if (durationMs < 1) return 0;
  return std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
}

double buffered(std::optional<qint64> bufferedEndMs, qint64 durationMs) {
  if (durationMs <= 0 || !bufferedEndMs) return 0;
  return std::clamp(double(*bufferedEndMs) / double(durationMs), 0.0, 1.0);
}

double thumbLeft(double played, double width, double thumb) {
  // std::clamp requires low <= high, which a track narrower than the thumb would break.
  if (width < thumb) return 0;
  return std::clamp(played * width - thumb / 2, 0.0, width - thumb);
}

} // namespace video_progress

QString decodeUrlComponentOrKeep(const QString& text) {
  if (text.isEmpty()) return text;
  const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
  // Stateless makes a sequence cut off at the end an error instead of bytes held for a next call,
  // so "a%C3" comes back unchanged. The conversion to QString runs the decoder, so hasError() has
  // to be asked after it.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(bytes);
  if (utf8.hasError()) return text;
  return decoded;
}

QString videoFileNameFor(const QUrl& url, qint64 nowMs) {
  // Kept encoded until the last segment is cut out, so an escaped slash does not split it: "a%2Fb"
  // decodes to "a/b" and ends as "a_b.mp4".
  const QString path = url.path(QUrl::FullyEncoded);
  const QString segment = decodeUrlComponentOrKeep(path.mid(path.lastIndexOf(u'/') + 1));
  QString name;
  // Whole code points, so a character outside the basic plane becomes one "_" and not two.
  for (const char32_t c : segment.toUcs4())
    name += allowedInFileName(c) ? QChar(char16_t(c)) : QChar(u'_');
  // Nothing, "." or "..": a name of its own, so the file stays inside its folder.
  const bool onlyDots = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; });
  // all_of also holds for an empty name, which covers a path ending in "/".
  if (onlyDots) return QStringLiteral("yorb_video_%1.mp4").arg(nowMs);
  if (name.contains(u'.')) return name;
  return name + QStringLiteral(".mp4");
}

QString videoFileNameFor(const QUrl& url) {
  return videoFileNameFor(url, QDateTime::currentMSecsSinceEpoch());
}

} // namespace yorb::chat
