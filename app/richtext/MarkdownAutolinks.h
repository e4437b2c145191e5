#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::richtext::mdautolink {

// An address recognised in running text without angle brackets.
struct Autolink {
  qsizetype length = 0; // of the address as written
  QString href;         // the target, with "http://" or "mailto:" added where needed
};

constexpr bool isEmailLocalChar(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'.' || c == u'+' || c == u'-' || c == u'_';
}

// "www.", "http://", "https://" or "ftp://" with a valid domain at `pos`, its path up to white
// space or "<", and trailing punctuation, unbalanced ")" and ";" (with an entity-like "&name"
// before it) trimmed.
std::optional<Autolink> webAutolinkAt(QStringView s, qsizetype pos);
// local-part "@" domain (at least one period, not ending in "-" or "_") at `pos`.
std::optional<Autolink> emailAutolinkAt(QStringView s, qsizetype pos);

} // namespace yorb::richtext::mdautolink
