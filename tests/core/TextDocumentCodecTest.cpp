/*
 * Checks the text document helpers as plain functions of their input: decoding and encoding,
 * spotting binary content, wording errors, judging file names and links, parsing the maps that
 * carry a document, and splitting text into lines. Most tests are pairs: the slot ending in _data
 * fills a table, and Qt Test runs its partner once per row. QFETCH finds a column by name and
 * needs the exact type given to addColumn, while QTEST compares a value with the named column. The
 * tests share no state, so their order does not matter.
 */
#include "TestRegistry.h"

#include "core/net/AllowedLinkUri.h"
#include "core/textdoc/TextDocumentCodec.h"
#include "core/textdoc/TextDocumentDescriptor.h"
#include "core/textdoc/TextLineListModel.h"

#include <QtTest/QtTest>

using namespace yorb::core;

// Lets the enum travel in a QVariant, which table columns and QFETCH rely on. The macro has to
// stand outside any namespace and take the full name.
Q_DECLARE_METATYPE(yorb::core::TextDocumentEncoding)

namespace {

QByteArray hex(const char* h) {
  return QByteArray::fromHex(h);
}

// Puts form feeds at 0, 10, 20 and so on, so length must be greater than 10 * (controls - 1). Nine
// of them reach index 80, which fits a text of 100.
QString withControls(int length, int controls) {
  QString text(length, u'a');
  for (int i = 0; i < controls; ++i)
    text[i * 10] = u'\f';
  return text;
}

} // namespace

class TextDocumentCodecTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A row expects either a text or an error. The encoding is compared only after a successful
  // decode, so the utf8 in failing rows is just a filler.
  void decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");  // expected text, when it decodes
    QTest::addColumn<QString>("error"); // expected error, when it does not
    QTest::addColumn<TextDocumentEncoding>("encoding");
    const auto utf8 = TextDocumentEncoding::utf8;
    const QString none;
    QTest::newRow("empty") << QByteArray() << "" << none << utf8;
    QTest::newRow("utf-8") << QByteArray("h\xC3\xA9llo\r\n") << "h\u00E9llo\r\n" << none << utf8;
    QTest::newRow("astral") << hex("f09f9880") << QString::fromUtf8("\xF0\x9F\x98\x80") << none
                            << utf8;
    QTest::newRow("bom") << hex("efbbbf6869") << "hi" << none << TextDocumentEncoding::utf8Bom;
    // A second mark after the first is text, not swallowed.
    QTest::newRow("bom twice") << hex("efbbbfefbbbf61") << QString(QChar(0xFEFF)) + u'a' << none
                               << TextDocumentEncoding::utf8Bom;
    // The offset counts from the start of the file, mark included: three bytes of mark and one
    // letter put the broken C3 at 4.
    QTest::newRow("bom then invalid")
        << hex("efbbbf61c328") << none << "Invalid UTF-8 byte sequence at offset 4" << utf8;
    // C0 AF would spell the slash in two bytes, and UTF-8 accepts only the shortest form.
    QTest::newRow("overlong") << hex("c0af") << none << "Invalid UTF-8 byte sequence at offset 0"
                              << utf8;
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 may not encode. The letter before it
    // moves the offset to 1.
    QTest::newRow("encoded surrogate")
        << hex("61eda080") << none << "Invalid UTF-8 byte sequence at offset 1" << utf8;
    // These four bytes work out to U+110000, one past the last Unicode code point.
    QTest::newRow("above U+10FFFF")
        << hex("f4908080") << none << "Invalid UTF-8 byte sequence at offset 0" << utf8;
    // E2 opens a three-byte sequence but only two bytes are left. The offset names the byte that
    // opens it, not the end of the input.
    QTest::newRow("cut off") << hex("6161e282") << none << "Invalid UTF-8 byte sequence at offset 2"
                             << utf8;
    QTest::newRow("utf-16 le") << hex("fffe680069000d000a00") << "hi\r\n"
                               << none << TextDocumentEncoding::utf16LittleEndian;
    QTest::newRow("utf-16 be") << hex("feff00680069") << "hi" << none
                               << TextDocumentEncoding::utf16BigEndian;
    // Surrogates are taken as they are, a lone one included.
    QTest::newRow("utf-16 lone surrogate") << hex("fffe00d84100") << QString(QChar(0xD800)) + u'A'
                                           << none << TextDocumentEncoding::utf16LittleEndian;
    // Three bytes after the mark cannot be split into 16-bit units.
    QTest::newRow("utf-16 odd") << hex("fffe616263") << none << "text_document_invalid_utf16"
                                << utf8;
    // With no mark the bytes are read as UTF-8, where a zero byte is a valid character. They are
    // therefore refused as binary, not as a bad sequence.
    QTest::newRow("utf-16 without a mark")
        << hex("480065006c006c006f00") << none << "text_document_binary" << utf8;
    QTest::newRow("zero bytes") << QByteArray(64, '\0') << none << "text_document_binary" << utf8;
    // The mark and the twenty U+0001 units are well formed, so it is the look at the decoded text
    // that refuses them. The length 2 is needed because the literal holds a zero byte, where a
    // plain C string would end.
    QTest::newRow("utf-16 of control characters")
        << QByteArray("\xFF\xFE") + QByteArray("\x01\x00", 2).repeated(20) << none
        << "text_document_binary" << utf8;
  }
  void decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const Outcome<DecodedTextDocument> decoded = decodeTextDocument(bytes);
    if (!error.isEmpty()) {
      QVERIFY(!decoded.ok());
      QCOMPARE(decoded.error().message, error);
      return;
    }
    QVERIFY2(decoded.ok(), qPrintable(decoded.error().message));
    QCOMPARE(decoded.value().text, text);
    QTEST(decoded.value().encoding, "encoding");
  }

  void sizeLimit() {
    QByteArray bytes(kMaxTextDocumentBytes, 'a');
    // The limit itself is still allowed; one byte more is refused.
    QVERIFY(decodeTextDocument(bytes).ok());
    bytes.append('a');
    const auto tooLarge = decodeTextDocument(bytes);
    QCOMPARE(tooLarge.error().message, QStringLiteral("text_document_too_large"));
    QCOMPARE(textDocumentErrorMessage(tooLarge.error().message),
             QStringLiteral("This text file is too large to preview."));
  }

  void errorMessages_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("binary") << "text_document_binary"
                            << "This file does not appear to be plain text.";
    QTest::newRow("utf-16") << "text_document_invalid_utf16"
                            << "Unable to decode this file. UTF-8 and UTF-16 are supported.";
    // The offset differs from file to file, so this message cannot be looked up as one fixed
    // string, yet it leads to the same sentence as the UTF-16 error.
    QTest::newRow("utf-8") << "Invalid UTF-8 byte sequence at offset 3"
                           << "Unable to decode this file. UTF-8 and UTF-16 are supported.";
  }
  void errorMessages() {
    QFETCH(QString, error);
    QTEST(textDocumentErrorMessage(error), "message");
  }

  void looksBinary_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("binary");
    QTest::newRow("empty") << QString() << false;
    // This row and the next pin the limit for control characters: 8 in 100 pass as text, 9 in 100
    // do not.
    QTest::newRow("9 of 100") << withControls(100, 9) << true;
    QTest::newRow("8 of 100") << withControls(100, 8) << false;
    // The share decides, not the count: nine in 4096 characters is about 0.2 percent.
    QTest::newRow("9 of the first 4096 of 10000") << withControls(10000, 9) << false;
    // Tabs and carriage returns are control characters by code but normal in text, so even 200 of
    // them with nothing else do not count.
    QTest::newRow("tabs and breaks") << QString(100, u'\t') + QString(100, u'\r') << false;
    QString lateZero(5000, u'a');
    // Index 4096 is the first character past the part that is examined; index 4095 below is the
    // last one in it, where a single zero is enough.
    lateZero[4096] = QChar(0);
    QTest::newRow("a zero after 4096") << lateZero << false;
    QString earlyZero(5000, u'a');
    earlyZero[4095] = QChar(0);
    QTest::newRow("a zero within 4096") << earlyZero << true;
  }
  void looksBinary() {
    QFETCH(QString, text);
    // The full name is needed, since looksBinary alone would find this slot, which takes no
    // argument.
    QTEST(yorb::core::looksBinary(text), "binary");
  }

  void roundTrips_data() {
    QTest::addColumn<TextDocumentEncoding>("encoding");
    // The mark, if the encoding has one, followed by "a", CR and LF in the expected byte order.
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("utf8") << TextDocumentEncoding::utf8 << QByteArray("a\r\n");
    QTest::newRow("utf8Bom") << TextDocumentEncoding::utf8Bom << hex("efbbbf610d0a");
    QTest::newRow("utf16LittleEndian")
        << TextDocumentEncoding::utf16LittleEndian << hex("fffe61000d000a00");
    QTest::newRow("utf16BigEndian")
        << TextDocumentEncoding::utf16BigEndian << hex("feff0061000d000a");
  }
  void roundTrips() {
    QFETCH(TextDocumentEncoding, encoding);
    // Covers characters of one, three and four bytes in UTF-8; the last also needs a surrogate
    // pair in UTF-16. The CR LF pairs must come back unchanged.
    const QString text = QStringLiteral("a\r\n\u5F20\r\n") + QString::fromUtf8("\xF0\x9F\x98\x80");
    const QByteArray bytes = encodeTextDocument(text, encoding);
    QFETCH(QByteArray, start);
    QVERIFY(bytes.startsWith(start)); // the mark kept, high byte first for big endian
    const auto back = decodeTextDocument(bytes);
    QVERIFY(back.ok());
    QCOMPARE(back.value().text, text);
    QCOMPARE(back.value().encoding, encoding);
  }

  void extensions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("markdown");
    QTest::newRow("upper case") << "A.MD"
                                << "md" << true;
    QTest::newRow("two dots") << "x.tar.gz"
                              << "gz" << false;
    QTest::newRow("no dot") << "noext"
                            << "" << false;
    // A dot with nothing after it gives no extension, while in ".env" below the missing name
    // before the dot does not matter.
    QTest::newRow("dot last") << "ends."
                              << "" << false;
    QTest::newRow("only an extension") << ".env"
                                       << "env" << false;
    // The query has to be cut off first, or the extension would come out as "markdown?x=1".
    QTest::newRow("URL with a query") << "https://h/readme.markdown?x=1"
                                      << "markdown" << true;
    QTest::newRow("mdx") << "page.mdx"
                         << "mdx" << true;
  }
  void extensions() {
    QFETCH(QString, name);
    QTEST(fileExtensionOf(name), "extension");
    QTEST(isMarkdownFile(name), "markdown");
  }

  void previewable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<bool>("previewable");
    QTest::newRow("by extension") << "main.rs"
                                  << "" << true;
    // "blob" has no extension, so the type alone decides; spaces around it and upper case must not
    // get in the way.
    QTest::newRow("by text type") << "blob"
                                  << " Text/CSV " << true;
    QTest::newRow("by json type") << "data"
                                  << "application/json" << true;
    QTest::newRow("neither") << "photo.png"
                             << "image/png" << false;
  }
  void previewable() {
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QTEST(isPreviewableTextFile(name, mime), "previewable");
  }

  void allowedLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("allowed");
    // The scheme is matched whatever its case.
    QTest::newRow("https") << "HTTPS://example.com/a" << true;
    QTest::newRow("mailto") << "mailto:a@b.c" << true;
    QTest::newRow("tel") << "tel:+123" << true;
    QTest::newRow("yorb") << "yorb://open/session" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // A bare host name is not completed with a scheme, so it is refused.
    QTest::newRow("no scheme") << "example.com" << false;
    QTest::newRow("empty") << "" << false;
  }
  void allowedLinks() {
    QFETCH(QString, link);
    QTEST(parseAllowedLinkUri(link).has_value(), "allowed");
  }

  void documentMaps_data() {
    QTest::addColumn<QVariantMap>("descriptor");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("canWrite");
    QTest::addColumn<int>("source");
    const auto handle = QStringLiteral("h1");
    // A handle is all a descriptor needs; the name, the write flag and the source then take the
    // defaults seen in this row.
    QTest::newRow("without a name") << QVariantMap{{"handle", handle}} << true << "document.txt"
                                    << false << int(TextDocumentSource::importedCopy);
    // A number for mimeType does not spoil the map, and modifiedAt may come as a floating point
    // number.
    QTest::newRow("full") << QVariantMap{{"handle", handle},      {"displayName", "a.md"},
                                         {"source", "localFile"}, {"canWrite", true},
                                         {"byteLength", 12},      {"modifiedAt", 1.7e12},
                                         {"mimeType", 5}}
                          << true << "a.md" << true << int(TextDocumentSource::localFile);
    // canWrite has to be a real boolean: the text "true" leaves it false. A source that is not
    // known counts as an imported copy.
    QTest::newRow("unknown source, text for a flag")
        << QVariantMap{{"handle", handle}, {"source", "cloud"}, {"canWrite", "true"}} << true
        << "document.txt" << false << int(TextDocumentSource::importedCopy);
    QTest::newRow("number for a handle") << QVariantMap{{"handle", 7}} << false << "" << false << 0;
    // A length of the wrong type refuses the whole map, unlike a wrong mimeType or flag.
    QTest::newRow("text for a length")
        << QVariantMap{{"handle", handle}, {"byteLength", "12"}} << false << "" << false << 0;
  }
  void documentMaps() {
    QFETCH(QVariantMap, descriptor);
    QFETCH(bool, valid);
    const QVariantMap map{{QStringLiteral("descriptor"), descriptor},
                          {QStringLiteral("bytes"), QByteArray("x")}};
    const std::optional<TextDocumentArrival> arrival = parseTextDocumentMap(map);
    QCOMPARE(arrival.has_value(), valid);
    // Refused rows stop here, as there is no arrival to look into; their last three columns are
    // fillers.
    if (!valid) return;
    QTEST(arrival->descriptor.displayName, "displayName");
    QTEST(arrival->descriptor.canWrite, "canWrite");
    QTEST(int(arrival->descriptor.source), "source");
    QCOMPARE(arrival->bytes, QByteArray("x"));
  }

  void documentMapShapes() {
    const QVariantMap descriptor{{QStringLiteral("handle"), QStringLiteral("h")}};
    QVERIFY(!parseTextDocumentMap(QVariant()));
    QVERIFY(!parseTextDocumentMap(QStringLiteral("text")));
    // The bytes must be a byte array; text in their place is not converted.
    QVERIFY(!parseTextDocumentMap(QVariantMap{{QStringLiteral("descriptor"), descriptor},
                                              {QStringLiteral("bytes"), QStringLiteral("x")}}));
    QVERIFY(!parseTextDocumentMap(QVariantMap{{QStringLiteral("bytes"), QByteArray("x")}}));
  }

  void lineList() {
    TextLineListModel model;
    model.setText(QStringLiteral("a\nb\r\n\nc"));
    // Only LF splits, giving "a", "b\r", an empty line and "c". The CR stays at the end of its
    // line.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.line(1), QStringLiteral("b\r"));
    QCOMPARE(model.line(2), QString());
    QCOMPARE(model.data(model.index(3)).toString(), QStringLiteral("c"));
    model.setText(QString());
    // An empty text is one empty line, not a list without rows.
    QCOMPARE(model.rowCount(), 1);
  }
};

YORB_TEST(TextDocumentCodecTest)
#include "TextDocumentCodecTest.moc"
