#pragma once

// The small URL helpers the media players, viewers and caches share.

#include "core/async/Outcome.h"
#include "core/async/Task.h"

#include <QString>
#include <QUrl>

#include <functional>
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

// The address a player opens for `url`: the local proxy's URL for a tailnet https URL (the
// platform player does not trust the tailnet's certificates), `url` itself otherwise. The proxy
// lives with the chat screen, which installs the rewriter; without one a tailnet URL fails.
core::Task<core::Outcome<QUrl>> rewriteTailnetMediaUrl(QUrl url);
using TailnetMediaRewriter = std::function<core::Task<core::Outcome<QUrl>>(QUrl url)>;
void setTailnetMediaRewriter(TailnetMediaRewriter rewriter);

// Where a player takes its media from: a cached local file, or the network URL as it is (no
// extra request headers).
struct MediaSource {
  QUrl url;
  bool isLocalFile = false;
  bool operator==(const MediaSource&) const = default;
};
MediaSource videoSourceFor(const QUrl& url, const QString& cachedPath = {});

} // namespace yorb::chat
