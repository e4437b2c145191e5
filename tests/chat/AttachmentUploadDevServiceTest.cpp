// Uploading attachments through the local service's object store over loopback: the presign, PUT
// and delete calls, a batch that is all or nothing (one delete for the uploads of a failed batch,
// nothing sent), and the message that carries the links.
#include "ChatTestSupport.h"
#include "SignedInDevService.h"
#include "TestRegistry.h"
#include "ToastCapture.h"

#include "chat/ChatAttachmentDelegate.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/composer/OssService.h"
#include "core/i18n/Translations.h"

#include <QFile>
#include <QtTest/QtTest>

using namespace yorb;
using namespace yorb::test;
using chat::ChatAttachmentType;

class AttachmentUploadDevServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SignedInService> dev_;
  std::unique_ptr<ChatFixture> f_;
  chat::OssService* oss_ = nullptr;
  QTemporaryDir files_;

  // Writes the file and describes it by path and size, with the bytes left empty, so the upload
  // has to read the content from disk. The content type is application/pdf whatever the name.
  chat::ChatPendingAttachment onDisk(const QString& name, qint64 size) {
    const QString path = files_.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(size, 'd'));
    file.close();
    return {ChatAttachmentType::file, name, "application/pdf", {}, size, path};
  }
  // Asks the service itself what it holds, so the checks do not depend on what the client believes
  // it uploaded or deleted.
  Json ossState() const { return dev_->service.request("GET", "/_control/oss").data(); }
  // Sets the status the store answers for the upload of this name. It also serves for success
  // codes, as in the test with 201 and 204.
  void failUpload(const QString& name, int status) {
    QVERIFY(dev_->service
                .request("POST", "/_control/oss",
                         Json{{"fail_name", name.toStdString()}, {"status", status}})
                .ok());
  }
  // Stages the same attachments that are sent, then waits up to 20 seconds. True means that the
  // step ended and the uploading flag is off again; it does not mean the upload succeeded, and the
  // rollback tests get true as well.
  bool uploadAndSend(chat::ChatComposerDelegate::AttachmentSend send) {
    f_->c->setStagedAttachments(send.staged);
    core::Task<void> step = f_->c->composer().uploadAndSendAttachments(std::move(send));
    const bool done = finish(step, 20000);
    return done && !f_->c->isUploadingAttachments();
  }

