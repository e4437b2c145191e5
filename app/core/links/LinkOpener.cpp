/*
 * Decides whether a link may leave the application and hands it to a launcher. The text is trimmed
 * and held against the allow-list first; web links then go through LinkSafetyService, and a
 * suspicious one through the installed warning. Launcher and presenter are process-wide slots,
 * empty until their setters fill them.
 */
#include "core/links/LinkOpener.h"

#include "core/TestRun.h"
#include "core/links/LinkSafetyService.h"
#include "core/log/Log.h"
#include "core/net/AllowedLinkUri.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

#include <QDesktopServices>

namespace yorb::core {

namespace {

// Built on first use, so the setter works however early it is called.
UrlLauncher& installedLauncher() {
  static UrlLauncher launcher;
  return launcher;
}

LinkSafetyWarningPresenter& installedPresenter() {
  static LinkSafetyWarningPresenter presenter;
  return presenter;
}

bool launch(const QUrl& url) {
  if (const UrlLauncher& launcher = installedLauncher()) return launcher(url);
  if (isTestRun()) {
    // Logs only the scheme, which keeps the address itself out of the log.
    writeLog(QStringLiteral("[Link] test run: not opening ") + url.scheme() + u':');
    return false;
  }
  return QDesktopServices::openUrl(url);
}

} // namespace

void setUrlLauncher(UrlLauncher launcher) {
  installedLauncher() = std::move(launcher);
}

bool launchExternalUrl(const QUrl& url) {
  return launch(url);
}

void setLinkSafetyWarningPresenter(LinkSafetyWarningPresenter presenter) {
  installedPresenter() = std::move(presenter);
}

Task<bool> showLinkSafetyWarning(QString link, LinkSafetyVerdict verdict) {
  // A copy, so that installing another presenter while the question is open does not destroy the
  // one in use.
  const LinkSafetyWarningPresenter presenter = installedPresenter();
  if (!presenter) co_return false;
  Task<bool> asked = presenter(link, verdict);
  co_return co_await asked;
}

Task<bool> openLinkWithSafetyCheck(QString link, ServiceRegistry* registry) {
  const QString t = text::trimmed(link);
  if (t.isEmpty()) co_return false;
  if (!QUrl(t).isValid()) co_return false;
  // One allow-list for every caller: anything else is refused like an unparsable link.
  const std::optional<QUrl> url = parseAllowedLinkUri(t);
  if (!url) co_return false;
  const QString scheme = url->scheme().toLower();
  // Other allowed schemes, such as mailto and tel, open without asking the service.
  if (scheme != u"http" && scheme != u"https") co_return launch(*url);

  ServiceRegistry& services = registry ? *registry : ServiceRegistry::instance();
  // With no such service registered, a web link opens unchecked.
  if (LinkSafetyService* safety = services.find<LinkSafetyService>()) {
    Task<LinkSafetyVerdict> checking = safety->check(t);
    const LinkSafetyVerdict verdict = co_await checking;
    if (verdict.level == LinkVerdictLevel::malicious) co_return false;
    if (verdict.level == LinkVerdictLevel::suspicious) {
      Task<bool> asking = showLinkSafetyWarning(t, verdict);
      const bool proceed = co_await asking;
      if (!proceed) co_return false;
    }
  }
  co_return launch(*url);
}

} // namespace yorb::core
