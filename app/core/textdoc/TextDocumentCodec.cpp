/*
 * Turns file bytes into text and back, and judges by name or MIME type whether a file is text.
 * decodeTextDocument() picks a decoder from the byte order mark, then passes the result through
 * looksBinary(). The encoding it returns with the text is what encodeTextDocument() needs to write
 * the same mark and byte order again. Failures travel as short error strings, which
 * textDocumentErrorMessage() turns into sentences for the page.
 */
#include "core/textdoc/TextDocumentCodec.h"

#include "core/text/TextTrim.h"

#include <QSet>
#include <QUrl>

#include <cstring>

namespace yorb::core {

namespace {

constexpr int kBinaryWindow = 4096;

// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing above U+10FFFF) straight into
// UTF-16; on the first malformed sequence it stops and reports its byte offset.
struct Utf8Decoded {
  QString text;
  // -1 when the whole input was decoded, else the offset of the lead byte of the bad sequence.
  // Read `text` only when this is -1: after an error it still has its full initial length, with an
  // unwritten tail.
  qsizetype errorAt = -1;
};

// The lead byte gives the number of continuation bytes and the top bits, and each continuation
// byte adds six bits. E2 82 AC starts with 0x2, becomes 0x82, then 0x20AC, the euro sign.
Utf8Decoded decodeStrictUtf8(const uchar* s, qsizetype n) {
  Utf8Decoded out;
  out.text.resize(n); // never more code units than bytes
  char16_t* d = reinterpret_cast<char16_t*>(out.text.data());
  qsizetype w = 0;
  qsizetype i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      quint64 chunk;
      // Copied rather than read through a cast pointer, because s + i need not be aligned for a
      // 64-bit read.
      std::memcpy(&chunk, s + i, 8);
      // The mask tests the top bit of all eight bytes at once. One byte outside ASCII sends the
      // block to the code below, which takes a single character before this loop is tried again.
      if (chunk & 0x8080808080808080ULL) break;
      for (int k = 0; k < 8; ++k)
        d[w++] = s[i + k];
      i += 8;
    }
    if (i >= n) break;
    const uchar b = s[i];
    if (b < 0x80) {
      d[w++] = b;
      ++i;
      continue;
    }
    int extra = 0;
    // The range allowed for the first continuation byte; some lead bytes narrow it below, and
    // later bytes use the full 80..BF.
    uchar lo = 0x80;
    uchar hi = 0xBF;
    char32_t cp = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
      // E0 followed by less than A0 would encode a value below U+0800, which fits in two bytes.
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F; // U+D800..U+DFFF are not characters
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
      // F0 90 begins at U+10000, the first value that needs four bytes, and F4 8F ends at
      // U+10FFFF.
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out.errorAt = i;
      return out;
    }
    // The last byte needed is at i + extra, so this check must come before the loop reads it. A
    // two-byte lead in the final position gives i + 1 == n and fails.
    if (i + extra >= n) { // cut off at the end
      out.errorAt = i;
      return out;
    }
    for (int k = 1; k <= extra; ++k) {
      const uchar c = s[i + k];
      const uchar min = k == 1 ? lo : 0x80;
      const uchar max = k == 1 ? hi : 0xBF;
      if (c < min || c > max) {
        out.errorAt = i;
        return out;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D
      // and lower ten bits DE00. Four bytes become two code units, so the buffer still suffices.
      cp -= 0x10000;
      d[w++] = char16_t(0xD800 + (cp >> 10));
      d[w++] = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      d[w++] = char16_t(cp);
    }
    i += extra + 1;
  }
  out.text.truncate(w);
  return out;
}

// `offset` is the number of bytes skipped before `s`, so that errors count from the start of the
// file: a bad byte right after the three-byte mark is reported at 3.
Outcome<DecodedTextDocument> utf8Document(const uchar* s, qsizetype n, qsizetype offset,
                                          TextDocumentEncoding encoding) {
  Utf8Decoded decoded = decodeStrictUtf8(s, n);
  if (decoded.errorAt >= 0)
    return Outcome<DecodedTextDocument>::failure(
        QStringLiteral("Invalid UTF-8 byte sequence at offset %1").arg(decoded.errorAt + offset));
  return Outcome<DecodedTextDocument>::success({std::move(decoded.text), encoding});
}

