#pragma once

#include <QSslCertificate>
#include <QString>
#include <QStringView>

#include <functional>

class QNetworkRequest;

namespace yorb::core {

// The process-wide rule for certificates of tailnet hosts. A tailnet address (100.64.0.0/10) may
// present a certificate issued by the local certificate authority of the connector area; such a
// certificate is accepted only when it actually chains to that authority's certificate, which the
// request then trusts besides the system's. Nothing is accepted because of its issuer's name, and
// until the connector area hands over the authority's certificate nothing extra is accepted at all.
// Certificate errors are never ignored.
class TailnetHttpOverrides {
public:
  // Installed once by the library's entry point, before any HTTP client exists.
  static void install();
  static bool isInstalled();

  // Four decimal parts from 0 to 255, the first 100, the second from 64 to 127.
  static bool isTailnetAddress(QStringView host);
  // Whether a host counts as a tailnet host: isTailnetAddress, unless a test has put another rule
  // in its place (so that a loopback server can stand for a tailnet host). An empty rule restores
  // the real one.
  static bool isTailnetHost(QStringView host);
  static void setAddressRuleForTests(std::function<bool(QStringView host)> rule);

  // The local authority's certificate (a null certificate withdraws it).
  static void setLocalAuthorityCertificate(const QSslCertificate& certificate);

  // Adds the local authority to the trusted roots of a request to a tailnet host; leaves every
  // other request as it is. HTTP clients call it on each request they send.
  static void configureRequest(QNetworkRequest& request);
};

} // namespace yorb::core
