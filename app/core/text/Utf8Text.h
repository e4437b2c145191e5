#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <string_view>

namespace yorb::text {

// UTF-8 bytes as text, with a leading U+FEFF kept as a character. QString::fromUtf8 drops it, so a
// text that starts with one would change on every trip through UTF-8. Malformed bytes read as
// U+FFFD.
inline QString fromUtf8Exact(std::string_view utf8) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

} // namespace yorb::text
