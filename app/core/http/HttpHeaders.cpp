/*
 * Keeps headers in a list, in the order their names were first set, and finds a name by scanning
 * it.
 */
#include "core/http/HttpHeaders.h"

namespace yorb::http {

qsizetype HttpHeaders::indexOf(const QByteArray& name) const {
  for (qsizetype i = 0; i < entries_.size(); ++i)
    if (entries_[i].first.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void HttpHeaders::set(const QByteArray& name, const QByteArray& value) {
  const qsizetype at = indexOf(name);
  if (at < 0) {
    entries_.append({name, value});
    return;
  }
  entries_[at].second = value;
  // Walks from the back, as removeAt() shifts only entries that have already been checked.
  for (qsizetype i = entries_.size() - 1; i > at; --i)
    if (entries_[i].first.compare(name, Qt::CaseInsensitive) == 0) entries_.removeAt(i);
}

void HttpHeaders::remove(const QByteArray& name) {
  entries_.removeIf(
      [&](const Entry& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QByteArray> HttpHeaders::value(const QByteArray& name) const {
  const qsizetype at = indexOf(name);
  if (at < 0) return std::nullopt;
  return entries_[at].second;
}

void HttpHeaders::merge(const HttpHeaders& other) {
  // Goes through set(), so "Accept" overlaid with "accept" keeps the first spelling and its place
  // but takes the second value.
  for (const Entry& e : other.entries_)
    set(e.first, e.second);
}

} // namespace yorb::http
