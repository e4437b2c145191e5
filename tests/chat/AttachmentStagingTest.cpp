// Staging attachments: the JPEG ladder (sizes, qualities, the first step that fits), the kind and
// limit table of one staged file, files and videos kept on disk until the upload, the pick, drop
// and paste flows and editing a staged image.
#include "ChatTestSupport.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatAttachmentDelegate.h"
#include "chat/composer/AttachmentRules.h"
#include "chat/composer/AttachmentSources.h"
#include "chat/composer/ImageCompression.h"
#include "core/i18n/Translations.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QRegularExpression>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using chat::ChatAttachmentType;

namespace {

// Builds a PNG in memory. The noise starts from a fixed seed, so two calls with the same size and
// text give equal bytes. The editing test relies on this when it compares a staged image with a
// fresh pngOf(4, 4).
QByteArray pngOf(int w, int h, const QString& text = {}) {
  QImage image(w, h, QImage::Format_RGB32);
  // Noise, so that JPEG cannot squeeze it to nothing.
  quint32 seed = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps at 32 bits, which is defined behaviour and keeps the sequence
      // the same on each run. The shift by 8 below drops the low bits, the least random ones in
      // this kind of generator.
      seed = seed * 1103515245u + 12345u;
      image.setPixel(x, y, seed >> 8);
    }
  // Qt stores this as a PNG text chunk, so the words can be searched for in the encoded output to
  // see whether metadata got through.
  if (!text.isEmpty()) image.setText(QStringLiteral("Comment"), text);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

// A policy that records what the ladder asks for and answers bytes of a chosen size.
struct LadderProbe {
  // The size the fake decoder reports, whatever bytes it is given. The expected targets follow
  // from it: with the longer edge at 2560, 4000x3000 scales by 0.64 to 2560x1920.
  QSizeF decoded{4000, 3000};
  // Answers the encoded size in bytes for a target and quality. The default of 100 bytes fits at
  // the first step, and a test replaces it to make chosen steps too large.
  std::function<qint64(QSize, int)> sizeFor = [](QSize, int) { return qint64(100); };
  QList<std::pair<QSize, int>> steps;

  // The callbacks capture this probe by pointer, so it must outlive any use of the policy. In
  // return, a later change to decoded or sizeFor reaches a policy that was already handed out.
  chat::ImageLimitPolicy policy() {
    chat::ImageLimitPolicy p;
    p.decodeImageSize = [this](const chat::ImageInput&, QString*) {
      return std::optional<QSizeF>(decoded);
    };
    p.compressJpeg = [this](const chat::ImageInput&, QSize target, int quality) {
      // Recorded before the answer is made, so steps holds refused attempts as well as the
      // accepted one, in call order.
      steps.append({target, quality});
      return QByteArray(sizeFor(target, quality), 'j');
    };
    return p;
  }
};

// Creates a file of exactly the given size and returns its path. Opening with WriteOnly truncates,
// so a name used by an earlier row starts afresh; size 0 leaves an existing, empty file.
QString makeFile(const QTemporaryDir& dir, const QString& name, qint64 size) {
  const QString path = dir.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  // Sparse: a 50 MiB video costs nothing to make.
  file.resize(size);
  return path;
}

} // namespace

class AttachmentStagingTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChatFixture> f_;
  // Shared by the test functions of this object, unlike f_, which init() builds anew. Files
  // therefore outlast a single test and are overwritten when a name comes back.
  QTemporaryDir files_;

  chat::ChatAttachmentDelegate& staging() { return f_->c->attachments(); }
  const QList<chat::ChatPendingAttachment>& staged() { return f_->c->stagedAttachments(); }

