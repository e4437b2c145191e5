#pragma once

#include <QString>

namespace yorb::auth {

// The whole text is an e-mail address: dot-separated runs (or a quoted text) before the at sign,
// then a bracketed IPv4 address or labels ending in one of at least two letters. Callers trim.
bool isValidEmail(const QString& text);

} // namespace yorb::auth
