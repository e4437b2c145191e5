/*
 * Keeps the one pinned tailnet authority certificate and the digests of refused ones, in state
 * shared by the whole process. tailnetAuthorityCandidate picks a root out of a host's chain;
 * pinTailnetAuthority or refuseTailnetAuthority then records the decision, after which that root
 * is no longer offered. Pinning and loading also hand the certificate to TailnetHttpOverrides, so
 * the two must stay in step. The pin can be saved to a folder and read back, whereas refusals last
 * only as long as the process.
 */
#include "core/net/TailnetAuthorityPin.h"

#include "core/net/TailnetHttpOverrides.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace yorb::core {

namespace {

struct PinState {
  QSslCertificate pinned;
  QList<QByteArray> refused; // SHA-256 digests
};

PinState& pins() {
  static PinState s;
  return s;
}

QByteArray digest(const QSslCertificate& certificate) {
  return certificate.digest(QCryptographicHash::Sha256);
}

bool namesMarker(const QSslCertificate& certificate) {
  const QString marker = QString::fromLatin1(kTailnetAuthorityMarker);
  for (const auto attribute : {QSslCertificate::CommonName, QSslCertificate::Organization,
                               QSslCertificate::OrganizationalUnitName}) {
    for (const QString& value : certificate.subjectInfo(attribute))
      if (value.contains(marker, Qt::CaseSensitive)) return true;
  }
  return false;
}

} // namespace

std::optional<QSslCertificate> tailnetAuthorityCandidate(const QString& host,
                                                         const QList<QSslCertificate>& chain) {
  if (chain.isEmpty() || !TailnetHttpOverrides::isTailnetHost(host)) return std::nullopt;
  // The chain runs from the host's own certificate to the root, so the last entry is the one
  // examined.
  const QSslCertificate& root = chain.last();
  if (root.isNull() || !root.isSelfSigned() || !namesMarker(root)) return std::nullopt;
  const QByteArray id = digest(root);
  if (!pins().pinned.isNull() && digest(pins().pinned) == id) return std::nullopt;
  if (pins().refused.contains(id)) return std::nullopt;
  return root;
}

QString tailnetAuthorityFingerprint(const QSslCertificate& certificate) {
  const QByteArray hex = digest(certificate).toHex().toUpper();
  QStringList pairs;
  // Two hex digits make one byte: the bytes 0A FF become "0A:FF", and a SHA-256 digest gives 32
  // pairs.
  for (int i = 0; i + 1 < hex.size(); i += 2)
    pairs << QString::fromLatin1(hex.mid(i, 2));
  return pairs.join(u':');
}

bool loadPinnedTailnetAuthority(const QString& folder) {
  if (folder.isEmpty()) return false;
  QFile file(QDir(folder).filePath(QString::fromLatin1(kTailnetAuthorityFileName)));
  if (!file.open(QIODevice::ReadOnly)) return false;
  // fromData expects PEM by default, which is what pinTailnetAuthority writes. Only the first
  // certificate counts, and a failed read leaves the current pin alone.
  const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll());
  if (certificates.isEmpty() || certificates.first().isNull()) return false;
  pins().pinned = certificates.first();
  TailnetHttpOverrides::setLocalAuthorityCertificate(pins().pinned);
  return true;
}

bool pinTailnetAuthority(const QString& folder, const QSslCertificate& root, QString* error) {
  if (root.isNull()) {
    if (error) *error = QStringLiteral("No certificate to pin.");
    return false;
  }
  // With an empty folder the pin lives in memory only. Otherwise the file is saved before any
  // state changes, so a failed save leaves the old pin in force.
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    QSaveFile file(QDir(folder).filePath(QString::fromLatin1(kTailnetAuthorityFileName)));
    // QSaveFile replaces the old file only on commit(), so a failed write does not damage an
    // earlier pin.
    if (!file.open(QIODevice::WriteOnly) || file.write(root.toPem()) < 0 || !file.commit()) {
      if (error) *error = file.errorString();
      return false;
    }
  }
  pins().pinned = root;
  // Pinning overrides an earlier refusal of the same root; left in the list, it would keep the
  // root from being offered again once another is pinned.
  pins().refused.removeAll(digest(root));
  TailnetHttpOverrides::setLocalAuthorityCertificate(root);
  return true;
}

void refuseTailnetAuthority(const QSslCertificate& root) {
  const QByteArray id = digest(root);
  if (!pins().refused.contains(id)) pins().refused << id;
}

QSslCertificate pinnedTailnetAuthority() {
  return pins().pinned;
}

void resetTailnetAuthorityForTests() {
  pins().pinned = QSslCertificate();
  pins().refused.clear();
  TailnetHttpOverrides::setLocalAuthorityCertificate(QSslCertificate());
}

} // namespace yorb::core
