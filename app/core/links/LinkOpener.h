#pragma once

// openLinkWithSafetyCheck: the one way a link leaves the application. Only links of the schemes
// the application opens (http, https, mailto, tel, yorb) get out, and web links only after the
// service's link check: a malicious one never opens, a suspicious one only when the user says so.

#include "core/async/Task.h"
#include "core/links/LinkSafetyVerdict.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace yorb::core {

class ServiceRegistry;

// Hands a link to the system's application for it; true when that succeeded.
using UrlLauncher = std::function<bool(const QUrl& url)>;
// Asks the user whether to open a suspicious link; true to proceed.
using LinkSafetyWarningPresenter =
    std::function<Task<bool>(const QString& link, const LinkSafetyVerdict& verdict)>;

// The system's URL launcher by default (none during test runs: a test must not start a browser);
// an empty launcher restores the default.
void setUrlLauncher(UrlLauncher launcher);
// Hands a URL straight to the installed launcher (the system's by default), without the link
// check: for addresses the service itself handed out, such as a payment page. True when opened.
bool launchExternalUrl(const QUrl& url);
// The root interface installs the warning dialog; without one a suspicious link stays closed.
void setLinkSafetyWarningPresenter(LinkSafetyWarningPresenter presenter);

// True when a link was handed to the external application and that succeeded. Blank,
// unparsable and not allowed links give false and open nothing. Looks LinkSafetyService up in
// `registry` (the process-wide one when null).
Task<bool> openLinkWithSafetyCheck(QString link, ServiceRegistry* registry = nullptr);

// The warning through the installed presenter; false without one.
Task<bool> showLinkSafetyWarning(QString link, LinkSafetyVerdict verdict);

} // namespace yorb::core
