#pragma once

// Pinning the tailnet's local certificate authority. A tailnet host whose chain the platform
// rejects may end it in a self-signed root whose subject names "Yorb Tailnet Local CA". Such a
// root is only a candidate: the user is shown its SHA-256 fingerprint once and accepts or refuses
// it. An accepted root is kept in the profile folder as PEM and handed to TailnetHttpOverrides, so
// that chains under it verify normally, host name and expiry included. The marker alone never
// makes a certificate trusted: anyone can write it, and 100.64.0.0/10 is also the carriers'
// shared address range.

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <optional>

namespace yorb::core {

inline constexpr const char* kTailnetAuthorityMarker = "Yorb Tailnet Local CA";
inline constexpr const char* kTailnetAuthorityFileName = "tailnet-local-ca.pem";

// The root worth offering: the host is a tailnet host, the chain's last certificate is
// self-signed, its subject names the marker (case-sensitive), it is not pinned already and it
// was not refused in this process.
std::optional<QSslCertificate> tailnetAuthorityCandidate(const QString& host,
                                                         const QList<QSslCertificate>& chain);

// "AB:CD:…", 32 pairs of upper-case hex digits.
QString tailnetAuthorityFingerprint(const QSslCertificate& certificate);

// Reads the pinned root from `folder` and hands it over; false when there is none or it does not
// parse (nothing is handed over then).
bool loadPinnedTailnetAuthority(const QString& folder);
// Writes the root to `folder` (written whole or not at all) and hands it over; false with
// `error` when it cannot be written.
bool pinTailnetAuthority(const QString& folder, const QSslCertificate& root,
                         QString* error = nullptr);
// Not offered again until the process ends.
void refuseTailnetAuthority(const QSslCertificate& root);
// The pinned root; null when none.
QSslCertificate pinnedTailnetAuthority();
// Forgets the pinned and refused roots of this process (the file stays); for tests.
void resetTailnetAuthorityForTests();

} // namespace yorb::core
