#pragma once

#include <QString>

namespace yorb::core {

struct TextFileResult {
  QString text;
  QString error; // empty on success
  bool ok() const { return error.isEmpty(); }
};

// The whole file decoded as UTF-8; bytes that are not valid UTF-8 fail like a read error.
TextFileResult readTextFile(const QString& path);

} // namespace yorb::core
