#pragma once

// The texts and the arithmetic of the chat's media players: time labels, the speed cycle, the
// progress bar's fractions and thumb, and the name a saved video gets.

#include <QString>
#include <QUrl>

#include <optional>

namespace yorb::chat {

// The video player's time: "mm:ss" below an hour, "hh:mm:ss" from one hour on (hours at least
// two digits). Negative times read as 0.
QString videoTimeText(qint64 ms);
// The audio row's time: minutes unpadded (past 59 too) and two-digit seconds, "75:03".
QString audioTimeText(qint64 ms);

// The playback speeds, cycled in this order.
inline constexpr double kVideoSpeeds[] = {0.5, 1.0, 1.5, 2.0};
// The speed after `speed` in the cycle; after 2.0, or after a speed not in the list, 0.5.
double nextVideoSpeed(double speed);
// "1x", "2x", "0.5x", "1.5x".
QString videoSpeedLabel(double speed);

// The video progress bar: a track of `width` and a thumb of diameter `thumb`.
namespace video_progress {
// The fraction a pointer at `x` stands for: x / width limited to 0..1, 0 without a width.
double fractionAt(double x, double width);
// Where a seek to fraction `f` of a duration goes; none when the duration is not positive.
std::optional<qint64> seekTarget(qint64 durationMs, double f);
// The played part: position / duration limited to 0..1 (0 without a duration), or the fraction
// being dragged while there is one.
double played(qint64 positionMs, qint64 durationMs, std::optional<double> dragFraction);
// The buffered part: the buffered end / duration limited to 0..1, 0 without either.
double buffered(std::optional<qint64> bufferedEndMs, qint64 durationMs);
// The thumb's left edge: centred on the played point, kept inside 0 .. width - thumb.
double thumbLeft(double played, double width, double thumb);
} // namespace video_progress

// The percent-decoded text, or the text itself when it is empty or does not decode (to UTF-8).
QString decodeUrlComponentOrKeep(const QString& text);
// The file name a saved video gets: the URL's last path segment, percent-decoded, every
// character but A-Z, a-z, 0-9, ".", "_" and "-" replaced by "_", ".mp4" added when it has no dot;
// "yorb_video_<nowMs>.mp4" when nothing (or only dots) remains.
QString videoFileNameFor(const QUrl& url, qint64 nowMs);
QString videoFileNameFor(const QUrl& url);

} // namespace yorb::chat
