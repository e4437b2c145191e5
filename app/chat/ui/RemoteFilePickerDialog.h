#pragma once

// The remote file picker: a 520 × 560 dialog (smaller when the window is) around the remote file
// browser, titled remote_file_picker_title. The browser's result closes it and is its result;
// dismissing it gives none.

#include "chat/RemoteFilePickerRequest.h"
#include "connector/remote/RemoteFileBrowserTypes.h"
#include "connector/remote/RemoteFileEntry.h"
#include "connector/remote/UserFavoritePathService.h"
#include "core/async/Task.h"

#include <QWidget>

#include <optional>

namespace yorb::chat {

class ChatController;

inline constexpr int kRemoteFilePickerWidth = 520;
inline constexpr int kRemoteFilePickerHeight = 560;

core::Task<std::optional<connector::RemoteFilePickResult>> showRemoteFilePicker(
    const QWidget* context, connector::RemoteCreateFolder createFolder,
    connector::UserFavoritePathService* favorites, connector::RemoteListDirectory listDirectory,
    connector::RemoteFilePickTarget target, connector::RemoteFileSelectionMode mode,
    QString lastPathKey, QString fileServerBaseUrl = {});

// The chat's opener: the picker over `page`'s window, asking the host through the chat service,
// with a favourites service of its own for each opening.
RemoteFilePickerOpener chatRemoteFilePickerOpener(ChatController& controller, QWidget* page);

} // namespace yorb::chat
