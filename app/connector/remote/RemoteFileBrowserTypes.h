#pragma once

// What a remote file picker may pick, how many, and what it hands back.

#include "connector/remote/RemoteFileEntry.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::connector {

enum class RemoteFilePickTarget { files, directories, both };
enum class RemoteFileSelectionMode { single, multiple };
enum class RemoteFileSortMode { nameAsc, timeDesc };

// One step of the path bar. No id: the host's default folder (the one listed when no folder id
// is sent).
struct RemoteFileCrumb {
  std::optional<QString> id;
  QString name;
  friend bool operator==(const RemoteFileCrumb&, const RemoteFileCrumb&) = default;
};

struct RemoteFilePickResult {
  QList<RemoteFileEntry> entries;
};

using RemoteFilePickResultCallback = std::function<void(RemoteFilePickResult result)>;

// Ids beginning with "::" ("::home", "::root") are folders only the host resolves: never saved,
// handed back or downloaded.
inline bool isVirtualRemoteFolderId(const QString& id) {
  return id.startsWith(QLatin1String("::"));
}

} // namespace yorb::connector
