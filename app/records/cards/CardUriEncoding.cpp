/*
 * Percent-encodes text either as a URI component or as a form-style query value. Both encoders
 * turn the text into UTF-8 and go byte by byte, copying the bytes that their own set of plain
 * characters allows and passing the rest to one shared escaping helper.
 */
#include "records/cards/CardUriEncoding.h"

#include <QByteArray>

namespace yorb::cards {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// Takes the byte unsigned, since a negative char would index before hexDigits; 0xE9 splits into 14
// and 9 and gives "%E9".
void appendEscaped(QString& out, unsigned char byte) {
  out += u'%';
  out += QLatin1Char(hexDigits[byte >> 4]);
  out += QLatin1Char(hexDigits[byte & 0xF]);
}

bool isAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isUriMark(char c) {
  return c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
         c == '(' || c == ')';
}

} // namespace

QString encodeUriComponent(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    if (isAsciiAlnum(ch) || isUriMark(ch))
      out += QLatin1Char(ch);
    else
      appendEscaped(out, static_cast<unsigned char>(ch));
  }
  return out;
}

QString encodeQueryComponent(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    if (ch == ' ')
      out += u'+';
    else if (isAsciiAlnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~')
      out += QLatin1Char(ch);
    else
      appendEscaped(out, static_cast<unsigned char>(ch));
  }
  return out;
}

} // namespace yorb::cards
