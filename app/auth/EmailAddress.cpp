/*
 * Checks the form of an e-mail address with one pattern, and reads a form of address, password and
 * code by trimming the fields first and then picking the first error.
 */
#include "auth/EmailAddress.h"

#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"

#include <QRegularExpression>

namespace yorb::auth {

bool isValidEmail(const QString& text) {
  // The runs of the local part and the labels hold no dot, so no two ways of matching overlap.
  static const QRegularExpression pattern(
      QStringLiteral(
          "^(([^<>()[\\]\\\\.,;:\\s@\\\"]+(\\.[^<>()[\\]\\\\.,;:\\s@\\\"]+)*)|(\\\".+\\\"))"
          "@((\\[[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\])|"
          "(([a-zA-Z\\-0-9]+\\.)+[a-zA-Z]{2,}))$"),
      QRegularExpression::UseUnicodePropertiesOption);
  return pattern.match(text).hasMatch();
}

QString emailCodeFormError(const QString& address, const QString& password, const QString& code) {
  if (!isValidEmail(address)) return i18n::tr(u"auth_error_email_invalid");
  if (password.isEmpty()) return i18n::tr(u"auth_error_password_required");
  if (code.isEmpty()) return i18n::tr(u"auth_error_email_code_required");
  return QString();
}

EmailCodeForm readEmailCodeForm(const QString& email, const QString& password,
                                const QString& code) {
  EmailCodeForm form{text::trimmed(email), text::trimmed(password), text::trimmed(code), {}};
  form.error = emailCodeFormError(form.address, form.password, form.code);
  return form;
}

} // namespace yorb::auth
