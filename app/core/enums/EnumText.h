#pragma once

// Text forms of the application's enumerations. A value logs as its enumeration's name, a point
// and its member's name ("HomeTab.eggsPond"); it is stored and sent by the member's name alone,
// exactly as declared, and read back by comparing names.
//
// An enumeration gets its names from one of two places:
//  - declared with YORB_ENUM(HomeTab, conversations, agents, eggsPond) at namespace scope, which
//    declares the enum class and its name table in one go (members take no explicit values);
//    YORB_ENUM_NAMED(DocumentMode, "_DocumentMode", preview, source, edit) gives it a text name
//    that C++ cannot spell (a private enumeration keeps its leading underscore); a member named
//    like a C++ keyword is written with a trailing underscore, which its name drops (friend_);
//  - a Q_ENUM / Q_ENUM_NS enumeration, whose text name may be changed with YORB_ENUM_TEXT_NAME.

#include <QList>
#include <QMetaEnum>
#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>

namespace yorb::core {

class EnumNameTable {
public:
  // `members` is the member list as written in the declaration: "a, b, c".
  EnumNameTable(const char* typeName, const char* members);

  const QString& typeName() const noexcept { return typeName_; }
  const QStringList& names() const noexcept { return names_; }
  QString nameAt(int index) const {
    return index >= 0 && index < names_.size() ? names_[index] : QString();
  }
  int indexOf(QStringView name) const noexcept;

private:
  QString typeName_;
  QStringList names_;
};

namespace detail {

template <class E>
concept HasNameTable = requires(E e) {
  { yorbEnumTable(e) } -> std::same_as<const EnumNameTable&>;
};
template <class E>
concept HasTextNameOverride = requires(E e) {
  { yorbEnumTypeName(e) } -> std::convertible_to<const char*>;
};
template <class E>
concept IsQtEnum = bool(QtPrivate::IsQEnumHelper<E>::Value);

template <class E>
concept TextEnum = std::is_enum_v<E> &&(HasNameTable<E> || IsQtEnum<E>);

} // namespace detail

template <detail::TextEnum E> QString enumTypeName() {
  if constexpr (detail::HasNameTable<E>)
    return yorbEnumTable(E{}).typeName();
  else if constexpr (detail::HasTextNameOverride<E>)
    return QString::fromLatin1(yorbEnumTypeName(E{}));
  else
    return QString::fromLatin1(QMetaEnum::fromType<E>().enumName());
}

// The member's name; empty for a value that names no member.
template <detail::TextEnum E> QString enumName(E value) {
  if constexpr (detail::HasNameTable<E>)
    return yorbEnumTable(value).nameAt(int(value));
  else
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

// "<Enumeration>.<member>" for logs, diagnostics and error texts.
template <detail::TextEnum E> QString enumText(E value) {
  const QString name = enumName(value);
  return enumTypeName<E>() + QLatin1Char('.') +
         (name.isEmpty() ? QString::number(qint64(value)) : name);
}

// The members in declaration order.
template <detail::TextEnum E> QList<E> enumValues() {
  QList<E> values;
  if constexpr (detail::HasNameTable<E>) {
    const qsizetype n = yorbEnumTable(E{}).names().size();
    for (qsizetype i = 0; i < n; ++i)
      values.append(E(i));
  } else {
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i)
      values.append(E(meta.value(i)));
  }
  return values;
}

// The member of that exact name (case counts), or none.
template <detail::TextEnum E> std::optional<E> enumFromName(QStringView name) {
  if constexpr (detail::HasNameTable<E>) {
    const int index = yorbEnumTable(E{}).indexOf(name);
    if (index < 0) return std::nullopt;
    return E(index);
  } else {
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < meta.keyCount(); ++i)
      if (name == QLatin1String(meta.key(i))) return E(meta.value(i));
    return std::nullopt;
  }
}

} // namespace yorb::core

#define YORB_ENUM_NAMED(Type, TextName, ...)                                                       \
  enum class Type { __VA_ARGS__ };                                                                 \
  [[maybe_unused]] inline const ::yorb::core::EnumNameTable& yorbEnumTable(Type) {                 \
    static const ::yorb::core::EnumNameTable table(TextName, #__VA_ARGS__);                        \
    return table;                                                                                  \
  }

#define YORB_ENUM(Type, ...) YORB_ENUM_NAMED(Type, #Type, __VA_ARGS__)

#define YORB_ENUM_TEXT_NAME(Type, TextName)                                                        \
  [[maybe_unused]] inline const char* yorbEnumTypeName(Type) {                                     \
    return TextName;                                                                               \
  }