// Expects the bytes after the mark. An odd count fails, as half a code unit would be left over; no
// bytes give empty text. The bytes 41 00 read as U+0041 in little endian and U+4100 in big endian.
Outcome<DecodedTextDocument> utf16Document(const uchar* s, qsizetype n, bool bigEndian) {
  if (n % 2 != 0)
    return Outcome<DecodedTextDocument>::failure(QString::fromLatin1(kTextDocumentInvalidUtf16));
  QString text;
  text.resize(n / 2);
  char16_t* d = reinterpret_cast<char16_t*>(text.data());
  for (qsizetype i = 0, w = 0; i < n; i += 2, ++w)
    d[w] = bigEndian ? char16_t((s[i] << 8) | s[i + 1]) : char16_t((s[i + 1] << 8) | s[i]);
  return Outcome<DecodedTextDocument>::success(
      {std::move(text),
       bigEndian ? TextDocumentEncoding::utf16BigEndian : TextDocumentEncoding::utf16LittleEndian});
}

} // namespace

// The size is checked before any decoding work. An empty file has no mark and no zero byte, so it
// decodes to empty text as plain UTF-8.
Outcome<DecodedTextDocument> decodeTextDocument(const QByteArray& bytes) {
  if (bytes.size() > kMaxTextDocumentBytes)
    return Outcome<DecodedTextDocument>::failure(QString::fromLatin1(kTextDocumentTooLarge));
  const auto* s = reinterpret_cast<const uchar*>(bytes.constData());
  const qsizetype n = bytes.size();
  Outcome<DecodedTextDocument> decoded;
  if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
    decoded = utf8Document(s + 3, n - 3, 3, TextDocumentEncoding::utf8Bom);
  } else if (n >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
    decoded = utf16Document(s + 2, n - 2, false);
  } else if (n >= 2 && s[0] == 0xFE && s[1] == 0xFF) {
    decoded = utf16Document(s + 2, n - 2, true);
  } else {
    // Zero is valid in UTF-8, so the decoder would let it pass, and looksBinary() sees only the
    // start of the text. This scan covers the whole file. It applies only without a mark, because
    // UTF-16 text normally contains zero bytes.
    if (std::memchr(s, 0, size_t(n)))
      return Outcome<DecodedTextDocument>::failure(QString::fromLatin1(kTextDocumentBinary));
    decoded = utf8Document(s, n, 0, TextDocumentEncoding::utf8);
  }
  if (decoded.ok() && looksBinary(decoded.value().text))
    return Outcome<DecodedTextDocument>::failure(QString::fromLatin1(kTextDocumentBinary));
  return decoded;
}

// Both limits must be passed. Eight control characters are accepted even in a text of ten, while
// nine in a hundred make 9 % and count as binary. In a full window of 4096 units, 81 are accepted
// and 82 are not.
bool looksBinary(QStringView text) {
  if (text.isEmpty()) return false;
  const qsizetype n = qMin<qsizetype>(text.size(), kBinaryWindow);
  int controls = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c == 0) return true;
    if (c < 32 && c != 9 && c != 10 && c != 13) ++controls;
  }
  if (controls <= 8) return false;
  return double(controls) / double(qMax<qsizetype>(n, 1)) > 0.02;
}

// The mark is written here because the decoded text does not hold it. "ab" in little endian
// becomes FF FE 61 00 62 00.
QByteArray encodeTextDocument(QStringView text, TextDocumentEncoding encoding) {
  switch (encoding) {
  case TextDocumentEncoding::utf8:
    return text.toUtf8();
  case TextDocumentEncoding::utf8Bom:
    return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
  case TextDocumentEncoding::utf16LittleEndian:
  case TextDocumentEncoding::utf16BigEndian: {
    const bool big = encoding == TextDocumentEncoding::utf16BigEndian;
    QByteArray out(2 + text.size() * 2, Qt::Uninitialized);
    auto* d = reinterpret_cast<uchar*>(out.data());
    d[0] = big ? 0xFE : 0xFF;
    d[1] = big ? 0xFF : 0xFE;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      d[2 + 2 * i] = uchar(big ? c >> 8 : c & 0xFF);
      d[3 + 2 * i] = uchar(big ? c & 0xFF : c >> 8);
    }
    return out;
  }
  }
  return text.toUtf8();
}

