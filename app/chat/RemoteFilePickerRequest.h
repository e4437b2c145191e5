#pragma once

// What a chat asks of the remote file picker: the agent whose host is browsed, the chat's
// session (the host is asked through it), what may be picked and how many, the last-path key and
// the host's file-serving peer (empty: no transfers). The screen installs the opener; without one
// (no window to show a dialog on) nothing is picked.

#include "connector/remote/RemoteFileBrowserTypes.h"
#include "core/async/Task.h"

#include <QString>

#include <functional>
#include <optional>

namespace yorb::chat {

struct RemoteFilePickerRequest {
  QString agentId;
  QString sessionId;
  connector::RemoteFilePickTarget target = connector::RemoteFilePickTarget::files;
  connector::RemoteFileSelectionMode mode = connector::RemoteFileSelectionMode::single;
  QString lastPathKey;
  QString fileServerBaseUrl;
};

// None when the picker was dismissed.
using RemoteFilePickerOpener =
    std::function<core::Task<std::optional<connector::RemoteFilePickResult>>(
        RemoteFilePickerRequest request)>;

} // namespace yorb::chat
