/*
 * Checks media URLs, names the extension of their cached copies and settles which address a player
 * opens. Tailnet https URLs go through one process-wide rewriter, which has to be set before they
 * are asked for; other URLs pass through unchanged. A cached path, when there is one, replaces the
 * network URL altogether.
 */
#include "media/MediaUrls.h"

#include "core/net/TailnetHttpOverrides.h"

#include <QFileInfo>

namespace yorb::chat {

std::optional<QUrl> parseHttpUrl(const QString& text) {
  const QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return std::nullopt;
  return url;
}

QString mediaCacheExtension(const QUrl& url) {
  const QString path = url.path(QUrl::FullyDecoded);
  const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = segment.lastIndexOf(u'.');
  if (dot >= 0) {
    QString ext;
    for (const QChar c : QStringView(segment).mid(dot + 1)) {
      if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        ext += c;
    }
    // "clip.MP-4" gives "mp4", as the sign is skipped; "clip.jpeg2000x" has nine characters after
    // the dot and falls back to "mp4".
    if (!ext.isEmpty() && ext.size() <= 8) return ext.toLower();
  }
  return QStringLiteral("mp4");
}

bool isTailnetHttpsUrl(const QUrl& url) {
  if (url.scheme().toLower() != u"https") return false;
  const QString host = url.host();
  return !host.isEmpty() && core::TailnetHttpOverrides::isTailnetHost(host);
}

namespace {

TailnetMediaRewriter& tailnetRewriter() {
  static TailnetMediaRewriter rewriter;
  return rewriter;
}

} // namespace

void setTailnetMediaRewriter(TailnetMediaRewriter rewriter) {
  tailnetRewriter() = std::move(rewriter);
}

core::Task<core::Outcome<QUrl>> rewriteTailnetMediaUrl(QUrl url) {
  if (!isTailnetHttpsUrl(url)) co_return core::Outcome<QUrl>::success(std::move(url));
  // A copy held by the coroutine, so installing another rewriter while this task waits does not
  // destroy the one at work.
  const TailnetMediaRewriter rewriter = tailnetRewriter();
  if (!rewriter)
    co_return core::Outcome<QUrl>::failure(QStringLiteral("no tailnet media proxy is available"));
  core::Task<core::Outcome<QUrl>> rewritten = rewriter(std::move(url));
  co_return co_await rewritten;
}

MediaSource videoSourceFor(const QUrl& url, const QString& cachedPath) {
  if (!cachedPath.isEmpty())
    return {QUrl::fromLocalFile(QFileInfo(cachedPath).absoluteFilePath()), true};
  return {url, false};
}

} // namespace yorb::chat
