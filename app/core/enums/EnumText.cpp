#include "core/enums/EnumText.h"

namespace yorb::core {

EnumNameTable::EnumNameTable(const char* typeName, const char* members)
    : typeName_(QString::fromLatin1(typeName)) {
  const QStringList parts =
      QString::fromLatin1(members).split(QLatin1Char(','), Qt::SkipEmptyParts);
  names_.reserve(parts.size());
  for (const QString& part : parts) {
    // Members are declared without values, so that a member's index is its position.
    Q_ASSERT(!part.contains(QLatin1Char('=')));
    QString name = part.trimmed();
    // A member that C++ reserves as a keyword is written with a trailing underscore (friend_).
    if (name.size() > 1 && name.endsWith(QLatin1Char('_'))) name.chop(1);
    names_.append(name);
  }
}

int EnumNameTable::indexOf(QStringView name) const noexcept {
  for (qsizetype i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return int(i);
  return -1;
}

} // namespace yorb::core