private Q_SLOTS:
  void init() {
    // The service has to be ready first, since its base URL and sign-in are bound to the store
    // client before the chat opens.
    dev_ = std::make_unique<SignedInService>();
    QVERIFY2(dev_->ready(), qPrintable(dev_->service.errorString()));
    f_ = std::make_unique<ChatFixture>();
    oss_ = f_->h.registry.put<chat::OssService>(new chat::OssService);
    oss_->client()->setBaseUrl(dev_->service.baseUrl().toString());
    oss_->bindAuth(dev_->binder());
    QVERIFY(f_->h.connectAndAuthenticate());
    f_->open();
  }
  // The reverse of init(): the fixture, whose store client talks to the service, goes before the
  // service does.
  void cleanup() {
    f_.reset();
    dev_.reset();
  }

  void aBatchIsUploadedAndSentAsLinks() {
    chat::ChatComposerDelegate::AttachmentSend send;
    send.text = QStringLiteral("hello");
    send.staged = {
        {ChatAttachmentType::image, "p.png", "image/png", QByteArray(40, 'i'), std::nullopt, {}},
        onDisk("a[1].pdf", 300000)};
    send.audit = true;
    bool resetRan = false;
    send.afterSend = [&resetRan] { resetRan = true; };
    f_->type("hello");
    QVERIFY(uploadAndSend(send));

    const Json state = ossState();
    QCOMPARE(state["objects"].size(), 2u);
    // The file was streamed from disk, whole.
    bool sawPdf = false;
    for (const auto& [key, object] : state["objects"].items()) {
      // Brackets in the file name become underscores in the object key, so a[1].pdf is looked up
      // as a_1_.pdf. The message further down still carries the original name.
      if (QString::fromStdString(key).endsWith("a_1_.pdf")) {
        sawPdf = true;
        QCOMPARE(object["length"].get<qint64>(), 300000);
        QCOMPARE(object["content_type"].get<std::string>(), std::string("application/pdf"));
      }
    }
    QVERIFY(sawPdf);

    // The message is awaited with a retry, because the end of the upload step does not guarantee
    // that the frame has been recorded yet.
    QTRY_COMPARE(f_->h.record().sent("send_msg").size(), size_t(1));
    const Json payload = f_->h.record().sent("send_msg").front()["payload"];
    const QStringList lines = QString::fromStdString(payload["content"]).split(u'\n');
    // One line for the text and one for each of the two attachments, in staging order.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("hello"));
    QVERIFY(lines[1].startsWith("![image](<http://127.0.0.1:"));
    // In the link label the brackets are escaped, as they would otherwise end the Markdown label
    // early. The extra data below has the name unescaped.
    QVERIFY2(lines[2].startsWith("[a\\[1\\].pdf](<http://"), qPrintable(lines[2]));
    const Json extra = payload["extra"];
    QCOMPARE(extra["attachments"].size(), 2u);
    QCOMPARE(extra["attachments"][0]["attachment_type"].get<std::string>(), std::string("image"));
    QCOMPARE(extra["attachments"][1]["file_name"].get<std::string>(), std::string("a[1].pdf"));
    QCOMPARE(extra["audit"], (Json{{"enabled", true}, {"scope", "turn"}}));
    // Only a successful send empties the staged list and the composer; after a failed batch the
    // attachments stay.
    QVERIFY(f_->c->stagedAttachments().isEmpty());
    QCOMPARE(f_->c->composerText().text(), QString());
    QVERIFY(f_->c->lastTextSendAtMs().has_value());
    QVERIFY(resetRan);
  }

  void oneFailedUploadRollsTheBatchBack() {
    ToastCapture toasts;
    failUpload("b.pdf", 500);
    chat::ChatComposerDelegate::AttachmentSend send;
    send.staged = {onDisk("a.pdf", 10), onDisk("b.pdf", 10), onDisk("c.pdf", 10)};
    // Forgets the requests made so far, so that the counts below belong to this batch alone.
    dev_->clearRequests();
    QVERIFY(uploadAndSend(send));
    const Json deletes = dev_->requests("/oss/delete");
    QCOMPARE(deletes.size(), 1u);
    QStringList keys;
    for (const Json& key : deletes[0]["body"]["object_keys"])
      keys << QString::fromStdString(key.get<std::string>());
    // The file after the failing one was uploaded too, so a failure does not stop the rest. Both
    // successful objects go into a single delete call.
    QCOMPARE(keys.size(), 2);
    QVERIFY(keys[0].endsWith("_a.pdf"));
    QVERIFY(keys[1].endsWith("_c.pdf"));
    QCOMPARE(ossState()["objects"].size(), 0u);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"oss_upload_failed"));
    QVERIFY(f_->h.record().sent("send_msg").empty());
    QCOMPARE(f_->c->stagedAttachments().size(), 3); // kept, so the user can send again
  }

  void aBatchWhoseChatClosedIsRolledBack_data() {
    QTest::addColumn<QString>("failing"); // empty: every upload succeeds
    QTest::newRow("one upload fails") << QStringLiteral("b.pdf");
    QTest::newRow("every upload succeeds") << QString();
  }
  void aBatchWhoseChatClosedIsRolledBack() {
    QFETCH(QString, failing);
    if (!failing.isEmpty()) failUpload(failing, 500);
    dev_->clearRequests();
    core::Task<QList<chat::ChatAttachment>> batch =
        f_->c->attachments().uploadRawAttachments({onDisk("a.pdf", 10), onDisk("b.pdf", 10)});
    // The chat is closed and its controller destroyed while the batch is pending. The task must
    // finish without them and still clean up the store.
    f_->c->onClose();
    f_->c.reset();
    QVERIFY(finish(batch, 20000));
    // The result is empty in both rows: even when both uploads succeed, the links have no chat
    // left to go to.
    QVERIFY(batch.result()->isEmpty());
    const Json deletes = dev_->requests("/oss/delete");
    QCOMPARE(deletes.size(), 1u);
    // Only objects that were really stored are deleted: a.pdf alone when b.pdf fails, otherwise
    // both.
    QCOMPARE(deletes[0]["body"]["object_keys"].size(), failing.isEmpty() ? 2u : 1u);
    QCOMPARE(ossState()["objects"].size(), 0u);
  }

  void storeRepliesAsTheClientReadsThem() {
    // 201 and 204 are success, 202 is not.
    const auto put = [this](const QString& name, int status) {
      failUpload(name, status);
      const auto presign = awaitTask(oss_->getPresignedUrl(name, "text/plain"));
      // There are two levels of optional here: the outer one comes from awaiting the task, the
      // inner one is the presign result. Both must hold a value before the URL can be read.
      if (!presign || !*presign) return false;
      return awaitTask(oss_->uploadToOss((*presign)->uploadUrl, QByteArray("x"), "text/plain"))
          .value_or(false);
    };
    QVERIFY(put("created.txt", 201));
    QVERIFY(put("nocontent.txt", 204));
    LogCapture log;
    QVERIFY(!put("accepted.txt", 202));
    QCOMPARE(log.count("❌ uploadToOss failed: HTTP 202"), 1);

    // A presign reply without an access URL falls back to the object key.
    QVERIFY(dev_->service.failNext(
        "/oss/presign",
        Json{{"status", 200},
             {"body", Json{{"code", 0},
                           {"msg", "ok"},
                           {"data", {{"upload_url", "http://x/u"}, {"object_key", "k1"}}}}
                          .dump()}}));
    auto presign = awaitTask(oss_->getPresignedUrl("a.txt", "text/plain"));
    QVERIFY(presign && *presign);
    QCOMPARE((*presign)->accessUrl, QString("k1"));
    // A refusal in the envelope logs its message.
    QVERIFY(dev_->service.failNext("/oss/presign",
                                   Json{{"status", 200}, {"code", 4001}, {"msg", "nope"}}));
    presign = awaitTask(oss_->getPresignedUrl("a.txt", "text/plain"));
    QVERIFY(presign && !*presign);
    QCOMPARE(log.count("❌ getPresignedUrl failed: nope"), 1);

    // Only blank keys: true, and no request.
    dev_->clearRequests();
    // The outer optional shows that the task finished, the inner true that deleting nothing counts
    // as success.
    QCOMPARE(awaitTask(oss_->deleteObjects({" ", ""})), std::optional<bool>(true));
    QCOMPARE(dev_->requests("/oss/delete").size(), 0u);
  }

  void anAttachmentWithoutContentFailsTheBatchAfterItsPresign() {
    ToastCapture toasts;
    chat::ChatComposerDelegate::AttachmentSend send;
    // Neither bytes, size nor path. The missing content is noticed only after the upload URL was
    // requested, hence one presign request and then the usual failure toast.
    send.staged = {{ChatAttachmentType::file, "e.pdf", "application/pdf", {}, std::nullopt, {}}};
    dev_->clearRequests();
    QVERIFY(uploadAndSend(send));
    QCOMPARE(dev_->requests("/oss/presign").size(), 1u);
    QCOMPARE(toasts[0][0].toString(), i18n::tr(u"oss_upload_failed"));
    QVERIFY(f_->h.record().sent("send_msg").empty());
  }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its moc output has to be included after
// it, as the next line does.
YORB_TEST(AttachmentUploadDevServiceTest)
#include "AttachmentUploadDevServiceTest.moc"
