#pragma once

// QrLoginScanHandler: a scanned login code of another device. It checks the link and its region,
// registers the scan with the service, asks the user to let that device sign in or not, and sends
// the answer. Every outcome is shown as a toast; a login link never goes on to the share links.

#include "core/async/Task.h"
#include "core/http/AppRegion.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::auth {
class QrLoginService;
}

namespace yorb::conversations {

// A "yorb://auth/qr-login" address (scheme and host in any case, the path exactly) with a
// non-blank `sid` and `qt`.
bool isQrLoginLink(const QString& text);
// The link's `rg`: blank or missing is none, "cn" (any case, trimmed) cn, anything else global.
std::optional<http::AppRegion> qrLoginLinkRegion(const QString& text);
// The region whose API base host equals the host of `restBaseUrl` (any case); none when neither
// or both do.
std::optional<http::AppRegion> regionOfBaseUrl(const QString& restBaseUrl);
// "login_qr_scan_region_mismatch" for the application's region (global when none) and that
// region's API origin.
QString qrLoginRegionMismatchText(std::optional<http::AppRegion> current);

class QrLoginScanHandler : public QObject {
  Q_OBJECT
public:
  // The confirmation: true lets the other device sign in, false refuses; none when the dialog was
  // closed without an answer.
  using ConfirmPrompt = std::function<core::Task<std::optional<bool>>()>;

  // What the handler reads of the signed-in session (AuthService in the application).
  struct Session {
    std::function<bool()> isLoggedIn;
    // The REST base URL of the authentication service's client.
    std::function<QString()> restBaseUrl;
  };

  QrLoginScanHandler(auth::QrLoginService* service, Session session, QObject* parent = nullptr);

  void setConfirmPrompt(ConfirmPrompt prompt) { prompt_ = std::move(prompt); }
  bool hasConfirmPrompt() const { return bool(prompt_); }

  // False when the text is no login link (the caller tries the share links); true otherwise,
  // whatever happened.
  core::Task<bool> handleScannedLogin(QString text);

  // The registered handler, made on first use; none while QrLoginService is not registered.
  static QrLoginScanHandler* find(core::ServiceRegistry& registry);

private:
  std::optional<http::AppRegion> currentRegion() const;

  QPointer<auth::QrLoginService> service_;
  Session session_;
  ConfirmPrompt prompt_;
};

} // namespace yorb::conversations
