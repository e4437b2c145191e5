/*
 * Carries a scan from opening the scanner to its outcome. `scanQrCode` obtains the text and passes
 * it to `dispatchScannedText`, which offers it to the login handler first and to the deep links
 * only if that handler declines it.
 */
#include "conversations/QrScanActions.h"

#include "core/i18n/Translations.h"
#include "core/links/DeepLinkService.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

namespace yorb::conversations {

using core::Task;

Task<bool> ensureScannerPermission() {
  co_return true;
}

QrScanActions::QrScanActions(core::ServiceRegistry& registry, QObject* parent)
    : QObject(parent), registry_(registry) {}

Task<void> QrScanActions::scanQrCode() {
  co_await core::bindTo(this);
  Task<bool> permission = ensureScannerPermission();
  // The scanner callback is optional, and an empty one can't be called.
  if (!co_await permission || !openScanner_) co_return;
  Task<QString> scanning = openScanner_();
  const QString text = text::trimmed(co_await scanning);
  if (text.isEmpty()) co_return;
  Task<void> dispatching = dispatchScannedText(text);
  co_await dispatching;
}

Task<void> QrScanActions::dispatchScannedText(QString text) {
  co_await core::bindTo(this);
  const QString scanned = text::trimmed(text);
  if (scanned.isEmpty()) co_return;
  if (QrLoginScanHandler* login = QrLoginScanHandler::find(registry_)) {
    // A prompt the handler already has is kept; the one stored here only fills a gap.
    if (!login->hasConfirmPrompt() && confirmPrompt_) login->setConfirmPrompt(confirmPrompt_);
    Task<bool> handling = login->handleScannedLogin(scanned);
    // True means the handler has dealt with the text and shown any message itself. Without a
    // handler this step is skipped and even a login link goes to the deep links.
    if (co_await handling) co_return;
  }
  core::DeepLinkService* links = registry_.find<core::DeepLinkService>();
  if (!links) {
    core::requestToast(i18n::tr(u"common_unknown_error"));
    co_return;
  }
  Task<core::DeepLinkScanResult> opening = links->handleScannedLink(scanned);
  const core::DeepLinkScanResult result = co_await opening;
  switch (result.status) {
  case core::DeepLinkScanStatus::handled:
  // A queued link is as silent as a handled one, since neither is a failure.
  case core::DeepLinkScanStatus::queued:
    break;
  case core::DeepLinkScanStatus::resolveFailed:
    core::requestToast(text::trimmed(result.message).isEmpty() ? i18n::tr(u"common_unknown_error")
                                                               : result.message);
    break;
  case core::DeepLinkScanStatus::unsupported:
  case core::DeepLinkScanStatus::invalidCode:
    core::requestToast(i18n::tr(u"conversations_scan_invalid_qr"));
    break;
  }
}

} // namespace yorb::conversations
