#pragma once

// One file or folder on an agent host, as a folder listing over the chat socket reports it, and
// the two callbacks through which the remote file browser reaches the host.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::connector {

struct RemoteFileEntry {
  QString id; // the host's path of the item; empty when the reply gave none
  QString name;
  bool isDirectory = false;
  std::optional<qint64> size;
  std::optional<QDateTime> modifiedAt;
  std::optional<QString> mimeType;

  // A file object of a listing; fails on a value it cannot read (an element that is no object,
  // a size that is no integer), which fails the whole listing.
  static json::ReadResult<RemoteFileEntry> fromJson(const json::Json& file);

  // Entries are the same item when their ids are: the browser's selection relies on it.
  friend bool operator==(const RemoteFileEntry& a, const RemoteFileEntry& b) {
    return a.id == b.id;
  }
};

struct RemoteFileListing {
  QList<RemoteFileEntry> entries; // in reply order
  std::optional<QString> currentPath;
  std::optional<QString> machineName;
};

struct RemoteFileListOptions {
  bool showHidden = false;
};

// Lists one folder of the host (none: the host's default folder); fails with a text.
using RemoteListDirectory = std::function<core::Task<core::Outcome<RemoteFileListing>>(
    std::optional<QString> folderId, RemoteFileListOptions options)>;
// Creates a folder on the host and gives it; fails with a text.
using RemoteCreateFolder = std::function<core::Task<core::Outcome<RemoteFileEntry>>(
    std::optional<QString> parentId, QString name)>;

} // namespace yorb::connector
