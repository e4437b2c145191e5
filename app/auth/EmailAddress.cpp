#include "auth/EmailAddress.h"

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

} // namespace yorb::auth
