#pragma once

// The small URL helpers the media players, viewers and caches share.

#include <QString>
#include <QUrl>

#include <optional>

namespace yorb::chat {

// The text parsed leniently as a URL, when its scheme is http or https (any letter case);
// none for anything else (relative, another scheme, empty).
std::optional<QUrl> parseHttpUrl(const QString& text);

// The extension a media file of the URL is cached under: the letters and digits after the last
// dot of the path's last segment, lower-cased, when there are 1 to 8 of them; "mp4" otherwise.
QString mediaCacheExtension(const QUrl& url);

// An https URL whose host is a tailnet address: the media that must go through the local proxy.
bool isTailnetHttpsUrl(const QUrl& url);

// Where a player takes its media from: a cached local file, or the network URL as it is (no
// extra request headers).
struct MediaSource {
  QUrl url;
  bool isLocalFile = false;
  bool operator==(const MediaSource&) const = default;
};
MediaSource videoSourceFor(const QUrl& url, const QString& cachedPath = {});

} // namespace yorb::chat
