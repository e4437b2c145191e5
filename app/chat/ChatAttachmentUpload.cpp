// The upload half of the attachment part: one attachment through a presigned URL, a batch all or
// nothing, the rollback of a failed batch, and the send of the message that carries the links.

#include "chat/ChatAttachmentDelegate.h"
#include "chat/ChatComposerDelegate.h"
#include "chat/ChatController.h"
#include "chat/composer/OssService.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"

#include <QPointer>

#include <vector>

namespace yorb::chat {

using UploadedAttachment = std::pair<QString, ChatAttachment>;

OssService* ChatAttachmentDelegate::oss() const {
  return c_.registry_ ? c_.registry_->find<OssService>() : nullptr;
}

namespace {

// The batch runs on the store alone, never on the chat: a chat closed meanwhile leaves it
// nothing to reach, and its uploads must still be rolled back.
core::Task<std::optional<UploadedAttachment>> uploadOne(QPointer<OssService> service,
                                                        ChatPendingAttachment attachment) {
  if (!service) co_return std::nullopt;
  core::Task<std::optional<PresignResult>> presigning =
      service->getPresignedUrl(attachment.fileName, attachment.contentType);
  const std::optional<PresignResult> presign = co_await presigning;
  // The service may go away during the presign wait, so the QPointer is tested again before use.
  // Leaving here means nothing has been sent, so there is no object to roll back.
  if (!presign || presign->uploadUrl.isEmpty() || presign->accessUrl.isEmpty() ||
      presign->objectKey.isEmpty() || !attachment.hasContent() || !service)
    co_return std::nullopt;
  UploadContent content;
  content.length = attachment.byteCount();
  // The content carries either the path or the bytes, and the length for both.
  if (attachment.isFileBacked())
    content.path = attachment.sourcePath;
  else
    content.bytes = attachment.bytes;
  core::Task<bool> uploading =
      service->uploadToOss(presign->uploadUrl, std::move(content), attachment.contentType);
  if (!co_await uploading) co_return std::nullopt;
  ChatAttachment uploaded;
  uploaded.mediaUrl = presign->accessUrl;
  uploaded.attachmentType = core::enumName(attachment.type);
  uploaded.fileName = attachment.fileName;
  uploaded.contentType = attachment.contentType;
  co_return UploadedAttachment{presign->objectKey, uploaded};
}

// Deletes by object key what the successful uploads stored, skipping failed ones and blank keys. A
// failed delete is just logged, as the batch has already failed and its result does not change.
core::Task<void> rollbackUploads(QPointer<OssService> service,
                                 QList<std::optional<UploadedAttachment>> results) {
  QStringList keys;
  for (const auto& result : results) {
    if (!result) continue;
    const QString key = result->first.trimmed();
    if (!key.isEmpty()) keys.append(key);
  }
  if (keys.isEmpty() || !service) co_return;
  core::Task<bool> deleting = service->deleteObjects(keys);
  if (!co_await deleting)
    core::writeLog(QStringLiteral("rollback uploaded objects failed: ") +
                   keys.join(QStringLiteral(", ")));
}

// A chat that is gone sends nothing: what its batch uploaded is rolled back as for a failure.
core::Task<QList<ChatAttachment>> uploadBatch(QPointer<OssService> service,
                                              QPointer<ChatController> chat,
                                              QList<ChatPendingAttachment> staged) {
  if (staged.isEmpty()) co_return {};
  std::vector<core::Task<std::optional<UploadedAttachment>>> uploads;
  uploads.reserve(staged.size());
  for (const ChatPendingAttachment& attachment : staged)
    uploads.push_back(uploadOne(service, attachment));
  QList<std::optional<UploadedAttachment>> results;
  // Each upload is waited for even after one has failed, because the rollback needs the keys of
  // the others; results keep the input order. With A and C stored and B failed, the results are A,
  // none, C, and A and C are deleted.
  for (auto& upload : uploads)
    results.append(co_await upload);
  // Read after the waits: a chat closed meanwhile makes the whole batch fail even when each upload
  // succeeded.
  bool allDone = bool(chat);
  for (const auto& result : results)
    allDone = allDone && result.has_value();
  if (!allDone) {
    core::Task<void> rollingBack = rollbackUploads(service, results);
    co_await rollingBack;
    co_return {};
  }
  QList<ChatAttachment> attachments;
  for (const auto& result : results)
    attachments.append(result->second);
  co_return attachments;
}

} // namespace

core::Task<QList<ChatAttachment>>
ChatAttachmentDelegate::uploadRawAttachments(QList<ChatPendingAttachment> staged) {
  // Not a coroutine: it hands guarded pointers to the batch and returns, so the running batch does
  // not touch this delegate.
  return uploadBatch(oss(), &c_, std::move(staged));
}

// Sends one message after the whole batch is uploaded. The uploading flag is raised before the
// upload and lowered on each exit below, since the attach check is given it.
core::Task<void> ChatComposerDelegate::uploadAndSendAttachments(AttachmentSend send) {
  co_await core::bindTo(&c_);
  c_.uploadingAttachments_ = true;
  core::Task<QList<ChatAttachment>> uploading = c_.attachments().uploadRawAttachments(send.staged);
  const QList<ChatAttachment> uploaded = co_await uploading;
  // An empty list means the batch failed and was rolled back. The staged list, text and draft have
  // not been touched yet, so they remain for another attempt.
  if (uploaded.isEmpty()) {
    core::requestToast(i18n::tr(u"oss_upload_failed"), true);
    c_.uploadingAttachments_ = false;
    co_return;
  }
  const QString lines = attachmentsToMarkdown(uploaded);
  // Links follow the text on a new line: "Hi" gives "Hi", a line break and the links. Without text
  // the message starts with the links.
  const QString content = send.text.isEmpty() ? lines : send.text + u'\n' + lines;
  nlohmann::json extra = nlohmann::json::object();
  if (send.mentionExtra.is_object())
    for (auto it = send.mentionExtra.begin(); it != send.mentionExtra.end(); ++it)
      extra[it.key()] = it.value();
  // Set after the mention entries are copied, so these keys replace any mention entry of the same
  // name.
  extra["attachments"] = attachmentsExtra(uploaded)["attachments"];
  if (send.audit) extra["audit"] = {{"enabled", true}, {"scope", "turn"}};

  if (!c_.im_) {
    core::writeLog(QStringLiteral("_uploadAndSendAttachments error: no chat service"));
    core::requestToast(i18n::tr(u"oss_upload_error"), true);
    c_.uploadingAttachments_ = false;
    co_return;
  }
  im::SendMessageOptions options;
  options.extra = extra;
  options.quotedMessageId = send.quotedMessageId;
  options.visibleTo = send.visibleTo;
  // The step does not wait for the delivery.
  const QString held = holdDraftForSend();
  if (!send.text.isEmpty()) markSent();
  // The composer is emptied after holdDraftForSend has run; the held value goes with the send
  // result to keepStoredDraftUntil.
  runAfterComposition([](const TextEditingValue&) { return TextEditingValue(); });
  clearDraft();
  // After the clearing: the storing may end before sendMessage returns.
  keepStoredDraftUntil(c_.im_->sendMessage(content, c_.sessionId_, options), held, content);
  c_.stagedAttachments_ = QList<ChatPendingAttachment>();
  if (send.afterSend) send.afterSend();
  cancelReply();
  c_.uploadingAttachments_ = false;
}

} // namespace yorb::chat
