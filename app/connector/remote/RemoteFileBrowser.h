#pragma once

// RemoteFileBrowser: what a host gives the remote file browser screen: the two host callbacks,
// the favourite paths, what may be picked and how many, the title, the saved-folder key, the
// file-serving peer (an empty base URL: no preview, download or upload) and where the result goes.

#include "connector/remote/RemoteFileBrowserTypes.h"
#include "connector/remote/RemoteFileEntry.h"
#include "connector/remote/UserFavoritePathService.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace yorb::connector {

struct RemoteFileBrowser {
  RemoteListDirectory listDirectory;
  RemoteCreateFolder createFolder;
  // Null: no favourites.
  QPointer<UserFavoritePathService> favorites;
  RemoteFileSelectionMode selectionMode = RemoteFileSelectionMode::single;
  RemoteFilePickTarget pickTarget = RemoteFilePickTarget::files;
  QString title;
  QString lastPathKey;
  QString fileServerBaseUrl;
  RemoteFilePickResultCallback onResult;
  // The rows' time text of a modification time in ms; the chat's own format lives above this
  // floor, so the host hands it in. Empty: rows show no time.
  std::function<QString(qint64 ms)> formatTime;
};

} // namespace yorb::connector