private Q_SLOTS:
  void init() {
    f_ = std::make_unique<ChatFixture>();
    f_->open();
  }
  // The sources are reached through current() rather than through the fixture, so a fake picker or
  // editor would leak into the next test if it were not replaced by an empty set here.
  void cleanup() {
    f_.reset();
    chat::AttachmentSources::current() = {};
  }

  void theLadderTakesTheFirstStepThatFits() {
    LadderProbe probe;
    const chat::ImageLimitPolicy policy = probe.policy();
    // 5242880 is 5 * 1024 * 1024, and the limit is inclusive: bytes of exactly this size keep
    // their content and name, and the encoder is not called.
    const QByteArray atLimit(5242880, 'x');
    auto kept = chat::compressImageToLimit(policy, {atLimit, {}}, "image/png", "a.png", nullptr);
    QVERIFY(kept);
    QCOMPARE(kept->bytes.size(), 5242880);
    QCOMPARE(kept->fileName, QString("a.png"));
    QVERIFY(probe.steps.isEmpty());

    // One byte more: the ladder, stopping at the first step within the limit.
    probe.sizeFor = [](QSize, int quality) { return quality >= 80 ? 6000000 : 5242880; };
    // Qualities 88 and 80 answer 6000000 bytes, which is over the limit. Quality 72 answers
    // exactly 5242880 and is taken, so the ladder ends after three steps. The name and content
    // type change with the format.
    auto ladder = chat::compressImageToLimit(policy, {QByteArray(5242881, 'x'), {}}, "image/png",
                                             "photo.png", nullptr);
    QVERIFY(ladder);
    QCOMPARE(ladder->fileName, QString("photo.jpg"));
    QCOMPARE(ladder->contentType, QString("image/jpeg"));
    QCOMPARE(probe.steps.size(), 3);
    QCOMPARE(probe.steps[0], std::make_pair(QSize(2560, 1920), 88));
    // The longer edge is 2160 here: 2160 / 4000 is 0.54, and 3000 * 0.54 is 1620. The quality
    // falls together with the size.
    QCOMPARE(probe.steps[1], std::make_pair(QSize(2160, 1620), 80));
    QCOMPARE(probe.steps[2], std::make_pair(QSize(1920, 1440), 72));

    // The probe only appends, so the earlier steps have to go before the next run is counted.
    probe.steps.clear();
    probe.decoded = QSizeF(1000, 3000);
    probe.sizeFor = [](QSize, int) { return qint64(6000000); };
    // With no step small enough the ladder runs through all five and returns nothing, rather than
    // the smallest attempt.
    QVERIFY(!chat::compressImageToLimit(policy, {QByteArray(5242881, 'x'), {}}, "image/png",
                                        "tall.png", nullptr));
    QCOMPARE(probe.steps.size(), 5);
    // For a portrait image the height is the longer edge: 1000 * 2560 / 3000 is 853.3, rounded to
    // 853. The last step gives 1000 * 1280 / 3000 = 426.7, rounded to 427, so sizes go to the
    // nearest pixel and are not cut off.
    QCOMPARE(probe.steps[0], std::make_pair(QSize(853, 2560), 88));
    QCOMPARE(probe.steps[4], std::make_pair(QSize(427, 1280), 56));
  }

  void aRealImageIsReencodedWithoutItsMetadata() {
    // The real decoder and encoder, with a small limit so a small image must go down the ladder.
    chat::ImageLimitPolicy policy = chat::ImageLimitPolicy::standard();
    const QByteArray png = pngOf(3000, 200, QStringLiteral("secret-note"));
    // One byte below the source size, so the original cannot be kept as it is and has to be
    // encoded again.
    policy.maxBytes = png.size() - 1;
    const QString path = files_.filePath(QStringLiteral("wide.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png);
    // Closing flushes the buffered bytes; the compression below opens the file by its path and
    // needs to find it whole.
    file.close();
    QString error;
    // From disk: decoded there, not read whole first.
    auto result = chat::compressImageToLimit(policy, {{}, path}, "image/png", "wide.png", &error);
    QVERIFY2(result, qPrintable(error));
    QVERIFY(result->bytes.size() <= policy.maxBytes);
    QVERIFY(!result->bytes.contains("secret-note"));
    QBuffer buffer(&result->bytes);
    QImageReader reader(&buffer);
    // The reader gets a buffer without a file name, so the format is recognised from the bytes and
    // not from an extension.
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // 200 * 2560 / 3000 is 170.7, rounded to 171. This is the size of the ladder's first step, so
    // that step was already small enough.
    QCOMPARE(reader.size(), QSize(2560, 171));

    // An image that does not decode is an error for the calling flow, not a size problem.
    error.clear();
    // The 64 bytes must be over the limit, otherwise they would be kept unchanged and no decoding
    // would be tried.
    policy.maxBytes = 10;
    QVERIFY(!chat::compressImageToLimit(policy, {QByteArray(64, 'z'), {}}, "image/png", "bad.png",
                                        &error));
    QVERIFY(!error.isEmpty());
  }

  void oneStagedFileByKindAndLimit_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected"); // "<type> <name> <contentType>", or the toast
    // A size of -1 is a marker: the test writes a real 4x4 PNG to disk and stages it under this
    // name. The upper-case extension still leads to image/png, and the name keeps its case.
    QTest::newRow("upper-case png, no MIME") << "photo.PNG"
                                             << "" << qint64(-1) << "image photo.PNG image/png";
    QTest::newRow("exe") << "report.exe"
                         << "" << qint64(10) << "unsupported";
    QTest::newRow("no name, no telling type") << ""
                                              << "" << qint64(10) << "unsupported";
    QTest::newRow("empty pdf") << "a.pdf"
                               << "" << qint64(0) << "chat_attachment_file_empty";
    QTest::newRow("pdf") << "a.pdf"
                         << "" << qint64(3) << "file a.pdf application/pdf";
    // 52428800 is 50 * 1024 * 1024 and is still accepted; the next row adds one byte and is
    // refused.
    QTest::newRow("video at 50 MiB") << "clip.mp4"
                                     << "" << qint64(52428800) << "video clip.mp4 video/mp4";
    QTest::newRow("video one byte more")
        << "clip.mp4"
        << "" << qint64(52428801) << "chat_attachment_video_too_large";
    // An empty video gets the too-large text, whereas an empty document has a text of its own.
    QTest::newRow("empty video") << "clip.mov"
                                 << "video/quicktime" << qint64(0)
                                 << "chat_attachment_video_too_large";
    // The extension says nothing about video, so the given MIME type alone decides the kind and is
    // kept as the content type.
    QTest::newRow("MIME only chooses the kind")
        << "clip.bin"
        << "video/mp4" << qint64(5) << "video clip.bin video/mp4";
  }
  void oneStagedFileByKindAndLimit() {
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    ToastCapture toasts;
    // Through a file on disk (drops and pickers) and, for small sizes, through bytes (paste).
    const QString path = size >= 0 ? makeFile(files_, name.isEmpty() ? "noname" : name, size)
                                   : files_.filePath(QStringLiteral("p.png"));
    if (size < 0) {
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write(pngOf(4, 4));
    }
    // The returned string is empty for accepted and refused files alike. The outcome has to be
    // read from the staged list and the toasts.
    QCOMPARE(staging().stageLocalFile(path, mime, name), QString());
    // Run once per route. The expected string chooses the branch: one with a space describes a
    // staged attachment, one without is a refusal. File names in the rows must therefore contain
    // no space.
    const auto check = [&](const QString& route) {
      if (expected.contains(u' ')) {
        QCOMPARE(staged().size(), 1);
        const chat::ChatPendingAttachment& a = staged().first();
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(core::enumName(a.type), a.fileName, a.contentType),
                 expected);
        // For the generated PNG the size is not known beforehand, so it is taken from the file on
        // disk.
        QCOMPARE(a.byteCount(), size < 0 ? QFileInfo(path).size() : size);
        // Files and videos from disk stay there until the upload streams them.
        QCOMPARE(a.isFileBacked(), route == u"file" && a.type != ChatAttachmentType::image);
        QVERIFY(toasts.toasts.isEmpty());
      } else {
        QVERIFY2(staged().isEmpty(), qPrintable(route));
        QCOMPARE(toasts.size(), 1);
        const QString text = toasts[0][0].toString();
        if (expected == u"unsupported") {
          QCOMPARE(text, chat::unsupportedFileToastText());
          // The list is compared literally, including its order and the full-width brackets, so a
          // change to the supported extensions has to be repeated here.
          QVERIFY(text.endsWith(QStringLiteral("（pdf, doc, docx, xls, xlsx, ppt, pptx, txt, md, "
                                               "csv, json, xml, zip, rar, 7z, tar, gz）")));
        } else {
          QCOMPARE(text, i18n::tr(expected));
        }
      }
    };
    check(QStringLiteral("file"));
    // The bytes route repeats the small rows, size 0 included. The bound leaves out the rows
    // around 50 MiB, which would need real memory, and the generated PNG with its size of -1.
    if (size >= 0 && size < 1000) {
      // The staged list and the toasts are both emptied, because check() expects exactly one entry
      // in one of them and none in the other.
      f_->c->setStagedAttachments({});
      toasts.toasts.clear();
      QCOMPARE(staging().stageFile(QByteArray(size, 'b'), mime, name), QString());
      check(QStringLiteral("bytes"));
    }
  }

  void aNamelessFileIsNamedThenRefused() {
    ToastCapture toasts;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The time is passed in, so the generated name can be predicted exactly. Its bin extension is
    // not a supported one, which is why the nameless row of the table above ends in a refusal.
    const QString name = chat::attachmentFileName(QString(), ChatAttachmentType::file, before);
    QCOMPARE(name, QStringLiteral("chat_file_%1.bin").arg(before));
    QVERIFY(!chat::isSupportedFileExtension(name));
  }

  void pickedImagesStopAtTheFirstThatCannotFit() {
    LadderProbe probe;
    // The second image never fits.
    probe.sizeFor = [](QSize, int) { return qint64(6000000); };
    staging().setImageLimitPolicy(probe.policy());
    // The first and third are far below the limit and need no encoding; only the second has to go
    // down the ladder, where all steps answer 6000000 bytes.
    QList<chat::PickedFile> picked = {{"one.png", {}, QByteArray(10, 'a')},
                                      {"two.png", {}, QByteArray(5242881, 'b')},
                                      {"three.png", {}, QByteArray(10, 'c')}};
    chat::AttachmentSources::current().pickImages =
        [picked](bool) -> core::Task<QList<chat::PickedFile>> { co_return picked; };
    ToastCapture toasts;
    QVERIFY(finish(staging().pickAndSendImage(false)));
    // The third image would have fitted, but the loop ends at the failure. What was staged before
    // it stays.
    QCOMPARE(staged().size(), 1);
    QCOMPARE(staged().first().fileName, QString("one.png"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"chat_attachment_image_too_large"));
  }

  void pickedFilesSkipEmptyOnesAndDropsSkipFolders() {
    ToastCapture toasts;
    const QString empty = makeFile(files_, "empty.txt", 0);
    const QString notes = makeFile(files_, "notes.md", 12);
    chat::AttachmentSources::current().pickFiles =
        [empty, notes](QStringList) -> core::Task<QList<chat::PickedFile>> {
      co_return QList<chat::PickedFile>{{"empty.txt", empty, {}}, {"notes.md", notes, {}}};
    };
    QVERIFY(finish(staging().pickAndSendFile()));
    // Unlike the image flow, an empty file does not end the loop: its toast is shown and the file
    // after it is still staged.
    QCOMPARE(staged().size(), 1);
    QCOMPARE(staged().first().fileName, QString("notes.md"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"chat_attachment_file_empty"));

    toasts.toasts.clear();
    const QString doc = makeFile(files_, "plan.docx", 20);
    // The last field marks a folder. Only the document gets through, and it joins notes.md from
    // the pick above, hence two entries.
    staging().handleDroppedFile({{files_.path(), {}, true}, {empty, {}, false}, {doc, {}, false}});
    QCOMPARE(staged().size(), 2);
    QCOMPARE(staged().last().fileName, QString("plan.docx"));
    QVERIFY(toasts.toasts.isEmpty()); // an empty dropped file is skipped without a word

    staging().removeStagedAt(5); // a stale position changes nothing
    QCOMPARE(staged().size(), 2);
    staging().removeStagedAt(0);
    QCOMPARE(staged().size(), 1);
  }

  void pasteStagesAnImageElseInsertsTheText() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // setMimeData() hands ownership to the clipboard, so the data is not deleted here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), pngOf(8, 8));
    data->setText(QStringLiteral("not pasted"));
    clipboard->setMimeData(data);
    // With both an image and text on offer the image wins, and the composer text stays empty.
    staging().pasteFromClipboard();
    QCOMPARE(staged().size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^clipboard_\\d+\\.png$"))
                .match(staged().first().fileName)
                .hasMatch());
    QCOMPARE(staged().first().contentType, QString("image/png"));
    QCOMPARE(f_->c->composerText().text(), QString());

    // Only text: inserted at the selection, the caret behind it.
    f_->c->setStagedAttachments({});
    f_->type("0123456789");
    core::TextEditingValue value = f_->c->composerText().value();
    // Positions 2 to 5 cover "234". Replacing them with "XY" gives "01" + "XY" + "56789", and the
    // caret lands at 2 + 2 = 4.
    value.selectionBase = 2;
    value.selectionExtent = 5;
    f_->c->composerText().setValue(value);
    clipboard->setText(QStringLiteral("XY"));
    staging().pasteFromClipboard();
    QCOMPARE(f_->c->composerText().text(), QString("01XY56789"));
    QCOMPARE(f_->c->composerText().value().selectionBase, 4);
    QVERIFY(staged().isEmpty());

    // An image that is neither PNG nor decodable: the failure toast, then the text.
    ToastCapture toasts;
    f_->type("");
    auto* broken = new QMimeData;
    // The declared type is PNG but the bytes are not, so the content is checked before staging.
    // The text is inserted in spite of the toast.
    broken->setData(QStringLiteral("image/png"), QByteArray("GIF89a-broken"));
    broken->setText(QStringLiteral("txt"));
    clipboard->setMimeData(broken);
    staging().pasteFromClipboard();
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"chat_attachment_paste_failed"));
    QCOMPARE(f_->c->composerText().text(), QString("txt"));
    QVERIFY(staged().isEmpty());
  }

  void editingReplacesTheSameStagedImage() {
    f_->c->setStagedAttachments(
        {{ChatAttachmentType::file, "a.pdf", "application/pdf", "pdf", 3, {}},
         {ChatAttachmentType::image, "b.png", "image/png", pngOf(4, 4), std::nullopt, {}}});
    const QByteArray edited = pngOf(6, 6);
    // Stands in for the editor: it returns new bytes and passes the name and content type through,
    // so the replaced entry should differ in its bytes only.
    chat::AttachmentSources::current().editImage =
        [edited](chat::EditedImageResult in) -> core::Task<std::optional<chat::EditedImageResult>> {
      co_return chat::EditedImageResult{edited, in.fileName, in.contentType};
    };
    QVERIFY(finish(staging().editStagedImage(0))); // not an image: nothing
    QCOMPARE(staged().at(1).bytes, pngOf(4, 4));
    QVERIFY(finish(staging().editStagedImage(1)));
    QCOMPARE(staged().size(), 2);
    QCOMPARE(staged().at(1).bytes, edited);
    QCOMPARE(staged().at(1).fileName, QString("b.png"));
    QCOMPARE(staged().at(0).fileName, QString("a.pdf"));

    // An edited image that cannot be brought within the limit leaves the staged one.
    LadderProbe probe;
    probe.sizeFor = [](QSize, int) { return qint64(6000000); };
    chat::ImageLimitPolicy policy = probe.policy();
    // Set only after the first edit has succeeded. With 10 bytes allowed, both the edited PNG and
    // the probe's 6000000-byte answers are too large, so this edit has to fail.
    policy.maxBytes = 10;
    staging().setImageLimitPolicy(policy);
    ToastCapture toasts;
    QVERIFY(finish(staging().editStagedImage(1)));
    // The failed edit leaves the result of the earlier successful one in place, not the original
    // 4x4 image.
    QCOMPARE(staged().at(1).bytes, edited);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"chat_attachment_image_too_large"));
  }
};

YORB_TEST(AttachmentStagingTest)
#include "AttachmentStagingTest.moc"
