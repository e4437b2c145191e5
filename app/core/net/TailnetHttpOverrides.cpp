/*
 * Decides per request whether one extra root certificate joins the trusted ones. A single
 * process-wide state holds the installed flag, the authority and an optional replacement address
 * rule; the setters fill it in any order and configureRequest() reads it. A request is changed
 * only when the flag and the authority are both set, the scheme is https and the host passes the
 * rule.
 */
#include "core/net/TailnetHttpOverrides.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

namespace yorb::core {

namespace {

struct OverridesState {
  bool installed = false;
  // None until one is handed over: building even a null certificate starts the TLS backend,
  // which a start without a tailnet authority does not need.
  std::optional<QSslCertificate> authority;
  std::function<bool(QStringView)> addressRule;
};

OverridesState& state() {
  static OverridesState s;
  return s;
}

// A decimal part of an IPv4 address: 1 to 3 digits, at most 255.
std::optional<int> octet(QStringView part) {
  // Three digits keep the value at 999 or less, so it cannot overflow before the range check.
  // Leading zeros are read as decimal: "064" gives 64.
  if (part.isEmpty() || part.size() > 3) return std::nullopt;
  int value = 0;
  for (const QChar c : part) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
  }
  if (value > 255) return std::nullopt;
  return value;
}

} // namespace

void TailnetHttpOverrides::install() {
  state().installed = true;
}

bool TailnetHttpOverrides::isInstalled() {
  return state().installed;
}

bool TailnetHttpOverrides::isTailnetAddress(QStringView host) {
  // Empty parts are kept, so "100.64..1" still splits into four and is refused by octet().
  const auto parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  int values[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<int> v = octet(parts[i]);
    if (!v) return false;
    values[i] = *v;
  }
  return values[0] == 100 && values[1] >= 64 && values[1] <= 127;
}

bool TailnetHttpOverrides::isTailnetHost(QStringView host) {
  const auto& rule = state().addressRule;
  return rule ? rule(host) : isTailnetAddress(host);
}

void TailnetHttpOverrides::setAddressRuleForTests(std::function<bool(QStringView)> rule) {
  state().addressRule = std::move(rule);
}

void TailnetHttpOverrides::setLocalAuthorityCertificate(const QSslCertificate& certificate) {
  if (certificate.isNull())
    state().authority.reset();
  else
    state().authority = certificate;
}

void TailnetHttpOverrides::configureRequest(QNetworkRequest& request) {
  const OverridesState& s = state();
  if (!s.installed || !s.authority) return;
  if (request.url().scheme() != QLatin1String("https")) return;
  if (!isTailnetHost(request.url().host())) return;
  QSslConfiguration ssl = request.sslConfiguration();
  QList<QSslCertificate> roots = ssl.caCertificates();
  // A request configured twice gets the root only once.
  if (roots.contains(*s.authority)) return;
  roots << *s.authority;
  ssl.setCaCertificates(roots);
  request.setSslConfiguration(ssl);
}

} // namespace yorb::core
