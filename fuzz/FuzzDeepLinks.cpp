// Share links the operating system hands over, against a share site: the first line of the input
// is the site, the rest the link. A base read has a scheme and a host; a code matched is trimmed
// and no dot segment, and the link written from the base and that code matches the same code.
#include "FuzzSupport.h"

#include "core/links/DeepLinkService.h"
#include "core/text/TextTrim.h"

#include <QString>
#include <QUrl>

namespace yorb::fuzz {

namespace {

using core::DeepLinkService;

void checkLink(const QUrl& link, const std::optional<QUrl>& base) {
  const QString code = DeepLinkService::matchShareLink(link, base);
  YORB_FUZZ_CHECK(code == DeepLinkService::matchShareLink(link, base),
                  "a link matches the same way twice");
  if (code.isEmpty()) return;
  YORB_FUZZ_CHECK(code == text::trimmed(code) && code != u"." && code != u"..",
                  "a code is trimmed and no dot segment", code);
  QUrl written(*base);
  QString path = base->path(QUrl::FullyEncoded);
  if (!path.endsWith(u'/')) path += u'/';
  written.setPath(path + QString::fromLatin1(QUrl::toPercentEncoding(code)), QUrl::TolerantMode);
  YORB_FUZZ_CHECK(DeepLinkService::matchShareLink(written, base) == code,
                  "the link written from a code matches that code",
                  code + u'\n' + written.toString(QUrl::FullyEncoded));
}

} // namespace

void deepLinks(const std::uint8_t* data, std::size_t size) {
  const QString text = inputText(data, size);
  const qsizetype newline = text.indexOf(u'\n');
  const QString site = newline < 0 ? text : text.first(newline);
  const QString linkText = newline < 0 ? QString() : text.sliced(newline + 1);
  const QUrl link(text::trimmed(linkText));
  YORB_FUZZ_CHECK(DeepLinkService::matchShareLink(link, std::nullopt).isEmpty(),
                  "no link matches without a base");
  // The bases as the service makes them from the site, and the site itself as a base.
  QString trimmedSite = text::trimmed(site);
  while (trimmedSite.endsWith(u'/'))
    trimmedSite.chop(1);
  for (const QString& baseText :
       {site, trimmedSite + QStringLiteral("/u/"), trimmedSite + QStringLiteral("/g/")}) {
    const std::optional<QUrl> base = DeepLinkService::parseShareBaseUrl(baseText);
    if (!base) continue;
    YORB_FUZZ_CHECK(!base->scheme().isEmpty() && !base->host().isEmpty(),
                    "a share base has a scheme and a host", baseText);
    checkLink(link, base);
  }
}

} // namespace yorb::fuzz
