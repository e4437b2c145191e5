#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace yorb::http {

// Header names compare without regard to letter case; the first spelling set is the one sent.
class HttpHeaders {
public:
  using Entry = QPair<QByteArray, QByteArray>;

  // Replaces every value of that name.
  void set(const QByteArray& name, const QByteArray& value);
  void remove(const QByteArray& name);
  bool contains(const QByteArray& name) const { return indexOf(name) >= 0; }
  std::optional<QByteArray> value(const QByteArray& name) const;
  QByteArray valueOr(const QByteArray& name, const QByteArray& fallback = {}) const {
    return value(name).value_or(fallback);
  }
  // `other`'s values win.
  void merge(const HttpHeaders& other);

  const QList<Entry>& entries() const noexcept { return entries_; }
  bool isEmpty() const noexcept { return entries_.isEmpty(); }

private:
  qsizetype indexOf(const QByteArray& name) const;
  QList<Entry> entries_;
};

} // namespace yorb::http
