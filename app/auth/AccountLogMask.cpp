#include "auth/AccountLogMask.h"

#include "core/text/TextTrim.h"

namespace yorb::auth {

QString maskAccountForLog(const QString& account) {
  const QString text = text::trimmed(account);
  if (text.isEmpty()) return QStringLiteral("(empty)");
  const QLatin1String stars("***");
  const qsizetype at = text.indexOf(QLatin1Char('@'));
  if (at >= 1) {
    const QStringView local = QStringView(text).first(at);
    QString masked = local.first(1).toString() + stars;
    if (local.size() >= 2) masked += local.last(1);
    return masked + text.sliced(at);
  }
  if (text.size() <= 2) return text.first(1) + stars;
  return text.first(1) + stars + text.last(1);
}

} // namespace yorb::auth
