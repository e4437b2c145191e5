#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// The lines of a case joined with LF, so that table cells read line by line.
inline QString joinedLines(std::initializer_list<const char*> lines) {
  QStringList out;
  for (const char* l : lines)
    out << QString::fromUtf8(l);
  return out.join(u'\n');
}
