#pragma once

#include <QString>

namespace yorb::auth {

// The whole text is an e-mail address: dot-separated runs (or a quoted text) before the at sign,
// then a bracketed IPv4 address or labels ending in one of at least two letters. Callers trim.
bool isValidEmail(const QString& text);

// The error an e-mail form with a code shows before it sends (trimmed fields): an invalid address,
// then a blank password, then a blank code; empty when the form may be sent.
QString emailCodeFormError(const QString& address, const QString& password, const QString& code);

// The fields of such a form as it sends them, trimmed, with the error it shows instead.
struct EmailCodeForm {
  QString address;
  QString password;
  QString code;
  QString error; // empty when the form may be sent
};
EmailCodeForm readEmailCodeForm(const QString& email, const QString& password, const QString& code);

} // namespace yorb::auth
