// File bytes as the text document page decodes them, and the names and MIME types it judges. A
// decoded text encodes in its encoding to bytes that decode to the same text; a refused file says
// why; a name's extension is lower case and decides the Markdown check.
#include "FuzzSupport.h"

#include "core/textdoc/TextDocumentCodec.h"

#include <QByteArray>
#include <QString>

namespace yorb::fuzz {

namespace {

using namespace yorb::core;

void checkName(const QString& name, const QString& mimeType) {
  const QString extension = fileExtensionOf(name);
  YORB_FUZZ_CHECK(extension == extension.toLower(), "an extension is lower case", name);
  YORB_FUZZ_CHECK(isMarkdownFile(name) ==
                      (extension == u"md" || extension == u"markdown" || extension == u"mdx"),
                  "the Markdown check follows the extension", name);
  (void)isPreviewableTextFile(name, mimeType);
}

} // namespace

void textDocuments(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const Outcome<DecodedTextDocument> decoded = decodeTextDocument(bytes);
  if (decoded.ok()) {
    const DecodedTextDocument& doc = decoded.value();
    const QByteArray encoded = encodeTextDocument(doc.text, doc.encoding);
    const Outcome<DecodedTextDocument> again = decodeTextDocument(encoded);
    YORB_FUZZ_CHECK(again.ok() && again.value().text == doc.text &&
                        again.value().encoding == doc.encoding,
                    "a decoded text encodes to bytes that decode to it");
  } else {
    YORB_FUZZ_CHECK(!decoded.error().message.isEmpty(), "a refused file says why");
    YORB_FUZZ_CHECK(!textDocumentErrorMessage(decoded.error().message).isEmpty(),
                    "a refused file's reason has a text to show");
  }
  // The first line as a file name, the second as its MIME type.
  const QString text = inputText(data, size);
  const QStringList lines = text.split(u'\n');
  checkName(lines.value(0), lines.value(1));
}

} // namespace yorb::fuzz
