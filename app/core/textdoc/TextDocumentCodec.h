#pragma once

// Text documents as bytes: how a file's bytes become text (its byte order mark, strict UTF-8 or
// UTF-16, a check that the text is not binary, a size limit) and how the text becomes bytes again
// in the same encoding; and what a file name says about its kind.

#include "core/async/Outcome.h"
#include "core/enums/EnumText.h"

#include <QByteArray>
#include <QString>

namespace yorb::core {

// The member name is what the page shows as the document's encoding.
YORB_ENUM(TextDocumentEncoding, utf8, utf8Bom, utf16LittleEndian, utf16BigEndian)

// 10 MiB: a larger file is not decoded at all (exactly 10 MiB is).
inline constexpr qsizetype kMaxTextDocumentBytes = 10 * 1024 * 1024;
// 2 MiB: up to this size a document can be previewed as Markdown, shown as one block and edited.
inline constexpr qsizetype kEditableTextDocumentBytes = 2 * 1024 * 1024;

// The decode errors (the UTF-8 decoder's own message is the fourth kind).
inline constexpr const char* kTextDocumentTooLarge = "text_document_too_large";
inline constexpr const char* kTextDocumentBinary = "text_document_binary";
inline constexpr const char* kTextDocumentInvalidUtf16 = "text_document_invalid_utf16";

struct DecodedTextDocument {
  QString text; // line endings exactly as in the file
  TextDocumentEncoding encoding = TextDocumentEncoding::utf8;
};

// The bytes as text: EF BB BF starts strict UTF-8, FF FE and FE FF UTF-16 little and big endian;
// without a mark a zero byte means binary and the rest must be strict UTF-8. Fails with one of
// the errors above or the UTF-8 decoder's message.
Outcome<DecodedTextDocument> decodeTextDocument(const QByteArray& bytes);

// Whether text looks binary: a zero code unit, or more than 8 control characters (other than tab,
// line feed and carriage return) making up more than 2 % of the first 4 096 code units.
bool looksBinary(QStringView text);

// The text in an encoding, with its byte order mark where the encoding has one.
QByteArray encodeTextDocument(QStringView text, TextDocumentEncoding encoding);

// The lower-case extension of a file name or URL (of the URL's last path segment); "" when there
// is no dot or the dot is last.
QString fileExtensionOf(const QString& nameOrUrl);
// "md", "markdown" or "mdx".
bool isMarkdownFile(const QString& name);
// Whether the page can show a file of this name and MIME type as text.
bool isPreviewableTextFile(const QString& name, const QString& mimeType);

// The text the page shows for a decode error.
QString textDocumentErrorMessage(const QString& error);

} // namespace yorb::core