// Parsing as a URL cuts off a query or fragment, so "a.MD?x=1" gives "md". When the URL is invalid
// or has no path, as with "#1.md", the whole input is searched instead. A name such as ".env"
// gives "env", and "a.tar.gz" gives "gz".
QString fileExtensionOf(const QString& nameOrUrl) {
  QString name = nameOrUrl;
  const QUrl url(nameOrUrl);
  if (url.isValid() && !url.path().isEmpty()) {
    const QString path = url.path();
    name = path.mid(path.lastIndexOf(u'/') + 1);
  }
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0 || dot == name.size() - 1) return QString();
  return name.mid(dot + 1).toLower();
}

bool isMarkdownFile(const QString& name) {
  const QString ext = fileExtensionOf(name);
  return ext == u"md" || ext == u"markdown" || ext == u"mdx";
}

// A known extension is enough whatever the MIME type says; the type is consulted only when the
// extension is not in the set. It is trimmed and lower-cased first because the comparisons are
// case-sensitive.
bool isPreviewableTextFile(const QString& name, const QString& mimeType) {
  static const QSet<QString> extensions = {
      QStringLiteral("md"),      QStringLiteral("markdown"), QStringLiteral("mdx"),
      QStringLiteral("txt"),     QStringLiteral("text"),     QStringLiteral("log"),
      QStringLiteral("js"),      QStringLiteral("jsx"),      QStringLiteral("ts"),
      QStringLiteral("tsx"),     QStringLiteral("css"),      QStringLiteral("scss"),
      QStringLiteral("less"),    QStringLiteral("html"),     QStringLiteral("htm"),
      QStringLiteral("vue"),     QStringLiteral("svelte"),   QStringLiteral("dart"),
      QStringLiteral("java"),    QStringLiteral("kt"),       QStringLiteral("kts"),
      QStringLiteral("swift"),   QStringLiteral("m"),        QStringLiteral("mm"),
      QStringLiteral("go"),      QStringLiteral("rs"),       QStringLiteral("c"),
      QStringLiteral("h"),       QStringLiteral("cc"),       QStringLiteral("cpp"),
      QStringLiteral("hpp"),     QStringLiteral("cs"),       QStringLiteral("py"),
      QStringLiteral("rb"),      QStringLiteral("php"),      QStringLiteral("sh"),
      QStringLiteral("bash"),    QStringLiteral("zsh"),      QStringLiteral("fish"),
      QStringLiteral("json"),    QStringLiteral("jsonl"),    QStringLiteral("xml"),
      QStringLiteral("yaml"),    QStringLiteral("yml"),      QStringLiteral("toml"),
      QStringLiteral("ini"),     QStringLiteral("conf"),     QStringLiteral("properties"),
      QStringLiteral("env"),     QStringLiteral("csv"),      QStringLiteral("sql"),
      QStringLiteral("graphql"), QStringLiteral("gql"),      QStringLiteral("gradle")};
  if (extensions.contains(fileExtensionOf(name))) return true;
  const QString mime = text::trimmed(mimeType).toLower();
  return mime.startsWith(u"text/") || mime == u"application/json" || mime == u"application/xml" ||
         mime == u"application/javascript" || mime == u"application/x-yaml";
}

// Matches parts of the error constants, so their wording must keep "too_large" and "binary". The
// UTF-16 error and the UTF-8 decoder's message both reach the last sentence.
QString textDocumentErrorMessage(const QString& error) {
  if (error.contains(u"too_large"))
    return QStringLiteral("This text file is too large to preview.");
  if (error.contains(u"binary"))
    return QStringLiteral("This file does not appear to be plain text.");
  return QStringLiteral("Unable to decode this file. UTF-8 and UTF-16 are supported.");
}

} // namespace yorb::core
