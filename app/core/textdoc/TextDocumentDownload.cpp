/*
 * Downloads one text document as a coroutine. The link is checked and the query added before
 * anything is sent, then a GET runs on a shared network manager while a progress handler watches
 * its size. Once the reply ends, a fixed order of tests turns it into either the body or one
 * failure text.
 */
#include "core/textdoc/TextDocumentDownload.h"

#include "core/async/Awaiters.h"
#include "core/net/AllowedLinkUri.h"
#include "core/net/TailnetHttpOverrides.h"
#include "core/textdoc/TextDocumentCodec.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>

namespace yorb::core {

namespace {

constexpr int kTransferTimeoutMs = 60000;

QNetworkAccessManager* documentNetwork() {
  static QNetworkAccessManager* network = [] {
    auto* n = new QNetworkAccessManager(QCoreApplication::instance());
    n->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return n;
  }();
  return network;
}

} // namespace

Task<Outcome<QByteArray>> downloadTextDocument(QString link, QMap<QString, QString> query) {
  using Result = Outcome<QByteArray>;
  const std::optional<QUrl> allowed = parseAllowedLinkUri(link);
  const QString scheme = allowed ? allowed->scheme().toLower() : QString();
  if (!allowed || (scheme != u"http" && scheme != u"https") || allowed->host().isEmpty())
    co_return Result::failure(QString::fromLatin1(kTextDocumentUnsafeUrl));
  QUrl url = *allowed;
  if (!query.isEmpty()) {
    // Starts from the query already in the link and appends to it, so "?a=1" with a=2 becomes
    // "?a=1&a=2".
    QUrlQuery q(url);
    for (auto it = query.cbegin(); it != query.cend(); ++it)
      q.addQueryItem(it.key(), it.value());
    url.setQuery(q);
  }
  QNetworkRequest request(url);
  request.setTransferTimeout(kTransferTimeoutMs);
  TailnetHttpOverrides::configureRequest(request);
  QNetworkReply* reply = documentNetwork()->get(request);
  // Cut off as soon as the document cannot be shown anyway, before it fills the memory.
  auto tooLarge = std::make_shared<bool>(false);
  // An unannounced length arrives as a total of -1 and passes the test, so then the received count
  // alone decides.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [reply, tooLarge](qint64 received, qint64 total) {
                     if (received <= kMaxTextDocumentBytes && total <= kMaxTextDocumentBytes)
                       return;
                     *tooLarge = true;
                     reply->abort();
                   });
  co_await awaitReply(reply);
  // Deletion waits for the event loop, so the reply can still be read below as long as no co_await
  // comes in between.
  reply->deleteLater();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Tested before error(), because abort() also leaves an error that would hide the real cause.
  if (*tooLarge) co_return Result::failure(QString::fromLatin1(kTextDocumentTooLarge));
  if (reply->error() != QNetworkReply::NoError) co_return Result::failure(reply->errorString());
  // Status 0 means that the reply carried no HTTP status.
  if (status != 0 && (status < 200 || status >= 300))
    co_return Result::failure(QStringLiteral("HTTP %1").arg(status));
  QByteArray body = reply->readAll();
  if (body.size() > kMaxTextDocumentBytes)
    co_return Result::failure(QString::fromLatin1(kTextDocumentTooLarge));
  if (body.isEmpty()) co_return Result::failure(QString::fromLatin1(kTextDocumentDownloadEmpty));
  co_return Result::success(std::move(body));
}

} // namespace yorb::core
