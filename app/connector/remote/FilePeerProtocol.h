#pragma once

// The file-serving peer of an agent host as the client uses it: its wording of failures, the
// reading of folder manifests, and the local folder and file steps of a transfer.

#include "core/http/HttpTypes.h"

#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::connector {

// What a folder's manifest asks to create under the local target folder.
struct RemoteManifest {
  QList<QPair<QString, QString>> files; // (host's absolute path, local path)
  QStringList folders;                  // local paths
  bool truncated = false;
};

// The user's wording of a failed peer request: the reply's status first (404, 403, 400, 5xx),
// then the kind of failure.
QString remoteFileErrorText(const http::HttpError& error);

// Entries whose local path would leave `targetFolder` (a ".." piece, an absolute `rel`, a piece
// with a backslash or a drive) are skipped, as are files without an `abs` path; a selected
// folder name that is not a plain name gives an empty manifest.
RemoteManifest parseManifest(const QString& targetFolder, const nlohmann::json& reply,
                             const QString& folderName);

// A name that may be a single local path piece: not empty, ".", "..", nor holding a separator,
// a backslash, a drive colon or a NUL.
bool isPlainLocalName(const QString& name);

// Like a URI component: UTF-8 bytes percent-encoded except letters, digits and - _ . ! ~ * ' ( ).
QByteArray encodeUriComponent(const QString& text);

// Creates the folder with its missing parents; false when it does not exist afterwards.
bool createLocalDirectory(const QString& path);
// Deletes the file if there is one; errors are ignored.
void deleteLocalFileQuietly(const QString& path);

} // namespace yorb::connector
