/*
 * Uploads a picked chat background in two steps, a presign and then a PUT, and reports the access
 * URL only when both have worked. The hooks keep a registry pointer and find the object store at
 * use time, so it may be registered after they are installed.
 */
#include "startup/ChatBackgroundUpload.h"

#include "chat/composer/OssService.h"
#include "core/registry/ServiceRegistry.h"

#include <QPointer>

namespace yorb::startup {

core::Task<std::optional<QString>> uploadChatBackgroundImage(chat::OssService* oss,
                                                             QString fileName, QString contentType,
                                                             QByteArray bytes) {
  // The service can be destroyed while the coroutine waits; the QPointer then turns null, where
  // the raw parameter would dangle.
  QPointer<chat::OssService> service = oss;
  if (!service) co_return std::nullopt;
  core::Task<std::optional<chat::PresignResult>> presigning =
      service->getPresignedUrl(fileName, contentType);
  const std::optional<chat::PresignResult> presign = co_await presigning;
  // Checked again because the presign wait lies between the first check and the next call on the
  // service.
  if (!presign || !service) co_return std::nullopt;
  const QString uploadUrl = presign->uploadUrl.trimmed();
  const QString accessUrl = presign->accessUrl.trimmed();
  if (uploadUrl.isEmpty() || accessUrl.isEmpty()) co_return std::nullopt;
  core::Task<bool> putting = service->uploadToOss(uploadUrl, std::move(bytes), contentType);
  if (!co_await putting) co_return std::nullopt;
  co_return accessUrl;
}

void installChatBackgroundUpload(core::ServiceRegistry& registry,
                                 core::ChatBackgroundService& service,
                                 std::function<core::Task<std::optional<QString>>()> pickImage) {
  core::ServiceRegistry* reg = &registry;
  core::ChatBackgroundUploadHooks hooks;
  hooks.pickImage = std::move(pickImage);
  hooks.storageAvailable = [reg] { return reg->isRegistered<chat::OssService>(); };
  hooks.upload = [reg](QString fileName, QString contentType, QByteArray bytes) {
    // A null from here is not an error path of its own: the upload coroutine answers it with an
    // empty result.
    chat::OssService* oss =
        reg->isRegistered<chat::OssService>() ? reg->find<chat::OssService>() : nullptr;
    return uploadChatBackgroundImage(oss, std::move(fileName), std::move(contentType),
                                     std::move(bytes));
  };
  service.setUploadHooks(std::move(hooks));
}

} // namespace yorb::startup
