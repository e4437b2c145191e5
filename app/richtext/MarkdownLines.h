#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace yorb::richtext {

// The lines of a text, cut at LF only; a text of n LFs has n + 1 lines. Views point into `text`.
inline QList<QStringView> splitLines(QStringView text) {
  return text.split(u'\n');
}
QList<QStringView> splitLines(const QString&& text) = delete;

template <typename Lines> QString joinLines(const Lines& lines) {
  qsizetype size = 0;
  for (const auto& l : lines)
    size += l.size() + 1;
  QString out;
  out.reserve(size);
  bool first = true;
  for (const auto& l : lines) {
    if (!first) out += u'\n';
    out += l;
    first = false;
  }
  return out;
}

// Concatenation of strings, views and characters (Qt 6.4 has no QString + QStringView).
template <typename... Parts> QString concat(const Parts&... parts) {
  QString out;
  ((out += parts), ...);
  return out;
}

} // namespace yorb::richtext
