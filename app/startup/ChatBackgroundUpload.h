#pragma once

// The chat background's image upload: the presign and the PUT through the object store, and the
// hooks that hand them, with a picker, to the chat background service.

#include "core/appearance/ChatBackgroundService.h"
#include "core/async/Task.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::chat {
class OssService;
}

namespace yorb::startup {

// Presigns the name, puts the bytes to the upload URL and gives the access URL; none when the
// presign fails, either URL is blank or the PUT fails.
core::Task<std::optional<QString>> uploadChatBackgroundImage(chat::OssService* oss,
                                                             QString fileName, QString contentType,
                                                             QByteArray bytes);

// Installs on the service the picker and an upload through the registered OssService, looked up
// at each upload.
void installChatBackgroundUpload(core::ServiceRegistry& registry,
                                 core::ChatBackgroundService& service,
                                 std::function<core::Task<std::optional<QString>>()> pickImage);

} // namespace yorb::startup
