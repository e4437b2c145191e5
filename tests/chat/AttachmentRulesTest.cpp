/*
 * Checks the rules an attachment follows from being picked to being sent and read back. A name and
 * a MIME type decide the kind, the kind and name decide the MIME label, and images are fitted to a
 * maximum side. A list of attachments is then written both as markdown lines and as JSON, the JSON
 * is read back, and the markdown lines are removed again from message text. Most tests are pure
 * input and output; the last one reuses one AttachCheck over several calls, so the order of its
 * steps matters.
 */
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/composer/AttachmentRules.h"
#include "chat/composer/ChatAttachment.h"
#include "core/enums/EnumText.h"

#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::chat;

namespace {

// The parameter order differs from the struct's, which starts with the URL. The URL comes last
// here so that tests which do not care about it can use the default.
ChatAttachment attachment(QString type, QString name, QString mime = {},
                          QString url = QStringLiteral("https://cdn.example/f")) {
  return ChatAttachment{std::move(url), std::move(type), std::move(name), std::move(mime)};
}

} // namespace

// QFETCH looks columns up by name and needs the exact column type, so a renamed or retyped column
// must be changed in both slots of a pair. String literals streamed into a row are stored as
// QString.
class AttachmentRulesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The extension is what follows the last dot, in lower case, so ".env" yields "env" and "a."
  // yields nothing. Unknown extensions get the generic octet-stream type. The jpeg row shows that
  // the two lookups are separate: it is not a supported file extension, yet its MIME type is
  // known.
  void extensionAndMime_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<QString>("fileMime");
    QTest::newRow("upper case") << "Report.PDF"
                                << "pdf" << true << "application/pdf";
    QTest::newRow("last dot") << "archive.tar.gz"
                              << "gz" << true << "application/gzip";
    QTest::newRow("leading dot") << ".env"
                                 << "env" << false << "application/octet-stream";
    QTest::newRow("trailing dot") << "a."
                                  << "" << false << "application/octet-stream";
    QTest::newRow("no dot") << "noext"
                            << "" << false << "application/octet-stream";
    QTest::newRow("office") << "deck.pptx"
                            << "pptx" << true
                            << "application/vnd.openxmlformats-officedocument.presentationml."
                               "presentation";
    QTest::newRow("image by extension") << "a.JPEG"
                                        << "jpeg" << false << "image/jpeg";
  }
  void extensionAndMime() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(bool, supported);
    QFETCH(QString, fileMime);
    QCOMPARE(fileExtensionOf(name), extension);
    QCOMPARE(isSupportedFileExtension(name), supported);
    QCOMPARE(attachmentMimeType(name, ChatAttachmentType::file), fileMime);
  }

  // The given MIME type decides the kind before the extension does, but it is not handed to
  // attachmentMimeType. So "photo.pdf" sent as image/HEIC is an image labelled application/pdf,
  // and "clip" sent as video/webm gets the default video/mp4.
  void kind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("labelledMime");
    QTest::newRow("mime wins over name") << "photo.pdf"
                                         << "image/HEIC"
                                         << "image"
                                         << "application/pdf";
    QTest::newRow("video by extension") << "clip.MOV"
                                        << ""
                                        << "video"
                                        << "video/quicktime";
    QTest::newRow("svg is an image labelled png") << "drawing.svg"
                                                  << ""
                                                  << "image"
                                                  << "image/png";
    QTest::newRow("video mime, no extension") << "clip"
                                              << "video/webm"
                                              << "video"
                                              << "video/mp4";
    QTest::newRow("anything else") << "notes.txt"
                                   << "text/plain"
                                   << "file"
                                   << "text/plain";
  }
  void kind() {
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(QString, kind);
    QFETCH(QString, labelledMime);
    const ChatAttachmentType type = attachmentKindOf(name, mime);
    QCOMPARE(core::enumName(type), kind);
    QCOMPARE(attachmentMimeType(name, type), labelledMime);
  }

  // A path is trimmed and reduced to its last part, and a trailing slash does not leave the name
  // empty. Without a usable name, one is built from the kind and the number passed in, with a
  // matching extension.
  void names() {
    QCOMPARE(
        attachmentFileName(QStringLiteral("  /tmp/dir/photo.png  "), ChatAttachmentType::image, 1),
        QStringLiteral("photo.png"));
    QCOMPARE(attachmentFileName(QStringLiteral("/tmp/dir/"), ChatAttachmentType::file, 5),
             QStringLiteral("dir"));
    // This number is larger than 32 bits can hold and must appear in full, so the parameter needs
    // a 64-bit type.
    QCOMPARE(attachmentFileName(QString(), ChatAttachmentType::video, 1700000000123),
             QStringLiteral("chat_video_1700000000123.mp4"));
    QCOMPARE(attachmentFileName(QStringLiteral(" "), ChatAttachmentType::file, 7),
             QStringLiteral("chat_file_7.bin"));
    // Just the last extension is swapped for jpg, so the inner dot of "shot.final" stays. A blank
    // name gets a fixed one.
    QCOMPARE(compressedImageFileName(QStringLiteral(" shot.final.PNG ")),
             QStringLiteral("shot.final.jpg"));
    QCOMPARE(compressedImageFileName(QStringLiteral("shot")), QStringLiteral("shot.jpg"));
    QCOMPARE(compressedImageFileName(QStringLiteral("  ")),
             QStringLiteral("chat_image_compressed.jpg"));
  }

  // The longer side is brought down to 1920 and the other follows: 1920 / 4000 = 0.48, and 3000 *
  // 0.48 = 1440. Smaller images are not enlarged. For 5000 x 1 the height would be 0.384, so it is
  // held at 1, as is a size of zero.
  void fitSize_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QSize>("fitted");
    QTest::newRow("landscape") << 4000.0 << 3000.0 << QSize(1920, 1440);
    QTest::newRow("portrait") << 3000.0 << 4000.0 << QSize(1440, 1920);
    QTest::newRow("small stays") << 1000.0 << 800.0 << QSize(1000, 800);
    QTest::newRow("thin line keeps a pixel") << 5000.0 << 1.0 << QSize(1920, 1);
    QTest::newRow("zero is one") << 0.0 << 0.0 << QSize(1, 1);
    QTest::newRow("square") << 2000.0 << 2000.0 << QSize(1920, 1920);
  }
  void fitSize() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QSize, fitted);
    QCOMPARE(fitImageSize(1920, width, height), fitted);
  }

  void markdownLinesAndExtra() {
    // The four entries differ in what their link text needs. An image is written as "image"
    // whatever its name, a file name is trimmed and its backslash and brackets are escaped, and a
    // blank file name becomes "file". The first URL has blanks around it to show that it is
    // trimmed.
    const QList<ChatAttachment> list = {
        attachment("image", "any [name].png", "", " https://cdn.example/a.png "),
        attachment("file", " a\\b [draft].pdf ", "application/pdf"),
        attachment("file", "  ", "application/zip"),
        attachment("video", "clip.mp4", "video/mp4"),
    };
    QCOMPARE(attachmentsToMarkdown(list),
             QStringLiteral("![image](<https://cdn.example/a.png>)\n"
                            "[a\\\\b \\[draft\\].pdf](<https://cdn.example/f>)\n"
                            "[file](<https://cdn.example/f>)\n"
                            "[clip.mp4](<https://cdn.example/f>)"));
    const nlohmann::json extra = attachmentsExtra(list);
    QCOMPARE(extra.size(), 1u);
    QCOMPARE(extra["attachments"].size(), 4u);
    QCOMPARE(extra["attachments"][1]["content_type"], "application/pdf");
    // What is sent reads back the same (the URL trimmed).
    QList<ChatAttachment> back = attachmentsFromExtra(extra);
    QCOMPARE(back.size(), 4);
    // The first entry is checked by its URL because trimming makes it differ from the input. The
    // second had nothing to trim in its URL and must compare equal as a whole.
    QCOMPARE(back[0].mediaUrl, QStringLiteral("https://cdn.example/a.png"));
    QCOMPARE(back[1], list[1]);
  }

  // Of the six entries two survive. A blank URL, an empty type and values that are not objects are
  // skipped one by one without losing the rest. A null file name reads as empty, and the numeric
  // URL 12 is kept as the text "12".
  void readingSkipsWhatDoesNotRead() {
    const nlohmann::json extra = nlohmann::json::parse(
        "{\"attachments\": ["
        "{\"media_url\": \"  \", \"attachment_type\": \"image\"},"
        "{\"media_url\": \"https://x/a\", \"attachment_type\": \"\"},"
        "\"text\", 7,"
        "{\"media_url\": \"https://x/b\", \"attachment_type\": \"file\", \"file_name\": null},"
        "{\"media_url\": 12, \"attachment_type\": \"file\"}]}");
    const QList<ChatAttachment> list = attachmentsFromExtra(extra);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].fileName, QString());
    QCOMPARE(list[1].mediaUrl, QStringLiteral("12"));
    // An object where the array should be, or a null document, gives an empty list and no
    // exception.
    QVERIFY(attachmentsFromExtra(nlohmann::json::parse("{\"attachments\": {}}")).isEmpty());
    QVERIFY(attachmentsFromExtra(nlohmann::json()).isEmpty());
  }

  // The stored type and the MIME type both count: an item of type "file" is an image if its MIME
  // type says so, in any case. A text document is recognised from its name when no MIME type was
  // stored.
  void kindsOfAReadAttachment() {
    QVERIFY(attachment("file", "a.bin", "Image/PNG").isImage());
    QVERIFY(attachment("video", "a.bin").isVideo());
    QVERIFY(!attachment("file", "a.bin", "application/pdf").isVideo());
    QVERIFY(attachment("file", "notes.md").isTextDocument());
    QVERIFY(!attachment("file", "a.pdf", "application/pdf").isTextDocument());
  }

  // A line is dropped when, apart from blanks around it, it is the markdown of one of the
  // message's own attachments. In the CRLF row the text splits into "hello", the link and an empty
  // end; without the link that joins to "hello" and one plain line feed. If nothing is removed,
  // the text comes back with its original line ends.
  void stripOwnLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString image = QStringLiteral("![image](<https://cdn.example/a.png>)");
    const QString doc = QStringLiteral("[a.pdf](<https://cdn.example/f>)");
    QTest::newRow("own lines at the end") << "hello\n" + image + "\n" + doc << "hello";
    QTest::newRow("blanks around, CRLF") << "hello\r\n  " + image + " \r\n"
                                         << "hello\n";
    QTest::newRow("foreign line kept") << "see ![image](<https://other/b.png>)"
                                       << "see ![image](<https://other/b.png>)";
    QTest::newRow("unchanged keeps CRLF") << "a\r\nb"
                                          << "a\r\nb";
    QTest::newRow("only the links") << image + "\n" + doc << "";
  }
  void stripOwnLines() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // These must produce exactly the two links used in the rows; the PDF relies on the helper's
    // default URL for that.
    const QList<ChatAttachment> own = {
        attachment("image", "a.png", "image/png", "https://cdn.example/a.png"),
        attachment("file", "a.pdf", "application/pdf")};
    QCOMPARE(stripAttachmentLines(text, own), shown);
    // With no attachments to look for, the text must come back unchanged, links included.
    QCOMPARE(stripAttachmentLines(text, {}), text);
  }

  // The order and spacing of the extensions are part of the expected text, so a change to the
  // supported list has to be repeated here. endsWith leaves the wording in front of the list open.
  void unsupportedToastText() {
    QVERIFY(unsupportedFileToastText().endsWith(
        QStringLiteral("（pdf, doc, docx, xls, xlsx, ppt, pptx, txt, md, csv, json, xml, zip, "
                       "rar, 7z, tar, gz）")));
  }

  // The checks run in a fixed order: session, running upload, permission to speak. The first that
  // fails raises its toast and ends the call.
  void mayAttachCheckInOrder() {
    test::ToastCapture toasts;
    int closed = 0;
    int speakChecks = 0;
    AttachCheck check;
    // Both callbacks count their calls through references to the locals above, which shows when
    // they are reached and when they are not.
    check.closeAttachmentMenu = [&] { ++closed; };
    check.checkCanSpeak = [&] {
      ++speakChecks;
      return false;
    };
    // Upload and session both fail at this point, so the first toast reveals which is looked at
    // first.
    check.uploading = true;
    QVERIFY(!canStartAttach(check)); // no session comes first
    check.sessionId = QStringLiteral("s1");
    QVERIFY(!canStartAttach(check)); // then a running upload
    check.uploading = false;
    QVERIFY(!canStartAttach(check)); // muted: the block reason is the speak check's
    // One call after three attempts proves that the speak check is not asked while an earlier
    // condition fails. The menu has not been closed either, since that happens on success.
    QCOMPARE(speakChecks, 1);
    QCOMPARE(closed, 0);
    check.checkCanSpeak = [] { return true; };
    QVERIFY(canStartAttach(check));
    QCOMPARE(closed, 1);
    // Four calls leave three toasts, because the successful one raises none.
    QCOMPARE(toasts.size(), 3);
    QCOMPARE(toasts[0], (QVariantList{"chat_attachment_no_session", true}));
    QCOMPARE(toasts[1], (QVariantList{"chat_attachment_uploading", false}));
    QCOMPARE(toasts[2], (QVariantList{"chat_attachment_cannot_speak", true}));
  }
};

YORB_TEST(AttachmentRulesTest)
#include "AttachmentRulesTest.moc"
