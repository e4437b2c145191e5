#pragma once

#include <QString>

namespace yorb::cards {

// The URI component encoding: letters, digits and - _ . ! ~ * ' ( ) stay, every other character
// becomes the upper-case percent escapes of its UTF-8 bytes (a space is %20).
QString encodeUriComponent(const QString& text);

// The query component encoding of HTML forms: letters, digits and - . _ ~ stay, a space becomes
// "+", every other character the upper-case percent escapes of its UTF-8 bytes.
QString encodeQueryComponent(const QString& text);

} // namespace yorb::cards
