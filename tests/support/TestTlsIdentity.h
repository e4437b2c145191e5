#pragma once

// A certificate authority and a server certificate it issued for 127.0.0.1, made once per
// process with the openssl tool, for TLS servers of tests. Test-only: nothing of the application
// ever sees these keys except the tests that hand the authority over.

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace yorb::test {

struct TestTlsIdentity {
  QSslCertificate authority;
  QSslCertificate certificate;
  QSslKey key;
  QString error; // why there is none

  bool ok() const { return error.isEmpty(); }
};

const TestTlsIdentity& testTlsIdentity();

} // namespace yorb::test
